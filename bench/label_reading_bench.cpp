// Latency of reading a label at the station on the demo plant: from the label handed to the label
// reading (what a reader packet or the typed label does) to the station's answer (accepted: the
// weighing opened; or refused: the message shown), through the station's own label reading and
// checks. Also counts the statements the server ran per label (pg_stat_statements). Runs in a
// private PostgreSQL cluster of its own.
#include "bench_cluster.h"
#include "past_weighings.h"
#include "statement_statistics.h"
#include "db/databases.h"
#include "db/query.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "scripted_operator.h"
#include "station/label_reading.h"
#include "station/controls.h"
#include "station/headless_screen.h"
#include "station/station_core.h"
#include "station/station_operations.h"
#include "test_database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace korva;
using namespace korva::station;

namespace {

// Looks the connection up by name, so it works only between connectAdmin() and closeConnection()
// in run().
QSqlDatabase admin() { return QSqlDatabase::database(QStringLiteral("bench-admin")); }

// One label's results over the whole run: ms gains one entry per round, while answer is
// overwritten and ends up holding the last round's.
struct Sample {
    QString label;
    std::vector<double> ms;
    QString answer;
};

int run(int rounds, int pastWeighings)
{
    test::ScriptedOperator op;
    test::TestDatabase database;
    database.connectAdmin(QStringLiteral("bench-admin"));
    db::bindDatabase(QString::fromLatin1(db::kDataBase), database.connectOperator(QStringLiteral("bench-main")));
    db::Query(QStringLiteral("SELECT korva.set_nls_parameters()")).exec();
    db::Query(QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")).exec();
    // Cleared when the extension can't be created; the latencies are then still measured and only
    // the statement counts are left out.
    bool statistics = true;
    try {
        db::Query(admin(), QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_stat_statements")).exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "statement statistics unavailable: %s\n", error.what());
        statistics = false;
    }
    // Done before the list opens and the counters are reset, so the bulk load falls outside both
    // the timings and the statement counts.
    addPastWeighings(admin(), pastWeighings);
    qputenv("ClientName", "DESOSSA01");

    entry_list::ProductionEntryList list;
    entry_list::StationListContext context{list};
    ControlRecorder view;
    ParametersOnlyScaleSide scales;
    scales.parametrosFixos.balancaComunicacao = QStringLiteral("I");
    scales.parametrosFixos.balancaIP = QStringLiteral("127.0.0.1");
    scales.parametrosFixos.PortaComunicacaoLeitor = QStringLiteral("COM1");
    scales.parametrosFixos.TipoLeitor = QStringLiteral("S");
    HeadlessScreen screen;
    StationOperations operations;
    StationCore core{context, view, scales, screen, operations};
    // The core takes the screen in its constructor, so the screen can be given its pointer back
    // only once the core exists.
    screen.core = &core;
    list.open();
    operations.attach(core);
    for (int i = 0; i < list.linhas().size(); ++i)
        if (list.linhas()[i].value(QStringLiteral("ID_LINHA_PRODUCAO")).toInt() == 1)
            list.selectLinha(i);
    list.search(QDate::currentDate(), {});
    // Without a current order there is nothing to weigh against, so the run ends with exit code 1
    // before any label is timed.
    if (!list.setCurrentOrder(1))
        return 1;
    core.FormCreate();
    core.FormShow();

    // The demo sheet's labels that leave the stock as it is (the weighing waits for the scale).
    std::vector<Sample> samples{{QStringLiteral("00000001"), {}, {}},
                                {QStringLiteral("00000003"), {}, {}},
                                {QStringLiteral("00000006"), {}, {}},
                                {QStringLiteral("99999999"), {}, {}},
                                {QStringLiteral("R0000000000004A1"), {}, {}},
                                {QString(4000, u'9'), {}, {}}};
    // Reset after the setup, so that opening the list and creating the form don't count towards
    // the statements per label.
    if (statistics)
        db::Query(admin(), QStringLiteral("SELECT pg_stat_statements_reset()")).exec();
    QElapsedTimer clock;
    int labels = 0;
    for (int round = 0; round < rounds; ++round)
        for (Sample& sample : samples) {
            // Puts every label in the same starting mode, whatever the previous one left behind.
            // It runs before the clock starts, so it adds to the statement count but not to the
            // latency.
            core.setModo(ModoLeitorBalanca);
            // Drops the previous label's messages; otherwise an accepted label would be reported
            // with an old refusal.
            op.clear();
            clock.start();
            operations.LerCodigoBarraAcumulado(sample.label);
            sample.ms.push_back(double(clock.nsecsElapsed()) / 1e6);
            // No message to the operator counts as acceptance; with several messages, the last one
            // is kept.
            sample.answer = op.texts().isEmpty() ? QStringLiteral("accepted") : op.texts().constLast();
            ++labels;
        }

    // Pools the single timings, so the overall median is taken over all readings and isn't an
    // average of the per-label medians.
    std::vector<double> all;
    std::printf("%-18s %9s %9s  %s\n", "label", "median ms", "p95 ms", "answer");
    for (const Sample& sample : samples) {
        all.insert(all.end(), sample.ms.begin(), sample.ms.end());
        // Both texts are cut to keep the table readable: the 4000-character label prints as 16
        // nines.
        std::printf("%-18s %9.2f %9.2f  %s\n", qPrintable(sample.label.left(16)), percentile(sample.ms, 50),
                    percentile(sample.ms, 95), qPrintable(sample.answer.simplified().left(70)));
    }
    std::printf("all labels: %d, median %.2f ms, p95 %.2f ms\n", labels, percentile(all, 50), percentile(all, 95));
    if (statistics) {
        // With 50 rounds over the six labels the divisor is 300, so 3000 statements would print as
        // 10.0.
        std::printf("statements run by the server per label (mode switch included): %.1f\n",
                    double(statementsRunByOperator(admin())) / std::max(1, labels));
        // Being set is enough, even to an empty value. Lists up to 60 statements, the most called
        // first.
        if (qEnvironmentVariableIsSet("BENCH_LIST_STATEMENTS")) {
            std::printf("statements by calls:\n");
            for (const QString& line : slowestStatementsOfOperator(admin(), 60, true))
                std::printf("  %s\n", qPrintable(line));
        }
    }
    db::unbindDatabase(QString::fromLatin1(db::kDataBase));
    db::closeConnection(QStringLiteral("bench-main"));
    db::closeConnection(QStringLiteral("bench-admin"));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Latency and statements of a label read at the station"));
    parser.addHelpOption();
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Rounds over the demo labels (50)."),
                                    QStringLiteral("n"), QStringLiteral("50"));
    parser.addOption(rounds);
    const QCommandLineOption past(QStringLiteral("table-weighings"),
                                  QStringLiteral("Weighings of past days in the table, 1000 per past order (0)."),
                                  QStringLiteral("n"), QStringLiteral("0"));
    parser.addOption(past);
    // Handles --help and unknown options by leaving the program, so neither costs the making of a
    // cluster.
    parser.process(app);
    BenchCluster cluster;
    // The cluster must be up first: enabling the statistics connects to it, changes a server
    // setting and restarts it.
    if (!cluster.up() || !enableStatementStatistics()) {
        std::fprintf(stderr, "the private cluster could not be made\n");
        return 1;
    }
    try {
        // Text that isn't a number becomes 0, which for the past weighings means that none are
        // added.
        return run(parser.value(rounds).toInt(), parser.value(past).toInt());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_label_reading: %s\n", error.what());
        return 1;
    }
}
