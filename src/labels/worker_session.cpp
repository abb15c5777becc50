/*
 * Gives a worker thread a database connection of its own, copied from an existing one.
 * SessionSource::of runs first and reads the role and company; WorkerSession then clones the
 * connection under a new name, opens it and applies both. The name is bound only after that setup
 * succeeds, and the destructor unbinds it before closing.
 */
#include "labels/worker_session.h"

#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"
#include "labels/layout_query.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>

namespace korva::labels {
namespace {

// SET ROLE takes an identifier, not a bound value, so inner quotes are doubled: a"b becomes
// "a""b".
QString quotedIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// The atomic counter keeps names distinct across threads; it returns the old value, so the first
// name ends in 1.
QString nextName()
{
    static QAtomicInt counter;
    return QStringLiteral("korva_label_job_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

} // namespace

SessionSource SessionSource::of(const QString& databaseName)
{
    const QSqlDatabase connection = layoutConnection(databaseName);
    db::Query state(connection, QStringLiteral("SELECT /*PRG #8214*/ current_user, KORVA.PKG_KORVA__GET_EMPRESA()"));
    state.next();
    return SessionSource{connection.connectionName(), state.value(0).toString(), state.value(1)};
}

WorkerSession::WorkerSession(const SessionSource& source) : m_name(nextName())
{
    QSqlDatabase connection = QSqlDatabase::cloneDatabase(source.connectionName, m_name);
    if (!connection.open()) {
        const QString why = connection.lastError().text();
        // Qt expects no handle to remain when a connection is removed, so this one is emptied
        // first.
        connection = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw db::DbError(why);
    }
    try {
        db::Query(connection, QStringLiteral("SET ROLE ") + quotedIdentifier(source.role)).exec();
        if (!source.empresa.isNull())
            db::Query(connection, QStringLiteral("SELECT /*PRG #8214*/ KORVA.PKG_KORVA__SET_EMPRESA(:empresa)"))
                .bind(QStringLiteral("empresa"), source.empresa)
                .exec();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the cleanup is done here.
        connection.close();
        connection = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        db::forgetStatements(m_name);
        throw;
    }
    db::bindDatabase(m_name, connection);
}

WorkerSession::~WorkerSession()
{
    db::unbindDatabase(m_name);
    {
        // `false` stops Qt from reopening a closed connection; the block ends the handle before
        // the removal.
        QSqlDatabase connection = QSqlDatabase::database(m_name, false);
        connection.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    db::forgetStatements(m_name);
}

} // namespace korva::labels
