/*
 * Runs one station worker as a child process and turns its standard output into lines a test can
 * wait on. The constructor starts the child and hands it the database url. From then on drain()
 * moves the output that has come into a byte buffer, cuts it into lines and passes each to take(),
 * which stores it and updates the confirm state and timings. The waits and kill() go through
 * drain() too, so lines and counters stand still between calls.
 */
#include "station_process.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

namespace korva::test {

StationProcess::StationProcess(const Options& options)
{
    QDir().mkpath(options.jobsFolder);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // The log lies beside the folder, not in it: "out/jobs" gives "out/jobs.log". The mkpath()
    // above also creates the parent folder the log needs.
    m_logPath = options.jobsFolder + QStringLiteral(".log");
    m_process.setStandardErrorFile(m_logPath);
    QStringList arguments{QStringLiteral("shift"), QStringLiteral("--station-worker"), QStringLiteral("0"),
                          QStringLiteral("--minutes"), QString::number(options.minutes), QStringLiteral("--seed"),
                          QString::number(options.seed), QStringLiteral("--jobs"), options.jobsFolder,
                          QStringLiteral("--first-box"), QString::number(options.firstBox), QStringLiteral("--boxes"),
                          QString::number(options.boxes), QStringLiteral("--lanes"), QStringLiteral("1"),
                          QStringLiteral("--trace-confirms")};
    if (!options.printerPort.isEmpty())
        arguments << QStringLiteral("--printer") << options.printerPort;
    m_process.start(QStringLiteral(KORVA_CLI_PATH), arguments);
    // QProcess buffers this until the child is up, and closing the channel sends end of input only
    // after the buffered url is written.
    m_process.write(options.url.toUtf8() + '\n');
    m_process.closeWriteChannel();
    m_clock.start();
}

StationProcess::~StationProcess()
{
    if (m_process.state() != QProcess::NotRunning)
        kill();
}

void StationProcess::take(const QString& line)
{
    m_lines << line;
    if (line == u"confirm begins") {
        m_inConfirm = true;
        // Both ends of a confirm are timed when their lines are taken, so two lines read in one
        // drain give a span near zero.
        m_beganNs = m_clock.nsecsElapsed();
    } else if (line.startsWith(u"confirm ends")) {
        m_inConfirm = false;
        if (line.endsWith(u"recorded=1")) {
            ++m_recorded;
            m_recordedNs += m_clock.nsecsElapsed() - m_beganNs;
            m_recordedAtMs << QDateTime::currentMSecsSinceEpoch();
        }
    }
}

void StationProcess::drain()
{
    // The process object reads its pipe only when asked to wait: a zero wait takes what is there.
    if (m_process.state() == QProcess::Running)
        while (m_process.waitForReadyRead(0)) {
        }
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    // An unfinished line stays in m_pending: from "told a\nconf" only "told a" is taken. Decoding
    // after the cut keeps a UTF-8 character that arrived in two reads whole.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        take(QString::fromUtf8(m_pending.left(end)));
        m_pending.remove(0, end + 1);
    }
}

bool StationProcess::waitForLine(const std::function<bool(const QString&)>& wanted, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Lines stored before the call don't count; a wait looks only at what is drained after it
    // starts.
    qsizetype seen = m_lines.size();
    while (true) {
        drain();
        for (; seen < m_lines.size(); ++seen)
            if (wanted(m_lines.at(seen)))
                return true;
        if (deadline.hasExpired())
            return false;
        // The child may have written its last lines between the drain above and its end, so they
        // are read once more before giving up.
        if (m_process.state() == QProcess::NotRunning) {
            drain();
            return std::any_of(m_lines.cbegin() + seen, m_lines.cend(), wanted);
        }
        // Short waits let the loop look again at the deadline and the process: 3000 ms left waits
        // 50, 20 ms left waits 20.
        m_process.waitForReadyRead(int(std::min<qint64>(50, std::max<qint64>(1, deadline.remainingTime()))));
    }
}

bool StationProcess::waitForConfirmBegins(int timeoutMs)
{
    return waitForLine([](const QString& line) { return line == u"confirm begins"; }, timeoutMs);
}

bool StationProcess::waitForRecordedConfirm(int timeoutMs)
{
    return waitForLine([](const QString& line) { return line == u"confirm ends recorded=1"; }, timeoutMs);
}

bool StationProcess::waitForEnd(int timeoutMs)
{
    const bool ended = m_process.waitForFinished(timeoutMs);
    drain();
    return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

void StationProcess::kill()
{
    m_process.kill(); // SIGKILL: nothing of the station runs after it
    // Waiting lets the process state settle and the last output arrive before the drain.
    m_process.waitForFinished(10000);
    drain();
}

QStringList StationProcess::told() const
{
    QStringList texts;
    for (const QString& line : m_lines)
        if (line.startsWith(u"told "))
            texts << line.mid(5);
    return texts;
}

QString StationProcess::describe() const
{
    QFile log(m_logPath);
    const QString logText = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(2000)) : QString();
    return QStringLiteral("station exit %1 (%2); last lines:\n%3\nits log:\n%4")
        .arg(m_process.exitCode())
        .arg(m_process.exitStatus() == QProcess::NormalExit ? QStringLiteral("normal") : QStringLiteral("crashed"))
        .arg(m_lines.mid(std::max<qsizetype>(0, m_lines.size() - 12)).join(u'\n'), logText);
}

} // namespace korva::test
