#include "db/connection_settings.h"
#include "db/databases.h"
#include "db/private_cluster.h"
#include "db/query.h"
#include "db/standby_cluster.h"
#include "program_run.h"
#include "shift_plan.h"
#include "station_process.h"
#include "test_registry.h"
#include "weighing_invariants.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <unistd.h>

using korva::db::ConnectionSettings;
using korva::db::Query;
using korva::test::StationProcess;

namespace {

constexpr auto kAdmin = "failover-admin";
constexpr int kOrder = 1;            // the order the shift's stations weigh for
constexpr int kNumberingLock = 5107; // the weighing's numbering lock of an order

// Settings by the environment, for the longer run by hand.
double setting(const char* name, double fallback)
{
    bool ok = false;
    const double value = qEnvironmentVariable(name).toDouble(&ok);
    return ok && value > 0 ? value : fallback;
}

// The processes of a server: its postmaster and the postmaster's children.
QList<pid_t> serverProcesses(const QString& dataDir)
{
    QFile pidFile(dataDir + QStringLiteral("/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return {};
    const pid_t postmaster = pid_t(QString::fromLatin1(pidFile.readLine()).trimmed().toInt());
    QList<pid_t> processes{postmaster};
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (entry.toInt() <= 0 || !stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...: the command may hold spaces, so read after its last ')'.
        const QString text = QString::fromLatin1(stat.readAll());
        const QStringList after = text.mid(text.lastIndexOf(u')') + 2).split(u' ');
        if (after.value(1).toInt() == postmaster)
            processes << pid_t(entry.toInt());
    }
    return processes;
}

qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

QString serverBinDir()
{
    const QString fromEnv = qEnvironmentVariable("KORVA_PG_BIN");
    if (!fromEnv.isEmpty())
        return fromEnv;
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return QStringLiteral("/usr/lib/postgresql/%1/bin").arg(versions.value(versions.size() - 1));
}

} // namespace

// A room of stations on a primary with a synchronous standby, both made with korva's own commands
// in a folder of this run: a commit whose answer is lost is read from the database, and the room
// weighs on when the primary is killed and the standby promoted, without losing a weighing any
// station reported. The stations connect with the URL naming both servers. By hand:
// KORVA_FAILOVER_STATIONS, KORVA_FAILOVER_MINUTES (the shift) and KORVA_FAILOVER_KILL_AFTER (seconds
// into the shift).
class FailoverTest : public QObject {
    Q_OBJECT

    QString m_var;
    QString m_url;

    korva::test::ProgramRun korvaDb(const QStringList& arguments) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KORVA_VAR"), m_var);
        environment.insert(QStringLiteral("KORVA_DB_FAST"), QStringLiteral("1"));
        return korva::test::runProgram(QStringLiteral(KORVA_CLI_PATH), QStringList{QStringLiteral("db")} + arguments,
                                       environment, 120000);
    }

    korva::db::StandbyCluster pair() const { return korva::db::StandbyCluster(korva::db::PrivateCluster(m_var)); }

    QSqlDatabase connectAdmin() const
    {
        korva::db::closeConnection(QString::fromLatin1(kAdmin));
        return korva::db::openConnection(ConnectionSettings::fromUrl(m_url), QString::fromLatin1(kAdmin));
    }

    // pg_ctl on the standby, as the account the server runs as.
    static void standbyCtl(const korva::db::PrivateCluster& standby, const QStringList& arguments)
    {
        QStringList command = QStringList{serverBinDir() + QStringLiteral("/pg_ctl")} + arguments
                              + QStringList{QStringLiteral("-w"), QStringLiteral("-D"), standby.dataDir(),
                                            QStringLiteral("-l"), standby.logFile()};
        if (geteuid() == 0)
            command = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                                  QStringLiteral("--")}
                      + command;
        const korva::test::ProgramRun run = korva::test::runProgram(command.first(), command.mid(1));
        QVERIFY2(!run.crashed && run.exitCode == 0, qPrintable(run.describe()));
    }

