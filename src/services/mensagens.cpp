/*
 * Turns each call into a platform Message and hands it to the operator interaction service, so no
 * window is created here. The functions differ in the message kind, in whether the content goes to
 * the caption panel, and in whether the caller decides about the error sound. Those that take
 * buttons return the service's Answer; the other two drop it.
 */
#include "services/mensagens.h"

namespace korva::services {

using platform::Answer;
using platform::Message;
using platform::MessageKind;

void ExibirMensagem(const QString& text, int fontSize)
{
    Message message;
    message.kind = MessageKind::MessageWindow;
    message.text = text;
    message.fontSize = fontSize;
    message.playsErrorSound = true;
    platform::operatorInteraction().show(message);
}

void ExibirMensagemPadrao(const QString& text, int fontSize, bool playErrorSound)
{
    Message message;
    message.kind = MessageKind::StandardMessage;
    message.title = QStringLiteral("Mensagem");
    message.text = text.trimmed();
    message.fontSize = fontSize;
    message.playsErrorSound = playErrorSound;
    platform::operatorInteraction().show(message);
}

Answer ExibirMensagemPainel(const QString& caption, int fontSize, const QList<Answer>& buttons)
{
    Message message;
    message.kind = MessageKind::MessageWindow;
    message.captionPanel = true;
    message.text = caption;
    message.fontSize = fontSize;
    message.playsErrorSound = true;
    message.buttons = buttons;
    // The first button given becomes the default, so {Yes, No} makes it Yes. With an empty list,
    // value() falls back to Ok instead of reading past the end.
    message.defaultButton = buttons.value(0, Answer::Ok);
    return platform::operatorInteraction().show(message);
}

Answer ExibirResumo(const QList<QPair<QString, QString>>& summary, const QList<Answer>& buttons)
{
    Message message;
    message.kind = MessageKind::MessageWindow;
    message.captionPanel = true;
    message.summary = summary;
    message.playsErrorSound = true;
    message.buttons = buttons;
    message.defaultButton = buttons.value(0, Answer::Ok);
    return platform::operatorInteraction().show(message);
}

} // namespace korva::services
