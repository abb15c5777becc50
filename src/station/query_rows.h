#pragma once

#include "db/query.h"
#include "station/list_context.h"

#include <QList>
#include <QSqlRecord>
#include <QStringList>

namespace korva::station {

// All rows of an executed statement, column names in upper case.
inline QList<Row> fetchRows(db::Query& query)
{
    QList<Row> rows;
    while (query.next()) {
        const QSqlRecord record = query.record();
        Row row;
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i).toUpper(), record.value(i));
        rows.append(row);
    }
    return rows;
}

// The first row, or an empty one.
inline Row fetchRow(db::Query& query)
{
    const QList<Row> rows = fetchRows(query);
    return rows.isEmpty() ? Row() : rows.first();
}

// One column of the rows as text: the items of a choice over them.
inline QStringList columnTexts(const QList<Row>& rows, const QString& column)
{
    QStringList texts;
    for (const Row& row : rows)
        texts << row.value(column).toString();
    return texts;
}

} // namespace korva::station
