#include "devices/packet_framer.h"

#include <algorithm>

namespace korva::devices {

PacketFramer::PacketFramer(QByteArray startString, QByteArray stopString, qsizetype maximumSize)
    : m_start(std::move(startString)), m_stop(std::move(stopString)),
      m_maximumSize(std::max<qsizetype>(maximumSize, 1))
{
}

void PacketFramer::setStartString(const QByteArray& start)
{
    m_start = start;
    reset();
}

void PacketFramer::setStopString(const QByteArray& stop)
{
    m_stop = stop;
    reset();
}

void PacketFramer::reset()
{
    m_buffer.clear();
    m_inPacket = false;
}

// Outside a packet: drops what precedes the start string, keeping a tail that may be the
// beginning of a start string split over two chunks. True when a packet has begun.
bool PacketFramer::takeStart()
{
    if (m_start.isEmpty()) {
        m_inPacket = !m_buffer.isEmpty();
        return m_inPacket;
    }
    const qsizetype at = m_buffer.indexOf(m_start);
    if (at >= 0) {
        m_buffer.remove(0, at);
        m_inPacket = true;
        return true;
    }
    const qsizetype keep = std::min(m_buffer.size(), m_start.size() - 1);
    m_buffer.remove(0, m_buffer.size() - keep);
    return false;
}

void PacketFramer::dropOversizedPacket()
{
    ++m_dropped;
    // A start string inside the dropped text may begin the next good packet.
    const qsizetype next = m_start.isEmpty() ? -1 : m_buffer.indexOf(m_start, m_start.size());
    if (next > 0)
        m_buffer.remove(0, next);
    else
        m_buffer.clear();
    m_inPacket = false;
}

QList<QByteArray> PacketFramer::feed(const QByteArray& bytes)
{
    QList<QByteArray> packets;
    QByteArray incoming = bytes;
    if (m_discardNull)
        incoming.replace('\0', QByteArray());
    m_buffer += incoming;
    while (!m_buffer.isEmpty()) {
        if (!m_inPacket && !takeStart())
            break;
        if (m_stop.isEmpty()) {
            if (m_buffer.size() > m_maximumSize)
                m_buffer.truncate(m_maximumSize);
            packets.append(m_buffer);
            reset();
            break;
        }
        const qsizetype stopAt = m_buffer.indexOf(m_stop, m_start.size());
        if (stopAt < 0 || stopAt + m_stop.size() > m_maximumSize) {
            if (m_buffer.size() <= m_maximumSize)
                break;
            dropOversizedPacket();
            continue;
        }
        const qsizetype end = stopAt + m_stop.size();
        packets.append(m_buffer.left(end));
        m_buffer.remove(0, end);
        m_inPacket = false;
    }
    return packets;
}

} // namespace korva::devices
