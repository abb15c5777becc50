#include "labels/ui_thread.h"

#include "services/mensagens.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace korva::labels {

void runOnUiThread(const std::function<void()>& step)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) {
        step();
        return;
    }
    QMetaObject::invokeMethod(application, step, Qt::BlockingQueuedConnection);
}

void mensagemSincronizada(const QString& texto, int tamanhoFonte, bool somErro)
{
    runOnUiThread([&] { services::ExibirMensagemPadrao(texto, tamanhoFonte, somErro); });
}

} // namespace korva::labels
