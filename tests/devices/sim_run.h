#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace korva::test {

// One run of `korva sim ...`, ended when the object goes.
class SimRun {
public:
    explicit SimRun(const QStringList& arguments)
    {
        m_process.setProgram(QStringLiteral(KORVA_CLI_PATH));
        m_process.setArguments(QStringList{QStringLiteral("sim")} + arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~SimRun()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    SimRun(const SimRun&) = delete;
    SimRun& operator=(const SimRun&) = delete;

    // The next line the simulator prints; empty when none comes in time.
    QString line(int timeoutMs = 5000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!m_process.canReadLine() && !deadline.hasExpired()
               && m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        return QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    // Commands on the simulator's standard input.
    void send(const QByteArray& commands)
    {
        m_process.write(commands);
        m_process.waitForBytesWritten(1000);
    }

private:
    QProcess m_process;
};

// The TCP port in a simulator's "listening on tcp port N" line.
inline quint16 announcedPort(const QString& line)
{
    static const QRegularExpression port(QStringLiteral("port (\\d+)"));
    return quint16(port.match(line).captured(1).toUInt());
}

} // namespace korva::test
