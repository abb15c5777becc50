#pragma once

#include "devices/packet_framer.h"
#include "devices/serial_settings.h"

#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QTcpSocket>

namespace korva::devices {

// A scale or reader connection. Each channel owns its port; an error of the running connection
// is logged and signalled once per open/close cycle, never repeated at the operator.
class DeviceChannel : public QObject {
    Q_OBJECT
public:
    enum class Kind { Serial, Tcp, Other };

    explicit DeviceChannel(QObject* parent = nullptr) : QObject(parent) {}
    virtual Kind kind() const { return Kind::Other; }
    QString lastError() const { return m_lastError; }

Q_SIGNALS:
    void failed(const QString& message);

protected:
    void beginCycle();
    void reportError(const QString& message);

private:
    bool m_errorReported = false;
    QString m_lastError;
};

// A serial port named as the device tables name it, resolved through the port map when opened.
class SerialChannel : public DeviceChannel {
    Q_OBJECT
public:
    explicit SerialChannel(QObject* parent = nullptr, SerialSettings defaults = {});
    ~SerialChannel() override;

    Kind kind() const override { return Kind::Serial; }
    const SerialSettings& settings() const { return m_settings; }
    void setSettings(const SerialSettings& settings) { m_settings = settings; }
    QString portName() const { return m_settings.portName; }
    void setPortName(const QString& name) { m_settings.portName = name; }
    // The device path the port name stands for (empty when it stands for none).
    QString devicePath() const;

    bool open();
    void close();
    bool isConnected() const { return m_port.isOpen(); }
    void clearBuffers();
    qint64 write(const QByteArray& bytes);
    // Up to `attempts` waits of `waitMs` for data, returning the first non-empty read of at most
    // `maxBytes`; the bytes do not reach bytesReceived. Empty on a port error.
    QByteArray poll(int attempts, int waitMs, qint64 maxBytes);
    QString errorString() const { return m_port.errorString(); }

Q_SIGNALS:
    void bytesReceived(const QByteArray& bytes);

private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    SerialSettings m_settings;
    bool m_polling = false;
};

// A non-blocking TCP client. Socket errors are suppressed: a dead connection stops delivering.
class TcpChannel : public DeviceChannel {
    Q_OBJECT
public:
    explicit TcpChannel(QObject* parent = nullptr);

    Kind kind() const override { return Kind::Tcp; }
    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    void setHost(const QString& host) { m_host = host; }
    void setPort(quint16 port) { m_port = port; }

    // Starts connecting; the connection is active once the socket reports it.
    void open();
    void close();
    bool isActive() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // Whether a connection attempt is still under way (looking the host up or connecting).
    bool isConnecting() const;
    // Handles events (user input held back until after) until the connection attempt under way has
    // connected or failed, or ms have passed. Returns at once when no attempt is under way; the
    // socket's own signals end the wait.
    void waitForAttempt(int ms);
    QString errorString() const { return m_socket.errorString(); }
    qint64 write(const QByteArray& bytes);

Q_SIGNALS:
    // All text available on the socket at one read, bytes taken as Latin-1.
    void textReceived(const QString& text);

private:
    QTcpSocket m_socket;
    QString m_host;
    quint16 m_port = 0;
};

// The packet component: a framer attached to at most one serial channel at a time, delivering
// each framed packet as Latin-1 text.
class PacketReader : public QObject {
    Q_OBJECT
public:
    explicit PacketReader(QObject* parent = nullptr) : QObject(parent) {}

    void attach(SerialChannel* channel);
    void detach();
    SerialChannel* channel() const { return m_channel; }
    // A delimiter with a character no device can send (beyond Latin-1) frames nothing.
    void setStartString(const QString& start);
    void setStopString(const QString& stop);
    void setDiscardNull(bool discard) { m_framer.setDiscardNull(discard); }
    const PacketFramer& framer() const { return m_framer; }
    // Bytes as the attached channel delivers them.
    void receive(const QByteArray& bytes);

Q_SIGNALS:
    void packet(const QString& text);

private:

    PacketFramer m_framer;
    bool m_startUnsendable = false;
    bool m_stopUnsendable = false;
    QPointer<SerialChannel> m_channel;
    QMetaObject::Connection m_connection;
};

} // namespace korva::devices
