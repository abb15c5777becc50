#include "db/databases.h"
#include "db/query.h"
#include "shift_checks.h"
#include "shift_plan.h"
#include "station_process.h"
#include "test_database.h"
#include "test_registry.h"
#include "weighing_invariants.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <thread>

using korva::db::Query;
using korva::test::StationProcess;

// A station process killed (SIGKILL) at a random moment of a confirm: the database holds the
// weighing whole or nothing of it, every time, and the station started again records at once.
// KORVA_FAULT_KILLS sets the number of kills (by hand: 200), KORVA_FAULT_SEED the moments.
class StationKillTest : public QObject {
    Q_OBJECT

    static constexpr int kBoxesPerStation = 60;
    static constexpr auto kAdmin = "station-kill-admin";

    static int kills()
    {
        const int asked = qEnvironmentVariableIntValue("KORVA_FAULT_KILLS");
        return asked > 0 ? asked : 12;
    }
    static quint32 seed()
    {
        bool set = false;
        const uint asked = qEnvironmentVariable("KORVA_FAULT_SEED").toUInt(&set);
        return set ? asked : 20261215u;
    }

    // Waits the given part of the mean confirm, to the microsecond.
    static void waitNs(qint64 ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }

private Q_SLOTS:
    void cleanup() { korva::db::closeConnection(QString::fromLatin1(kAdmin)); }

    void a_station_killed_mid_confirm_leaves_each_weighing_whole_or_absent()
    {
        korva::test::TestDatabase database;
        const QSqlDatabase admin = database.connectAdmin(QString::fromLatin1(kAdmin));
        const int killCount = kills();
        const ShiftPlan plan = ShiftPlan::prepare(admin, (killCount + 1) * kBoxesPerStation);
        QTemporaryDir jobs;
        QRandomGenerator random(seed());
        QStringList folders;
        int reported = 0;       // weighings the killed stations saw recorded
        int committedUnseen = 0; // kills after the commit, before the station could know
        int killedInConfirm = 0; // kills while the station was inside a confirm

        for (int kill = 0; kill <= killCount; ++kill) {
            const QString folder = jobs.filePath(QStringLiteral("station-%1").arg(kill, 3, 10, QLatin1Char('0')));
            folders << folder;
            StationProcess station({database.adminSettings().toUrl(), plan.firstBox + qint64(kill) * kBoxesPerStation,
                                    kBoxesPerStation, folder, quint32(kill + 1), kill < killCount ? 5 : 0.05});
            // Started again after the kill before it, the station records.
            QVERIFY2(station.waitForRecordedConfirm(60000), qPrintable(station.describe()));
            if (kill == killCount) {
                QVERIFY2(station.waitForEnd(120000), qPrintable(station.describe()));
                reported += station.recordedConfirms();
                break;
            }
            for (int skip = int(random.bounded(3)); skip >= 0; --skip)
                QVERIFY2(station.waitForConfirmBegins(60000), qPrintable(station.describe()));
            const qint64 mean = station.meanRecordedConfirmNs();
            waitNs(qint64(random.bounded(1.5) * double(mean)));
            station.kill();
            killedInConfirm += station.inConfirm() ? 1 : 0;
            reported += station.recordedConfirms();

            QVERIFY2(korva::test::waitForOtherSessionsToEnd(admin, 20000), "the killed station's session stays");
            const QStringList broken = korva::test::brokenWeighings(admin, plan.lastWeighingBefore, plan.firstBox,
                                                                   plan.boxCount);
            QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("kill %1: ").arg(kill + 1) + broken.join(u'\n')));
            // At most the confirm in flight is in the database without its station knowing.
            const int unseen = korva::test::weighingsSince(admin, plan.lastWeighingBefore) - reported;
            QVERIFY2(unseen == committedUnseen || unseen == committedUnseen + 1,
                     qPrintable(QStringLiteral("kill %1: %2 weighings not reported by the stations, %3 before")
                                    .arg(kill + 1)
                                    .arg(unseen)
                                    .arg(committedUnseen)));
            committedUnseen = unseen;
        }
        plan.restore(admin);

        // A label is printed only for a weighing that stays, and once.
        const LabelJobs labels = readLabelJobs(folders);
        QStringList labelFaults;
        for (auto it = labels.perWeighing.cbegin(); it != labels.perWeighing.cend(); ++it) {
            const int rows = Query(admin, QStringLiteral("SELECT count(*) FROM korva_pec.pesagem_desossa "
                                                         "WHERE id_ordem_producao = :order AND numero = :number "
                                                         "AND id_pesagem_desossa > :before"))
                                 .bind(QStringLiteral(":order"), it.key().first)
                                 .bind(QStringLiteral(":number"), it.key().second)
                                 .bind(QStringLiteral(":before"), plan.lastWeighingBefore)
                                 .scalar()
                                 .toInt();
            if (rows != 1 || it.value() != 1)
                labelFaults << QStringLiteral("OP %1 N %2: %3 jobs, %4 weighings")
                                   .arg(it.key().first)
                                   .arg(it.key().second)
                                   .arg(it.value())
                                   .arg(rows);
        }
        QVERIFY2(labelFaults.isEmpty(), qPrintable(labelFaults.join(u'\n')));
        QVERIFY(!labels.perWeighing.isEmpty());

        qInfo("%d kills (seed %u), %d of them inside a confirm: %d after its commit (the weighing whole, its station "
              "never told), the others before it (nothing written); %d weighings reported by the stations",
              killCount, seed(), killedInConfirm, committedUnseen, reported);
    }
};

KORVA_TEST(StationKillTest)
#include "station_kill_test.moc"
