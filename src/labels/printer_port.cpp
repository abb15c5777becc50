/*
 * Resolves a port name to a place that takes bytes, then sends one print job there or asks whether
 * the printer behind it is ready. resolvePrinterPort decides the kind, and PrinterOutput opens,
 * writes and closes the one device of that kind: a file, a socket or a child process. A failed
 * step in PrinterOutput stores its reason and returns false. The sending functions turn that into
 * a PrinterError with one general operator message, while the probing functions report through
 * their return values.
 */
#include "labels/printer_port.h"

#include "devices/port_map.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korva::labels {
namespace {

constexpr int kConnectMs = 3000;
// A printer that is missing must cost the operator well under a second: the connection and the
// status reply together stay below it.
constexpr int kProbeMs = 400;
// Limits one wait for the network printer or the queue program, not the whole job: each time bytes
// move, the next wait starts anew.
constexpr int kWriteMs = 15000;
constexpr int kQueueMs = 30000;

bool isReservedDeviceName(const QString& upperName)
{
    // Expects an upper-case name and matches it whole, so LPT1 is reserved while LPT1.TXT is a
    // plain file name.
    static const QRegularExpression reserved(QStringLiteral("^(PRN|AUX|NUL|LPT[0-9]+|COM[0-9]+)$"));
    return reserved.match(upperName).hasMatch();
}

bool isCharacterDevice(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode);
}

// A device is opened without waiting for a modem line, then written blocking.
int openDevice(const QString& path, int flags)
{
    // O_NOCTTY keeps a serial line from becoming the controlling terminal, and O_CLOEXEC keeps the
    // descriptor out of child programs. O_NONBLOCK is cleared after opening so that later writes
    // wait for the printer instead of failing with EAGAIN.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

PrinterPort networkPort(const QString& name, const QString& address)
{
    const QUrl url(address.trimmed());
    // An address without a port gets 9100. One with no host, or with port 0, becomes Absent, so
    // open() reports it instead of trying to connect.
    PrinterPort port{PrinterPort::Network, name, url.host(), quint16(url.port(9100))};
    if (url.host().isEmpty() || url.port(9100) <= 0)
        port.kind = PrinterPort::Absent;
    return port;
}

bool isNetworkAddress(const QString& text) { return text.trimmed().startsWith(QStringLiteral("tcp://"), Qt::CaseInsensitive); }

bool isTerminal(const QString& path)
{
    // Checked before opening, so a plain file or a pipe is not opened here.
    if (!isCharacterDevice(path))
        return false;
    const int fd = openDevice(path, O_RDWR);
    const bool terminal = fd >= 0 && ::isatty(fd);
    if (fd >= 0)
        ::close(fd);
    return terminal;
}

std::optional<devices::ZplHostStatus> askNetworkPrinter(const PrinterPort& port, int replyMs)
{
    QTcpSocket socket;
    socket.connectToHost(port.target, port.tcpPort);
    if (!socket.waitForConnected(kProbeMs))
        return std::nullopt;
    // The reply time starts after the connection: at most 400 ms to connect plus the default 300
    // ms, 700 ms together.
    const QDeadlineTimer deadline(replyMs);
    socket.write(devices::kHostStatusRequest);
    QByteArray reply;
    std::optional<devices::ZplHostStatus> status;
    // A reply may arrive in pieces, so each one is added to the rest and the whole is parsed again
    // until a status comes out, the time is up or the connection ends.
    while (!status && !deadline.hasExpired() && socket.waitForReadyRead(int(deadline.remainingTime()))) {
        reply += socket.readAll();
        status = devices::parseZplHostStatus(reply);
    }
    socket.abort();
    return status;
}

std::optional<devices::ZplHostStatus> askSerialPrinter(const PrinterPort& port, int replyMs)
{
    // Stays non-blocking, unlike openDevice: poll() does the waiting, so a silent printer holds
    // the caller no longer than replyMs.
    const int fd = ::open(QFile::encodeName(port.target).constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const QDeadlineTimer deadline(replyMs);
    std::optional<devices::ZplHostStatus> status;
    const qsizetype requestSize = qsizetype(sizeof devices::kHostStatusRequest) - 1;
    if (::write(fd, devices::kHostStatusRequest, size_t(requestSize)) == requestSize) {
        QByteArray reply;
        pollfd ready{fd, POLLIN, 0};
        while (!status && !deadline.hasExpired() && ::poll(&ready, 1, int(deadline.remainingTime())) > 0) {
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            reply.append(buffer, n);
            status = devices::parseZplHostStatus(reply);
        }
    }
    ::close(fd);
    return status;
}

} // namespace

PrinterPort resolvePrinterPort(const QString& porta, bool prnIsDefaultQueue)
{
    const QString name = porta.trimmed();
    const QString upper = name.toUpper();
    if (upper == u"TSPRN" || (prnIsDefaultQueue && upper == u"PRN"))
        return {PrinterPort::DefaultQueue, name, {}, 0};
    if (isNetworkAddress(name))
        return networkPort(name, name);
    if (name.isEmpty())
        return {PrinterPort::Absent, name, {}, 0};
    const QString mapped = devices::portMap().devicePath(name);
    if (isNetworkAddress(mapped))
        return networkPort(name, mapped);
    if (!mapped.isEmpty())
        return {PrinterPort::File, name, mapped, 0};
    if (isReservedDeviceName(upper))
        return {PrinterPort::Absent, name, {}, 0};
    return {PrinterPort::File, name, name, 0};
}

QString defaultQueueProgram()
{
    const QString configured = qEnvironmentVariable("KORVA_LP_COMMAND").trimmed();
    return configured.isEmpty() ? QStringLiteral("lp") : configured;
}

PrinterOutput::PrinterOutput(PrinterPort port) : m_port(std::move(port)) {}

PrinterOutput::~PrinterOutput()
{
    // A job dropped after a failed write is still closed here, but the result is lost: only an
    // explicit close() tells the caller whether the job went through. On the queue this may wait
    // for the program to finish.
    if (m_open)
        close();
}

bool PrinterOutput::fail(const QString& why)
{
    m_error = why;
    return false;
}

bool PrinterOutput::open()
{
    switch (m_port.kind) {
    case PrinterPort::Absent:
        return fail(QStringLiteral("no device is set up for port %1").arg(m_port.name));
    case PrinterPort::File: {
        m_file = std::make_unique<QFile>();
        bool opened = false;
        // A device goes through openDevice for its flags, and the QFile then owns the descriptor
        // and closes it; if the QFile does not take it, it is closed here. Any other target is
        // created or emptied.
        if (isCharacterDevice(m_port.target)) {
            const int fd = openDevice(m_port.target, O_WRONLY);
            opened = fd >= 0 && m_file->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                                             QFileDevice::AutoCloseHandle);
            if (!opened && fd >= 0)
                ::close(fd);
            if (fd < 0)
                return fail(QString::fromLocal8Bit(strerror(errno)));
        } else {
            m_file->setFileName(m_port.target);
            opened = m_file->open(QIODevice::WriteOnly | QIODevice::Truncate);
        }
        if (!opened)
            return fail(m_file->errorString());
        break;
    }
    case PrinterPort::Network:
        m_socket = std::make_unique<QTcpSocket>();
        m_socket->connectToHost(m_port.target, m_port.tcpPort);
        if (!m_socket->waitForConnected(kConnectMs))
            return fail(m_socket->errorString());
        break;
    case PrinterPort::DefaultQueue:
        m_queue = std::make_unique<QProcess>();
        m_queue->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The configured text is taken whole as the program, with no arguments; the job goes to
        // its standard input.
        m_queue->start(defaultQueueProgram(), QStringList{});
        if (!m_queue->waitForStarted(kConnectMs))
            return fail(m_queue->errorString());
        break;
    }
    // Set last: after a failed step write() refuses, and the destructor does not try to close.
    m_open = true;
    return true;
}

