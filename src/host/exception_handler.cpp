/*
 * Keeps one callback for the whole process and passes escaped error messages to it, or logs them
 * when none is set.
 */
#include "host/exception_handler.h"

#include <QDebug>

namespace korva::host {
namespace {

ExceptionHandler& installed()
{
    static ExceptionHandler handler;
    return handler;
}

} // namespace

// An empty function uninstalls the handler; LibExit does this before freeing F_Erro.
void setApplicationExceptionHandler(ExceptionHandler handler) { installed() = std::move(handler); }

bool hasApplicationExceptionHandler() { return static_cast<bool>(installed()); }

void handleApplicationException(QObject* sender, const QString& message)
{
    if (installed())
        installed()(sender, message);
    else
        qWarning().noquote() << "unhandled error:" << message;
}

} // namespace korva::host
