#include "db/query.h"

#include "db/connection_loss.h"
#include "db/db_error.h"
#include "db/log.h"
#include "db/transaction.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <map>
#include <optional>
#include <utility>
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

// Prepared statements idle between queries, by connection and statement text. A connection's
// whole set goes when its session ends (detachStatements) or the connection is removed.
struct KeptStatements {
    QHash<QString, std::vector<QSqlQuery>> bySql;
    int count = 0;
};

// "cached plan must not change result type": the table under a kept statement changed its columns.
constexpr char kPlanNoLongerFits[] = "0A000";

// Statements built from varying text would otherwise pile up on the server.
constexpr int kMaxKeptStatementsPerConnection = 400;

QMutex& keptMutex()
{
    static QMutex mutex;
    return mutex;
}

// Never destroyed: at exit a statement freed on a connection already closed would only warn.
std::map<QString, KeptStatements>& kept()
{
    static auto* byConnection = new std::map<QString, KeptStatements>;
    return *byConnection;
}

// Statements of sessions that have ended, on a connection open again. Freeing them would send
// their deallocation to the new session, where they do not exist; they go once the connection is
// removed, its driver with it.
std::map<QString, std::vector<QSqlQuery>>& endedSessions()
{
    static auto* byConnection = new std::map<QString, std::vector<QSqlQuery>>;
    return *byConnection;
}

void bury(const QString& connectionName, QSqlQuery query)
{
    endedSessions()[connectionName].push_back(std::move(query));
}

// An idle statement of this text prepared on the connection's present session, if any.
std::optional<QSqlQuery> takeKept(const QSqlDatabase& connection, const QString& sql)
{
    QMutexLocker lock(&keptMutex());
    auto found = kept().find(connection.connectionName());
    if (found == kept().end())
        return std::nullopt;
    auto statements = found->second.bySql.find(sql);
    if (statements == found->second.bySql.end() || statements->empty())
        return std::nullopt;
    QSqlQuery query = std::move(statements->back());
    statements->pop_back();
    --found->second.count;
    if (query.driver() != connection.driver())
        return std::nullopt; // the connection was removed and made again under its name
    return query;
}

bool keep(const QSqlDatabase& connection, const QString& sql, QSqlQuery& query)
{
    QMutexLocker lock(&keptMutex());
    KeptStatements& statements = kept()[connection.connectionName()];
    if (statements.count >= kMaxKeptStatementsPerConnection)
        return false;
    statements.bySql[sql].push_back(std::move(query));
    ++statements.count;
    return true;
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
    const QString name = connection.connectionName();
    QMutexLocker liveLock(&liveMutex());
    QMutexLocker keptLock(&keptMutex());
    for (Query* query : liveQueries().value(name)) {
        bury(name, std::exchange(query->m_query, QSqlQuery()));
        query->m_preparedOnServer = false;
        query->m_generation = ~quint64{0};
    }
    auto found = kept().find(name);
    if (found == kept().end())
        return;
    for (auto& statements : found->second.bySql)
        for (QSqlQuery& statement : statements)
            bury(name, std::move(statement));
    kept().erase(found);
}

void forgetStatements(const QString& connectionName)
{
    KeptStatements idle;
    std::vector<QSqlQuery> ended;
    {
        QMutexLocker lock(&keptMutex());
        if (auto found = kept().find(connectionName); found != kept().end()) {
            idle = std::move(found->second);
            kept().erase(found);
        }
        if (auto found = endedSessions().find(connectionName); found != endedSessions().end()) {
            ended = std::move(found->second);
            endedSessions().erase(found);
        }
    }
}

int keptStatementCount(const QSqlDatabase& connection)
{
    QMutexLocker lock(&keptMutex());
    auto found = kept().find(connection.connectionName());
    return found == kept().end() ? 0 : found->second.count;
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
    if (keepsPreparedStatement()) {
        m_query.finish();
        if (keep(m_connection, m_sql, m_query))
            return;
    }
    parkIfRefused();
}

bool Query::keepsPreparedStatement() const
{
    return m_preparedOnServer && !m_planEachCall && m_generation == connectionGeneration(m_connection) &&
           m_query.driver() == m_connection.driver() && !isConnectionLost(m_connection);
}

void Query::parkIfRefused()
{
    if (!Transaction::isAborted(m_connection))
        return;
    QMutexLocker lock(&parkedMutex());
    parked()[m_connection.connectionName()].push_back(std::move(m_query));
}

namespace {

// KORVA_DB_KEEP_STATEMENTS=0 plans every statement per call, as a measure of what keeping them saves.
bool statementsKept()
{
    static const bool kept = qEnvironmentVariable("KORVA_DB_KEEP_STATEMENTS") != QLatin1String("0");
    return kept;
}

} // namespace

void Query::prepare(const QString& sql)
{
    m_planEachCall = !statementsKept();
    m_generation = connectionGeneration(m_connection);
    m_sql = sql;
    m_query.setForwardOnly(true);
}

Query& Query::bind(const QString& name, const QVariant& value)
{
    m_bindings.append({name.startsWith(u':') ? name : u':' + name, value});
    return *this;
}

Query& Query::planEachCall()
{
    m_planEachCall = true;
    return *this;
}

void Query::prepareOnServer()
{
    if (m_preparedOnServer && !m_planEachCall)
        return;
    if (!m_planEachCall) {
        if (std::optional<QSqlQuery> idle = takeKept(m_connection, m_sql)) {
            m_query = std::move(*idle);
            m_preparedOnServer = true;
            return;
        }
    }
    if (!m_query.prepare(m_sql))
        throw failure(m_query.lastError(), m_connection, m_sql);
    m_preparedOnServer = true;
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
        m_preparedOnServer = false;
    } else if (Transaction::isAborted(m_connection) && (m_planEachCall || m_bindings.isEmpty())) {
        parkIfRefused(); // preparing again would deallocate the previous statement
        m_query = QSqlQuery(m_connection);
        m_query.setForwardOnly(true);
        m_preparedOnServer = false;
    }
    bool ok = false;
    if (m_bindings.isEmpty()) {
        ok = m_query.exec(m_sql);
    } else {
        prepareOnServer();
        for (const auto& [name, value] : std::as_const(m_bindings))
            m_query.bindValue(name, value);
        ok = m_query.exec();
    }
    if (!ok) {
        if (m_query.lastError().nativeErrorCode() == QLatin1String(kPlanNoLongerFits))
            m_planEachCall = true; // a kept statement whose columns changed fails on every call: not kept
        throw failure(m_query.lastError(), m_connection, m_sql);
    }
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
