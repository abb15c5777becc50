#include "db/connection_settings.h"
#include "db/query.h"
#include "program_run.h"
#include "test_registry.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QVersionNumber>
#include <QtTest>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using korva::test::ProgramRun;

namespace {

QString realBinDir()
{
    const QString fromEnv = qEnvironmentVariable("KORVA_PG_BIN");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QVersionNumber best;
    QString bestDir;
    for (const QString& version : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFileInfo::exists(root.filePath(version + "/bin/initdb")) && QVersionNumber::fromString(version) > best) {
            best = QVersionNumber::fromString(version);
            bestDir = root.filePath(version + "/bin");
        }
    }
    return bestDir;
}

bool asRoot() { return geteuid() == 0; }

// A command as the account the server runs as.
QStringList asServer(const QStringList& command)
{
    return asRoot() ? QStringList{"runuser", "-u", "postgres", "--"} + command : command;
}

uid_t ownerOf(const QString& path)
{
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_uid : uid_t(-1);
}

void appendTo(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::Append), qPrintable(path));
    file.write(text);
}

void replace(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(text);
}

} // namespace

// Making and starting the private cluster with `korva db up`, in folders of the test's own:
// a set-up cut short, clusters whose configuration is not korva's, and what korva owns.
class ClusterSetupTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_root;
    QString m_good;   // a cluster made by korva db up, stopped again

    ProgramRun korva(const QString& var, const QStringList& arguments, const QString& binDir = QString())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KORVA_VAR", var);
        environment.insert("KORVA_DB_FAST", "1");
        if (!binDir.isEmpty())
            environment.insert("KORVA_PG_BIN", binDir);
        return korva::test::runProgram(KORVA_CLI_PATH, arguments, environment);
    }

    static ProgramRun run(const QStringList& command) { return korva::test::runProgram(command.first(), command.mid(1)); }

    // Stops whatever server runs on the folder, korva's or not.
    void stopServer(const QString& var)
    {
        if (QFileInfo::exists(var + "/pgdata/postmaster.pid"))
            run(asServer({realBinDir() + "/pg_ctl", "stop", "-m", "immediate", "-w", "-D", var + "/pgdata"}));
    }

    // An initdb that finishes its work and then hangs, so that korva can be killed right after it:
    // the moment between a made and a configured cluster.
    QString binDirWithStallingInitdb(const QString& doneMarker)
    {
        const QString dir = m_root.filePath("stalling-bin");
        QDir().mkpath(dir);
        for (const QFileInfo& program : QDir(realBinDir()).entryInfoList(QDir::Files)) {
            if (program.fileName() != "initdb")
                QFile::link(program.absoluteFilePath(), dir + '/' + program.fileName());
        }
        replace(dir + "/initdb", QStringLiteral("#!/bin/sh\n\"%1/initdb\" \"$@\" || exit 1\necho $$ > '%2'\nexec sleep 120\n")
                                     .arg(realBinDir(), doneMarker)
                                     .toUtf8());
        chmod(QFile::encodeName(dir + "/initdb").constData(), 0755);
        return dir;
    }

    QString serverSetting(const QString& var, const QString& name)
    {
        korva::db::ConnectionSettings settings;
        settings.host = var + "/run";
        settings.user = "korva_admin";
        settings.database = "korva";
        const QString connectionName = "setup-" + name;
        QString value;
        {
            QSqlDatabase connection = korva::db::openConnection(settings, connectionName);
            value = korva::db::Query(connection, "SHOW " + name).scalar().toString();
        }
        korva::db::closeConnection(connectionName);
        return value;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY2(!realBinDir().isEmpty(), "PostgreSQL server programs not found");
        // The server's account must get through to the clusters made inside.
        chmod(QFile::encodeName(m_root.path()).constData(), 0755);
        // A folder that already holds somebody's files, as KORVA_VAR=$HOME would.
        m_good = m_root.filePath("home");
        QVERIFY(QDir().mkpath(m_good + "/notes"));
        replace(m_good + "/keep.txt", "mine\n");
        const ProgramRun up = korva(m_good, {"db", "up"});
        QVERIFY2(up.exitCode == 0, qPrintable(up.describe()));
        const ProgramRun down = korva(m_good, {"db", "down"});
        QVERIFY2(down.exitCode == 0, qPrintable(down.describe()));
    }
    void cleanupTestCase() { stopServer(m_good); }

    void set_up_as_root_gives_postgres_only_the_folders_it_makes()
    {
        if (!asRoot())
            QSKIP("the server runs under another account only when korva runs as root");
        const passwd* postgres = getpwnam("postgres");
        QVERIFY(postgres != nullptr);
        QCOMPARE(ownerOf(m_good), uid_t(0));
        QCOMPARE(ownerOf(m_good + "/keep.txt"), uid_t(0));
        QCOMPARE(ownerOf(m_good + "/notes"), uid_t(0));
        for (const char* made : {"/pgdata", "/run", "/log"})
            QCOMPARE(ownerOf(m_good + made), postgres->pw_uid);
    }

    // KORVA_VAR naming a folder the server's account cannot get to, as a home folder: refused
    // before anything is made or handed over inside it.
    void an_unreachable_folder_is_refused_untouched()
    {
        if (!asRoot())
            QSKIP("the server runs under another account only when korva runs as root");
        const QString home = m_root.filePath("private-home");
        QVERIFY(QDir().mkpath(home + "/notes"));
        chmod(QFile::encodeName(home).constData(), 0700);
        const ProgramRun up = korva(home, {"db", "up"});
        QVERIFY2(up.exitCode == 1 && up.err.contains("cannot reach " + home), qPrintable(up.describe()));
        QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"notes"});
        QCOMPARE(ownerOf(home + "/notes"), uid_t(0));
    }

    void set_up_cut_short_leaves_nothing_that_starts()
    {
        const QString var = m_root.filePath("interrupted");
        const QString markers = m_root.filePath("markers");
        QVERIFY(QDir().mkpath(markers));
        chmod(QFile::encodeName(markers).constData(), 0777);
        const QString marker = markers + "/initdb-done";

        QProcess setUp;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KORVA_VAR", var);
        environment.insert("KORVA_DB_FAST", "1");
        environment.insert("KORVA_PG_BIN", binDirWithStallingInitdb(marker));
        setUp.setProcessEnvironment(environment);
        setUp.start(KORVA_CLI_PATH, {"db", "up"});
        QDeadlineTimer deadline(120000);
        while (QFileInfo(marker).size() == 0 && !deadline.hasExpired() && setUp.state() != QProcess::NotRunning)
            QThread::msleep(50);
        QVERIFY2(QFileInfo(marker).size() > 0, setUp.readAll().constData());
        setUp.kill();
        setUp.waitForFinished();
        QFile pidFile(marker);
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        run({"kill", "-9", QString::fromLatin1(pidFile.readAll().trimmed())});

        const ProgramRun statusAfterKill = korva(var, {"db", "status"});
        QVERIFY2(statusAfterKill.exitCode == 3 && statusAfterKill.out.contains("not created"),
                 qPrintable(statusAfterKill.describe()));

        const ProgramRun up = korva(var, {"db", "up"});
        QVERIFY2(up.exitCode == 0, qPrintable(up.describe()));
        const ProgramRun status = korva(var, {"db", "status"});
        QVERIFY2(status.exitCode == 0 && status.out.contains("running, socket in " + var + "/run"),
                 qPrintable(status.describe()));
        QCOMPARE(serverSetting(var, "listen_addresses"), QString());
        QCOMPARE(serverSetting(var, "unix_socket_directories"), var + "/run");
        QCOMPARE(serverSetting(var, "port"), QString("5432"));
        QCOMPARE(QDir(var).entryList({"pgdata.*"}, QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
        stopServer(var);
    }

    void a_cluster_without_korvas_configuration_is_not_started_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain initdb, as a cut set-up left it") << "plain";
        QTest::newRow("listens on TCP") << "tcp";
        QTest::newRow("another port") << "port";
        QTest::newRow("setting made with ALTER SYSTEM") << "auto";
        QTest::newRow("password-free local logins") << "trust";
        QTest::newRow("any account mapped to the administrator") << "ident";
    }
    void a_cluster_without_korvas_configuration_is_not_started()
    {
        QFETCH(QString, name);
        const QString var = m_root.filePath("foreign-" + name);
        const QString data = var + "/pgdata";
        QVERIFY(QDir().mkpath(var));
        if (name == "plain") {
            QVERIFY(QDir().mkpath(data));
            if (asRoot())
                QCOMPARE(run({"chown", "postgres:postgres", data}).exitCode, 0);
            const ProgramRun initdb = run(asServer({realBinDir() + "/initdb", "-D", data, "-U", "korva_admin",
                                                    "--auth=peer", "--no-instructions"}));
            QVERIFY2(initdb.exitCode == 0, qPrintable(initdb.describe()));
        } else {
            const ProgramRun copy = run({"cp", "-a", m_good + "/pgdata", data});
            QVERIFY2(copy.exitCode == 0, qPrintable(copy.describe()));
        }
        if (name == "tcp")
            appendTo(data + "/postgresql.conf", "listen_addresses = 'localhost'\n");
        else if (name == "port")
            appendTo(data + "/postgresql.conf", "port = 5433\n");
        else if (name == "auto")
            appendTo(data + "/postgresql.auto.conf", "listen_addresses = '*'\n");
        else if (name == "trust")
            replace(data + "/pg_hba.conf", "local all all trust\n");
        else if (name == "ident")
            appendTo(data + "/pg_ident.conf", "korva_admins  /^.*$  korva_admin\n");

        const ProgramRun up = korva(var, {"db", "up"});
        const bool started = QFileInfo::exists(data + "/postmaster.pid");
        stopServer(var);
        QVERIFY2(up.exitCode == 1 && up.err.contains("does not have korva's configuration"), qPrintable(up.describe()));
        QVERIFY(!started);
        const ProgramRun status = korva(var, {"db", "status"});
        QVERIFY2(status.exitCode == 3 && status.out.contains("not usable"), qPrintable(status.describe()));
    }
};

KORVA_TEST(ClusterSetupTest)
#include "cluster_setup_test.moc"
