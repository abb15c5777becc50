#include "db/private_cluster.h"

#include "db/db_error.h"
#include "db/query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>
#include <QVersionNumber>
#include <pwd.h>
#include <unistd.h>

namespace korva::db {
namespace {

constexpr auto kServerAccount = "postgres";
constexpr int kPort = 5432;
constexpr int kMaxSocketPath = 107;

QString findBinDir()
{
    const QString fromEnv = qEnvironmentVariable("KORVA_PG_BIN");
    if (!fromEnv.isEmpty())
        return fromEnv;
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QVersionNumber best;
    QString bestDir;
    for (const QString& version : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QVersionNumber number = QVersionNumber::fromString(version);
        if (QFileInfo::exists(root.filePath(version + QStringLiteral("/bin/pg_ctl"))) && number > best) {
            best = number;
            bestDir = root.filePath(version + QStringLiteral("/bin"));
        }
    }
    return bestDir;
}

QString currentAccount()
{
    const passwd* entry = getpwuid(geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

} // namespace

PrivateCluster::PrivateCluster(const QString& varDir)
    : m_var(QDir(varDir).absolutePath()), m_binDir(findBinDir())
{
}

QString PrivateCluster::defaultVarDir(const QString& checkout)
{
    const QString fromEnv = qEnvironmentVariable("KORVA_VAR");
    return fromEnv.isEmpty() ? QDir(checkout).filePath(QStringLiteral("var")) : fromEnv;
}

bool PrivateCluster::runningAsRoot() const { return geteuid() == 0; }

QString PrivateCluster::socketDir() const { return m_var + QStringLiteral("/run"); }

QString PrivateCluster::logFile() const { return m_var + QStringLiteral("/log/postgresql.log"); }

QString PrivateCluster::binary(const QString& name) const
{
    const QString path = m_binDir + u'/' + name;
    if (m_binDir.isEmpty() || !QFileInfo(path).isExecutable())
        throw ClusterError(QStringLiteral("PostgreSQL server programs were not found (looked for %1 under "
                                          "/usr/lib/postgresql/*/bin and $KORVA_PG_BIN). Install them "
                                          "with tools/bootstrap or: apt-get install postgresql-15.")
                               .arg(name));
    return path;
}

QString PrivateCluster::runAsServerAccount(const QStringList& command, bool mustSucceed) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(m_var);
    if (runningAsRoot()) {
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QString::fromLatin1(kServerAccount), QStringLiteral("--")}
                          + command);
    } else {
        process.start(command.first(), command.mid(1));
    }
    if (!process.waitForStarted(10000))
        throw ClusterError(QStringLiteral("Could not run %1: %2").arg(command.first(), process.errorString()));
    process.waitForFinished(120000);
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (mustSucceed && (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0))
        throw ClusterError(QStringLiteral("%1 failed:\n%2").arg(QFileInfo(command.first()).fileName(), output));
    return output;
}

void PrivateCluster::prepareFolders() const
{
    for (const QString& sub : {QStringLiteral("pgdata"), QStringLiteral("run"), QStringLiteral("log")}) {
        if (!QDir().mkpath(m_var + u'/' + sub))
            throw ClusterError(QStringLiteral("Cannot create the folder %1/%2: is %1 writable? "
                                              "Set KORVA_VAR to a writable folder.")
                                   .arg(m_var, sub));
    }
    if ((socketDir() + QStringLiteral("/.s.PGSQL.5432")).size() > kMaxSocketPath)
        throw ClusterError(QStringLiteral("The socket path under %1 is longer than the %2 characters a Unix "
                                          "socket allows. Set KORVA_VAR to a shorter folder.")
                               .arg(m_var)
                               .arg(kMaxSocketPath));
    if (!runningAsRoot())
        return;
    QProcess chown;
    chown.start(QStringLiteral("chown"), {QStringLiteral("-R"), QString::fromLatin1(kServerAccount) + u':'
                                                                     + QString::fromLatin1(kServerAccount),
                                           m_var});
    chown.waitForFinished();
    if (chown.exitCode() != 0)
        throw ClusterError(QStringLiteral("Cannot give %1 to the postgres account (is the postgres account "
                                          "there? apt-get install postgresql-15 creates it).")
                               .arg(m_var));
    QProcess probe;
    probe.start(QStringLiteral("runuser"), {QStringLiteral("-u"), QString::fromLatin1(kServerAccount),
                                            QStringLiteral("--"), QStringLiteral("test"), QStringLiteral("-w"),
                                            m_var + QStringLiteral("/pgdata")});
    probe.waitForFinished();
    if (probe.exitCode() != 0)
        throw ClusterError(QStringLiteral("The postgres account cannot reach %1: the server refuses to run as "
                                          "root and runs as postgres, which needs every parent folder to be "
                                          "traversable. Set KORVA_VAR to a folder outside private folders, "
                                          "for example /var/tmp/korva.")
                               .arg(m_var));
}

bool PrivateCluster::isInitialized() const
{
    return QFileInfo::exists(m_var + QStringLiteral("/pgdata/PG_VERSION"));
}

void PrivateCluster::initialize()
{
    if (isInitialized()) {
        prepareFolders();
        return;
    }
    prepareFolders();
    runAsServerAccount({binary(QStringLiteral("initdb")), QStringLiteral("-D"), m_var + QStringLiteral("/pgdata"),
                        QStringLiteral("-U"), QString::fromLatin1(kAdminRole), QStringLiteral("--encoding=UTF8"),
                        QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--auth=peer"),
                        QStringLiteral("--no-instructions")});
    writeConfiguration();
}

