/*
 * Keeps exceptions out of Qt's event loop by turning them into messages for one application-wide
 * handler. The guarded call catches, the reporting step passes the text to the installed handler
 * or to the log, and a second failure during reporting ends in the log.
 */
#include "services/exception_handler.h"

#include "db/db_error.h"

#include <QDebug>
#include <exception>

namespace korva::services {
namespace {

ExceptionHandler& installed()
{
    // Built on first use, so a handler can be set during static initialisation whatever the order
    // of the source files.
    static ExceptionHandler handler;
    return handler;
}

// The handler itself must never throw back into the event loop: a failure while reporting is
// logged and dropped.
void report(QObject* sender, const QString& message)
{
    try {
        handleApplicationException(sender, message);
    } catch (const std::exception& failure) {
        qWarning().noquote() << "error handler failed:" << failure.what() << "while reporting:"
                             << message;
    } catch (...) {
        qWarning().noquote() << "error handler failed while reporting:" << message;
    }
}

} // namespace

void setApplicationExceptionHandler(ExceptionHandler handler) { installed() = std::move(handler); }

bool hasApplicationExceptionHandler() { return static_cast<bool>(installed()); }

void handleApplicationException(QObject* sender, const QString& message)
{
    // An empty function counts as no handler, so installing one brings back logging.
    if (installed())
        installed()(sender, message);
    else
        qWarning().noquote() << "unhandled error:" << message;
}

bool runGuarded(QObject* sender, const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const db::DbError& error) {
        report(sender, error.message());
    } catch (const std::exception& error) {
        report(sender, QString::fromUtf8(error.what()));
    } catch (...) {
        report(sender, QStringLiteral("Erro desconhecido."));
    }
    return false;
}

} // namespace korva::services
