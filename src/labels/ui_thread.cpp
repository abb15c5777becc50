#include "labels/ui_thread.h"

#include "services/mensagens.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <exception>

namespace korva::labels {

void runOnUiThread(const std::function<void()>& step)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) {
        step();
        return;
    }
    // What the step throws goes back to the worker: thrown on the user-interface thread it would
    // leave through the event loop.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        application,
        [&] {
            try {
                step();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void mensagemSincronizada(const QString& texto, int tamanhoFonte, bool somErro)
{
    runOnUiThread([&] { services::ExibirMensagemPadrao(texto, tamanhoFonte, somErro); });
}

} // namespace korva::labels
