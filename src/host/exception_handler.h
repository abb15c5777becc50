#pragma once

#include <QString>
#include <functional>

class QObject;

namespace korva::host {

// The library's application-wide handler of exceptions that escape a screen's event handlers.
using ExceptionHandler = std::function<void(QObject* sender, const QString& message)>;

void setApplicationExceptionHandler(ExceptionHandler handler);
bool hasApplicationExceptionHandler();
// Hands the message to the installed handler; without one it is logged.
void handleApplicationException(QObject* sender, const QString& message);

} // namespace korva::host
