#pragma once

#include "db/query.h"
#include "station/list_context.h"

#include <QList>
#include <QSqlRecord>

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

} // namespace korva::station
