#pragma once

#include "entry_list/weighing_report.h"

#include "services/form_dialog.h"
#include <functional>

class QCheckBox;
class QPrinter;
class QToolButton;
class QRadioButton;

namespace korva::entry_list {

// The weighing report form ("Impressão Pesagens Desossa") of the list's current order and date.
class TF_PesagemDesossaImpressao : public services::FormDialog {
    Q_OBJECT
public:
    explicit TF_PesagemDesossaImpressao(const ProductionEntryList& list, QWidget* parent = nullptr);

    QRadioButton* rbAnalitico = nullptr;
    QRadioButton* rbSintetico = nullptr;
    QCheckBox* ckBoxQuebra = nullptr;
    QToolButton* B_Visualiza = nullptr;
    QToolButton* B_Imprime = nullptr;
    QToolButton* B_Sair = nullptr;

    // "&Visualiza" and "&Imprime": opens the chosen report and shows or prints it. A second
    // click while it runs is ignored.
    void Imprimir(bool visualizar);

    // Where the report goes; tests replace them. The preview shows the report modally.
    std::function<void(const platform::ReportDocument&)> preview;
    std::function<void(const platform::ReportDocument&)> print;

private:
    WeighingReportParameters parameters() const;

    const ProductionEntryList& m_list;
    QImage m_logo;
    bool m_logoLoaded = false;
    bool m_running = false;
};

} // namespace korva::entry_list
