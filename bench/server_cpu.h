#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>

#include <unistd.h>

namespace korva {

// CPU time (user + system, in milliseconds) of processes of this machine, read from /proc.
// Processes that end between two readings take their time with them: an autovacuum worker that
// came and went is not counted.
class ProcessCpu {
public:
    // The process's CPU so far, or -1 when it is gone.
    static double ofProcess(qint64 pid)
    {
        const QStringList fields = statFields(pid);
        if (fields.size() < 13)
            return -1;
        // After the command's closing parenthesis: state is field 0, utime 11, stime 12.
        return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000.0 / double(ticksPerSecond());
    }

    static qint64 parentOf(qint64 pid)
    {
        const QStringList fields = statFields(pid);
        return fields.size() > 1 ? fields.at(1).toLongLong() : -1;
    }

    // The server's postmaster and every process it started (backends, WAL writer, checkpointer...).
    static double ofServer(qint64 postmaster)
    {
        double total = ofProcess(postmaster);
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (number && parentOf(pid) == postmaster)
                total += std::max(0.0, ofProcess(pid));
        }
        return total;
    }

private:
    static long ticksPerSecond()
    {
        static const long ticks = sysconf(_SC_CLK_TCK);
        return ticks;
    }

    static QStringList statFields(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return {};
        const QByteArray line = stat.readAll();
        const qsizetype end = line.lastIndexOf(')');
        if (end < 0)
            return {};
        return QString::fromLatin1(line.mid(end + 2)).split(u' ', Qt::SkipEmptyParts);
    }
};

} // namespace korva
