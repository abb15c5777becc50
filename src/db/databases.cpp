/*
 * Keeps a process-wide map from names to Qt connections and hands a connection out only after
 * looking for a lost session. A lookup copies the connection under the mutex, lets the mutex go,
 * and then passes through the reconnect path, which closes, reopens and sets up the session again
 * when it was lost. Since several names can share one Qt connection, set-ups are gathered by
 * connection name and not by the name asked for. A failed opening is reported as DbError, with
 * libpq's text cut down to the server's reason.
 */
#include "db/databases.h"

#include "db/connection_loss.h"
#include "db/db_error.h"
#include "db/log.h"
#include "db/query.h"
#include "db/transaction.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlError>

namespace korva::db {
namespace {

struct Binding {
    QSqlDatabase connection;
    SessionSetUp setUp;
};

QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, Binding>& registry()
{
    static QHash<QString, Binding> bound;
    return bound;
}

// Bind, unbind and lookup all go through this, so " Data_Base" and "data_base" reach the same
// entry.
QString key(const QString& name) { return name.trimmed().toLower(); }

QList<SessionSetUp> setUpsOf(const QSqlDatabase& connection)
{
    // The set-ups are copied out and run after the lock ends: one that called database() would
    // otherwise block on this non-recursive mutex.
    QMutexLocker lock(&registryMutex());
    QList<SessionSetUp> setUps;
    for (const Binding& binding : std::as_const(registry())) {
        if (binding.setUp && binding.connection.connectionName() == connection.connectionName())
            setUps << binding.setUp;
    }
    return setUps;
}

// One server's reason in plain words.
QString serverFailure(QString reason)
{
    // libpq's wording names the socket or address before the server's own reason.
    static const QRegularExpression where(QStringLiteral(R"(^connection to server .*? failed:\s*(FATAL:\s*)?)"));
    // "connection to server on socket "/x" failed: FATAL:  role "a" does not exist" becomes "role
    // "a" does not exist".
    reason.remove(where);
    static const QRegularExpression unreachable(
        QStringLiteral("No such file or directory|Connection refused|timeout expired|could not translate host name|"
                       "Network is unreachable|No route to host|server closed the connection"),
        QRegularExpression::CaseInsensitiveOption);
    if (unreachable.match(reason).hasMatch())
        return QStringLiteral("o servidor não está acessível (%1).").arg(reason.chopped(reason.endsWith(u'.') ? 1 : 0));
    if (!reason.isEmpty() && !reason.endsWith(u'.'))
        reason += u'.';
    return reason;
}

// With several servers libpq tells each one's failure on a line of its own.
QString openFailure(const QSqlDatabase& connection)
{
    const QSqlError error = connection.lastError();
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    const QStringList lines = text.split(u'\n');
    QStringList reasons;
    for (const QString& line : lines)
        if (line.trimmed().startsWith(QLatin1String("connection to server")))
            reasons << serverFailure(line.trimmed());
    // A failure in another form is told by its first line alone.
    if (reasons.isEmpty())
        reasons << serverFailure(lines.value(0).trimmed());
    return reasons.join(u' ');
}

} // namespace

void bindDatabase(const QString& name, const QSqlDatabase& connection, SessionSetUp setUp)
{
    QMutexLocker lock(&registryMutex());
    registry().insert(key(name), Binding{connection, std::move(setUp)});
}

void unbindDatabase(const QString& name)
{
    QMutexLocker lock(&registryMutex());
    registry().remove(key(name));
}

bool isBound(const QString& name)
{
    QMutexLocker lock(&registryMutex());
    return registry().contains(key(name));
}

void reconnectIfLost(QSqlDatabase connection)
{
    // Only a loss not yet marked is logged and told to Transaction; one marked earlier goes
    // straight to the reopening below.
    if (sessionDropped(connection) && !isConnectionLost(connection)) {
        qCWarning(lcDb) << "connection" << connection.connectionName() << "found dropped";
        markConnectionLost(connection);
        Transaction::sessionEnded(connection);
    }
    if (!connection.isValid() || !isConnectionLost(connection))
        return;
    // Closing drops every statement of the ended session, so none is freed on the new one.
    releaseParkedStatements(connection);
    connection.close();
    detachStatements(connection);
    if (!connection.open()) {
        // The reason is read before close(), and the mark stays set, so the next use tries again.
        const QString reason = openFailure(connection);
        connection.close();
        qCWarning(lcDb).noquote() << "reconnection failed:" << reason;
        throw DbError(QString::fromUtf8(kReconnectFailedMessage).arg(reason), {}, QStringLiteral("08001"));
    }
    startNewGeneration(connection);
    clearConnectionLost(connection);
    try {
        for (const SessionSetUp& setUp : setUpsOf(connection))
            setUp(connection);
    } catch (const DbError& error) {
        // A session whose set-up failed may lack its role or settings. Marking and closing it
        // keeps callers from using it half prepared and makes the next use start over.
        markConnectionLost(connection);
        connection.close();
        throw DbError(QString::fromUtf8(kReconnectFailedMessage).arg(error.message()), {}, error.sqlState());
    }
    qCInfo(lcDb) << "connection" << connection.connectionName() << "opened again";
}

QSqlDatabase database(const QString& name)
{
    QSqlDatabase connection;
    {
        // The lock must end with this block: reconnectIfLost takes the same mutex again in
        // setUpsOf.
        QMutexLocker lock(&registryMutex());
        const auto it = registry().constFind(key(name));
        if (it == registry().constEnd())
            throw DbError(QStringLiteral("Banco de dados \"%1\" não está conectado.").arg(name));
        connection = it.value().connection;
    }
    reconnectIfLost(connection);
    if (!connection.isOpen())
        throw DbError(QStringLiteral("Banco de dados \"%1\" não está conectado.").arg(name));
    return connection;
}

} // namespace korva::db
