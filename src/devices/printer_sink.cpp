#include "devices/printer_sink.h"

#include "devices/log.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>

namespace korva::devices {

PrinterSink::PrinterSink(QString folder, QObject* parent) : QObject(parent), m_folder(std::move(folder))
{
    connect(&m_server, &QTcpServer::newConnection, this, &PrinterSink::accept);
}

PrinterSink::~PrinterSink()
{
    // The server deletes its open sockets after this object's members are gone; their
    // disconnection must not reach store() then.
    for (QTcpSocket* socket : m_jobs.keys())
        socket->disconnect(this);
}

bool PrinterSink::listen(const QHostAddress& address, quint16 port)
{
    QDir().mkpath(m_folder);
    return m_server.listen(address, port);
}

void PrinterSink::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_jobs.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { m_jobs[socket] += socket->readAll(); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { store(socket); });
    }
}

int PrinterSink::nextJobNumber() const
{
    static const QRegularExpression jobName(QStringLiteral("^job-(\\d+)\\.prn$"));
    int highest = 0;
    for (const QString& name : QDir(m_folder).entryList(QDir::Files)) {
        const QRegularExpressionMatch match = jobName.match(name);
        if (match.hasMatch())
            highest = std::max(highest, match.captured(1).toInt());
    }
    return highest + 1;
}

void PrinterSink::store(QTcpSocket* socket)
{
    QByteArray job = m_jobs.take(socket) + socket->readAll();
    socket->deleteLater();
    if (job.isEmpty())
        return;
    const QString path =
        QDir(m_folder).filePath(QStringLiteral("job-%1.prn").arg(nextJobNumber(), 4, 10, QChar(u'0')));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(job) != job.size()) {
        qCWarning(lcSim) << "printer job not stored in" << path << file.errorString();
        return;
    }
    file.close();
    Q_EMIT jobStored(path, job.size());
}

} // namespace korva::devices
