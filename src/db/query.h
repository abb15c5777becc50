#pragma once

#include "db/databases.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

namespace korva::db {

// A statement on a named database with values bound by name (":name"). Failures throw DbError
// carrying the server's main message and the statement's marker, and are logged without the
// statement's values.
class Query {
public:
    explicit Query(const QString& sql, const QString& databaseName = QString::fromLatin1(kDataBase));
    Query(const QSqlDatabase& connection, const QString& sql);
    ~Query();

    Query& bind(const QString& name, const QVariant& value);
    Query& exec();
    bool next();

    QVariant value(const QString& column) const;
    QVariant value(int index) const;
    QSqlRecord record() const;
    int rowsAffected() const;

    // The first value of the first row, or a null variant when there is no row.
    QVariant scalar();

    static QString markerOf(const QString& sql);

private:
    void prepare(const QString& sql);
    void parkIfRefused();

    QSqlDatabase m_connection;
    QSqlQuery m_query;
    QString m_sql;
    QList<QPair<QString, QVariant>> m_bindings;
    bool m_executed = false;
};

// Prepared statements are deallocated when their query goes; while the connection's transaction
// refuses every command (a statement failed in it) that would fail and leave the statement on
// the server, so such queries wait here. Transaction releases them once the server listens again.
void releaseParkedStatements(const QSqlDatabase& connection);

} // namespace korva::db