bool PrinterOutput::write(const QByteArray& bytes)
{
    if (!m_open)
        return fail(QStringLiteral("port %1 is not open").arg(m_port.name));
    QIODevice* device = m_file ? static_cast<QIODevice*>(m_file.get())
                        : m_socket ? static_cast<QIODevice*>(m_socket.get())
                                   : static_cast<QIODevice*>(m_queue.get());
    if (device->write(bytes) != bytes.size())
        return fail(device->errorString());
    if (m_socket) {
        // The socket and the process first hold the bytes in memory, so only waiting until none
        // are left lets a lost connection show up in this call.
        while (m_socket->bytesToWrite() > 0) {
            if (!m_socket->waitForBytesWritten(kWriteMs))
                return fail(m_socket->errorString());
        }
    }
    if (m_queue) {
        while (m_queue->bytesToWrite() > 0) {
            if (!m_queue->waitForBytesWritten(kWriteMs))
                return fail(m_queue->errorString());
        }
    }
    if (m_file && !m_file->flush())
        return fail(m_file->errorString());
    return true;
}

bool PrinterOutput::close()
{
    if (!m_open)
        return true;
    // Cleared first, so the destructor does not close again after a failure.
    m_open = false;
    if (m_file) {
        const bool flushed = m_file->flush();
        // Read before close(), which resets the error string.
        const QString why = m_file->errorString();
        m_file->close();
        return flushed ? true : fail(why);
    }
    if (m_socket) {
        m_socket->disconnectFromHost();
        // A connection that has already ended cannot be waited for, so its state is checked first.
        if (m_socket->state() != QAbstractSocket::UnconnectedState && !m_socket->waitForDisconnected(kWriteMs))
            return fail(m_socket->errorString());
        return true;
    }
    // End of input tells the program that the job is complete; one that reads to the end would
    // otherwise keep waiting. After 30 seconds it is killed, then waited for briefly so that the
    // process is collected.
    m_queue->closeWriteChannel();
    if (!m_queue->waitForFinished(kQueueMs)) {
        m_queue->kill();
        m_queue->waitForFinished(kConnectMs);
        return fail(QStringLiteral("%1 did not finish").arg(defaultQueueProgram()));
    }
    if (m_queue->exitStatus() != QProcess::NormalExit || m_queue->exitCode() != 0)
        return fail(QStringLiteral("%1 ended with code %2").arg(defaultQueueProgram()).arg(m_queue->exitCode()));
    return true;
}

