/*
 * Builds, watches and promotes a streaming standby beside a private cluster. create() copies the
 * running primary into a staging folder, configures the copy, renames it into place and starts it;
 * only when it streams is the primary told to wait for its commits. Files and processes are
 * handled through the two PrivateCluster members, and SQL goes through short-lived administrator
 * connections made by onServer(). The standby's state is not held in memory: it is read from the
 * data folder and from pg_stat_replication, so separate runs of the program agree on it.
 */
#include "db/standby_cluster.h"

#include "db/db_error.h"
#include "db/query.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace korva::db {
namespace {

// The limit of one wait; create() waits twice, so replication may take up to two minutes there.
constexpr int kReplicationWaitMs = 60000;

// A value of a libpq connection string.
QString conninfoValue(QString value)
{
    // Backslashes are doubled first; in the other order the ones added before quotes would be
    // doubled too. The value it's becomes 'it\'s'.
    value.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}

// A string value of the server's configuration file.
QString configValue(QString value) { return u'\'' + value.replace(u'\'', QStringLiteral("''")) + u'\''; }

// Runs fn on a connection of its own and reports a DbError as a ClusterError, the type this
// class's callers handle. The result is stored before the connection closes, so fn must return a
// value, and one that does not depend on the open connection.
template <typename Fn>
auto onServer(const ConnectionSettings& settings, Fn&& fn)
{
    // Qt keeps connections by name in the whole process; a fresh identifier keeps overlapping
    // calls from replacing each other's connection.
    const QString name = QStringLiteral("korva-standby-") + QUuid::createUuid().toString(QUuid::Id128);
    try {
        QSqlDatabase connection = openConnection(settings, name);
        auto result = fn(connection);
        // Drops the local handle first: Qt expects no QSqlDatabase copy to be left when a
        // connection is removed.
        connection = QSqlDatabase();
        closeConnection(name);
        return result;
    } catch (const DbError& error) {
        closeConnection(name);
        throw ClusterError(error.message());
    }
}

} // namespace

StandbyCluster::StandbyCluster(const PrivateCluster& primary)
    : m_primary(primary), m_standby(primary.varDir() + QStringLiteral("/standby"))
{
}

// The server deletes standby.signal when it is promoted, so a data folder without it belongs to a
// promoted standby. This holds only because the file is written before the folder gets its final
// name.
bool StandbyCluster::isPromoted() const
{
    return exists() && !QFileInfo::exists(m_standby.dataDir() + QStringLiteral("/standby.signal"));
}

void StandbyCluster::refuseOldPrimary() const
{
    if (isPromoted())
        throw ClusterError(QStringLiteral("The standby in %1 was promoted and is the primary now: korva does not start "
                                          "the old primary in %2 beside it (both would take writes). Connect with "
                                          "the URL of `korva db url`. To start over from the old primary, remove %1 "
                                          "(its data since the promotion is lost).")
                               .arg(m_standby.varDir(), m_primary.dataDir()));
}

