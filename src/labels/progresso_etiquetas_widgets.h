#pragma once

#include "labels/progresso_etiquetas.h"

#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>

namespace korva::labels {

// A screen's progress bar as a label job's bar; a bar closed meanwhile is left alone.
class BarraProgressaoWidget : public BarraProgressaoEtiquetas {
public:
    explicit BarraProgressaoWidget(QProgressBar* barra) : m_barra(barra) {}
    void iniciar(int maximo) override;
    void avancar() override;

private:
    QPointer<QProgressBar> m_barra;
};

// A screen's status bar as a label job's status line: its single message, with no time limit.
class BarraStatusWidget : public BarraStatusEtiquetas {
public:
    explicit BarraStatusWidget(QStatusBar* barra) : m_barra(barra) {}
    void mostrar(const QString& texto) override;

private:
    QPointer<QStatusBar> m_barra;
};

} // namespace korva::labels