    static int sessions(const QSqlDatabase& admin, const QString& condition)
    {
        // The conditions are constants of this test.
        return Query(admin, QStringLiteral("SELECT count(*) FROM pg_stat_activity a WHERE a.datname = current_database() "
                                           "AND a.pid <> pg_backend_pid() AND ")
                                + condition)
            .scalar()
            .toInt();
    }

    static bool waitWhileDraining(StationProcess& station, const std::function<bool()>& done, int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            station.drain();
            QThread::msleep(10);
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Short: a socket path holds at most 107 characters.
        m_var = QDir::tempPath() + QStringLiteral("/korva-failover-%1").arg(QCoreApplication::applicationPid());
        korvaDb({QStringLiteral("down")});
        QDir(m_var).removeRecursively();
        const korva::test::ProgramRun reset = korvaDb({QStringLiteral("reset")});
        QVERIFY2(!reset.crashed && reset.exitCode == 0, qPrintable(reset.describe()));
        const korva::test::ProgramRun standby = korvaDb({QStringLiteral("standby")});
        QVERIFY2(!standby.crashed && standby.exitCode == 0, qPrintable(standby.describe()));
        QVERIFY2(standby.out.contains(QStringLiteral("streaming, sync")), qPrintable(standby.describe()));
        m_url = korvaDb({QStringLiteral("url")}).out.trimmed();
        QCOMPARE(ConnectionSettings::fromUrl(m_url).servers().size(), 2);
    }

    // A test that stopped half-way leaves the standby running again, or every commit would wait.
    void cleanup()
    {
        const korva::db::StandbyCluster standby = pair();
        if (!standby.isPromoted() && !standby.cluster().isRunning())
            standbyCtl(standby.cluster(), {QStringLiteral("start")});
    }

    void cleanupTestCase()
    {
        korva::db::closeConnection(QString::fromLatin1(kAdmin));
        korvaDb({QStringLiteral("down")});
        QDir(m_var).removeRecursively();
    }

    // The primary ends the station's session while its commit waits for the standby (stopped): the
    // weighing is committed on the primary, the station never got the answer. It reads the outcome
    // and says the weighing was recorded; the database holds exactly the weighings it reported.
    void a_commit_whose_answer_is_lost_is_read_from_the_database()
    {
        QSqlDatabase admin = connectAdmin();
        const ShiftPlan plan = ShiftPlan::prepare(admin, 300);
        QTemporaryDir jobs;
        StationProcess station({m_url, plan.firstBox, plan.boxCount, jobs.filePath(QStringLiteral("station")), 11, 0.12});
        QVERIFY2(station.waitForRecordedConfirm(60000), qPrintable(station.describe()));

        // The next confirm is held at the order's numbering; the standby stops; the confirm goes on
        // and its commit waits for the standby, in vain.
        Query(admin, QStringLiteral("SELECT pg_advisory_lock(:key, :order)"))
            .bind(QStringLiteral(":key"), kNumberingLock)
            .bind(QStringLiteral(":order"), kOrder)
            .exec();
        QVERIFY2(waitWhileDraining(station, [&] { return sessions(admin, QStringLiteral("a.wait_event = 'advisory'")) == 1; },
                                   30000),
                 "no confirm came to wait for the order's numbering");
        const korva::db::PrivateCluster standby = pair().cluster();
        standbyCtl(standby, {QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("fast")});
        Query(admin, QStringLiteral("SELECT pg_advisory_unlock(:key, :order)"))
            .bind(QStringLiteral(":key"), kNumberingLock)
            .bind(QStringLiteral(":order"), kOrder)
            .exec();
        QVERIFY2(waitWhileDraining(station,
                                   [&] {
                                       return sessions(admin, QStringLiteral("a.wait_event = 'SyncRep' AND a.query = 'COMMIT'"))
                                              == 1;
                                   },
                                   30000),
                 qPrintable(station.describe()));
        const int recordedBefore = station.recordedConfirms();
        Query(admin, QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE wait_event = 'SyncRep' "
                                    "AND datname = current_database()"))
            .exec();
        standbyCtl(standby, {QStringLiteral("start")}); // the reopened session's own commits wait for it
        QVERIFY2(station.waitForRecordedConfirm(30000), qPrintable(station.describe()));
        QVERIFY(station.recordedConfirms() > recordedBefore);

