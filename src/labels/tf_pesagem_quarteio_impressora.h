#pragma once

#include "forms/tf_single_form5.h"

class QComboBox;
class QGroupBox;

namespace korva::labels {

// "Impressora": the station's label printer port. The station reads ComboBox1's text at every
// print; the dialog keeps its last choice in the working folder's "PORTIMPRESSORA.INI" (section
// F_PesagemQuarteioImpressora, key PORT).
class TF_PesagemQuarteioImpressora : public forms::TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_PesagemQuarteioImpressora(QWidget* parent = nullptr);

    static QStringList portas();
    static constexpr auto kArquivo = "PORTIMPRESSORA.INI";

    QGroupBox* GroupBox1 = nullptr;
    QComboBox* ComboBox1 = nullptr;

    // The port text as the station uses it: trimmed.
    QString porta() const;
    void setPorta(const QString& porta);

    void FormCreate() override;
    void FormClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
};

} // namespace korva::labels
