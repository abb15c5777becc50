/*
 * Shows messages to the operator in dialogs and turns the way each one closes into an Answer. The
 * message kind picks the dialog, and kinds without one here go to the Qt base class. One shared
 * object is offered to the platform layer, which keeps any service it already has.
 */
#include "services/library_operator_interaction.h"

#include "services/cold_room_style.h"

#include "services/tf_erro.h"
#include "services/tf_mensagem.h"
#include "services/tf_mensagem_padrao.h"
#include "platform/sound_player.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <memory>

namespace korva::services {

using platform::Answer;
using platform::Message;
using platform::MessageKind;

namespace {

// The window a message belongs to: the active one, or the modal window on screen when none is
// active (a reader's label or a scale's weight arriving while another program has the focus).
QWidget* owner()
{
    QWidget* active = QApplication::activeWindow();
    return active ? active : QApplication::activeModalWidget();
}

} // namespace

Answer LibraryOperatorInteraction::show(const Message& message)
{
    switch (message.kind) {
    case MessageKind::MessageWindow: return showMessageWindow(message);
    case MessageKind::StandardMessage: return showStandardMessage(message);
    case MessageKind::ErrorDialog: return showErrorDialog(message);
    default: return QtOperatorInteraction::show(message);
    }
}

void LibraryOperatorInteraction::play(platform::Sound sound) { platform::SoundPlayer::play(sound); }

Answer LibraryOperatorInteraction::showMessageWindow(const Message& message)
{
    auto dialog = std::make_unique<TF_Mensagem>(owner());
    if (!message.captionPanel) {
        dialog->setLinesMessage(message.text, message.fontSize);
    } else {
        dialog->setPanelCaption(message.text, message.fontSize);
        for (const auto& [label, value] : message.summary)
            dialog->setSummaryValue(label, value);
        // Only the caption panel takes its visible buttons from the message; the lines layout
        // leaves them as the dialog set them.
        dialog->btnSim->setVisible(message.buttons.contains(Answer::Yes));
        dialog->btnOk->setVisible(message.buttons.contains(Answer::Ok));
        dialog->btnNao->setVisible(message.buttons.contains(Answer::No));
    }
    // Lets pending events such as repaints run before the dialog opens; operator input is held
    // back, not discarded.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const int result = dialog->exec();
    // A dialog offering Yes and No that ends without acceptance gives No; one offering just Ok
    // gives Cancel.
    if (result != QDialog::Accepted)
        return message.buttons.contains(Answer::No) ? Answer::No : Answer::Cancel;
    // Acceptance does not tell which button was pressed: Ok wins when offered or in the lines
    // layout, so a panel with Yes and No gives Yes.
    return message.buttons.contains(Answer::Ok) || !message.captionPanel ? Answer::Ok : Answer::Yes;
}

Answer LibraryOperatorInteraction::showStandardMessage(const Message& message)
{
    auto dialog = std::make_unique<TF_MensagemPadrao>(owner());
    QFont font = dialog->lblMsg->font();
    // A requested size of 10 is raised to 14, while 27 stays.
    font.setPointSize(qMax(message.fontSize, kColdRoomPointSize));
    dialog->lblMsg->setFont(font);
    dialog->lblMsg->setText(message.text.trimmed());
    dialog->DisparaSomErro = message.playsErrorSound;
    dialog->btnSim->setVisible(message.buttons.contains(Answer::Yes));
    dialog->btnNao->setVisible(message.buttons.contains(Answer::No));
    // A message that lists no buttons still gets Ok, so the operator has one to press.
    dialog->btnOk->setVisible(message.buttons.contains(Answer::Ok) || message.buttons.isEmpty());
    switch (dialog->exec()) {
    case TF_MensagemPadrao::kYes: return Answer::Yes;
    case TF_MensagemPadrao::kNo: return Answer::No;
    case QDialog::Accepted: return Answer::Ok;
    // A result that matches no button becomes Cancel if the message offers it, otherwise the
    // message's default button.
    default: return message.buttons.contains(Answer::Cancel) ? Answer::Cancel : message.defaultButton;
    }
}

Answer LibraryOperatorInteraction::showErrorDialog(const Message& message)
{
    auto dialog = std::make_unique<TF_Erro>(owner());
    dialog->Exibir(message.text, message.technicalText);
    return Answer::Ok;
}

void installLibraryOperatorInteraction()
{
    // Static because the platform layer is given a plain pointer, which must stay valid after this
    // function returns.
    static LibraryOperatorInteraction service;
    if (!platform::installedOperatorInteraction())
        platform::installOperatorInteraction(&service);
}

} // namespace korva::services
