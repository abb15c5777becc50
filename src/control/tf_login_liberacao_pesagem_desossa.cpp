/*
 * Asks for a user name and password and leaves the verdict in Conected, which the caller reads
 * once the dialog has closed. OK and Enter run the check, while Cancel and Esc empty the password
 * and reject. One key filter serves the two edits and, through keyPressEvent, the dialog itself.
 */
#include "control/tf_login_liberacao_pesagem_desossa.h"
#include "services/exception_handler.h"

#include "control/credential_check.h"
#include "services/server_utilities.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace korva::control {

TF_LoginLiberacaoPesagemDesossa::TF_LoginLiberacaoPesagemDesossa(QWidget* parent) : TCF_Login(parent)
{
    setObjectName(QStringLiteral("F_LoginLiberacaoPesagemDesossa"));
    setWindowTitle(tr("Login para Liberação"));
    services::connectGuarded(SpeedButton2, &QPushButton::clicked, this, &TF_LoginLiberacaoPesagemDesossa::SpeedButton2Click);
    services::connectGuarded(SpeedButton1, &QPushButton::clicked, this, &TF_LoginLiberacaoPesagemDesossa::SpeedButton1Click);
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
}

void TF_LoginLiberacaoPesagemDesossa::showEvent(QShowEvent* event)
{
    TCF_Login::showEvent(event);
    // Set after the base has handled the show, so the current user's name and the focus on the
    // password are what the operator finds.
    Edit1->setText(services::Get_Usuario());
    Edit2->setFocus();
}

void TF_LoginLiberacaoPesagemDesossa::SpeedButton2Click()
{
    Conected = credentialsAccepted(Edit1->text(), Edit2->text());
    Edit2->clear();
    if (Conected) {
        Username = Edit1->text();
        UserCode = userCode(Username);
    }
    // Closes after a single try, also when the credentials were refused: the result of exec() says
    // that OK was run, not that the release was given.
    accept();
}

void TF_LoginLiberacaoPesagemDesossa::SpeedButton1Click()
{
    Edit2->clear();
    reject();
}

// Enter runs OK and Esc runs Cancel, whatever control has the focus.
bool TF_LoginLiberacaoPesagemDesossa::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SpeedButton2Click();
            return true;
        }
        if (key == Qt::Key_Escape) {
            SpeedButton1Click();
            return true;
        }
    }
    return TCF_Login::eventFilter(watched, event);
}

void TF_LoginLiberacaoPesagemDesossa::keyPressEvent(QKeyEvent* event)
{
    if (!eventFilter(this, event))
        TCF_Login::keyPressEvent(event);
}

} // namespace korva::control
