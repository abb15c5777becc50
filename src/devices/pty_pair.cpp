/*
 * Creates a pseudo-terminal pair and moves bytes through its master side. The constructor makes
 * the master non-blocking, and write() and read() depend on that: they wait in poll() with a time
 * limit, not in the transfer itself. When the pair cannot be opened, both descriptors are -1 and
 * the path stays empty.
 */
#include "devices/pty_pair.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace korva::devices {

PtyPair::PtyPair()
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    // Without raw mode the terminal layer would echo bytes, translate line ends and hold input
    // back until a line is complete.
    termios raw{};
    ::tcgetattr(m_slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(m_slave, TCSANOW, &raw);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slavePath = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

bool PtyPair::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    // Counted over the whole call and not reset by progress. On false, part of the bytes may
    // already be written.
    int fullWaits = 0;
    constexpr int kMaximumFullWaits = 10; // nobody reads the other side: give up after about 1 s
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                if (++fullWaits > kMaximumFullWaits)
                    return false;
                pollfd pfd{m_master, POLLOUT, 0};
                ::poll(&pfd, 1, 100);
                continue;
            }
            return false;
        }
        done += n;
    }
    return true;
}

void PtyPair::discardPending()
{
    ::tcflush(m_slave, TCIFLUSH);
}

QByteArray PtyPair::read(int timeoutMs)
{
    pollfd pfd{m_master, POLLIN, 0};
    if (::poll(&pfd, 1, timeoutMs) <= 0)
        return {};
    QByteArray bytes;
    char buffer[1024];
    // The timeout covers only the first bytes; this loop then drains what is there and stops when
    // a read would block.
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

} // namespace korva::devices
