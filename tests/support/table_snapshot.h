#pragma once

#include "db/query.h"

#include <QMap>
#include <QSqlDatabase>
#include <QStringList>

namespace korva::test {

// Every row of the stock and production tables, as text, per table: what an operation and its
// undoing must leave exactly as it found.
using TableSnapshot = QMap<QString, QStringList>;

inline QStringList tablesOfSchemas(const QSqlDatabase& connection, const QStringList& schemas)
{
    db::Query query(connection, QStringLiteral("SELECT schemaname || '.' || tablename FROM pg_tables "
                                               "WHERE schemaname = ANY (string_to_array(:SCHEMAS, ',')) ORDER BY 1"));
    query.bind(QStringLiteral("SCHEMAS"), schemas.join(u','));
    QStringList tables;
    while (query.next())
        tables << query.value(0).toString();
    return tables;
}

// Table names come from the catalogue above, never from outside input.
inline TableSnapshot snapshotTables(const QSqlDatabase& connection, const QStringList& tables)
{
    TableSnapshot snapshot;
    for (const QString& table : tables) {
        db::Query rows(connection, QStringLiteral("SELECT t::text FROM %1 t ORDER BY 1").arg(table));
        QStringList& texts = snapshot[table];
        while (rows.next())
            texts << rows.value(0).toString();
    }
    return snapshot;
}

// "table: - row" for rows gone, "table: + row" for rows new; empty when both are the same.
inline QStringList tableDifferences(const TableSnapshot& before, const TableSnapshot& after)
{
    QStringList differences;
    for (auto table = before.cbegin(); table != before.cend(); ++table) {
        const QStringList now = after.value(table.key());
        for (const QString& row : table.value())
            if (!now.contains(row))
                differences << table.key() + QStringLiteral(": - ") + row;
        for (const QString& row : now)
            if (!table.value().contains(row))
                differences << table.key() + QStringLiteral(": + ") + row;
    }
    return differences;
}

} // namespace korva::test
