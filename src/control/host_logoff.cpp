/*
 * Finds the running copies of this program by walking /proc and ends them with SIGTERM, a request
 * that a process may handle before it exits.
 */
#include "control/host_logoff.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace korva::control {

namespace {

// Executable names compare without case, by file name (a full path compares by its file name).
bool sameExecutable(const QString& a, const QString& b)
{
    return QFileInfo(a).fileName().compare(QFileInfo(b).fileName(), Qt::CaseInsensitive) == 0;
}

} // namespace

QList<qint64> hostProcessesOfSession()
{
    const QString own = QCoreApplication::applicationFilePath();
    const pid_t session = getsid(0);
    const uid_t user = getuid();
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QFileInfo status(QStringLiteral("/proc/%1").arg(pid));
        // getsid gives -1 for a process that has ended since the listing, which matches no
        // session.
        if (status.ownerId() != user || getsid(pid_t(pid)) != session)
            continue;
        // The link reads as empty when the process is gone or may not be inspected; such a process
        // is left out.
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (!exe.isEmpty() && sameExecutable(exe, own))
            pids.append(pid);
    }
    return pids;
}

void endHostApplication()
{
    const qint64 self = QCoreApplication::applicationPid();
    for (const qint64 pid : hostProcessesOfSession()) {
        // Signalling this process inside the loop could end it before the remaining ones were
        // reached.
        if (pid != self)
            ::kill(pid_t(pid), SIGTERM);
    }
    ::kill(pid_t(self), SIGTERM);
}

} // namespace korva::control
