/*
 * Takes raw print jobs over TCP and turns the bytes of a connection into one file. accept() gives
 * a socket its buffer in m_jobs, receive() fills it, and store() takes it out when the peer
 * disconnects. The job then goes to writeJob() or, while the status is not ready, waits in m_held
 * until setStatus() brings a ready one. Sockets are served through signals, so an event loop must
 * be running.
 */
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
    // One signal may stand for several waiting connections, so the queue is emptied here.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_jobs.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { receive(socket); });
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
    // Counting on from the highest number leaves gaps alone: with job-0001 and job-0007 present,
    // the next is 8.
    return highest + 1;
}

// A status request is answered at once and is no part of the job.
void PrinterSink::receive(QTcpSocket* socket)
{
    QByteArray& job = m_jobs[socket];
    job += socket->readAll();
    qsizetype at;
    // The search covers the whole buffer, so a request split over two reads is still found.
    while ((at = job.indexOf(kHostStatusRequest)) >= 0) {
        job.remove(at, qsizetype(sizeof kHostStatusRequest) - 1);
        // store() also comes through here after the disconnection, when no reply can be sent.
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->write(zplHostStatusReply(m_status));
    }
}

void PrinterSink::store(QTcpSocket* socket)
{
    // Bytes that came in just before the close may still be unread; they must join the buffer
    // before it is taken.
    receive(socket);
    const QByteArray job = m_jobs.take(socket);
    socket->deleteLater();
    // A connection that only asked for the status leaves no file.
    if (job.isEmpty())
        return;
    if (!m_status.ready()) {
        // A printer's buffer has its end: past it, what a peer sends while the fault lasts is lost.
        constexpr qsizetype kMostHeld = 256;
        // The limit counts jobs, not bytes: the 257th is dropped.
        if (m_held.size() >= kMostHeld) {
            qCWarning(lcSim) << "printer not ready and its buffer full: job of" << job.size() << "bytes dropped";
            return;
        }
        m_held << job;
        Q_EMIT jobHeld(int(m_held.size()));
        return;
    }
    writeJob(job);
}

void PrinterSink::setStatus(const ZplHostStatus& status)
{
    m_status = status;
    if (!m_status.ready())
        return;
    // m_held is emptied before the first file is written, so a slot on jobStored already sees no
    // held jobs.
    for (const QByteArray& job : std::exchange(m_held, {}))
        writeJob(job);
}

QString PrinterSink::apply(const QString& command)
{
    const QString word = command.simplified().toLower();
    // Starting from the current status lets faults add up: "paper out" and then "pause" leaves
    // both set.
    ZplHostStatus next = m_status;
    if (word == u"ready")
        next = ZplHostStatus{};
    else if (word == u"paper out")
        next.paperOut = true;
    else if (word == u"ribbon out")
        next.ribbonOut = true;
    else if (word == u"head open")
        next.headOpen = true;
    else if (word == u"pause")
        next.paused = true;
    else if (word == u"buffer full")
        next.bufferFull = true;
    else
        return QStringLiteral("unknown printer command \"%1\" (paper out, ribbon out, head open, pause, buffer full, "
                              "ready)")
            .arg(command.simplified());
    setStatus(next);
    return QString();
}

void PrinterSink::writeJob(const QByteArray& job)
{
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
