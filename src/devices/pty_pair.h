#pragma once

#include <QByteArray>
#include <QString>

namespace korva::devices {

// A pseudo-terminal pair in raw mode: a device program writes to and reads from the master side,
// and a serial channel opens the slave path like any serial port. The slave side is kept open
// here too, so that the master never sees a hang-up while the channel closes and reopens.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isValid() const { return m_master >= 0; }
    int masterFd() const { return m_master; }
    QString slavePath() const { return m_slavePath; }

    // Writes everything to the master side; false on an error.
    bool write(const QByteArray& bytes);
    // Drops what was written to the master side and not yet read on the slave side.
    void discardPending();
    // What the slave side sent, waiting up to timeoutMs for the first byte.
    QByteArray read(int timeoutMs);

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};

} // namespace korva::devices
