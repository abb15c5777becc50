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
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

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
    void track();
    friend void detachStatements(const QSqlDatabase& connection);

    QSqlDatabase m_connection;
    QSqlQuery m_query;
    QString m_sql;
    QList<QPair<QString, QVariant>> m_bindings;
    bool m_executed = false;
    quint64 m_generation = 0;
};

// Prepared statements are deallocated when their query goes; while the connection's transaction
// refuses every command (a statement failed in it) that would fail and leave the statement on
// the server, so such queries wait here. Transaction releases them once the server listens again.
void releaseParkedStatements(const QSqlDatabase& connection);

// Frees, while the connection is closed, every statement its live queries prepared on a session
// that has ended; otherwise they would be freed later on the new session, where the statement
// does not exist and the failure would abort its transaction.
void detachStatements(const QSqlDatabase& connection);

} // namespace korva::db
