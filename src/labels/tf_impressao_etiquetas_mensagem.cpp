/*
 * Turns the three button flags into a message window, shows it and translates the answer into a
 * number in `resultado` and a bool. Buttons are added in the order Yes, No, Ok, and the first one
 * present becomes the default.
 */
#include "labels/tf_impressao_etiquetas_mensagem.h"

#include "platform/operator_interaction.h"

namespace korva::labels {

bool TF_ImpressaoEtiquetasMensagem::ShowModal()
{
    using platform::Answer;
    platform::Message message;
    message.kind = platform::MessageKind::MessageWindow;
    message.captionPanel = true;
    message.text = Panel1;
    message.playsErrorSound = true;
    message.buttons.clear();
    if (SpeedButton2)
        message.buttons << Answer::Yes;
    if (SpeedButton3)
        message.buttons << Answer::No;
    // With no flag set, OK is added anyway, so first() below never meets an empty list.
    if (SpeedButton1 || message.buttons.isEmpty())
        message.buttons << Answer::Ok;
    message.defaultButton = message.buttons.first();
    switch (platform::operatorInteraction().show(message)) {
    case Answer::Yes:
        resultado = kSim;
        return true;
    case Answer::Ok:
        resultado = kOk;
        return true;
    default:
        resultado = kNao;
        return false;
    }
}

} // namespace korva::labels
