#pragma once

#include "db/connection_settings.h"
#include "db/databases.h"
#include "host/host_handle.h"
#include "test_database.h"

#include <QSqlDatabase>
#include <memory>

namespace korva::test {

// A test database with a connection opened the way the host opens its own (demo operator,
// host connection name), and optionally bound as the library's "Data_Base".
class HostSession {
public:
    HostSession();
    ~HostSession();

    TestDatabase& database() { return *m_database; }
    QSqlDatabase connection() const { return m_connection; }
    qint32 backendPid() const { return m_pid; }
    void bindAsDataBase();

    // Leaves a connection parameter row the way the host does before DBSync.
    void leaveParameter(const QString& key, const QString& value, int order);

private:
    std::unique_ptr<TestDatabase> m_database;
    QSqlDatabase m_connection;
    qint32 m_pid = 0;
};

} // namespace korva::test
