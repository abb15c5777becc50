#pragma once

#include "db/connection_settings.h"

#include <QSqlDatabase>
#include <QString>

namespace korva::test {

// A database of its own for one test class, copied from the migrated and seeded "korva"
// database of the test run's cluster, and dropped again when the object goes.
class TestDatabase {
public:
    static constexpr auto kOperator = "operador";
    static constexpr auto kOperatorPassword = "operador";
    static constexpr auto kSupervisor = "supervisor";
    static constexpr auto kSupervisorPassword = "supervisor";

    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    QString name() const { return m_name; }
    db::ConnectionSettings adminSettings() const;
    db::ConnectionSettings settingsFor(const QString& user, const QString& password) const;

    // A new Qt connection; closed by the caller with db::closeConnection(connectionName).
    QSqlDatabase connectAdmin(const QString& connectionName) const;
    QSqlDatabase connectOperator(const QString& connectionName) const;

    static QString socketDir();

private:
    QString m_name;
};

} // namespace korva::test
