#pragma once

#include "control/filter_dialog.h"

class QLabel;
class QLineEdit;

namespace korva::control {

// The login frame: "Usuário" (Edit1) and "Senha" (Edit2, masked, lower case as typed).
class TCF_Login : public FilterDialog {
    Q_OBJECT
public:
    explicit TCF_Login(QWidget* parent = nullptr);

    QLabel* Label3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
};

} // namespace korva::control
