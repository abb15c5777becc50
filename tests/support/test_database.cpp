/*
 * Clones a PostgreSQL database for each TestDatabase and drops it in the destructor. Both steps
 * use a short-lived connection to the postgres database, since a session cannot drop the database
 * it is in. The connect functions open caller-named connections to the clone.
 */
#include "test_database.h"

#include "db/db_error.h"
#include "db/query.h"

#include <QCoreApplication>
#include <QUuid>

namespace korva::test {
namespace {

template <typename Fn>
void onMaintenanceDatabase(const db::ConnectionSettings& settings, Fn&& fn)
{
    const QString name = QStringLiteral("test-admin-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        // The inner block ends this handle before closeConnection(), as Qt expects no live copies
        // when a connection is removed.
        QSqlDatabase connection = db::openConnection(settings, name);
        fn(connection);
    }
    db::closeConnection(name);
}

db::ConnectionSettings maintenanceSettings()
{
    db::ConnectionSettings settings;
    settings.host = TestDatabase::socketDir();
    settings.user = QStringLiteral("korva_admin");
    settings.database = QStringLiteral("postgres");
    return settings;
}

} // namespace

QString TestDatabase::socketDir()
{
    const QString dir = qEnvironmentVariable("KORVA_TEST_SOCKET");
    if (dir.isEmpty())
        qFatal("KORVA_TEST_SOCKET is not set: run the tests through ctest (make test).");
    return dir;
}

// Process id plus eight hex digits, as in t_4711_9f3c02ab, keeps parallel runs apart and needs no
// SQL quoting.
TestDatabase::TestDatabase()
    : m_name(QStringLiteral("t_%1_%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(QUuid::createUuid().toString(QUuid::Id128).left(8)))
{
    onMaintenanceDatabase(maintenanceSettings(), [&](const QSqlDatabase& connection) {
        // A database name cannot be a bound parameter. PostgreSQL refuses the copy while other
        // sessions are connected to korva.
        db::Query(connection, QStringLiteral("CREATE DATABASE %1 TEMPLATE korva").arg(m_name)).exec();
    });
}

TestDatabase::~TestDatabase()
{
    // An exception leaving a destructor would end the process, so a DbError becomes a warning.
    try {
        onMaintenanceDatabase(maintenanceSettings(), [&](const QSqlDatabase& connection) {
            // FORCE ends sessions still open on the clone, which would otherwise block the drop.
            db::Query(connection, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name)).exec();
        });
    } catch (const db::DbError& error) {
        qWarning("could not drop test database %s: %s", qPrintable(m_name), qPrintable(error.message()));
    }
}

db::ConnectionSettings TestDatabase::adminSettings() const
{
    // Host and user stay those of the maintenance connection.
    db::ConnectionSettings settings = maintenanceSettings();
    settings.database = m_name;
    return settings;
}

db::ConnectionSettings TestDatabase::settingsFor(const QString& user, const QString& password) const
{
    db::ConnectionSettings settings = adminSettings();
    settings.user = user;
    settings.password = password;
    return settings;
}

QSqlDatabase TestDatabase::connectAdmin(const QString& connectionName) const
{
    return db::openConnection(adminSettings(), connectionName);
}

QSqlDatabase TestDatabase::connectOperator(const QString& connectionName) const
{
    return db::openConnection(settingsFor(QString::fromLatin1(kOperator), QString::fromLatin1(kOperatorPassword)),
                              connectionName);
}

} // namespace korva::test