QString portConnectionMessage(const QString& porta)
{
    return QStringLiteral("Problemas ao abrir conexão com a porta ") + porta + QStringLiteral(" da impressora !");
}

void EnviarTextoImpressora(const QString& texto, const QString& porta, bool /*unicode*/)
{
    // Checked before the port is opened, so a blank text does not empty a target file. Any other
    // text is sent untrimmed.
    if (texto.trimmed().isEmpty())
        return;
    PrinterOutput output(resolvePrinterPort(porta));
    const bool sent = output.open() && output.write(texto.toUtf8() + "\r\n") && output.close();
    if (!sent)
        throw PrinterError(portConnectionMessage(porta));
}

void sendJob(const QString& porta, const QByteArray& bytes)
{
    // Empty bytes still open the port, which leaves a file target empty.
    PrinterOutput output(resolvePrinterPort(porta));
    if (!output.open() || !output.write(bytes) || !output.close())
        throw PrinterError(portConnectionMessage(porta));
}

bool canAskHostStatus(const QString& porta)
{
    const PrinterPort port = resolvePrinterPort(porta);
    return port.kind == PrinterPort::Network || (port.kind == PrinterPort::File && isTerminal(port.target));
}

std::optional<devices::ZplHostStatus> askHostStatus(const QString& porta, int replyMs)
{
    const PrinterPort port = resolvePrinterPort(porta);
    if (port.kind == PrinterPort::Network)
        return askNetworkPrinter(port, replyMs);
    if (port.kind == PrinterPort::File && isTerminal(port.target))
        return askSerialPrinter(port, replyMs);
    return std::nullopt;
}

void writeLayoutLines(const QString& porta, const QStringList& lines)
{
    PrinterOutput output(resolvePrinterPort(porta));
    if (!output.open())
        throw PrinterError(portConnectionMessage(porta));
    for (const QString& line : lines) {
        // Each line is flushed on its own, so a failure part way leaves the earlier lines already
        // sent.
        if (!output.write(line.toUtf8() + "\r\n"))
            throw PrinterError(portConnectionMessage(porta));
    }
    if (!output.close())
        throw PrinterError(portConnectionMessage(porta));
}

bool printerAnswers(const QString& porta, QString* why)
{
    const PrinterPort port = resolvePrinterPort(porta);
    bool answers = false;
    switch (port.kind) {
    case PrinterPort::Absent:
        break;
    case PrinterPort::DefaultQueue: {
        const QString program = defaultQueueProgram();
        // A program given with a slash is checked as a path; a bare name is looked up in PATH.
        answers = program.contains(u'/') ? QFileInfo(program).isExecutable()
                                         : !QStandardPaths::findExecutable(program).isEmpty();
        break;
    }
    case PrinterPort::Network: {
        QTcpSocket probe;
        probe.connectToHost(port.target, port.tcpPort);
        answers = probe.waitForConnected(kProbeMs);
        probe.abort();
        break;
    }
    case PrinterPort::File: {
        const QFileInfo info(port.target);
        if (info.exists()) {
            // Neither O_CREAT nor O_TRUNC is given, so an existing file keeps its content. A
            // missing one is judged by its folder below, since PrinterOutput::open() would create
            // it there.
            const int fd = openDevice(port.target, O_WRONLY | O_APPEND);
            answers = fd >= 0;
            if (fd >= 0)
                ::close(fd);
        } else {
            const QFileInfo folder(info.absolutePath());
            answers = folder.isDir() && folder.isWritable();
        }
        break;
    }
    }
    if (!answers && why)
        *why = portConnectionMessage(porta);
    return answers;
}

} // namespace korva::labels
