/*
 * Sends messages to the installed service, or to a Qt one created on first use while none is
 * installed. The convenience methods build a Message and pass it to the virtual show(), so an
 * installed service sees them all there. The pointer is not owned: a service must outlive its
 * installation.
 */
#include "platform/operator_interaction.h"

#include "platform/qt_operator_interaction.h"

namespace korva::platform {
namespace {

OperatorInteraction* g_installed = nullptr;

Message boxMessage(MessageKind kind, const QString& text, const QString& title,
                   QList<Answer> buttons = {Answer::Ok}, Answer defaultButton = Answer::Ok)
{
    Message message;
    message.kind = kind;
    message.text = text;
    message.title = title;
    message.buttons = std::move(buttons);
    message.defaultButton = defaultButton;
    return message;
}

} // namespace

void OperatorInteraction::information(const QString& text, const QString& title)
{
    show(boxMessage(MessageKind::Information, text, title));
}

void OperatorInteraction::warning(const QString& text, const QString& title)
{
    show(boxMessage(MessageKind::Warning, text, title));
}

void OperatorInteraction::error(const QString& text, const QString& title)
{
    show(boxMessage(MessageKind::Error, text, title));
}

bool OperatorInteraction::confirm(const QString& text, const QString& title)
{
    // Yes is the default button, but any answer other than Yes, Cancel included, gives false.
    return show(boxMessage(MessageKind::Question, text, title, {Answer::Yes, Answer::No}, Answer::Yes))
           == Answer::Yes;
}

Answer OperatorInteraction::askYesNoCancel(const QString& text, const QString& title)
{
    return show(boxMessage(MessageKind::Question, text, title, {Answer::Yes, Answer::No, Answer::Cancel},
                           Answer::Yes));
}

OperatorInteraction& operatorInteraction()
{
    // Checked at each call, so a newly installed service takes effect with the next message.
    if (g_installed)
        return *g_installed;
    static QtOperatorInteraction fallback;
    return fallback;
}

OperatorInteraction* installOperatorInteraction(OperatorInteraction* service)
{
    // Passing the returned pointer back in restores the earlier state, including nullptr for the
    // default.
    OperatorInteraction* previous = g_installed;
    g_installed = service;
    return previous;
}

OperatorInteraction* installedOperatorInteraction() { return g_installed; }

} // namespace korva::platform
