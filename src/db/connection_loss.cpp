#include "db/connection_loss.h"

#include <QHash>
#include <QMutex>
#include <QSqlError>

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

template <typename Fn>
auto withLossState(const QSqlDatabase& connection, Fn&& fn)
{
    QMutexLocker lock(&lossMutex());
    return fn(lossStates()[connection.connectionName()]);
}

} // namespace

bool isConnectionLoss(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    // Class 08: connection exception; 57P01-57P03: the server shut the session down.
    if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02")
        || code == QLatin1String("57P03"))
        return true;
    if (error.type() == QSqlError::ConnectionError)
        return true;
    // libpq reports a dropped socket without a SQLSTATE.
    const QString text = error.databaseText() + u'\n' + error.driverText();
    return code.isEmpty()
           && (text.contains(QLatin1String("server closed the connection"), Qt::CaseInsensitive)
               || text.contains(QLatin1String("no connection to the server"), Qt::CaseInsensitive)
               || text.contains(QLatin1String("connection to server"), Qt::CaseInsensitive)
               || text.contains(QLatin1String("terminating connection"), Qt::CaseInsensitive));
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
    withLossState(connection, [](LossState& state) { ++state.generation; });
}

} // namespace korva::db
