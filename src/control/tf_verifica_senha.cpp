/*
 * Checks a user name and password and stays open until they are accepted or the operator closes
 * it. The buttons and the key filter on the two fields lead to the same two methods, and only an
 * accepted login sets Conectou to true. The user name is kept in capitals, both when its field is
 * left and again just before the check.
 */
#include "control/tf_verifica_senha.h"
#include "services/exception_handler.h"

#include "control/credential_check.h"
#include "control/lower_case_validator.h"
#include "db/query.h"
#include "services/server_utilities.h"
#include "platform/operator_interaction.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korva::control {

namespace {
constexpr int kLoginWidth = 420;
}

TF_VerificaSenha::TF_VerificaSenha(QWidget* parent) : FilterDialog(parent)
{
    setObjectName(QStringLiteral("F_VerificaSenha"));
    setWindowTitle(tr("Login"));
    Label1 = new QLabel(tr("Digite o nome do usuário e a senha"), body());
    Usuario = new QLineEdit(body());
    Usuario->setObjectName(QStringLiteral("Usuario"));
    Senha = new QLineEdit(body());
    Senha->setObjectName(QStringLiteral("Senha"));
    Senha->setEchoMode(QLineEdit::Password);
    Senha->setValidator(new LowerCaseValidator(Senha));

    auto* form = new QFormLayout;
    form->addRow(tr("Usuário"), Usuario);
    form->addRow(tr("Senha"), Senha);
    auto* layout = new QVBoxLayout(body());
    layout->addWidget(Label1);
    layout->addLayout(form);
    // As large as its 14-point texts and 44-pixel fields need, and no larger.
    body()->setMinimumWidth(kLoginWidth);
    // The qualified call is needed because the local variable named layout hides the function. It
    // reaches the dialog's outer layout, while the local one arranges the body.
    QWidget::layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Enter in this field is consumed by the event filter, which moves the focus; losing the focus
    // is then what ends the editing and puts the name in capitals.
    services::connectGuarded(Usuario, &QLineEdit::editingFinished, this, [this] { Usuario->setText(Usuario->text().toUpper()); });
    services::connectGuarded(SpeedButton2, &QPushButton::clicked, this, &TF_VerificaSenha::SpeedButton2Click);
    services::connectGuarded(SpeedButton1, &QPushButton::clicked, this, &TF_VerificaSenha::SpeedButton1Click);
    Usuario->installEventFilter(this);
    Senha->installEventFilter(this);
}

void TF_VerificaSenha::showEvent(QShowEvent* event)
{
    FilterDialog::showEvent(event);
    Usuario->setText(services::Get_Usuario().toUpper());
    // Reset at each showing, so a dialog shown a second time does not carry over the earlier
    // success.
    Conectou = false;
    Senha->setFocus();
}

void TF_VerificaSenha::SpeedButton2Click()
{
    db::Query(QStringLiteral("SELECT /*PRG #4760*/ 1")).exec(); // the main connection is alive
    // Repeated here because the login can start from the keyboard while the focus is still in
    // Usuario, before its editing has ended.
    Usuario->setText(Usuario->text().toUpper());
    if (credentialsAccepted(Usuario->text(), Senha->text())) {
        Senha->clear();
        Conectou = true;
        accept();
        return;
    }
    Conectou = false;
    platform::operatorInteraction().error(tr(kSenhaNaoConfere));
    // The dialog stays open with both texts in place, and the focus returns to the password for
    // another try.
    Senha->setFocus();
}

void TF_VerificaSenha::SpeedButton1Click()
{
    Senha->clear();
    reject();
}

// In Usuario Enter moves to Senha and Esc tries the login; in Senha both try the login.
bool TF_VerificaSenha::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return FilterDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == Usuario && enter) {
        Senha->setFocus();
        return true;
    }
    if (enter || key == Qt::Key_Escape) {
        SpeedButton2Click();
        // Returning true consumes the key; an Esc passed on would reach QDialog, which closes on
        // it.
        return true;
    }
    return FilterDialog::eventFilter(watched, event);
}

} // namespace korva::control
