/*
 * Builds a modal message box with one text and three buttons, each closing it with a result code
 * of its own. Callers fill lblMsg and set DisparaSomErro before showing the dialog, because
 * showEvent reads the flag at that moment.
 */
#include "services/tf_mensagem_padrao.h"
#include "services/exception_handler.h"

#include "platform/operator_interaction.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korva::services {

TF_MensagemPadrao::TF_MensagemPadrao(QWidget* parent)
    : FormDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("F_MensagemPadrao"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setWordWrap(true);
    lblMsg->setMinimumWidth(380);
    layout->addWidget(lblMsg, 1);
    auto* buttons = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Return presses this button unless another push button has the focus.
    btnOk->setDefault(true);
    btnSim = new QPushButton(QStringLiteral("&Sim"), this);
    btnSim->setObjectName(QStringLiteral("btnSim"));
    btnNao = new QPushButton(QStringLiteral("&Não"), this);
    btnNao->setObjectName(QStringLiteral("btnNao"));
    buttons->addStretch();
    for (QPushButton* each : {btnOk, btnSim, btnNao})
        buttons->addWidget(each);
    buttons->addStretch();
    layout->addLayout(buttons);
    connectGuarded(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    // done() closes the dialog with the code given, so exec() returns 6 here and 7 for "&Não".
    // Escape gives QDialog::Rejected, which is 0, and so stays distinct from a "&Não".
    connectGuarded(btnSim, &QPushButton::clicked, this, [this] { done(kYes); });
    connectGuarded(btnNao, &QPushButton::clicked, this, [this] { done(kNo); });
}

void TF_MensagemPadrao::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (DisparaSomErro)
        platform::operatorInteraction().play(platform::Sound::Error);
    // Lets pending paint events run, so the text can appear even when the caller goes on working
    // without an event loop. User input stays queued, so no button press is handled in the middle
    // of showing.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace korva::services
