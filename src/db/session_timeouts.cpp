/*
 * Reads the two timeouts from the environment on each call and turns them into a libpq option and
 * a session setting.
 */
#include "db/session_timeouts.h"

#include "db/db_error.h"

#include <QSqlError>
#include <QSqlQuery>

namespace korva::db {

namespace {

int secondsSetting(const char* name, int fallback)
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue(name, &ok);
    // An unset, non-numeric or negative setting gives the fallback; 0 is kept.
    return ok && seconds >= 0 ? seconds : fallback;
}

} // namespace

int connectTimeoutSeconds()
{
    return secondsSetting("KORVA_DB_CONNECT_TIMEOUT", kDefaultConnectTimeoutSeconds);
}

int statementTimeoutSeconds()
{
    return secondsSetting("KORVA_DB_STATEMENT_TIMEOUT", kDefaultStatementTimeoutSeconds);
}

QString connectTimeoutOption()
{
    // libpq waits for ever on 0 and treats 1 as 2 seconds.
    return QStringLiteral("connect_timeout=%1").arg(connectTimeoutSeconds());
}

void applyStatementTimeout(const QSqlDatabase& connection)
{
    QSqlQuery query(connection);
    query.prepare(QStringLiteral("SELECT set_config('statement_timeout', ?, false)"));
    // The server takes a bare number as milliseconds. The product is widened first: 3000000
    // seconds would overflow a 32-bit int.
    query.addBindValue(QString::number(qint64(statementTimeoutSeconds()) * 1000));
    if (!query.exec())
        throw DbError(query.lastError().databaseText().trimmed(), QString(),
                      query.lastError().nativeErrorCode());
}

} // namespace korva::db
