// Latency of confirming a weighing on the demo plant: from the confirm pressed on a stable weight
// (what the weight acquisition does) to the label's bytes stored by a raw network printer on a
// loopback port, through the station's own confirm, piece recording and labels. Also counts the
// statements the server ran per confirmed weighing (pg_stat_statements, all sessions of the
// station's database user). Runs in a private PostgreSQL cluster of its own. With
// --weighings-before the order already holds that many weighings, as late in a busy day. With
// --standby-ratio it confirms once on the cluster alone, then again once the cluster has a
// synchronous standby (korva db standby), and prints the ratio of the two medians.
#include "bench_cluster.h"
#include "past_weighings.h"
#include "statement_statistics.h"
#include "db/databases.h"
#include "db/query.h"
#include "db/server_cpu.h"
#include "devices/printer_sink.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "scripted_operator.h"
#include "station/confirm.h"
#include "station/controls.h"
#include "station/headless_screen.h"
#include "station/station_core.h"
#include "station/station_operations.h"
#include "test_database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace korva;
using namespace korva::station;

namespace {

// Valid between connectAdmin and closeConnection in run(). What must not count as the station's
// own work, such as preparing tables and reading statistics, goes through this connection.
QSqlDatabase admin() { return QSqlDatabase::database(QStringLiteral("bench-admin")); }

// The server's CPU for committing one row of one integer, each in a transaction of its own, on the
// station's own session: the unit the confirm's cost is stated in.
double oneRowCommitCpuMs(const db::ServerCpu& server, int commits)
{
    db::Query(admin(), QStringLiteral("CREATE TABLE IF NOT EXISTS public.bench_commit (n integer)")).exec();
    db::Query(admin(), QStringLiteral("GRANT INSERT ON public.bench_commit TO PUBLIC")).exec();
    const double before = server.backendSeconds();
    for (int i = 0; i < commits; ++i)
        db::Query(QStringLiteral("INSERT INTO public.bench_commit (n) VALUES (CAST(:N AS integer))"))
            .bind(QStringLiteral("N"), i)
            .exec();
    // Seconds become milliseconds per commit: 5000 commits that took 1.5 s of backend time give
    // 0.3 ms. The max keeps a count of 0 from dividing by zero.
    return 1000.0 * (server.backendSeconds() - before) / std::max(1, commits);
}

// Planning and execution time the server spent on the station user's statements, in milliseconds.
QPair<double, double> planAndExecutionMs()
{
    // A sum over no rows is null, which coalesce turns into 0. The figures add up the calls since
    // the last reset, so run() divides them by the number of confirms. Statements that mention
    // pg_stat_statements are left out so that the measuring does not measure itself.
    db::Query times(admin(), QStringLiteral("SELECT coalesce(sum(s.total_plan_time), 0), coalesce(sum(s.total_exec_time), 0) "
                                            "FROM pg_stat_statements s JOIN pg_roles r ON r.oid = s.userid "
                                            "WHERE r.rolname IN ('operador', 'korva_user') "
                                            "AND s.query NOT ILIKE '%pg_stat_statements%'"));
    if (!times.next())
        return {};
    return {times.value(0).toDouble(), times.value(1).toDouble()};
}

// Prepares an order, builds a station without a window on it, confirms in a loop and prints the
// figures. Returns 0 when each confirm's label reached the printer, otherwise 1. The median is
// written only when at least one label arrived, so the caller has to give it a value beforehand.
int run(int confirms, int weighingsBefore, int pastWeighings, double* median = nullptr)
{
    test::ScriptedOperator op;
    test::TestDatabase database;
    database.connectAdmin(QStringLiteral("bench-admin"));
    // From here on, a query without a named connection runs on this session, as the station's
    // user. The two calls after it set up that same session before station code uses it.
    db::bindDatabase(QString::fromLatin1(db::kDataBase), database.connectOperator(QStringLiteral("bench-main")));
    db::Query(QStringLiteral("SELECT korva.set_nls_parameters()")).exec();
    db::Query(QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")).exec();
    // Statistics are optional: without the extension, latencies and CPU are still measured and the
    // statement figures are left out of the report.
    const bool statistics = [] {
        try {
            db::Query(admin(), QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_stat_statements")).exec();
            db::Query(admin(), QStringLiteral("SELECT pg_stat_statements_reset()")).exec();
            return true;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "statement statistics unavailable: %s\n", error.what());
            return false;
        }
    }();

    // Order 3 is the one made current below. The rows get numbers 1 to N at weight 10; with N = 0
    // generate_series gives no rows and the order is left as it was.
    db::Query(admin(), QStringLiteral("INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso) "
                                      "SELECT nextval('korva_pec.sq_pesagem_desossa'), 3, n, 10 "
                                      "FROM generate_series(1, CAST(:N AS integer)) n"))
        .bind(QStringLiteral("N"), weighingsBefore)
        .exec();
    addPastWeighings(admin(), pastWeighings);
    // As the server's automatic analysis would have done while the order filled.
    db::Query(admin(), QStringLiteral("ANALYZE korva_pec.pesagem_desossa")).exec();

    QTemporaryDir jobs;
    devices::PrinterSink printer(jobs.path());
    if (!printer.listen(QHostAddress::LocalHost, 0))
        return 1;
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
    // The core is built on references to the objects above, so they are declared first and outlive
    // it. Screen and operations need the core in turn and get it afterwards, before FormCreate
    // runs.
    screen.core = &core;
    list.open();
    operations.attach(core);
    for (int i = 0; i < list.linhas().size(); ++i)
        if (list.linhas()[i].value(QStringLiteral("ID_LINHA_PRODUCAO")).toInt() == 1)
            list.selectLinha(i);
    list.search(QDate::currentDate(), {});
    if (!list.setCurrentOrder(3))
        return 1;
    core.FormCreate();
    core.FormShow();
    core.setModo(ModoBalanca);
    view.setVisible(ctl::Panel_Etiqueta, false);
    view.setText(ctl::Edit3, QStringLiteral("2002"));
    core.state().portaImpressora = QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port());

    int stored = 0;
    QObject::connect(&printer, &devices::PrinterSink::jobStored, [&stored] { ++stored; });
    const db::ServerCpu server(db::database());
    // /proc counts in ticks of 10 ms: enough commits to make the figure good to a few per cent.
    const double commitMs = oneRowCommitCpuMs(server, 5000);
    // Reset again, after the preparation and the 5000 single commits, so that the statement
    // figures cover the confirms.
    if (statistics)
        db::Query(admin(), QStringLiteral("SELECT pg_stat_statements_reset()")).exec();
    // One reading for the station's own backend, one for all server processes: the difference
    // between them is work done outside the station's session.
    const double backendBefore = server.backendSeconds();
    const double serverBefore = server.seconds();
    std::vector<double> latencies;
    int missed = 0;
    QElapsedTimer clock;
    for (int i = 0; i < confirms; ++i) {
        // Set anew for each round: a weight of 10, marked as new, with the confirm button enabled,
        // so that a round does not depend on what the last one left behind.
        core.state().Peso_Gravar = 10.0;
        core.state().Nova_Pesagem = true;
        view.setEnabled(ctl::B_Confirma, true);
        // Read before the click, because the label may already be stored when the click returns.
        const int before = stored;
        clock.start();
        core.later().B_ConfirmaClick();
        QDeadlineTimer deadline(5000);
        // Waiting by processing events is what lets the label arrive, as the sink works on this
        // thread's event loop. After 5 s the round counts as missed: it adds no latency, yet still
        // counts in the per-confirm averages and turns the exit code to 1.
        while (stored == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (stored == before)
            ++missed;
        else
            latencies.push_back(double(clock.nsecsElapsed()) / 1e6);
    }

    // Taken right after the loop, before the report's queries add their own cost. For example, 0.9
    // s of backend time over 200 confirms is 4.5 ms each, or 15 one-row commits at 0.3 ms.
    const double backendSpent = 1000.0 * (server.backendSeconds() - backendBefore);
    const double serverSpent = 1000.0 * (server.seconds() - serverBefore);
    std::printf("confirmed weighings: %d on an order holding %d, %d weighings of past days in the table (labels "
                "missed: %d)\n",
                confirms, weighingsBefore, pastWeighings, missed);
    std::printf("server CPU per confirm: %.2f ms in the station's backend, %.2f ms in all the server's processes\n",
                backendSpent / std::max(1, confirms), serverSpent / std::max(1, confirms));
    std::printf("server CPU of a one-row commit on the same session: %.3f ms; a confirm costs %.1f of them\n", commitMs,
                commitMs > 0 ? backendSpent / std::max(1, confirms) / commitMs : 0.0);
    for (const QString& text : op.texts())
        std::printf("operator was told: %s\n", qPrintable(text));
    if (median != nullptr && !latencies.empty())
        *median = percentile(latencies, 50);
    if (!latencies.empty())
        std::printf("stable weight -> label bytes at the printer: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                    percentile(latencies, 50), percentile(latencies, 99),
                    *std::max_element(latencies.begin(), latencies.end()));
    if (statistics) {
        std::printf("statements run by the server per confirmed weighing: %.1f\n",
                    double(statementsRunByOperator(admin())) / std::max(1, confirms));
        const auto [planning, execution] = planAndExecutionMs();
        std::printf("server time per confirm: planning %.2f ms, execution %.2f ms\n", planning / std::max(1, confirms),
                    execution / std::max(1, confirms));
        std::printf("slowest statements (server time per call):\n");
        for (const QString& line : slowestStatementsOfOperator(admin(), 10))
            std::printf("  %s\n", qPrintable(line));
        // The variable's presence is enough, even with an empty value. It adds a second list of up
        // to 60 statements, ordered by calls.
        if (qEnvironmentVariableIsSet("BENCH_LIST_STATEMENTS")) {
            std::printf("statements by calls:\n");
            for (const QString& line : slowestStatementsOfOperator(admin(), 60, true))
                std::printf("  %s\n", qPrintable(line));
        }
    }
    // Releases the connection names, which a second run() in the same process opens again.
    db::unbindDatabase(QString::fromLatin1(db::kDataBase));
    db::closeConnection(QStringLiteral("bench-main"));
    db::closeConnection(QStringLiteral("bench-admin"));
    return missed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Latency and statements of a confirmed weighing"));
    parser.addHelpOption();
    const QCommandLineOption confirms(QStringLiteral("confirms"), QStringLiteral("Weighings to confirm (200)."),
                                      QStringLiteral("n"), QStringLiteral("200"));
    parser.addOption(confirms);
    const QCommandLineOption before(QStringLiteral("weighings-before"),
                                    QStringLiteral("Weighings the order holds before the first confirm (0)."),
                                    QStringLiteral("n"), QStringLiteral("0"));
    parser.addOption(before);
    const QCommandLineOption past(QStringLiteral("table-weighings"),
                                  QStringLiteral("Weighings of past days in the table, 1000 per past order (0)."),
                                  QStringLiteral("n"), QStringLiteral("0"));
    parser.addOption(past);
    const QCommandLineOption standbyRatio(QStringLiteral("standby-ratio"),
                                          QStringLiteral("Confirm without, then with a synchronous standby; print the "
                                                         "ratio of the medians."));
    parser.addOption(standbyRatio);
    // process ends the program itself on --help or an unknown option. It stands before the cluster
    // is made, since such an exit would skip the destructor that takes the cluster down.
    parser.process(app);
    BenchCluster cluster;
    if (!cluster.up() || !enableStatementStatistics()) {
        std::fprintf(stderr, "the private cluster could not be made\n");
        return 1;
    }
    // The cluster lives outside the try block and exceptions are caught here, so that its
    // destructor still runs when a query throws.
    try {
        if (!parser.isSet(standbyRatio))
            return run(parser.value(confirms).toInt(), parser.value(before).toInt(), parser.value(past).toInt());
        double alone = 0;
        double mirrored = 0;
        std::printf("-- the cluster alone\n");
        int code = run(parser.value(confirms).toInt(), parser.value(before).toInt(), parser.value(past).toInt(), &alone);
        // Works on the same cluster: the tool inherits KORVA_VAR, which the BenchCluster
        // constructor set.
        if (!BenchCluster::korva(QStringLiteral("standby"))) {
            std::fprintf(stderr, "the standby could not be made\n");
            return 1;
        }
        std::printf("-- with a synchronous standby\n");
        // Both codes are 0 or 1, so a missed label in either run makes the result 1.
        code |= run(parser.value(confirms).toInt(), parser.value(before).toInt(), parser.value(past).toInt(), &mirrored);
        // A median of 8 ms alone and 12 ms mirrored prints 1.50; when the first run got no label,
        // alone is still 0 and the ratio is printed as 0.
        std::printf("median confirm: %.2f ms alone, %.2f ms with a synchronous standby: ratio %.2f\n", alone,
                    mirrored, alone > 0 ? mirrored / alone : 0.0);
        return code;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_confirm: %s\n", error.what());
        return 1;
    }
}