        QVERIFY2(station.waitForEnd(120000), qPrintable(station.describe()));
        const QStringList told = station.told();
        QVERIFY2(std::any_of(told.cbegin(), told.cend(),
                             [](const QString& text) {
                                 return text.contains(QStringLiteral("Conferido no banco de dados: a pesagem foi gravada"));
                             }),
                 qPrintable(told.join(u'\n')));
        admin = QSqlDatabase();
        admin = connectAdmin();
        const QStringList broken =
            korva::test::brokenWeighings(admin, plan.lastWeighingBefore, plan.firstBox, plan.boxCount);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(u'\n')));
        QCOMPARE(korva::test::weighingsSince(admin, plan.lastWeighingBefore), station.recordedConfirms());
        plan.restore(admin);
    }

    // The primary's processes killed (SIGKILL) mid-shift, the standby promoted as a failover
    // manager would: every station records again on the new primary, which holds every weighing a
    // station reported, each whole.
    void the_room_weighs_on_when_its_primary_is_lost()
    {
        const int stationCount = int(setting("KORVA_FAILOVER_STATIONS", 4));
        const double minutes = setting("KORVA_FAILOVER_MINUTES", 0.3);
        const qint64 killAfterMs = qint64(setting("KORVA_FAILOVER_KILL_AFTER", 6) * 1000);
        QSqlDatabase admin = connectAdmin();
        const ShiftPlan plan = ShiftPlan::prepare(admin, int(400 + 2000 * minutes));
        admin = QSqlDatabase();
        korva::db::closeConnection(QString::fromLatin1(kAdmin));

        QTemporaryDir jobs;
        std::vector<std::unique_ptr<StationProcess>> stations;
        for (int k = 0; k < stationCount; ++k)
            stations.push_back(std::make_unique<StationProcess>(StationProcess::Options{
                m_url, plan.firstBox, plan.boxCount, jobs.filePath(QStringLiteral("station%1").arg(k)), quint32(k + 1),
                minutes}));
        const qint64 shiftStart = now();
        for (auto& station : stations)
            QVERIFY2(station->waitForRecordedConfirm(60000), qPrintable(station->describe()));
        auto drainAll = [&stations] {
            for (auto& station : stations)
                station->drain();
        };
        while (now() - shiftStart < killAfterMs) {
            drainAll();
            QThread::msleep(10);
        }
        // Killed while a confirm is under way, when one is.
        for (const QDeadlineTimer inConfirm(2000); !inConfirm.hasExpired();) {
            drainAll();
            if (std::any_of(stations.cbegin(), stations.cend(), [](const auto& s) { return s->inConfirm(); }))
                break;
        }
        const int inFlight = int(std::count_if(stations.cbegin(), stations.cend(), [](const auto& s) { return s->inConfirm(); }));

        const korva::db::PrivateCluster primary(m_var);
        const QList<pid_t> processes = serverProcesses(primary.dataDir());
        QVERIFY(processes.size() > 1);
        const qint64 killedAt = now();
        for (pid_t process : processes)
            ::kill(process, SIGKILL);

        // Promoted as a failover manager would, while the stations go on.
        QProcess promote;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KORVA_VAR"), m_var);
        promote.setProcessEnvironment(environment);
        promote.setProcessChannelMode(QProcess::MergedChannels);
        promote.start(QStringLiteral(KORVA_CLI_PATH), {QStringLiteral("db"), QStringLiteral("promote")});
        while (!promote.waitForFinished(10))
            drainAll();
        const qint64 promotedAt = now();
        QVERIFY2(promote.exitStatus() == QProcess::NormalExit && promote.exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(promote.readAll())));

        // Each station's first recorded weighing after the kill.
        auto recordedAfterKill = [killedAt](const StationProcess& station) {
            const QList<qint64> at = station.recordedAtMs();
            const auto first = std::find_if(at.cbegin(), at.cend(), [killedAt](qint64 ms) { return ms > killedAt; });
            return first == at.cend() ? qint64(-1) : *first;
        };
        const QDeadlineTimer back(120000);
        while (std::any_of(stations.cbegin(), stations.cend(), [&](const auto& s) { return recordedAfterKill(*s) < 0; })
               && !back.hasExpired()) {
            drainAll();
            QThread::msleep(5);
        }
        QList<qint64> stalls;
        for (auto& station : stations) {
            QVERIFY2(recordedAfterKill(*station) > 0, qPrintable(station->describe()));
            stalls << recordedAfterKill(*station) - killedAt;
        }
        int reported = 0;
        bool outcomeUnknown = false;
        QStringList outcomes;
        QStringList told;
        for (auto& station : stations) {
            QVERIFY2(station->waitForEnd(int(minutes * 60000) + 120000), qPrintable(station->describe()));
            reported += station->recordedConfirms();
            told << station->told();
            for (const QString& text : station->told())
                if (text.contains(QStringLiteral("caiu enquanto a pesagem era gravada"))) {
                    outcomes << text.section(QStringLiteral("gravada. "), 1).left(60);
                    outcomeUnknown = outcomeUnknown || text.contains(QStringLiteral("Não foi possível conferir"));
                }
        }

        admin = connectAdmin();
        QCOMPARE(Query(admin, QStringLiteral("SELECT pg_is_in_recovery()")).scalar().toBool(), false);
        QCOMPARE(Query(admin, QStringLiteral("SELECT current_setting('unix_socket_directories')")).scalar().toString(),
                 pair().cluster().socketDir());
        const int inDatabase = korva::test::weighingsSince(admin, plan.lastWeighingBefore);
        std::sort(stalls.begin(), stalls.end());
        qInfo().noquote() << QStringLiteral("failover: %1 stations, %2 min; primary killed %3 s into the shift with %4 "
                                            "confirm(s) under way; standby promoted in %5 ms; stations recording "
                                            "again %6 ms after the kill (first %7 ms, last %8 ms); %9 weighings "
                                            "reported, %10 in the new primary; lost commit answers read: %11")
                                 .arg(stationCount)
                                 .arg(minutes)
                                 .arg(double(killedAt - shiftStart) / 1000.0, 0, 'f', 1)
                                 .arg(inFlight)
                                 .arg(promotedAt - killedAt)
                                 .arg(stalls.at(stalls.size() / 2))
                                 .arg(stalls.first())
                                 .arg(stalls.last())
                                 .arg(reported)
                                 .arg(inDatabase)
                                 .arg(outcomes.isEmpty() ? QStringLiteral("none") : outcomes.join(QStringLiteral("; ")));

        // Every weighing a station reported is there; one more only where a station said it could
        // not tell.
        told.removeDuplicates();
        // Every weighing a station reported is there. One it did not report can be there only for a
        // confirm under way at the kill: its commit went through and a step after it met the lost
        // session (the station told an error with the weighing on its list), or the station said
        // it could not tell.
        QVERIFY2(inDatabase >= reported,
                 qPrintable(QStringLiteral("a weighing reported as recorded is missing after the failover; told:\n")
                            + told.join(u'\n')));
        QVERIFY2(outcomeUnknown || inDatabase - reported <= inFlight,
                 qPrintable(QStringLiteral("%1 weighings no station reported, %2 confirms under way at the kill; told:\n")
                                .arg(inDatabase - reported)
                                .arg(inFlight)
                            + told.join(u'\n')));
        const QStringList broken =
            korva::test::brokenWeighings(admin, plan.lastWeighingBefore, plan.firstBox, plan.boxCount);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(u'\n')));

        // The old primary is not started beside the promoted standby.
        const korva::test::ProgramRun status = korvaDb({QStringLiteral("status")});
        QVERIFY2(status.exitCode == 0 && status.out.contains(QStringLiteral("promoted, the primary now; running")),
                 qPrintable(status.describe()));
        const korva::test::ProgramRun up = korvaDb({QStringLiteral("up")});
        QVERIFY2(up.exitCode != 0 && up.err.contains(QStringLiteral("was promoted")), qPrintable(up.describe()));
    }
};

KORVA_TEST(FailoverTest)
#include "failover_test.moc"
