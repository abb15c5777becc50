#include "db/databases.h"
#include "db/query.h"
#include "shift_checks.h"
#include "shift_plan.h"
#include "station_process.h"
#include "test_database.h"
#include "test_registry.h"
#include "weighing_invariants.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <limits>
#include <thread>

using korva::db::Query;
using korva::test::StationProcess;

namespace {

// `korva sim printer` in a process of its own: the printer outlives the stations killed while
// they print, as a printer on the network does.
class PrinterProcess {
public:
    explicit PrinterProcess(const QString& folder)
    {
        m_process.start(QStringLiteral(KORVA_CLI_PATH), {QStringLiteral("sim"), QStringLiteral("printer"),
                                                         QStringLiteral("--port"), QStringLiteral("0"),
                                                         QStringLiteral("--dir"), folder});
        static const QRegularExpression listening(QStringLiteral("listening on tcp port (\\d+)"));
        QByteArray said;
        while (m_port == 0 && m_process.waitForReadyRead(10000)) {
            said += m_process.readAllStandardOutput();
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(said));
            if (match.hasMatch())
                m_port = match.captured(1).toUShort();
        }
    }
    ~PrinterProcess()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QString port() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port); }
    bool listening() const { return m_port != 0; }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

int outboxCount(const QSqlDatabase& admin, const QString& condition, qint64 upTo)
{
    return Query(admin, QStringLiteral("SELECT count(*) FROM korva_pec.etiqueta_pendente WHERE id_etiqueta_pendente "
                                       "<= :upTo AND ")
                            + condition)
        .bind(QStringLiteral(":upTo"), upTo)
        .scalar()
        .toInt();
}

} // namespace

// A station process killed (SIGKILL) at a random moment of a confirm: the database holds the
// weighing whole or nothing of it, every time, and the station started again records at once and
// prints the labels its predecessor left in the outbox; at the end every weighing has its label.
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
        const QString printed = jobs.filePath(QStringLiteral("printer"));
        PrinterProcess printer(printed);
        QVERIFY(printer.listening());
        QRandomGenerator random(seed());
        int reported = 0;       // weighings the killed stations saw recorded
        int committedUnseen = 0; // kills after the commit, before the station could know
        int killedInConfirm = 0; // kills while the station was inside a confirm
        int leftUnprinted = 0;   // label jobs a killed station left unmarked, printed by the next
        qint64 lastJobAtKill = 0;

        for (int kill = 0; kill <= killCount; ++kill) {
            const QString folder = jobs.filePath(QStringLiteral("station-%1").arg(kill, 3, 10, QLatin1Char('0')));
            StationProcess station({database.adminSettings().toUrl(), plan.firstBox + qint64(kill) * kBoxesPerStation,
                                    kBoxesPerStation, folder, quint32(kill + 1), kill < killCount ? 5 : 0.05,
                                    printer.port()});
            // Started again after the kill before it, the station records; what the killed one left
            // unprinted went to the printer when it opened.
            QVERIFY2(station.waitForRecordedConfirm(60000), qPrintable(station.describe()));
            QVERIFY2(outboxCount(admin, QStringLiteral("impressa_em IS NULL"), lastJobAtKill) == 0,
                     qPrintable(QStringLiteral("after kill %1 the next station left labels unprinted\n").arg(kill)
                                + station.describe()));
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
            lastJobAtKill =
                Query(admin, QStringLiteral("SELECT coalesce(max(id_etiqueta_pendente), 0) FROM korva_pec.etiqueta_pendente"))
                    .scalar()
                    .toLongLong();
            leftUnprinted += outboxCount(admin, QStringLiteral("impressa_em IS NULL"), lastJobAtKill);
        }
        plan.restore(admin);

        // Every weighing has its label; one comes out twice only when its station was killed after
        // the printer took it and before it was marked printed, so at most once per kill.
        const LabelJobs labels = readLabelJobs({printed});
        QVERIFY2(labels.unreadable.isEmpty(), qPrintable(labels.unreadable.join(u'\n')));
        QStringList unlabelled;
        Query weighings(admin, QStringLiteral("SELECT id_ordem_producao, numero FROM korva_pec.pesagem_desossa "
                                              "WHERE id_pesagem_desossa > :before ORDER BY 1, 2"));
        weighings.bind(QStringLiteral(":before"), plan.lastWeighingBefore).exec();
        int recorded = 0;
        while (weighings.next()) {
            ++recorded;
            const WeighingKey key{weighings.value(0).toLongLong(), weighings.value(1).toLongLong()};
            if (labels.perWeighing.value(key) == 0)
                unlabelled << QStringLiteral("OP %1 N %2").arg(key.first).arg(key.second);
        }
        QVERIFY2(unlabelled.isEmpty(), qPrintable(QStringLiteral("weighings without a label: ") + unlabelled.join(u", ")));
        int twice = 0;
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
            twice += it.value() == 2 ? 1 : 0;
            if (rows != 1 || it.value() > 2)
                labelFaults << QStringLiteral("OP %1 N %2: %3 jobs, %4 weighings")
                                   .arg(it.key().first)
                                   .arg(it.key().second)
                                   .arg(it.value())
                                   .arg(rows);
        }
        QVERIFY2(labelFaults.isEmpty(), qPrintable(labelFaults.join(u'\n')));
        QVERIFY2(twice <= killCount, qPrintable(QStringLiteral("%1 labels printed twice in %2 kills").arg(twice).arg(killCount)));
        QCOMPARE(outboxCount(admin, QStringLiteral("impressa_em IS NULL"), std::numeric_limits<qint64>::max()), 0);

        qInfo("%d kills (seed %u), %d of them inside a confirm: %d after its commit (the weighing whole, its station "
              "never told), the others before it (nothing written); %d weighings reported by the stations, %d "
              "recorded, each labelled; %d label jobs left unprinted by a killed station and printed by the next; "
              "%d labels printed twice (killed between the printer taking the label and its mark)",
              killCount, seed(), killedInConfirm, committedUnseen, reported, recorded, leftUnprinted, twice);
    }
};

KORVA_TEST(StationKillTest)
#include "station_kill_test.moc"
