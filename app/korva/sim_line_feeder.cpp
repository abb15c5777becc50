/*
 * Joins script lines and standard input into one queue and hands it out line by line on the event
 * loop. loadScript has to come before start, so that the script's lines stand first; standard
 * input is appended behind them. feedNext empties the queue until a "wait" starts the timer, and
 * while that timer runs new input merely collects.
 */
#include "sim_line_feeder.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

#include <unistd.h>

SimLineFeeder::SimLineFeeder(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_stdin(STDIN_FILENO, QSocketNotifier::Read)
{
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &SimLineFeeder::feedNext);
    connect(&m_stdin, &QSocketNotifier::activated, this, &SimLineFeeder::readStdin);
    m_stdin.setEnabled(false);
}

bool SimLineFeeder::loadScript(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    m_pending += QString::fromUtf8(file.readAll()).split(u'\n');
    return true;
}

void SimLineFeeder::start()
{
    m_stdin.setEnabled(true);
    // Queued rather than called, so the first line runs inside the event loop: a "quit" handled
    // before exec would have no effect.
    QTimer::singleShot(0, this, &SimLineFeeder::feedNext);
}

void SimLineFeeder::feedNext()
{
    while (!m_pending.isEmpty() && !m_wait.isActive()) {
        const QString line = m_pending.takeFirst().trimmed();
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.value(0) == QStringLiteral("wait")) {
            m_wait.start(QLocale::c().toInt(words.value(1)));
            return;
        }
        if (line == QStringLiteral("quit")) {
            QCoreApplication::quit();
            return;
        }
        if (!line.isEmpty())
            m_handler(line);
    }
}

void SimLineFeeder::readStdin()
{
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // At end of input the descriptor stays readable, and a notifier left on would fire without
    // pause.
    if (n <= 0) {
        m_stdin.setEnabled(false); // end of input: keep simulating with the last state
        return;
    }
    m_partial.append(buffer, n);
    qsizetype newline;
    while ((newline = m_partial.indexOf('\n')) >= 0) {
        m_pending.append(QString::fromUtf8(m_partial.left(newline)));
        m_partial.remove(0, newline + 1);
    }
    feedNext();
}
