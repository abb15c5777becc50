#pragma once

#include "forms/tfilter5.h"
#include "labels/tf_impressao_etiquetas_mensagem.h"

#include <QVariant>

class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace korva::labels {

// "Impressão Segunda Via ": the box whose label is printed again (not shipped, not tied to an
// order) and the reason, required, from MOTIVO_SEGUNDA_VIA. Accepted, `edtMotivo` holds the code.
class TF_Impressao2Via : public forms::TFilter5 {
    Q_OBJECT
public:
    explicit TF_Impressao2Via(QWidget* parent = nullptr);

    double idLoteEntrada = 0;

    QLineEdit* edtMotivo = nullptr;
    QToolButton* btnMotivo = nullptr;
    QLabel* txtMotivo = nullptr;
    QGroupBox* GroupBox1 = nullptr; // "Detalhes da Etiqueta"
    TF_ImpressaoEtiquetasMensagem mensagem;

    // The label's details by column (DESCRICAO_PRODUTO, NUMERO_LOTE, ...), as shown.
    QString detalhe(const QString& coluna) const;

    void FormShow();
    void btnMotivoClick();
    // True when the reason is a known code; a blank code or "0" clears it.
    bool edtMotivoExit();
    void SpeedButton2Click() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mostrar(const QString& texto);
    QHash<QString, QLabel*> m_detalhes;
};

} // namespace korva::labels