// Can be repeated after a set-up that failed: an existing role is kept, and the slot is dropped
// only when inactive, since the server refuses to drop one in use.
void StandbyCluster::makeReplicationRole() const
{
    onServer(m_primary.adminSettings(QStringLiteral("postgres")), [](const QSqlDatabase& connection) {
        Query exists(connection, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = :name"));
        exists.bind(QStringLiteral("name"), QString::fromLatin1(PrivateCluster::kReplicationRole));
        // Role names cannot be bound; this one is a code constant. No password: peer only.
        if (!exists.next())
            Query(connection, QStringLiteral("CREATE ROLE %1 LOGIN REPLICATION")
                                  .arg(QString::fromLatin1(PrivateCluster::kReplicationRole)))
                .exec();
        // A slot left by a set-up that stopped half-way would refuse the new one.
        Query(connection, QStringLiteral("SELECT pg_drop_replication_slot(slot_name) FROM pg_replication_slots "
                                         "WHERE slot_name = :slot AND NOT active"))
            .bind(QStringLiteral("slot"), QString::fromLatin1(kName))
            .exec();
        // Only there because onServer() stores a result.
        return 0;
    });
}

void StandbyCluster::copyPrimary(const QString& staging) const
{
    const QString source = QStringLiteral("host=%1 port=5432 user=%2 application_name=%3")
                               .arg(conninfoValue(m_primary.socketDir()), QString::fromLatin1(PrivateCluster::kReplicationRole),
                                    QString::fromLatin1(kName));
    // The slot is created with the copy, so the primary keeps the WAL the standby needs until it
    // connects. Streaming the WAL during the copy makes the copy consistent by itself, the fast
    // checkpoint avoids waiting for a spread one, and --no-password makes a refused login fail
    // instead of prompting.
    m_standby.runAsServerAccountOrThrow({m_standby.binary(QStringLiteral("pg_basebackup")), QStringLiteral("-D"), staging,
                                         QStringLiteral("-d"), source, QStringLiteral("--create-slot"),
                                         QStringLiteral("--slot"), QString::fromLatin1(kName),
                                         QStringLiteral("--wal-method=stream"), QStringLiteral("--checkpoint=fast"),
                                         QStringLiteral("--no-password")});
    // The server refuses a data folder others may read.
    if (chmod(QFile::encodeName(staging).constData(), 0700) != 0)
        throw ClusterError(QStringLiteral("Cannot make %1 private to the server's account.").arg(staging));
}

// The copy's own socket, its source and slot; it asks no standby of its own for its commits (once
// promoted it runs alone), and synchronous_commit stays on.
void StandbyCluster::writeStandbyConfiguration(const QString& data) const
{
    // This string is quoted twice: the host for libpq here, then the whole for the configuration
    // file below, where its quotes are doubled. A host of '/run/db' is written as
    // host=''/run/db''.
    const QString source = QStringLiteral("host=%1 port=5432 user=%2 application_name=%3")
                               .arg(conninfoValue(m_primary.socketDir()), QString::fromLatin1(PrivateCluster::kReplicationRole),
                                    QString::fromLatin1(kName));
    const QString settings = QStringLiteral("# korva standby\n"
                                            "unix_socket_directories = %1\n"
                                            "primary_conninfo = %2\n"
                                            "primary_slot_name = %3\n"
                                            "synchronous_standby_names = ''\n"
                                            "synchronous_commit = on\n"
                                            "hot_standby = on\n")
                                 .arg(configValue(m_standby.socketDir()), configValue(source),
                                      configValue(QString::fromLatin1(kName)));
    // pg_basebackup copied this file with the primary's ALTER SYSTEM settings. The server reads it
    // after postgresql.conf, so the values here win, and truncating it drops the copied ones.
    QFile autoConf(data + QStringLiteral("/postgresql.auto.conf"));
    QFile signal(data + QStringLiteral("/standby.signal"));
    // standby.signal stays empty: its presence alone makes the server start as a standby instead
    // of as a second primary.
    if (!autoConf.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)
        || autoConf.write(settings.toUtf8()) < 0 || !signal.open(QIODevice::WriteOnly))
        throw ClusterError(QStringLiteral("Cannot write the standby's configuration in %1.").arg(data));
}

// Polls the primary until the standby's state and sync state, joined by a space, equal the wanted
// text. No row gives an empty state, which counts as not there yet, while a failing connection or
// query ends the wait at once. The last state seen goes into the error message.
void StandbyCluster::waitForReplication(const QString& wanted) const
{
    const QDeadlineTimer deadline(kReplicationWaitMs);
    QString state;
    while (!deadline.hasExpired()) {
        state = onServer(m_primary.adminSettings(QStringLiteral("postgres")), [](const QSqlDatabase& connection) {
            Query replication(connection, QStringLiteral("SELECT state || ' ' || sync_state FROM pg_stat_replication "
                                                         "WHERE application_name = :name"));
            replication.bind(QStringLiteral("name"), QString::fromLatin1(kName));
            return replication.next() ? replication.value(0).toString() : QString();
        });
        if (state == wanted)
            return;
        QThread::msleep(100);
    }
    throw ClusterError(QStringLiteral("The standby does not replicate as expected (\"%1\" instead of \"%2\"). Last "
                                      "lines of %3:\n%4")
                           .arg(state, wanted, m_standby.logFile(), m_standby.logTail()));
}

// Names cannot be bound; the standby's name is a code constant.
void StandbyCluster::makePrimaryWait() const
{
    // ALTER SYSTEM cannot run in a transaction block, so each setting is a statement of its own.
    // It only writes the file; the reload makes the running server use it, without a restart.
    onServer(m_primary.adminSettings(QStringLiteral("postgres")), [](const QSqlDatabase& connection) {
        Query(connection, QStringLiteral("ALTER SYSTEM SET synchronous_standby_names = '%1'").arg(QString::fromLatin1(kName)))
            .exec();
        Query(connection, QStringLiteral("ALTER SYSTEM SET synchronous_commit = 'on'")).exec();
        Query(connection, QStringLiteral("SELECT pg_reload_conf()")).exec();
        return 0;
    });
}

