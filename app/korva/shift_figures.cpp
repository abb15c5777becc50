#include "shift_figures.h"

#include "db/query.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <unistd.h>

double shiftPercentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = std::max<std::size_t>(1, std::size_t(std::ceil(p / 100.0 * double(values.size()))));
    return values[std::min(rank, values.size()) - 1];
}

QString latencyLine(const std::vector<double>& ms)
{
    if (ms.empty())
        return QStringLiteral("n=0");
    return QStringLiteral("n=%1, p50 %2 ms, p95 %3 ms, p99 %4 ms, max %5 ms")
        .arg(ms.size())
        .arg(shiftPercentile(ms, 50), 0, 'f', 1)
        .arg(shiftPercentile(ms, 95), 0, 'f', 1)
        .arg(shiftPercentile(ms, 99), 0, 'f', 1)
        .arg(shiftPercentile(ms, 100), 0, 'f', 1);
}

std::vector<double> parseSamples(const QString& text)
{
    std::vector<double> values;
    for (const QString& word : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double value = word.toDouble(&ok);
        if (ok)
            values.push_back(value);
    }
    return values;
}

namespace {

// The fields of /proc/PID/stat after the command's closing parenthesis (state is field 3).
QStringList statFields(long pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(file.readAll());
    return text.mid(text.lastIndexOf(u')') + 2).split(u' ', Qt::SkipEmptyParts);
}

// Field n of stat (1-based, as proc(5) numbers them).
long long field(const QStringList& fields, int n) { return fields.value(n - 3).toLongLong(); }

} // namespace

ServerCpu::ServerCpu(const QSqlDatabase& admin)
{
    try {
        const long backend = korva::db::Query(admin, QStringLiteral("SELECT pg_backend_pid()")).scalar().toLongLong();
        const QStringList fields = statFields(backend);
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
        const QStringList fields = statFields(pid);
        if (!fields.isEmpty() && field(fields, 4) == m_postmaster)
            ticks += field(fields, 14) + field(fields, 15);
    }
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}
