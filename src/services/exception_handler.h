#pragma once

#include <QString>
#include <functional>

class QObject;

namespace korva::services {

// The library's application-wide handler of exceptions that escape a screen's event handlers.
using ExceptionHandler = std::function<void(QObject* sender, const QString& message)>;

void setApplicationExceptionHandler(ExceptionHandler handler);
bool hasApplicationExceptionHandler();
// Hands the message to the installed handler; without one it is logged.
void handleApplicationException(QObject* sender, const QString& message);

// Runs an event handler and hands any exception it throws (DbError, std::exception, anything
// else) to the application handler, so that no exception crosses Qt's event loop. Returns false
// when the handler failed. The handler's own changes up to the failure stay as they are.
bool runGuarded(QObject* sender, const std::function<void()>& handler);

// Wraps a handler for a signal connection: connect(button, &QToolButton::clicked, this,
// guarded(this, [this] { B_ConfirmaClick(); })). The signal's arguments are dropped.
template <typename Handler>
auto guarded(QObject* sender, Handler handler)
{
    return [sender, handler = std::move(handler)]() { runGuarded(sender, handler); };
}

} // namespace korva::services
