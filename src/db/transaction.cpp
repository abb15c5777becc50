#include "db/transaction.h"

#include "db/db_error.h"
#include "db/log.h"

#include <QMutex>
#include <QSet>
#include <QSqlError>

namespace korva::db {
namespace {

QMutex& activeMutex()
{
    static QMutex mutex;
    return mutex;
}

QSet<QString>& activeConnections()
{
    static QSet<QString> active;
    return active;
}

void setActive(const QSqlDatabase& connection, bool active)
{
    QMutexLocker lock(&activeMutex());
    if (active)
        activeConnections().insert(connection.connectionName());
    else
        activeConnections().remove(connection.connectionName());
}

} // namespace

bool Transaction::isActive(const QSqlDatabase& connection)
{
    QMutexLocker lock(&activeMutex());
    return activeConnections().contains(connection.connectionName());
}

Transaction::Transaction(const QSqlDatabase& connection) : m_connection(connection)
{
    if (isActive(m_connection))
        return;
    if (!m_connection.transaction())
        throw DbError(m_connection.lastError().text());
    m_owner = true;
    setActive(m_connection, true);
}

Transaction::~Transaction()
{
    if (m_done || !m_owner)
        return;
    try {
        rollback();
    } catch (const DbError& error) {
        qCWarning(lcDb) << "rollback failed:" << error.message();
    }
}

void Transaction::commit()
{
    m_done = true;
    if (!m_owner)
        return;
    setActive(m_connection, false);
    if (!m_connection.commit())
        throw DbError(m_connection.lastError().text());
}

void Transaction::rollback()
{
    m_done = true;
    if (!m_owner)
        return;
    setActive(m_connection, false);
    if (!m_connection.rollback())
        throw DbError(m_connection.lastError().text());
}

} // namespace korva::db
