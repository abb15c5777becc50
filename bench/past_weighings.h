/*
 * Fills the demo database with older weighings so that a benchmark can run against large tables.
 * Production tables are copied first, then the orders that point to them, then the weighings that
 * point to the orders. All three derive ids and dates from the same running number, which keeps
 * them matched without reading back any inserted row.
 */
#pragma once

#include "db/query.h"

#include <QSqlDatabase>

#include <algorithm>

namespace korva {

inline constexpr int kPastWeighingsPerOrder = 1000;

// Weighings of past days, as a plant holds after months of work: order 3's production table and
// order copied once per past day, each order holding 1000 weighings.
inline void addPastWeighings(const QSqlDatabase& admin, int weighings)
{
    // Rounds up, so 2500 weighings give 3 orders, the last one half full; 0 gives 0 and leaves the
    // database untouched.
    const int orders = (weighings + kPastWeighingsPerOrder - 1) / kPastWeighingsPerOrder;
    if (orders == 0)
        return;
    // Both first ids are read before any insert, since the copies themselves raise the maximum.
    const qint64 firstTable = db::Query(admin, QStringLiteral("SELECT max(id_tabela_pcp) + 1 FROM korva_pcp.tabela_pcp")).scalar().toLongLong();
    const qint64 firstOrder = db::Query(admin, QStringLiteral("SELECT max(id_ordem_producao) + 1 FROM korva_pcp.ordem_producao")).scalar().toLongLong();
    // Copies the whole row through jsonb and replaces only the id, date and situacao, so the other
    // columns needn't be named here.
    db::Query(admin, QStringLiteral(
        "INSERT INTO korva_pcp.tabela_pcp SELECT (jsonb_populate_record(NULL::korva_pcp.tabela_pcp, to_jsonb(t) || "
        "jsonb_build_object('id_tabela_pcp', CAST(:PRIMEIRA AS bigint) + g - 1, 'data_programacao', current_date - g, "
        "'situacao', 'C'))).* FROM korva_pcp.tabela_pcp t, generate_series(1, CAST(:N AS integer)) g "
        "WHERE t.id_tabela_pcp = (SELECT id_tabela_pcp FROM korva_pcp.ordem_producao WHERE id_ordem_producao = 3)"))
        .bind(QStringLiteral("PRIMEIRA"), firstTable)
        .bind(QStringLiteral("N"), orders)
        .exec();
    // Copy g gets table firstTable + g - 1 and the date g days back, the same as the table copied
    // under that g.
    db::Query(admin, QStringLiteral(
        "INSERT INTO korva_pcp.ordem_producao SELECT (jsonb_populate_record(NULL::korva_pcp.ordem_producao, to_jsonb(o) || "
        "jsonb_build_object('id_ordem_producao', CAST(:PRIMEIRA AS bigint) + g - 1, 'id_tabela_pcp', "
        "CAST(:TABELA AS bigint) + g - 1, 'data', current_date - g))).* FROM korva_pcp.ordem_producao o, "
        "generate_series(1, CAST(:N AS integer)) g WHERE o.id_ordem_producao = 3"))
        .bind(QStringLiteral("PRIMEIRA"), firstOrder)
        .bind(QStringLiteral("TABELA"), firstTable)
        .bind(QStringLiteral("N"), orders)
        .exec();
    // Inserts at most 100000 rows per statement; ATE is inclusive, hence the - 1. Row n = 2499
    // goes to order firstOrder + 2 as numero 500, dated three days back like that order.
    for (int first = 0; first < weighings; first += 100 * kPastWeighingsPerOrder) {
        db::Query(admin, QStringLiteral(
            "INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso, data_movimento) "
            "SELECT nextval('korva_pec.sq_pesagem_desossa'), CAST(:ORDEM AS bigint) + n / CAST(:POR_ORDEM AS integer), "
            "n % CAST(:POR_ORDEM AS integer) + 1, 10, current_date - 1 - n / CAST(:POR_ORDEM AS integer) "
            "FROM generate_series(CAST(:DE AS integer), CAST(:ATE AS integer)) n"))
            .bind(QStringLiteral("ORDEM"), firstOrder)
            .bind(QStringLiteral("POR_ORDEM"), kPastWeighingsPerOrder)
            .bind(QStringLiteral("DE"), first)
            .bind(QStringLiteral("ATE"), std::min(weighings, first + 100 * kPastWeighingsPerOrder) - 1)
            .exec();
    }
    // Refreshes the planner's statistics after the bulk load, so that plans fit the new table
    // sizes. PostgreSQL refuses VACUUM inside a transaction block, so the connection must not have
    // one open here.
    db::Query(admin, QStringLiteral("VACUUM ANALYZE")).exec();
}

} // namespace korva
