#pragma once

#include "services/form_dialog.h"

class QLabel;
class QPushButton;

namespace korva::services {

// The standard message ("Mensagem"): a word-wrapped text with "Ok", "&Sim" and "&Não", always on
// top; plays the error sound when shown if `DisparaSomErro` is set.
class TF_MensagemPadrao : public FormDialog {
    Q_OBJECT
public:
    // Results of "&Sim" and "&Não" ("Ok" gives QDialog::Accepted).
    static constexpr int kYes = 6;
    static constexpr int kNo = 7;

    explicit TF_MensagemPadrao(QWidget* parent = nullptr);

    QLabel* lblMsg = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnSim = nullptr;
    QPushButton* btnNao = nullptr;
    bool DisparaSomErro = false;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace korva::services
