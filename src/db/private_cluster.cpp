/*
 * Creates, configures, starts, stops and inspects a PostgreSQL cluster kept in one folder and
 * reached through a Unix socket. Initializing builds it in a staging folder under a lock file and
 * renames that to pgdata once complete; starting needs the result and refuses a configuration that
 * differs. Run as root, the server programs go through runuser as the postgres account, so the
 * folders are checked for that account's access first. Databases are created and dropped over a
 * short-lived administrative connection, which needs a running server. Its DbError is passed on as
 * ClusterError.
 */
#include "db/private_cluster.h"

#include "db/db_error.h"
#include "db/query.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QUuid>
#include <QVersionNumber>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korva::db {
namespace {

constexpr auto kServerAccount = "postgres";
constexpr int kPort = 5432;
constexpr int kMaxSocketPath = 107;
constexpr auto kSetupPrefix = "pgdata.setup-";
// Five minutes, because the holder may be in the middle of a slow initdb.
constexpr int kSetupLockWaitMs = 300000;

// KORVA_PG_BIN wins and is not checked here. With neither it nor an installed version the result
// is empty; in both cases binary() reports the missing program.
QString findBinDir()
{
    const QString fromEnv = qEnvironmentVariable("KORVA_PG_BIN");
    if (!fromEnv.isEmpty())
        return fromEnv;
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QVersionNumber best;
    QString bestDir;
    for (const QString& version : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Versions compare as numbers: 15 beats 9.6, although "9.6" sorts after "15" as text.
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

bool runningAsRoot() { return geteuid() == 0; }

// The entry lives in storage owned by the C library, which a later getpw call may overwrite: use
// it at once, and neither keep nor free it.
const passwd* serverAccount() { return getpwnam(kServerAccount); }

// As root, {"pg_ctl", "status"} becomes "runuser -u postgres -- pg_ctl status"; the "--" keeps
// runuser from reading the command's own options.
QStringList asServerAccount(const QStringList& command)
{
    if (!runningAsRoot())
        return command;
    return QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QString::fromLatin1(kServerAccount),
                       QStringLiteral("--")}
           + command;
}

// Runs `test` under the server's account, so the system itself answers, with parent folders and
// groups taken into account. A probe that cannot start or crashes counts as a no.
bool serverAccountPasses(const QStringList& testArguments)
{
    QProcess probe;
    const QStringList command = asServerAccount(QStringList{QStringLiteral("test")} + testArguments);
    probe.start(command.first(), command.mid(1));
    return probe.waitForFinished() && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// For a missing /a/b/var it climbs to /a/b, then to /a if need be. The loop ends at the latest at
// "/", which exists.
QString nearestExisting(QString path)
{
    while (!QFileInfo::exists(path))
        path = QFileInfo(path).absolutePath();
    return path;
}

// Whether the server's account can get to `folder` (or, when it does not exist yet, to the
// folder it would be made in). Only a question when run as root: otherwise the server runs as
// the invoking account.
bool serverAccountReaches(const QString& folder)
{
    // Without a postgres account there is nothing to ask; its absence is reported when a folder
    // has to be given to it.
    if (!runningAsRoot() || serverAccount() == nullptr)
        return true;
    return serverAccountPasses({QStringLiteral("-x"), nearestExisting(folder)});
}

// The same checkout gets the same folder at every run: the name holds the first ten hex digits of
// a hash of its canonical path, so a link and its target agree. The path as given is used when the
// checkout does not exist, since its canonical path is then empty.
QString fallbackFolderFor(const QString& checkout)
{
    const QString canonical = QFileInfo(checkout).canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash((canonical.isEmpty() ? checkout : canonical).toUtf8(),
                                                     QCryptographicHash::Sha1)
                                .toHex()
                                .left(10);
    return QStringLiteral("/var/tmp/korva-") + QString::fromLatin1(hash);
}

// The fallback folder sits in a folder everybody may write to: one made there by someone else
// (or a link) is not used.
void refuseFolderOfAnotherAccount(const QString& folder)
{
    struct stat info {};
    // lstat looks at the entry itself: a link fails the folder test below even when it points to a
    // folder of this account.
    if (lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return;
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        throw ClusterError(QStringLiteral("%1 exists but is not a folder of this account; the private cluster "
                                          "will not use it. Remove it or set KORVA_VAR to another folder.")
                               .arg(folder));
}

// A file that cannot be read gives an empty text, which for pg_hba.conf differs from hbaText() and
// so counts as changed.
QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeText(const QString& path, const QString& text, QIODevice::OpenMode mode)
{
    // Rewriting an existing file keeps its owner: the files initdb made stay the server's.
    QFile file(path);
    if (!file.open(mode | QIODevice::Text) || file.write(text.toUtf8()) < 0)
        throw ClusterError(QStringLiteral("Cannot write %1.").arg(path));
}

// The server applies the first line that matches, so the admin role's line must stay above the one
// for all roles. There is no line for TCP logins. configurationProblem() compares this text
// character for character: changing even a space here makes clusters set up earlier count as
// foreign.
QString hbaText()
{
    return QStringLiteral("# TYPE  DATABASE  USER          METHOD\n"
                          "local   all       %1   peer map=korva_admins\n"
                          "local   all       all           scram-sha-256\n")
        .arg(QString::fromLatin1(PrivateCluster::kAdminRole));
}

// Every line of the map makes an operating-system account (named, not a pattern) korva_admin, or,
// in the replication map a standby adds, the replication role.
bool identIsOurs(const QString& text)
{
    for (const QString& line : text.split(u'\n')) {
        // Dropping the comment and collapsing the column spacing leaves single blanks, so
        // "korva_admins  root  NAME  # x" splits into exactly three fields.
        const QString content = line.section(u'#', 0, 0).simplified();
        if (content.isEmpty())
            continue;
        const QStringList fields = content.split(u' ');
        const bool admin = fields.value(0) == u"korva_admins" && fields.value(2) == QString::fromLatin1(PrivateCluster::kAdminRole);
        const bool replication = fields.value(0) == QString::fromLatin1(PrivateCluster::kReplicationMap)
                                 && fields.value(2) == QString::fromLatin1(PrivateCluster::kReplicationRole);
        // The size is tested before fields[1] is touched, while value() above tolerates short
        // lines. In pg_ident.conf a leading slash makes the account name a regular expression,
        // which could match many accounts.
        if (fields.size() != 3 || fields[1].startsWith(u'/') || !(admin || replication))
            return false;
    }
    return true;
}

// A standby streams over the socket as the replication role, by peer authentication: only the
// server's own account, mapped to the role, gets in; no password exists for it.
QString replicationHbaLine()
{
    return QStringLiteral("local   replication  %1   peer map=%2\n")
        .arg(QString::fromLatin1(PrivateCluster::kReplicationRole), QString::fromLatin1(PrivateCluster::kReplicationMap));
}

// Signal 0 sends nothing and only asks whether the process exists; EPERM means that it does, under
// another account. Zero is refused first because kill(0, ...) addresses the caller's own process
// group.
bool processIsAlive(qint64 pid) { return pid > 0 && (kill(pid_t(pid), 0) == 0 || errno == EPERM); }

} // namespace

// The path is made absolute because the server programs are started in another working directory.
PrivateCluster::PrivateCluster(const QString& varDir)
    : m_var(QDir(varDir).absolutePath()), m_binDir(findBinDir())
{
}

// Returns the folder and, only when the fallback is taken, a notice for the user. A folder from
// KORVA_VAR is taken as given; prepareFolders() later checks that the server's account can use it.
PrivateCluster::Location PrivateCluster::locate(const QString& checkout)
{
    const QString fromEnv = qEnvironmentVariable("KORVA_VAR");
    if (!fromEnv.isEmpty())
        return {fromEnv, QString()};
    const QString inCheckout = QDir(checkout).filePath(QStringLiteral("var"));
    if (serverAccountReaches(inCheckout))
        return {inCheckout, QString()};
    const QString fallback = fallbackFolderFor(checkout);
    refuseFolderOfAnotherAccount(fallback);
    return {fallback, QStringLiteral("The postgres account cannot reach %1 (a private folder), so the private "
                                     "cluster of this checkout lives in %2. Set KORVA_VAR to choose another "
                                     "folder.")
                          .arg(inCheckout, fallback)};
}

QString PrivateCluster::dataDir() const { return m_var + QStringLiteral("/pgdata"); }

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

PrivateCluster::Run PrivateCluster::runAsServerAccount(const QStringList& command) const
{
    QProcess process;
    // Both channels go into one text, so what a program writes to standard error ends up in the
    // ClusterError message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The caller's own folder may be closed to the server's account. The root folder serves until
    // m_var has been made.
    process.setWorkingDirectory(QFileInfo::exists(m_var) ? m_var : QDir::rootPath());
    const QStringList full = asServerAccount(command);
    process.start(full.first(), full.mid(1));
    if (!process.waitForStarted(10000))
        throw ClusterError(QStringLiteral("Could not run %1: %2").arg(command.first(), process.errorString()));
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            QString::fromLocal8Bit(process.readAll()).trimmed()};
}

QString PrivateCluster::runAsServerAccountOrThrow(const QStringList& command) const
{
    const Run run = runAsServerAccount(command);
    if (!run.succeeded)
        throw ClusterError(QStringLiteral("%1 failed:\n%2").arg(QFileInfo(command.first()).fileName(), run.output));
    return run.output;
}

// Makes the folder and the parents it lacks, open to every account for traversal so that the
// server's account reaches what is inside. Only a folder made here for the server is given to
// the server's account; folders that were already there are left as they are.
void PrivateCluster::makeFolder(const QString& path, bool forServer) const
{
    if (QFileInfo::exists(path))
        return;
    QStringList missing;
    // Collected outermost first: with only /a there, /a/b/c gives /a/b and then /a/b/c, the order
    // mkdir needs.
    for (QString at = path; !QFileInfo::exists(at); at = QFileInfo(at).absolutePath())
        missing.prepend(at);
    for (const QString& folder : std::as_const(missing)) {
        const QByteArray name = QFile::encodeName(folder);
        // EEXIST is accepted because another run may have made the folder since the check. The
        // chmod is needed because mkdir's mode is cut by the umask: 077 would leave 0700, which
        // the server's account could not pass.
        if ((mkdir(name.constData(), 0755) != 0 && errno != EEXIST) || chmod(name.constData(), 0755) != 0)
            throw ClusterError(QStringLiteral("Cannot create the folder %1: is its parent writable? "
                                              "Set KORVA_VAR to a writable folder.")
                                   .arg(folder));
    }
    // When not run as root, the invoking account already owns the folder and also runs the server.
    if (!forServer || !runningAsRoot())
        return;
    const passwd* account = serverAccount();
    // Only the innermost folder changes hands; parents made on the way stay with the invoking
    // account.
    if (account == nullptr || chown(QFile::encodeName(path).constData(), account->pw_uid, account->pw_gid) != 0)
        throw ClusterError(QStringLiteral("Cannot give %1 to the postgres account (is the postgres account "
                                          "there? apt-get install postgresql-15 creates it).")
                               .arg(path));
}

void PrivateCluster::checkServerAccountCanUse(const QString& folder, bool mustWrite) const
{
    if (!runningAsRoot())
        return;
    // Becomes `test -x DIR`, or `test -x DIR -a -w DIR` when the server must create files there.
    QStringList test{QStringLiteral("-x"), folder};
    if (mustWrite)
        test << QStringLiteral("-a") << QStringLiteral("-w") << folder;
    if (serverAccountPasses(test))
        return;
    throw ClusterError(QStringLiteral("The postgres account cannot %1 %2: the server refuses to run as root and "
                                      "runs as postgres, which needs every parent folder to be traversable%3. "
                                      "korva changes the owner only of folders it makes itself. Set KORVA_VAR to "
                                      "a folder outside private folders (for example /var/tmp/korva).")
                           .arg(mustWrite ? QStringLiteral("write in") : QStringLiteral("reach"), folder,
                                mustWrite ? QStringLiteral(" and this folder to be writable") : QString()));
}

void PrivateCluster::prepareFolders() const
{
    // The socket's name with its slash takes 14 characters and "/run" four, so m_var may have at
    // most 107 - 14 - 4 = 89.
    if ((socketDir() + QStringLiteral("/.s.PGSQL.5432")).size() > kMaxSocketPath)
        throw ClusterError(QStringLiteral("The socket path under %1 is longer than the %2 characters a Unix "
                                          "socket allows. Set KORVA_VAR to a shorter folder.")
                               .arg(m_var)
                               .arg(kMaxSocketPath));
    // The base folder only has to be traversable; the server writes in the socket and log folders,
    // which are therefore made for it and tested for writing.
    makeFolder(m_var, false);
    checkServerAccountCanUse(m_var, false);
    for (const QString& folder : {socketDir(), QFileInfo(logFile()).absolutePath()}) {
        makeFolder(folder, true);
        checkServerAccountCanUse(folder, true);
    }
}

// initdb writes PG_VERSION into every cluster, so its presence tells a cluster from any other
// folder.
bool PrivateCluster::isInitialized() const { return QFileInfo::exists(dataDir() + QStringLiteral("/PG_VERSION")); }

// A pgdata folder with files but without a cluster is somebody's data: it is not replaced.
void PrivateCluster::refuseForeignDataFolder() const
{
    // A missing or empty pgdata passes, and the later rename can take its place. Hidden entries
    // count, so a folder holding just a dot file is refused.
    const QDir data(dataDir());
    if (data.exists() && !data.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        throw ClusterError(QStringLiteral("%1 holds files but no PostgreSQL cluster; korva leaves it alone. "
                                          "Remove it, or set KORVA_VAR to another folder.")
                               .arg(dataDir()));
}

// Set-up folders of runs that ended before moving theirs into place.
void PrivateCluster::removeAbandonedSetups() const
{
    const QDir var(m_var);
    const QString prefix = QString::fromLatin1(kSetupPrefix);
    for (const QString& name : var.entryList({prefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // The name ends in the process id of the run that made it: "pgdata.setup-4711" is kept
        // while process 4711 lives. An ending that is no number reads as 0, which counts as dead.
        if (!processIsAlive(name.mid(prefix.size()).toLongLong()))
            QDir(var.filePath(name)).removeRecursively();
    }
}

void PrivateCluster::initialize()
{
    // Comes before the lock because the lock file lies in m_var, which may not exist yet.
    prepareFolders();
    QLockFile setupLock(m_var + QStringLiteral("/setup.lock"));
    setupLock.setStaleLockTime(0); // a slow initdb is no reason to take over; a dead holder is
    if (!setupLock.tryLock(kSetupLockWaitMs))
        throw ClusterError(QStringLiteral("Another korva is setting up the cluster in %1 (%2 is locked).")
                               .arg(m_var, setupLock.fileName()));
    // Tested only under the lock: a run that waited for another finds the finished cluster here
    // and has nothing left to do.
    if (isInitialized())
        return;
    refuseForeignDataFolder();
    removeAbandonedSetups();

    // initdb and the configuration go to a folder of this run; only a complete cluster takes the
    // place of pgdata, so a run cut short leaves nothing that could start with other settings.
    const QString staging = m_var + u'/' + QString::fromLatin1(kSetupPrefix) + QString::number(getpid());
    // An earlier process may have had the same id. removeAbandonedSetups() spares its leftovers,
    // because that id is alive again as this process.
    QDir(staging).removeRecursively();
    // Made in advance so that, under root, it belongs to the server's account, which runs initdb;
    // initdb accepts an existing folder if it is empty.
    makeFolder(staging, true);
    // The -U role becomes the cluster's superuser, the one adminSettings() connects as.
    runAsServerAccountOrThrow({binary(QStringLiteral("initdb")), QStringLiteral("-D"), staging,
                               QStringLiteral("-U"), QString::fromLatin1(kAdminRole),
                               QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C.UTF-8"),
                               QStringLiteral("--auth=peer"), QStringLiteral("--no-instructions")});
    writeConfiguration(staging);
    // Both names lie in m_var, so the move is a single step within one folder: others see either
    // no cluster or a complete, configured one. It fails if pgdata has gained files meanwhile.
    if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(dataDir()).constData()) != 0)
        throw ClusterError(QStringLiteral("Cannot move the new cluster from %1 to %2: %3")
                               .arg(staging, dataDir(), QString::fromLocal8Bit(std::strerror(errno))));
}

void PrivateCluster::writeConfiguration(const QString& data) const
{
    // Appended to the file initdb wrote: where a setting appears twice, the server uses the last
    // one. The socket folder is the final one under m_var even though `data` is still the staging
    // folder, so the setting stays right after the rename.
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
    // Only the exact value "1" turns this on. It trades durability for speed: after a crash of the
    // machine the cluster may be beyond repair.
    if (qEnvironmentVariable("KORVA_DB_FAST") == u"1")
        settings += QStringLiteral("fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n");
    writeText(data + QStringLiteral("/postgresql.conf"), settings, QIODevice::Append);
    writeText(data + QStringLiteral("/pg_hba.conf"), hbaText(), QIODevice::WriteOnly | QIODevice::Truncate);

    // Root and postgres are both admitted so that either can administer the cluster, besides the
    // account that made it. Run as root, the list is root, postgres, root, and the duplicate goes.
    QStringList accounts{QStringLiteral("root"), QString::fromLatin1(kServerAccount), currentAccount()};
    accounts.removeDuplicates();
    QString map = QStringLiteral("# MAPNAME      SYSTEM-USERNAME  PG-USERNAME\n");
    for (const QString& account : std::as_const(accounts))
        map += QStringLiteral("korva_admins  %1  %2\n").arg(account, QString::fromLatin1(kAdminRole));
    writeText(data + QStringLiteral("/pg_ident.conf"), map, QIODevice::WriteOnly | QIODevice::Truncate);
}

// Can be called repeatedly: each line is appended only while it is absent. A pg_hba.conf changed
// in any other way equals neither accepted text and is left alone. A running server applies the
// changes at its next reload.
void PrivateCluster::admitReplication() const
{
    const QString hba = dataDir() + QStringLiteral("/pg_hba.conf");
    if (readText(hba) == hbaText())
        writeText(hba, replicationHbaLine(), QIODevice::Append);
    const QString ident = dataDir() + QStringLiteral("/pg_ident.conf");
    // Peer authentication sees the account the server runs as: postgres under root, otherwise the
    // invoking one.
    const QString account = runningAsRoot() ? QString::fromLatin1(kServerAccount) : currentAccount();
    const QString mapLine = QStringLiteral("%1  %2  %3\n").arg(QString::fromLatin1(kReplicationMap), account,
                                                               QString::fromLatin1(kReplicationRole));
    if (!readText(ident).contains(mapLine))
        writeText(ident, mapLine, QIODevice::Append);
}

// The value the server would use, as the server itself reads its configuration files.
QString PrivateCluster::serverSetting(const QString& name) const
{
    // `postgres -C` prints one setting and exits, so this works while the server is stopped.
    // Included files and postgresql.auto.conf count too, which reading postgresql.conf alone would
    // miss.
    const Run run = runAsServerAccount({binary(QStringLiteral("postgres")), QStringLiteral("-D"), dataDir(),
                                        QStringLiteral("-C"), name});
    if (!run.succeeded)
        throw ClusterError(QStringLiteral("the server cannot read its configuration: %1").arg(run.output));
    return run.output;
}

// An empty result means the configuration is as expected; otherwise it names the first difference
// found. The expected paths derive from m_var, so a cluster moved to another folder is reported
// because its socket folder still names the old place.
QString PrivateCluster::configurationProblem() const
{
    const QList<QPair<QString, QString>> expected{
        {QStringLiteral("listen_addresses"), QString()},
        {QStringLiteral("unix_socket_directories"), socketDir()},
        {QStringLiteral("port"), QString::number(kPort)},
        {QStringLiteral("hba_file"), dataDir() + QStringLiteral("/pg_hba.conf")},
        {QStringLiteral("ident_file"), dataDir() + QStringLiteral("/pg_ident.conf")},
    };
    try {
        for (const auto& [name, value] : expected) {
            const QString actual = serverSetting(name);
            if (actual != value)
                return QStringLiteral("%1 is '%2' instead of '%3'").arg(name, actual, value);
        }
    } catch (const ClusterError& error) {
        // Returned as a text and not thrown, so status() can still describe a cluster whose
        // settings cannot be read.
        return QString::fromLocal8Bit(error.what());
    }
    const QString hba = readText(dataDir() + QStringLiteral("/pg_hba.conf"));
    // Two texts are accepted: the one written at set-up, and the same with the line
    // admitReplication() adds at its end.
    if (hba != hbaText() && hba != hbaText() + replicationHbaLine())
        return QStringLiteral("pg_hba.conf admits other logins than korva's");
    if (!identIsOurs(readText(dataDir() + QStringLiteral("/pg_ident.conf"))))
        return QStringLiteral("pg_ident.conf maps other accounts than korva's");
    return QString();
}

bool PrivateCluster::isRunning() const
{
    // Answered without running a program, so stop() on a folder that has no cluster works even
    // where PostgreSQL is not installed.
    if (!isInitialized())
        return false;
    QProcess process;
    const QStringList command = asServerAccount(
        {binary(QStringLiteral("pg_ctl")), QStringLiteral("status"), QStringLiteral("-D"), dataDir()});
    process.start(command.first(), command.mid(1));
    process.waitForFinished();
    // `pg_ctl status` exits with 0 only when a server runs on the data folder.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The order matters: each test makes sense only once the earlier ones have passed, and the first
// that fails gives the text. The flag is true only for a running server with its socket in place.
PrivateCluster::Status PrivateCluster::status() const
{
    if (!isInitialized())
        return {false, QStringLiteral("not created (%1)").arg(m_var)};
    const QString problem = configurationProblem();
    if (!problem.isEmpty())
        return {false, QStringLiteral("not usable: the cluster in %1 does not have korva's configuration (%2)")
                           .arg(dataDir(), problem)};
    if (!isRunning())
        return {false, QStringLiteral("stopped (%1)").arg(m_var)};
    // A server goes on running after its socket file is deleted, but new connections through that
    // file fail.
    if (!QFileInfo::exists(socketDir() + QStringLiteral("/.s.PGSQL.%1").arg(kPort)))
        return {false, QStringLiteral("running, but without its socket in %1").arg(socketDir())};
    return {true, QStringLiteral("running, socket in %1").arg(socketDir())};
}

QString PrivateCluster::logTail(int lines) const
{
    QFile log(logFile());
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("(no log at %1)").arg(logFile());
    const QStringList all = QString::fromLocal8Bit(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // With 50 lines and 20 wanted it starts at index 30; a log shorter than that starts at 0,
    // where the difference would be negative. Blank lines were dropped before counting.
    return all.mid(std::max<qsizetype>(0, all.size() - lines)).join(u'\n');
}

void PrivateCluster::start()
{
    if (!isInitialized())
        throw ClusterError(QStringLiteral("There is no cluster in %1: make it with `korva db up`.").arg(m_var));
    // Checked before isRunning(), so a server already running with another configuration is
    // refused too and not taken for a successful start.
    const QString problem = configurationProblem();
    if (!problem.isEmpty())
        throw ClusterError(QStringLiteral("The cluster in %1 does not have korva's configuration (%2), so korva "
                                          "does not start it: it may be left from an interrupted set-up or "
                                          "changed by hand. Stop it (korva db down), then remove %1 to have "
                                          "`korva db up` make it anew (its data is lost), or set KORVA_VAR to "
                                          "another folder.")
                               .arg(dataDir(), problem));
    if (isRunning())
        return;
    // The socket and log folders may have been removed since the set-up, and the server does not
    // create them.
    prepareFolders();
    try {
        // -w waits until the server accepts connections, for at most 60 seconds, which stays
        // within the 120 seconds runAsServerAccount() allows.
        runAsServerAccountOrThrow({binary(QStringLiteral("pg_ctl")), QStringLiteral("start"), QStringLiteral("-w"),
                                   QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-D"), dataDir(),
                                   QStringLiteral("-l"), logFile()});
    } catch (const ClusterError&) {
        // The server writes its reasons to the log given with -l, so the log's end replaces
        // pg_ctl's own output.
        throw ClusterError(QStringLiteral("The PostgreSQL server failed to start. Last lines of %1:\n%2")
                               .arg(logFile(), logTail()));
    }
}

// The configuration is not checked here, so a cluster that start() refuses can still be stopped.
// Without a running server it does nothing.
void PrivateCluster::stop()
{
    if (!isRunning())
        return;
    // Fast mode rolls back open transactions and disconnects the clients, where smart mode would
    // wait for them to leave.
    runAsServerAccountOrThrow({binary(QStringLiteral("pg_ctl")), QStringLiteral("stop"), QStringLiteral("-w"),
                               QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-D"), dataDir()});
}

ConnectionSettings PrivateCluster::adminSettings(const QString& database) const
{
    ConnectionSettings settings;
    settings.database = database;
    // libpq takes a host that begins with a slash as a socket folder. No password is set, because
    // the admin role logs in by peer authentication.
    settings.host = socketDir();
    settings.port = kPort;
    settings.user = QString::fromLatin1(kAdminRole);
    return settings;
}

namespace {

template <typename Fn>
void withAdminConnection(const ConnectionSettings& settings, Fn&& fn)
{
    // Qt's connection names are global to the process, so a fresh one keeps two overlapping calls
    // from replacing each other's connection.
    const QString name = QStringLiteral("korva-admin-") + QUuid::createUuid().toString(QUuid::Id128);
    try {
        // Declared inside the try block so that this handle is gone before closeConnection() runs
        // on either path: Qt expects no copy in use when a connection is removed. For the same
        // reason `fn` must not keep one.
        QSqlDatabase connection = openConnection(settings, name);
        fn(connection);
    } catch (const DbError& error) {
        closeConnection(name);
        throw ClusterError(error.message());
    }
    closeConnection(name);
}

} // namespace

// Connects to the "postgres" database, which initdb creates, since the wanted one may not exist
// yet. CREATE DATABASE cannot run inside a transaction, so none is opened. A database already
// there is left unchanged.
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

// The session must be in another database, as a server does not drop the one in use by the session
// asking. FORCE ends the other sessions on it, which would otherwise make the command fail, and a
// name that does not exist is no error. Quotes are removed from the name as in createDatabase(),
// so both arrive at the same one.
void PrivateCluster::dropDatabase(const QString& name)
{
    withAdminConnection(adminSettings(QStringLiteral("postgres")), [&](const QSqlDatabase& connection) {
        Query(connection, QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(QString(name).remove(u'"')))
            .exec();
    });
}

} // namespace korva::db
