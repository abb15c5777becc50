#include "db/query.h"

#include "db/connection_loss.h"
#include "db/db_error.h"
#include "db/log.h"
#include "db/transaction.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <map>
#include <vector>

namespace korva::db {
namespace {

QMutex& parkedMutex()
{
    static QMutex mutex;
    return mutex;
}

std::map<QString, std::vector<QSqlQuery>>& parked()
{
    static std::map<QString, std::vector<QSqlQuery>> byConnection;
    return byConnection;
}

QMutex& liveMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, QSet<Query*>>& liveQueries()
{
    static QHash<QString, QSet<Query*>> byConnection;
    return byConnection;
}

DbError failure(const QSqlError& error, const QSqlDatabase& connection, const QString& sql)
{
    if (isConnectionLoss(error)) {
        markConnectionLost(connection);
        Transaction::sessionEnded(connection);
        DbError lost(QString::fromUtf8(kConnectionLostMessage), Query::markerOf(sql),
                     error.nativeErrorCode().isEmpty() ? QStringLiteral("08006") : error.nativeErrorCode());
        qCWarning(lcDb).noquote() << "session lost:" << DbError::fromSqlError(error, Query::markerOf(sql)).loggable();
        return lost;
    }
    Transaction::statementFailed(connection);
    DbError failed = DbError::fromSqlError(error, Query::markerOf(sql));
    qCWarning(lcDb).noquote() << "statement failed" << failed.loggable();
    return failed;
}

} // namespace

void releaseParkedStatements(const QSqlDatabase& connection)
{
    std::vector<QSqlQuery> released;
    {
        QMutexLocker lock(&parkedMutex());
        auto found = parked().find(connection.connectionName());
        if (found == parked().end())
            return;
        released = std::move(found->second);
        parked().erase(found);
    }
    // Destroying them deallocates their statements, outside the lock.
}

void detachStatements(const QSqlDatabase& connection)
{
    QMutexLocker lock(&liveMutex());
    for (Query* query : liveQueries().value(connection.connectionName())) {
        query->m_query = QSqlQuery();
        query->m_generation = ~quint64{0};
    }
}

Query::Query(const QString& sql, const QString& databaseName)
    : m_connection(database(databaseName)), m_query(m_connection)
{
    prepare(sql);
    track();
}

void Query::track()
{
    QMutexLocker lock(&liveMutex());
    liveQueries()[m_connection.connectionName()].insert(this);
}

Query::Query(const QSqlDatabase& connection, const QString& sql) : m_connection(connection)
{
    reconnectIfLost(m_connection);
    m_query = QSqlQuery(m_connection);
    prepare(sql);
    track();
}

Query::~Query()
{
    {
        QMutexLocker lock(&liveMutex());
        auto found = liveQueries().find(m_connection.connectionName());
        if (found != liveQueries().end()) {
            found->remove(this);
            if (found->isEmpty())
                liveQueries().erase(found);
        }
    }
    parkIfRefused();
}

void Query::parkIfRefused()
{
    if (!Transaction::isAborted(m_connection))
        return;
    QMutexLocker lock(&parkedMutex());
    parked()[m_connection.connectionName()].push_back(std::move(m_query));
}

void Query::prepare(const QString& sql)
{
    m_generation = connectionGeneration(m_connection);
    m_sql = sql;
    m_query.setForwardOnly(true);
}

Query& Query::bind(const QString& name, const QVariant& value)
{
    m_bindings.append({name.startsWith(u':') ? name : u':' + name, value});
    return *this;
}

// The server prepares only plain DML; statements without values (DDL, SET, DO blocks) run as
// they are.
Query& Query::exec()
{
    reconnectIfLost(m_connection);
    if (m_generation != connectionGeneration(m_connection)) {
        // Built on a session that has since ended: start over on the new one.
        m_generation = connectionGeneration(m_connection);
        m_query = QSqlQuery(m_connection);
        m_query.setForwardOnly(true);
    } else if (Transaction::isAborted(m_connection)) {
        parkIfRefused(); // preparing again would deallocate the previous statement
        m_query = QSqlQuery(m_connection);
        m_query.setForwardOnly(true);
    }
    bool ok = false;
    if (m_bindings.isEmpty()) {
        ok = m_query.exec(m_sql);
    } else {
        if (!m_query.prepare(m_sql))
            throw failure(m_query.lastError(), m_connection, m_sql);
        for (const auto& [name, value] : std::as_const(m_bindings))
            m_query.bindValue(name, value);
        ok = m_query.exec();
    }
    if (!ok)
        throw failure(m_query.lastError(), m_connection, m_sql);
    m_executed = true;
    return *this;
}

bool Query::next()
{
    if (!m_executed)
        exec();
    return m_query.next();
}

QVariant Query::value(const QString& column) const
{
    const QSqlRecord rec = m_query.record();
    for (int i = 0; i < rec.count(); ++i) {
        if (rec.fieldName(i).compare(column, Qt::CaseInsensitive) == 0)
            return m_query.value(i);
    }
    throw DbError(QStringLiteral("Campo \"%1\" não encontrado.").arg(column), markerOf(m_sql));
}

QVariant Query::value(int index) const { return m_query.value(index); }

QSqlRecord Query::record() const { return m_query.record(); }

int Query::rowsAffected() const { return m_query.numRowsAffected(); }

QVariant Query::scalar()
{
    if (!next())
        return {};
    return m_query.value(0);
}

QString Query::markerOf(const QString& sql)
{
    static const QRegularExpression marker(QStringLiteral(R"(/\*\s*PRG\s*#.*?\*/)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto match = marker.match(sql);
    return match.hasMatch() ? match.captured(0) : QString();
}

} // namespace korva::db
