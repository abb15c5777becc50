#pragma once

#include "bench_cluster.h"
#include "db/databases.h"
#include "db/query.h"
#include "test_database.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace korva {

// pg_stat_statements needs the library loaded at server start: set it (planning time counted too)
// and restart the cluster.
inline bool enableStatementStatistics()
{
    {
        test::TestDatabase scratch;
        scratch.connectAdmin(QStringLiteral("bench-setup"));
        db::Query(QSqlDatabase::database(QStringLiteral("bench-setup")),
                  QStringLiteral("ALTER SYSTEM SET shared_preload_libraries = 'pg_stat_statements'"))
            .exec();

        db::closeConnection(QStringLiteral("bench-setup"));
    }
    if (!BenchCluster::korva(QStringLiteral("down")) || !BenchCluster::korva(QStringLiteral("up")))
        return false;
    // Known to the server only once the library is loaded.
    test::TestDatabase scratch;
    scratch.connectAdmin(QStringLiteral("bench-setup"));
    db::Query(QSqlDatabase::database(QStringLiteral("bench-setup")),
              QStringLiteral("ALTER SYSTEM SET pg_stat_statements.track_planning = on"))
        .exec();
    db::Query(QSqlDatabase::database(QStringLiteral("bench-setup")), QStringLiteral("SELECT pg_reload_conf()")).exec();
    db::closeConnection(QStringLiteral("bench-setup"));
    return true;
}

// Statements the server ran for the station's user since the statistics were last reset.
inline long long statementsRunByOperator(const QSqlDatabase& admin)
{
    db::Query calls(admin, QStringLiteral("SELECT coalesce(sum(s.calls), 0) FROM pg_stat_statements s "
                                          "JOIN pg_roles r ON r.oid = s.userid "
                                          "WHERE r.rolname IN ('operador', 'korva_user') "
                                          "AND s.query NOT ILIKE '%pg_stat_statements%'"));
    return calls.scalar().toLongLong();
}

// The station user's statements taking the most server time per call, slowest first, each as
// "mean ms (mean planning ms), calls, the statement's start"; with byCalls, the most called first.
inline QStringList slowestStatementsOfOperator(const QSqlDatabase& admin, int count, bool byCalls = false)
{
    db::Query slowest(admin, QStringLiteral("SELECT s.mean_exec_time, s.calls, "
                                            "left(regexp_replace(s.query, '\\s+', ' ', 'g'), 110), "
                                            "s.total_plan_time / greatest(s.calls, 1) "
                                            "FROM pg_stat_statements s JOIN pg_roles r ON r.oid = s.userid "
                                            "WHERE r.rolname IN ('operador', 'korva_user') "
                                            "AND s.query NOT ILIKE '%pg_stat_statements%' "
                                            "ORDER BY CASE WHEN CAST(:BY_CALLS AS boolean) THEN s.calls END DESC, "
                                            "s.mean_exec_time DESC LIMIT CAST(:COUNT AS integer)"));
    slowest.bind(QStringLiteral("BY_CALLS"), byCalls);
    slowest.bind(QStringLiteral("COUNT"), count).exec();
    QStringList lines;
    while (slowest.next())
        lines << QStringLiteral("%1 ms (planning %4 ms), %2 calls: %3")
                     .arg(slowest.value(0).toDouble(), 0, 'f', 2)
                     .arg(slowest.value(1).toLongLong())
                     .arg(slowest.value(2).toString())
                     .arg(slowest.value(3).toDouble(), 0, 'f', 2);
    return lines;
}

// Nearest-rank percentile of unsorted values.
inline double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const auto rank = std::max<std::size_t>(1, std::size_t(std::ceil(p / 100.0 * double(values.size()))));
    return values[std::min(rank, values.size()) - 1];
}

} // namespace korva
