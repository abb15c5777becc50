/*
 * Shows a blocking message at the weighing station and settles the station's Cancelou flag by the
 * way it is left. Showing clears the flag, closing by any path sets it, and a granted release
 * clears it again after the close. The release itself comes from a replaceable callback, by
 * default the login dialog.
 */
#include "control/tf_mensagens_pesagem_desossa.h"
#include "services/exception_handler.h"

#include "control/tf_login_liberacao_pesagem_desossa.h"
#include "control/weighing_message_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korva::control {

namespace {

bool askRelease(QWidget* parent)
{
    // The result of exec() is ignored because the login also accepts after a wrong password;
    // Conected carries the answer.
    TF_LoginLiberacaoPesagemDesossa login(parent);
    login.exec();
    return login.Conected;
}

} // namespace

TF_MensagensPesagemDesossa::TF_MensagensPesagemDesossa(WeighingMessageHost& station, QWidget* parent)
    : services::FormDialog(parent), m_station(station)
{
    setObjectName(QStringLiteral("F_MensagensPesagemDesossa"));
    setWindowTitle(tr("Mensagem"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignCenter);
    B_Continuar = new QPushButton(tr("&Continuar"), this);
    B_Continuar->setObjectName(QStringLiteral("B_Continuar"));
    B_Continuar->setToolTip(tr("Liberação para Aceitar o Peso"));
    B_Cancelar = new QPushButton(tr("Cancela&r"), this);
    B_Cancelar->setObjectName(QStringLiteral("B_Cancelar"));
    B_Cancelar->setToolTip(tr("Fecha a Janela"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(B_Continuar);
    buttons->addWidget(B_Cancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1, 1);
    layout->addLayout(buttons);
    resize(600, 300);

    m_releaseRequest = [this] { return askRelease(this); };
    services::connectGuarded(B_Continuar, &QPushButton::clicked, this, &TF_MensagensPesagemDesossa::B_ContinuarClick);
    services::connectGuarded(B_Cancelar, &QPushButton::clicked, this, &TF_MensagensPesagemDesossa::B_CancelarClick);
}

void TF_MensagensPesagemDesossa::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_station.setCancelou(false);
}

// Every way of closing (window button, Esc, the buttons) ends here.
void TF_MensagensPesagemDesossa::done(int result)
{
    m_station.setCancelou(true);
    QDialog::done(result);
}

void TF_MensagensPesagemDesossa::B_CancelarClick()
{
    m_station.setCancelou(true);
    close();
    // Here the log is written with Cancelou already true; on the release path it is written before
    // close(), with the flag still false from showEvent.
    m_station.GravaLog();
}

void TF_MensagensPesagemDesossa::B_ContinuarClick()
{
    // isVisible() is also false while the dialog itself is not shown, so a call from code then
    // asks for no release.
    if (!B_Continuar->isVisible())
        return;
    if (m_releaseRequest()) {
        m_station.GravaLog();
        close();
    }
    // This must come after close(), whose done() has just set the flag to true. When the release
    // is refused the message stays open, and leaving it later sets the flag again.
    m_station.setCancelou(false);
}

} // namespace korva::control
