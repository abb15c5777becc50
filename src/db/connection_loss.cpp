/*
 * Tells errors that mean a dead database session from errors of a single statement, and keeps for
 * each connection name a lost flag and a generation number. The flag and the number change
 * independently: marking or clearing a loss leaves the generation alone, so whoever reopens a
 * session has to call both. A mutex guards the shared table.
 */
#include "db/connection_loss.h"

#include "db/db_error.h"

#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>

#include <algorithm>
#include <iterator>

namespace korva::db {
namespace {

struct LossState {
    bool lost = false;
    quint64 generation = 0;
};

QMutex& lossMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, LossState>& lossStates()
{
    static QHash<QString, LossState> byConnection;
    return byConnection;
}

// Runs fn on the connection's entry with the mutex held. A name seen for the first time gets a
// fresh entry, not lost and at generation 0. The mutex is not recursive, so fn must not call any
// function that comes back here.
template <typename Fn>
auto withLossState(const QSqlDatabase& connection, Fn&& fn)
{
    QMutexLocker lock(&lossMutex());
    return fn(lossStates()[connection.connectionName()]);
}

// Class 08: connection exception; 57P01-57P03: the server shut the session down.
bool isLossCode(const QString& code)
{
    return code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02")
           || code == QLatin1String("57P03");
}

} // namespace

bool isConnectionLoss(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    if (isLossCode(code))
        return true;
    if (error.type() == QSqlError::ConnectionError)
        return true;
    // libpq reports a dropped socket without a SQLSTATE, in words that depend on how it dropped
    // (a server killed with its machine resets the connection).
    static const QLatin1String dropped[] = {
        QLatin1String("server closed the connection"),     QLatin1String("no connection to the server"),
        QLatin1String("connection to server"),             QLatin1String("terminating connection"),
        QLatin1String("could not receive data from server"), QLatin1String("could not send data to server"),
        QLatin1String("SSL SYSCALL error"),                QLatin1String("SSL connection has been closed unexpectedly"),
        QLatin1String("lost synchronization with server"),
    };
    // The words count only when there is no code: a statement refused with 23505 is no loss even
    // if its text contains one of these phrases.
    if (!code.isEmpty())
        return false;
    const QString text = error.databaseText() + u'\n' + error.driverText();
    return std::any_of(std::begin(dropped), std::end(dropped),
                       [&text](QLatin1String words) { return text.contains(words, Qt::CaseInsensitive); });
}

// The code is all that is tested here. openConnection raises its failures with 08001, which the 08
// prefix covers.
bool isConnectionLoss(const DbError& error) { return isLossCode(error.sqlState()); }

bool sessionDropped(const QSqlDatabase& connection)
{
    // The driver's own open flag stays set until close(); the connection's state is libpq's.
    return connection.isValid() && connection.driver()->QSqlDriver::isOpen() && !connection.isOpen();
}

void markConnectionLost(const QSqlDatabase& connection)
{
    withLossState(connection, [](LossState& state) { state.lost = true; });
}

bool isConnectionLost(const QSqlDatabase& connection)
{
    return withLossState(connection, [](LossState& state) { return state.lost; });
}

void clearConnectionLost(const QSqlDatabase& connection)
{
    withLossState(connection, [](LossState& state) { state.lost = false; });
}

quint64 connectionGeneration(const QSqlDatabase& connection)
{
    return withLossState(connection, [](LossState& state) { return state.generation; });
}

void startNewGeneration(const QSqlDatabase& connection)
{
    // Code that noted generation 0 and reads 1 later knows that the session it worked in has been
    // replaced.
    withLossState(connection, [](LossState& state) { ++state.generation; });
}

} // namespace korva::db
