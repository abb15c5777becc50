/*
 * Gives a scope on a connection that rolls back unless it is finished. The first scope owns the
 * server's transaction; one opened inside it either takes a savepoint or simply joins. Whether a
 * transaction is open, has failed and how many savepoints it holds is kept per connection name
 * behind one mutex, so scopes and failing statements share it. Each scope also remembers the
 * connection's generation, by which finish() notices that the session it began on is gone.
 */
#include "db/transaction.h"

#include "db/connection_loss.h"
#include "db/db_error.h"
#include "db/log.h"
#include "db/query.h"

#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>

namespace korva::db {
namespace {

// What the program knows of each connection's transaction.
struct ConnectionState {
    bool active = false;
    // Set when a statement fails inside the transaction: the server then refuses further commands
    // until a rollback, to a savepoint or of the whole.
    bool aborted = false;
    int savepoints = 0; // open savepoints, for unique names
};

QMutex& stateMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, ConnectionState>& states()
{
    static QHash<QString, ConnectionState> byConnection;
    return byConnection;
}

// An unknown connection gets a default, inactive entry. The mutex is not recursive, so fn must not
// call withState() or anything that does.
template <typename Fn>
auto withState(const QSqlDatabase& connection, Fn&& fn)
{
    QMutexLocker lock(&stateMutex());
    return fn(states()[connection.connectionName()]);
}

DbError connectionFailure(const QSqlDatabase& connection)
{
    const QSqlError error = connection.lastError();
    if (!isConnectionLoss(error))
        return DbError::fromSqlError(error); // a refusal at commit: a check the server deferred to it
    // Marks the connection so that later scopes can reconnect; 08006 is the SQL standard's code
    // for a connection failure.
    markConnectionLost(connection);
    return DbError(QString::fromUtf8(kConnectionLostMessage), {}, QStringLiteral("08006"));
}

} // namespace

bool Transaction::isActive(const QSqlDatabase& connection)
{
    return withState(connection, [](ConnectionState& state) { return state.active; });
}

void Transaction::statementFailed(const QSqlDatabase& connection)
{
    withState(connection, [](ConnectionState& state) {
        if (state.active)
            state.aborted = true;
    });
}

void Transaction::sessionEnded(const QSqlDatabase& connection)
{
    withState(connection, [](ConnectionState& state) { state = ConnectionState{}; });
}

bool Transaction::isAborted(const QSqlDatabase& connection)
{
    return withState(connection, [](ConnectionState& state) { return state.aborted; });
}

Transaction::Transaction(const QSqlDatabase& connection, Nesting nesting) : m_connection(connection)
{
    // Reconnects only outside a transaction: inside one, a new session would silently lack the
    // work done so far. The generation is read afterwards, so it is that of the session used.
    if (!isActive(m_connection))
        reconnectIfLost(m_connection);
    m_generation = connectionGeneration(m_connection);
    if (isActive(m_connection)) {
        if (nesting == Savepoint) {
            // The count makes the names unique: the first nested scope gets korva_savepoint_1, one
            // inside it korva_savepoint_2. If the server refuses the savepoint, the number is
            // given back.
            const int depth = withState(m_connection, [](ConnectionState& state) { return ++state.savepoints; });
            m_savepoint = QStringLiteral("korva_savepoint_%1").arg(depth);
            try {
                runOnServer(QStringLiteral("SAVEPOINT ") + m_savepoint);
            } catch (...) {
                withState(m_connection, [](ConnectionState& state) { return --state.savepoints; });
                throw;
            }
        }
        // A joined scope has neither ownership nor a savepoint, so ending it leaves the
        // transaction to its owner.
        return;
    }
    if (!m_connection.transaction())
        throw connectionFailure(m_connection);
    m_owner = true;
    withState(m_connection, [](ConnectionState& state) { state = ConnectionState{true, false, 0}; });
}

Transaction::~Transaction()
{
    if (m_done || (!m_owner && m_savepoint.isEmpty()))
        return;
    // An exception leaving a destructor would end the program, so a failed rollback is only
    // logged.
    try {
        rollback();
    } catch (const DbError& error) {
        qCWarning(lcDb) << "rollback failed:" << error.message();
    }
}

void Transaction::commit() { finish(true); }

void Transaction::rollback() { finish(false); }

void Transaction::runOnServer(const QString& sql)
{
    QSqlQuery query(m_connection);
    if (!query.exec(sql))
        throw DbError(query.lastError().databaseText().section(u'\n', 0, 0).trimmed(), {},
                      query.lastError().nativeErrorCode());
}

// Ends the scope: the owner ends the server's transaction, a savepoint scope releases or rolls
// back to its savepoint; either way statements parked while the server refused them can go.
void Transaction::finish(bool commit)
{
    if (m_done)
        return;
    // Set before the server is asked, so a commit that throws is not followed by a rollback from
    // the destructor.
    m_done = true;
    // The work is gone with the session, so a commit must fail, while a rollback has nothing left
    // to do.
    if (m_generation != connectionGeneration(m_connection) || isConnectionLost(m_connection)) {
        // The server rolled it back when the session ended.
        if (commit)
            throw DbError(QString::fromUtf8(kConnectionLostMessage), {}, QStringLiteral("08006"));
        return;
    }
    if (m_owner) {
        withState(m_connection, [](ConnectionState& state) { state = ConnectionState{}; });
        const bool ok = commit ? m_connection.commit() : m_connection.rollback();
        // Comes before the error is thrown, so parked statements are released after a failed
        // commit too.
        releaseParkedStatements(m_connection);
        if (!ok)
            throw connectionFailure(m_connection);
        return;
    }
    if (m_savepoint.isEmpty())
        return;
    withState(m_connection, [](ConnectionState& state) { --state.savepoints; });
    if (commit) {
        runOnServer(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
        return;
    }
    runOnServer(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
    // The server takes commands again only after the rollback to the savepoint, so the flag and
    // the parked statements wait for it. That rollback keeps the savepoint itself, which is why it
    // is released last.
    withState(m_connection, [](ConnectionState& state) { state.aborted = false; });
    releaseParkedStatements(m_connection);
    runOnServer(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
}

} // namespace korva::db
