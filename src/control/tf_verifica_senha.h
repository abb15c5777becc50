#pragma once

#include "control/filter_dialog.h"

class QLabel;
class QLineEdit;

namespace korva::control {

// Credential check: stays open until the database accepts the typed user and password or the
// operator closes it. The caller reads Conectou and the user name in Usuario.
class TF_VerificaSenha : public FilterDialog {
    Q_OBJECT
public:
    explicit TF_VerificaSenha(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* Usuario = nullptr;
    QLineEdit* Senha = nullptr;
    bool Conectou = false;

    void SpeedButton2Click(); // OK: try the login
    void SpeedButton1Click(); // close without changing Conectou

    static constexpr auto kSenhaNaoConfere = "Senha e usuário não combinam !";

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace korva::control
