#pragma once

#include <QByteArray>
#include <QList>

namespace korva::devices {

// Cuts a byte stream into packets that begin with the start string and end with the stop string,
// both kept in the packet. Text outside a packet is dropped. Without a start string a packet
// begins with the first byte; without a stop string every received chunk ends the packet. A
// packet that grows past the size limit without its stop string is dropped, so a device that
// never sends the stop string cannot make the buffer grow without bound.
class PacketFramer {
public:
    static constexpr qsizetype kDefaultMaximumSize = 4096;

    PacketFramer() = default;
    PacketFramer(QByteArray startString, QByteArray stopString,
                 qsizetype maximumSize = kDefaultMaximumSize);

    void setStartString(const QByteArray& start);
    void setStopString(const QByteArray& stop);
    QByteArray startString() const { return m_start; }
    QByteArray stopString() const { return m_stop; }
    // Null bytes are dropped on arrival while set (a serial reader does this while a label is read).
    void setDiscardNull(bool discard) { m_discardNull = discard; }
    bool discardNull() const { return m_discardNull; }

    // Takes received bytes and returns the packets they complete, in order.
    QList<QByteArray> feed(const QByteArray& bytes);
    void reset();
    qsizetype bufferedSize() const { return m_buffer.size(); }
    qsizetype droppedPackets() const { return m_dropped; }

private:
    bool takeStart();
    void dropOversizedPacket();

    QByteArray m_start;
    QByteArray m_stop;
    qsizetype m_maximumSize = kDefaultMaximumSize;
    bool m_discardNull = false;
    bool m_inPacket = false;
    QByteArray m_buffer;
    qsizetype m_dropped = 0;
};

} // namespace korva::devices
