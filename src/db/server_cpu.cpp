/*
 * Measures the CPU time of a local PostgreSQL server from Linux's /proc. The constructor asks the
 * server for the process id of its backend and takes that process's parent as the postmaster. A
 * postmaster id of 0 marks the object as not available, and both readings then return 0. Each
 * reading parses the stat files again, so the cost of some work is the difference between two
 * readings.
 */
#include "db/server_cpu.h"

#include "db/query.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <unistd.h>

namespace korva::db {
namespace {

// The fields of /proc/PID/stat after the command's closing parenthesis (state is field 3).
QStringList statFields(long pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(file.readAll());
    // The command name may itself hold spaces and parentheses, so the split starts after the last
    // one. Index 0 is then field 3, hence the subtraction in field().
    return text.mid(text.lastIndexOf(u')') + 2).split(u' ', Qt::SkipEmptyParts);
}

// Field n of stat (1-based, as proc(5) numbers them).
long long field(const QStringList& fields, int n) { return fields.value(n - 3).toLongLong(); }

double ticksToSeconds(long long ticks) { return double(ticks) / double(sysconf(_SC_CLK_TCK)); }

} // namespace

ServerCpu::ServerCpu(const QSqlDatabase& connection)
{
    try {
        m_backend = long(Query(connection, QStringLiteral("SELECT pg_backend_pid()")).scalar().toLongLong());
        const QStringList fields = statFields(m_backend);
        if (!fields.isEmpty())
            m_postmaster = long(field(fields, 4)); // ppid
    } catch (const std::exception&) {
        m_postmaster = 0;
    }
}

double ServerCpu::seconds() const
{
    if (!available())
        return 0;
    const QStringList own = statFields(m_postmaster);
    // utime + stime, and cutime + cstime for the backends it reaped.
    long long ticks = field(own, 14) + field(own, 15) + field(own, 16) + field(own, 17);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const long pid = entry.toLong(&numeric);
        if (!numeric || pid == m_postmaster)
            continue;
        // A process may exit between the listing and this read; its empty list is skipped.
        const QStringList fields = statFields(pid);
        if (!fields.isEmpty() && field(fields, 4) == m_postmaster)
            ticks += field(fields, 14) + field(fields, 15);
    }
    return ticksToSeconds(ticks);
}

double ServerCpu::backendSeconds() const
{
    if (!available())
        return 0;
    const QStringList fields = statFields(m_backend);
    return ticksToSeconds(field(fields, 14) + field(fields, 15));
}

} // namespace korva::db
