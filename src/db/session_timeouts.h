#pragma once

#include <QSqlDatabase>
#include <QString>

namespace korva::db {

// How long the module waits for the server: a connection that is not made within the connect
// timeout, or a statement that has not answered within the statement timeout, fails with a message
// instead of freezing the screen. Settings in seconds: KORVA_DB_CONNECT_TIMEOUT (default 10) and
// KORVA_DB_STATEMENT_TIMEOUT (default 60); 0 waits for ever.
inline constexpr int kDefaultConnectTimeoutSeconds = 10;
inline constexpr int kDefaultStatementTimeoutSeconds = 60;

int connectTimeoutSeconds();
int statementTimeoutSeconds();

// libpq connection options carrying the connect timeout, for QSqlDatabase::setConnectOptions.
QString connectTimeoutOption();

// Makes the statement timeout the session's own; throws DbError.
void applyStatementTimeout(const QSqlDatabase& connection);

} // namespace korva::db