// The order matters. The role and the access for replication must be in place before the copy
// connects, and the primary may wait for the standby only once that one streams: named earlier, a
// standby that is not there would make the primary's commits hang.
void StandbyCluster::create()
{
    if (exists())
        throw ClusterError(QStringLiteral("There is a standby in %1 already.").arg(m_standby.varDir()));
    if (!m_primary.isRunning())
        throw ClusterError(QStringLiteral("The private cluster is not running: start it with `korva db up` first."));
    m_standby.prepareFolders();
    m_standby.removeAbandonedSetups();
    makeReplicationRole();
    m_primary.admitReplication();
    // A running server takes up changed access rules only on a reload, so this comes before
    // pg_basebackup connects.
    onServer(m_primary.adminSettings(QStringLiteral("postgres")), [](const QSqlDatabase& connection) {
        return Query(connection, QStringLiteral("SELECT pg_reload_conf()")).scalar().toBool();
    });

    // The process id keeps set-ups of different processes apart: process 4242 works in
    // pgdata.setup-4242. A folder left by an earlier process with the same id is removed first.
    const QString staging = m_standby.varDir() + QStringLiteral("/pgdata.setup-") + QString::number(getpid());
    QDir(staging).removeRecursively();
    m_standby.makeFolder(staging, true);
    copyPrimary(staging);
    writeStandbyConfiguration(staging);
    // The data folder appears under its final name in one step, with its configuration and
    // standby.signal already written.
    if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(m_standby.dataDir()).constData()) != 0)
        throw ClusterError(QStringLiteral("Cannot move the new standby from %1 to %2: %3")
                               .arg(staging, m_standby.dataDir(), QString::fromLocal8Bit(std::strerror(errno))));
    m_standby.start();
    // The first wait expects async because the primary does not name this standby yet; the second
    // shows that the reloaded setting has taken effect.
    waitForReplication(QStringLiteral("streaming async"));
    makePrimaryWait();
    waitForReplication(QStringLiteral("streaming sync"));
}

void StandbyCluster::start()
{
    if (exists())
        m_standby.start();
}

void StandbyCluster::promote()
{
    if (!exists())
        throw ClusterError(QStringLiteral("There is no standby in %1: make one with `korva db standby`.")
                               .arg(m_standby.varDir()));
    if (isPromoted())
        throw ClusterError(QStringLiteral("The standby in %1 is the primary already.").arg(m_standby.varDir()));
    // pg_ctl can promote only a running server, so the standby is started first. With -w it waits
    // up to 60 seconds for the promotion to end, after which isPromoted() turns true.
    m_standby.start();
    m_standby.runAsServerAccountOrThrow({m_standby.binary(QStringLiteral("pg_ctl")), QStringLiteral("promote"),
                                         QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                                         QStringLiteral("-D"), m_standby.dataDir()});
}

QString StandbyCluster::statusText() const
{
    QString text = QStringLiteral("primary: %1\n").arg(isPromoted() ? QStringLiteral("replaced by the promoted standby (%1)")
                                                                           .arg(m_primary.status().text)
                                                                     : m_primary.status().text);
    const PrivateCluster::Status standby = m_standby.status();
    text += QStringLiteral("standby: %1%2\n").arg(isPromoted() ? QStringLiteral("promoted, the primary now; ") : QString(),
                                                  standby.text);
    // The replication is asked of the primary, which must be serving and still be the one in
    // charge.
    if (isPromoted() || !m_primary.status().serving)
        return text;
    try {
        text += replicationText();
    } catch (const ClusterError& error) {
        // A status must not fail because this query did; only the message's first line is kept, so
        // the entry stays one line.
        text += QStringLiteral("replication: unknown (%1)\n").arg(QString::fromLocal8Bit(error.what()).section(u'\n', 0, 0));
    }
    return text;
}

QString StandbyCluster::replicationText() const
{
    return onServer(m_primary.adminSettings(QStringLiteral("postgres")), [](const QSqlDatabase& connection) {
        // The byte lag is the primary's current WAL position minus the one the standby has
        // replayed. The replay lag is null when there is nothing recent to measure and then shows
        // as 0.0; an interval of 0.0025 seconds shows as 2.5 ms.
        Query replication(connection,
                          QStringLiteral("SELECT state, sync_state, pg_wal_lsn_diff(pg_current_wal_lsn(), replay_lsn), "
                                         "COALESCE(extract(epoch FROM replay_lag) * 1000, 0) "
                                         "FROM pg_stat_replication WHERE application_name = :name"));
        replication.bind(QStringLiteral("name"), QString::fromLatin1(kName));
        if (!replication.next())
            return QStringLiteral("replication: none (the standby is not connected to the primary)\n");
        return QStringLiteral("replication: %1, %2, lag %3 bytes, replay lag %4 ms\n")
            .arg(replication.value(0).toString(), replication.value(1).toString(), replication.value(2).toString(),
                 QString::number(replication.value(3).toDouble(), 'f', 1));
    });
}

ConnectionSettings StandbyCluster::adminSettings(const QString& database) const
{
    ConnectionSettings settings = m_primary.adminSettings(database);
    // A standby still in recovery accepts sessions but only for reading, so read-write passes over
    // it until it is promoted. The same settings therefore work before and after a promotion.
    settings.moreServers = {m_standby.adminSettings(database).servers()};
    settings.targetSessionAttrs = QStringLiteral("read-write");
    return settings;
}

} // namespace korva::db
