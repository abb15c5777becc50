// Latency of the production entry list on the demo plant: opening it (lines, parameters, the
// clock check) and seeking a line's orders of a day (the orders with what is registered and what
// remains, and their totals), through the list's own code, widget-free. Also counts the statements
// the server ran per search (pg_stat_statements). Runs in a private PostgreSQL cluster of its own.
#include "bench_cluster.h"
#include "statement_statistics.h"
#include "db/databases.h"
#include "db/query.h"
#include "entry_list/production_entry_list.h"
#include "scripted_operator.h"
#include "test_database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

using namespace korva;

namespace {

QSqlDatabase admin() { return QSqlDatabase::database(QStringLiteral("bench-admin")); }

double elapsedMs(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e6; }

void selectLine(entry_list::ProductionEntryList& list, int idLinha)
{
    for (int i = 0; i < list.linhas().size(); ++i)
        if (list.linhas()[i].value(QStringLiteral("ID_LINHA_PRODUCAO")).toInt() == idLinha)
            list.selectLinha(i);
}

int run(int rounds)
{
    test::ScriptedOperator op;
    test::TestDatabase database;
    database.connectAdmin(QStringLiteral("bench-admin"));
    db::bindDatabase(QString::fromLatin1(db::kDataBase), database.connectOperator(QStringLiteral("bench-main")));
    db::Query(QStringLiteral("SELECT korva.set_nls_parameters()")).exec();
    db::Query(QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")).exec();
    db::Query(admin(), QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_stat_statements")).exec();
    qputenv("ClientName", "DESOSSA01");

    std::vector<double> opening;
    std::vector<double> searching;
    long long searchStatements = 0;
    int orders = 0;
    const QDate today = QDate::currentDate();
    for (int round = 0; round < rounds; ++round) {
        entry_list::ProductionEntryList list;
        QElapsedTimer clock;
        clock.start();
        list.open();
        opening.push_back(elapsedMs(clock));
        // Each round seeks the day's orders of every line once, then line 1 on the days around.
        for (int linha = 1; linha <= 4; ++linha) {
            selectLine(list, linha);
            db::Query(admin(), QStringLiteral("SELECT pg_stat_statements_reset()")).exec();
            clock.start();
            list.search(today, {});
            searching.push_back(elapsedMs(clock));
            searchStatements += statementsRunByOperator(admin());
            orders += int(list.rows().size());
        }
    }
    std::printf("%-34s %6s %10s %10s %10s\n", "", "n", "median ms", "p95 ms", "max ms");
    const auto row = [](const char* name, const std::vector<double>& ms) {
        std::printf("%-34s %6zu %10.2f %10.2f %10.2f\n", name, ms.size(), percentile(ms, 50), percentile(ms, 95),
                    percentile(ms, 100));
    };
    row("opening the list", opening);
    row("seeking a line's orders of a day", searching);
    std::printf("orders listed per search: %.1f; statements run by the server per search: %.1f\n",
                double(orders) / double(searching.size()), double(searchStatements) / double(searching.size()));
    if (!op.texts().isEmpty())
        std::printf("the list told the operator: %s\n", qPrintable(op.texts().join(u'|')));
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
    parser.setApplicationDescription(QStringLiteral("Latency and statements of the production entry list"));
    parser.addHelpOption();
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Openings of the list (50)."),
                                    QStringLiteral("n"), QStringLiteral("50"));
    parser.addOption(rounds);
    parser.process(app);
    BenchCluster cluster;
    if (!cluster.up() || !enableStatementStatistics()) {
        std::fprintf(stderr, "the private cluster could not be made\n");
        return 1;
    }
    try {
        return run(parser.value(rounds).toInt());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_entry_list: %s\n", error.what());
        return 1;
    }
}
