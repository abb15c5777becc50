#include "db/connection_loss.h"
#include "db/databases.h"
#include "db/private_cluster.h"
#include "db/query.h"
#include "shift_plan.h"
#include "station_process.h"
#include "test_database.h"
#include "test_registry.h"
#include "weighing_invariants.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QVersionNumber>
#include <QtTest>

#include <unistd.h>

using korva::db::Query;
using korva::test::StationProcess;

namespace {

QString serverBinDir()
{
    const QString fromEnv = qEnvironmentVariable("KORVA_PG_BIN");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QVersionNumber best;
    QString bestDir;
    for (const QString& version : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo::exists(root.filePath(version + QStringLiteral("/bin/pg_ctl")))
            && QVersionNumber::fromString(version) > best) {
            best = QVersionNumber::fromString(version);
            bestDir = root.filePath(version + QStringLiteral("/bin"));
        }
    return bestDir;
}

// `pg_ctl restart` of the test run's cluster, as the account the server runs as.
void startRestart(QProcess& pgCtl, const QString& mode)
{
    const korva::db::PrivateCluster cluster(qEnvironmentVariable("KORVA_VAR"));
    QStringList command{serverBinDir() + QStringLiteral("/pg_ctl"), QStringLiteral("restart"), QStringLiteral("-w"),
                        QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-m"), mode,
                        QStringLiteral("-D"), cluster.dataDir(), QStringLiteral("-l"), cluster.logFile()};
    if (geteuid() == 0)
        command = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                              QStringLiteral("--")}
                  + command;
    pgCtl.setProcessChannelMode(QProcess::MergedChannels);
    pgCtl.start(command.first(), command.mid(1));
}

} // namespace

// The database server restarted while a station's confirm is inside its transaction: the operator
// is told, nothing of that weighing is written, and the same station process records again once
// the server is back. The run's cluster is restarted, so no other test may run meanwhile.
class ServerRestartTest : public QObject {
    Q_OBJECT

    static constexpr auto kAdmin = "server-restart-admin";
    static constexpr int kOrder = 1;            // the order the shift's station weighs for
    static constexpr int kNumberingLock = 5107; // the weighing's numbering lock of an order

    static int sessionsWaitingForNumbering(const QSqlDatabase& admin)
    {
        return Query(admin, QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                                           "WHERE a.datname = current_database() AND l.locktype = 'advisory' "
                                           "AND NOT l.granted AND l.classid = :key AND l.objid = :order"))
            .bind(QStringLiteral(":key"), kNumberingLock)
            .bind(QStringLiteral(":order"), kOrder)
            .scalar()
            .toInt();
    }

private Q_SLOTS:
    void cleanup() { korva::db::closeConnection(QString::fromLatin1(kAdmin)); }

    void a_restart_mid_confirm_is_told_and_the_station_goes_on_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("fast shutdown") << QStringLiteral("fast");
        QTest::newRow("immediate shutdown") << QStringLiteral("immediate");
    }
    void a_restart_mid_confirm_is_told_and_the_station_goes_on()
    {
        QFETCH(QString, mode);
        korva::test::TestDatabase database;
        QSqlDatabase admin = database.connectAdmin(QString::fromLatin1(kAdmin));
        // A commit is acknowledged once it is written, as on a plant's server: the run's cluster
        // acknowledges earlier for speed, and an immediate shutdown would drop such a weighing.
        // Names cannot be bound; the database's own name comes from the fixture.
        Query(admin, QStringLiteral("ALTER DATABASE \"%1\" SET synchronous_commit = on").arg(database.name())).exec();
        const ShiftPlan plan = ShiftPlan::prepare(admin, 300);
        QTemporaryDir jobs;
        StationProcess station({database.adminSettings().toUrl(), plan.firstBox, plan.boxCount,
                                jobs.filePath(QStringLiteral("station")), 11, 0.25});
        QVERIFY2(station.waitForRecordedConfirm(60000), qPrintable(station.describe()));

        // The next confirm waits inside its transaction, the box already taken, for the order's
        // numbering, held here; the server restarts under it.
        Query(admin, QStringLiteral("SELECT pg_advisory_lock(:key, :order)"))
            .bind(QStringLiteral(":key"), kNumberingLock)
            .bind(QStringLiteral(":order"), kOrder)
            .exec();
        const QDeadlineTimer held(30000);
        while (sessionsWaitingForNumbering(admin) == 0 && !held.hasExpired()) {
            station.drain();
            QThread::msleep(10);
        }
        QVERIFY2(sessionsWaitingForNumbering(admin) == 1, "no confirm came to wait for the order's numbering");
        station.drain();
        QVERIFY2(station.inConfirm(), qPrintable(station.describe()));
        const int recordedBefore = station.recordedConfirms();

        QProcess pgCtl;
        startRestart(pgCtl, mode);
        while (!pgCtl.waitForFinished(20))
            station.drain(); // the station goes on meanwhile
        QVERIFY2(pgCtl.exitStatus() == QProcess::NormalExit && pgCtl.exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(pgCtl.readAll())));

        // The same process records again, on a session opened anew.
        QVERIFY2(station.waitForRecordedConfirm(60000), qPrintable(station.describe()));
        QVERIFY2(station.waitForEnd(120000), qPrintable(station.describe()));
        QVERIFY(station.recordedConfirms() > recordedBefore);
        const QString lost = QString::fromUtf8(korva::db::kConnectionLostMessage).simplified().left(60);
        const QStringList told = station.told();
        QVERIFY2(std::any_of(told.cbegin(), told.cend(), [&lost](const QString& text) { return text.contains(lost); }),
                 qPrintable(told.join(u'\n')));

        admin = QSqlDatabase(); // its session ended with the server
        korva::db::closeConnection(QString::fromLatin1(kAdmin));
        admin = database.connectAdmin(QString::fromLatin1(kAdmin));
        plan.restore(admin);
        const QStringList broken =
            korva::test::brokenWeighings(admin, plan.lastWeighingBefore, plan.firstBox, plan.boxCount);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(u'\n')));
        // Every weighing in the database is one the station saw recorded: the held one is not there.
        QCOMPARE(korva::test::weighingsSince(admin, plan.lastWeighingBefore), station.recordedConfirms());
    }
};

KORVA_TEST(ServerRestartTest)
#include "server_restart_test.moc"
