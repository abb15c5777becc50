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
//
// A statement with values is prepared on the server once per session and kept for the next query
// of the same text on that connection, so each later execution is one round trip and the server
// may reuse its plan. planEachCall() opts out, for statements whose values change the best plan.
class Query {
public:
    explicit Query(const QString& sql, const QString& databaseName = QString::fromLatin1(kDataBase));
    Query(const QSqlDatabase& connection, const QString& sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& bind(const QString& name, const QVariant& value);
    // Prepared afresh for every execution and freed with the query: the server plans each call
    // for its own values.
    Query& planEachCall();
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
    void prepareOnServer();
    bool keepsPreparedStatement() const;
    friend void detachStatements(const QSqlDatabase& connection);

// Drops the statements kept for a connection that has been removed (its driver gone, so nothing
// is sent to the server).
void forgetStatements(const QString& connectionName);

// Statements kept for reuse on a connection, for tests and diagnostics.
int keptStatementCount(const QSqlDatabase& connection);

    QSqlDatabase m_connection;
    QSqlQuery m_query;
    QString m_sql;
    QList<QPair<QString, QVariant>> m_bindings;
    bool m_executed = false;
    bool m_planEachCall = false;
    bool m_preparedOnServer = false;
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

// Drops the statements kept for a connection that has been removed (its driver gone, so nothing
// is sent to the server).
void forgetStatements(const QString& connectionName);

// Statements kept for reuse on a connection, for tests and diagnostics.
int keptStatementCount(const QSqlDatabase& connection);

} // namespace korva::db