void PrivateCluster::writeConfiguration() const
{
    const QString data = m_var + QStringLiteral("/pgdata");
    const bool fast = qEnvironmentVariable("KORVA_DB_FAST") == u"1";
    QFile conf(data + QStringLiteral("/postgresql.conf"));
    if (!conf.open(QIODevice::Append | QIODevice::Text))
        throw ClusterError(QStringLiteral("Cannot write %1.").arg(conf.fileName()));
    QString settings = QStringLiteral("\n# korva private cluster\n"
                                      "listen_addresses = ''\n"
                                      "unix_socket_directories = '%1'\n"
                                      "port = %2\n"
                                      "password_encryption = 'scram-sha-256'\n"
                                      "lc_messages = 'C.UTF-8'\n"
                                      "max_connections = 60\n"
                                      "shared_buffers = '64MB'\n")
                           .arg(socketDir())
                           .arg(kPort);
    if (fast)
        settings += QStringLiteral("fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n");
    conf.write(settings.toUtf8());
    conf.close();

    QFile hba(data + QStringLiteral("/pg_hba.conf"));
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw ClusterError(QStringLiteral("Cannot write %1.").arg(hba.fileName()));
    hba.write(QStringLiteral("# TYPE  DATABASE  USER          METHOD\n"
                             "local   all       %1   peer map=korva_admins\n"
                             "local   all       all           scram-sha-256\n")
                  .arg(QString::fromLatin1(kAdminRole))
                  .toUtf8());
    hba.close();

    QFile ident(data + QStringLiteral("/pg_ident.conf"));
    if (!ident.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw ClusterError(QStringLiteral("Cannot write %1.").arg(ident.fileName()));
    QStringList accounts{QStringLiteral("root"), QString::fromLatin1(kServerAccount), currentAccount()};
    accounts.removeDuplicates();
    QString map = QStringLiteral("# MAPNAME      SYSTEM-USERNAME  PG-USERNAME\n");
    for (const QString& account : accounts)
        map += QStringLiteral("korva_admins  %1  %2\n").arg(account, QString::fromLatin1(kAdminRole));
    ident.write(map.toUtf8());
    ident.close();
    if (runningAsRoot())
        prepareFolders(); // the files written above belong to root until handed over again
}

bool PrivateCluster::isRunning() const
{
    if (!isInitialized())
        return false;
    QProcess process;
    const QStringList command{binary(QStringLiteral("pg_ctl")), QStringLiteral("status"), QStringLiteral("-D"),
                              m_var + QStringLiteral("/pgdata")};
    if (runningAsRoot())
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QString::fromLatin1(kServerAccount), QStringLiteral("--")}
                          + command);
    else
        process.start(command.first(), command.mid(1));
    process.waitForFinished();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString PrivateCluster::logTail(int lines) const
{
    QFile log(logFile());
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("(no log at %1)").arg(logFile());
    const QStringList all = QString::fromLocal8Bit(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return all.mid(std::max<qsizetype>(0, all.size() - lines)).join(u'\n');
}

void PrivateCluster::start()
{
    if (isRunning())
        return;
    prepareFolders();
    try {
        runAsServerAccount({binary(QStringLiteral("pg_ctl")), QStringLiteral("start"), QStringLiteral("-w"),
                            QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-D"),
                            m_var + QStringLiteral("/pgdata"), QStringLiteral("-l"), logFile()});
    } catch (const ClusterError&) {
        throw ClusterError(QStringLiteral("The PostgreSQL server failed to start. Last lines of %1:\n%2")
                               .arg(logFile(), logTail()));
    }
}

void PrivateCluster::stop()
{
    if (!isRunning())
        return;
    runAsServerAccount({binary(QStringLiteral("pg_ctl")), QStringLiteral("stop"), QStringLiteral("-w"),
                        QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-D"),
                        m_var + QStringLiteral("/pgdata")});
}

ConnectionSettings PrivateCluster::adminSettings(const QString& database) const
{
    ConnectionSettings settings;
    settings.database = database;
    settings.host = socketDir();
    settings.port = kPort;
    settings.user = QString::fromLatin1(kAdminRole);
    return settings;
}

namespace {

template <typename Fn>
void withAdminConnection(const ConnectionSettings& settings, Fn&& fn)
{
    const QString name = QStringLiteral("korva-admin-") + QUuid::createUuid().toString(QUuid::Id128);
    try {
        QSqlDatabase connection = openConnection(settings, name);
        fn(connection);
    } catch (const DbError& error) {
        closeConnection(name);
        throw ClusterError(error.message());
    }
    closeConnection(name);
}

} // namespace

void PrivateCluster::createDatabase(const QString& name)
{
    withAdminConnection(adminSettings(QStringLiteral("postgres")), [&](const QSqlDatabase& connection) {
        Query exists(connection, QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :name"));
        exists.bind(QStringLiteral("name"), name);
        if (exists.next())
            return;
        // Database names cannot be bound; ours come from code constants or checked test names.
        Query(connection, QStringLiteral("CREATE DATABASE \"%1\"").arg(QString(name).remove(u'"'))).exec();
    });
}

void PrivateCluster::dropDatabase(const QString& name)
{
    withAdminConnection(adminSettings(QStringLiteral("postgres")), [&](const QSqlDatabase& connection) {
        Query(connection, QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(QString(name).remove(u'"')))
            .exec();
    });
}

QString PrivateCluster::statusText() const
{
    if (!isInitialized())
        return QStringLiteral("not created (%1)").arg(m_var);
    return isRunning() ? QStringLiteral("running, socket in %1").arg(socketDir())
                       : QStringLiteral("stopped (%1)").arg(m_var);
}

} // namespace korva::db
