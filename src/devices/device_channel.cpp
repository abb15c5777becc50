/*
 * Carries data between the program and serial or TCP devices, and cuts serial input into packets.
 * Bytes arriving on a serial port go through onReadyRead to bytesReceived, then to an attached
 * PacketReader, whose framer yields the text it emits; poll is the other way in and keeps its
 * bytes from that path. TCP text skips framing and is emitted as read. Both kinds of channel start
 * a new error cycle in open, and reportError lets one error through until the next.
 */
#include "devices/device_channel.h"

#include "devices/log.h"
#include "devices/port_map.h"
#include "devices/text_routines.h"

#include <QEventLoop>
#include <QTimer>

namespace korva::devices {

void DeviceChannel::beginCycle()
{
    m_errorReported = false;
    m_lastError.clear();
}

void DeviceChannel::reportError(const QString& message)
{
    if (m_errorReported)
        return;
    // Set before the signal goes out, so an error raised from inside a slot of failed is not
    // signalled again.
    m_errorReported = true;
    m_lastError = message;
    qCWarning(lcScale) << "device channel error:" << message;
    Q_EMIT failed(message);
}

SerialChannel::SerialChannel(QObject* parent, SerialSettings defaults)
    : DeviceChannel(parent), m_settings(std::move(defaults))
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialChannel::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialChannel::onError);
}

SerialChannel::~SerialChannel()
{
    // Closed while m_settings still exists: it is destroyed before m_port, and onError reads it.
    m_port.close();
}

QString SerialChannel::devicePath() const
{
    return portMap().devicePath(m_settings.portName);
}

bool SerialChannel::open()
{
    beginCycle();
    // QSerialPort refuses to open twice, so reopening with changed settings needs the close first.
    m_port.close();
    const QString device = devicePath();
    // The port is never touched in this case and raises no error of its own; a failed open below
    // arrives through onError instead.
    if (device.isEmpty()) {
        reportError(QStringLiteral("%1: no device for this port name").arg(m_settings.portName));
        return false;
    }
    m_port.setPortName(device);
    m_port.setBaudRate(m_settings.baudRate);
    m_port.setDataBits(m_settings.dataBits);
    m_port.setStopBits(m_settings.stopBits);
    m_port.setParity(m_settings.parity);
    m_port.setFlowControl(m_settings.flowControl);
    return m_port.open(QIODevice::ReadWrite);
}

void SerialChannel::close()
{
    m_port.close();
}

void SerialChannel::clearBuffers()
{
    if (m_port.isOpen()) {
        m_port.clear();
        m_port.readAll();
    }
}

qint64 SerialChannel::write(const QByteArray& bytes)
{
    if (!m_port.isOpen())
        return -1;
    const qint64 written = m_port.write(bytes);
    m_port.flush();
    return written;
}

QByteArray SerialChannel::poll(int attempts, int waitMs, qint64 maxBytes)
{
    // waitForReadyRead can emit readyRead, and onReadyRead would then take the bytes this loop is
    // about to read.
    m_polling = true;
    QByteArray bytes;
    for (int i = 0; i < attempts && bytes.isEmpty() && m_port.isOpen(); ++i) {
        // Waits only when nothing is buffered: 3 attempts of 100 ms on a silent port return empty
        // after about 300 ms.
        if (m_port.bytesAvailable() == 0)
            m_port.waitForReadyRead(waitMs);
        if (m_port.error() != QSerialPort::NoError && m_port.error() != QSerialPort::TimeoutError)
            break;
        bytes = m_port.read(maxBytes);
    }
    m_polling = false;
    return bytes;
}

void SerialChannel::onReadyRead()
{
    if (m_polling)
        return;
    const QByteArray bytes = m_port.readAll();
    if (!bytes.isEmpty())
        Q_EMIT bytesReceived(bytes);
}

void SerialChannel::onError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError
        || error == QSerialPort::NotOpenError)
        return;
    // The message is built before the close below, which resets the port's error string.
    reportError(QStringLiteral("%1: %2").arg(m_settings.portName, m_port.errorString()));
    // A device gone (unplugged, its terminal closed) fails its reads as a resource, read or
    // unknown error: the port is closed so that it shows as such and can be opened again.
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError || error == QSerialPort::UnknownError)
        m_port.close();
}

TcpChannel::TcpChannel(QObject* parent) : DeviceChannel(parent)
{
    connect(&m_socket, &QTcpSocket::readyRead, this,
            [this] { Q_EMIT textReceived(QString::fromLatin1(m_socket.readAll())); });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        reportError(QStringLiteral("%1:%2: %3").arg(m_host).arg(m_port).arg(m_socket.errorString()));
    });
}

void TcpChannel::open()
{
    beginCycle();
    m_socket.abort();
    m_socket.connectToHost(m_host, m_port);
}

void TcpChannel::close()
{
    m_socket.disconnectFromHost();
    m_socket.abort();
}

bool TcpChannel::isConnecting() const
{
    return m_socket.state() == QAbstractSocket::HostLookupState
           || m_socket.state() == QAbstractSocket::ConnectingState;
}

void TcpChannel::waitForAttempt(int ms)
{
    // With no attempt under way no state change need come, and the loop would run for the whole of
    // ms.
    if (!isConnecting())
        return;
    QEventLoop loop;
    // The loop is the receiver, so this connection and the timer end with it. Going from lookup to
    // connecting does not quit.
    connect(&m_socket, &QAbstractSocket::stateChanged, &loop, [this, &loop] {
        if (!isConnecting())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // The operator's keys and clicks wait for the attempt's end: none acts on a channel half open.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

qint64 TcpChannel::write(const QByteArray& bytes)
{
    return isActive() ? m_socket.write(bytes) : -1;
}

void PacketReader::attach(SerialChannel* channel)
{
    // Detaching first keeps two channels from feeding one framer and drops a half-received packet
    // of the old one.
    detach();
    m_channel = channel;
    if (channel)
        m_connection = connect(channel, &SerialChannel::bytesReceived, this, &PacketReader::receive);
}

void PacketReader::detach()
{
    disconnect(m_connection);
    m_channel = nullptr;
    m_framer.reset();
}

void PacketReader::setStartString(const QString& start)
{
    const std::optional<QByteArray> bytes = deviceBytes(start);
    // The framer is given an empty delimiter here, which to it means a packet starts at any byte;
    // this flag makes receive stop before that.
    m_startUnsendable = !bytes;
    m_framer.setStartString(bytes.value_or(QByteArray()));
}

void PacketReader::setStopString(const QString& stop)
{
    const std::optional<QByteArray> bytes = deviceBytes(stop);
    m_stopUnsendable = !bytes;
    m_framer.setStopString(bytes.value_or(QByteArray()));
}

void PacketReader::receive(const QByteArray& bytes)
{
    if (m_startUnsendable || m_stopUnsendable)
        return;
    for (const QByteArray& bytesOfPacket : m_framer.feed(bytes))
        Q_EMIT packet(QString::fromLatin1(bytesOfPacket));
}

} // namespace korva::devices
