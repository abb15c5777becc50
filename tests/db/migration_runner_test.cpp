#include "db/db_error.h"
#include "db/migration_runner.h"
#include "db/query.h"
#include "test_database.h"
#include "test_registry.h"

#include <QtTest>

using korva::db::DbError;
using korva::db::MigrationRunner;
using korva::db::Query;
using korva::db::ScriptFile;

// Runs against a fresh copy of the migrated database; migrations here live in their own schema.
class MigrationRunnerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::TestDatabase> m_database;
    QSqlDatabase m_connection;

    int count(const QString& sql) { return Query(m_connection, sql).scalar().toInt(); }

private Q_SLOTS:
    void init()
    {
        m_database = std::make_unique<korva::test::TestDatabase>();
        m_connection = m_database->connectAdmin("migrations");
    }
    void cleanup()
    {
        m_connection = QSqlDatabase();
        korva::db::closeConnection("migrations");
        m_database.reset();
    }

    void applies_in_order_once_and_records_checksums()
    {
        MigrationRunner runner(m_connection);
        const QList<ScriptFile> files{
            {"9001_a.sql", "CREATE SCHEMA t_mig; CREATE TABLE t_mig.a (id int);"},
            {"9002_b.sql", "INSERT INTO t_mig.a VALUES (1); INSERT INTO t_mig.a VALUES (2);"},
        };
        QCOMPARE(runner.apply(files), QStringList({"9001_a.sql", "9002_b.sql"}));
        QCOMPARE(runner.apply(files), QStringList());
        QCOMPARE(count("SELECT count(*) FROM t_mig.a"), 2);
        QCOMPARE(Query(m_connection, "SELECT checksum FROM schema_migrations WHERE name = '9002_b.sql'").scalar().toString(),
                 MigrationRunner::checksum(files[1].text));
    }

    void a_changed_applied_file_is_refused()
    {
        MigrationRunner runner(m_connection);
        runner.apply({{"9001_a.sql", "CREATE SCHEMA t_mig;"}});
        try {
            runner.apply({{"9001_a.sql", "CREATE SCHEMA t_mig2;"}});
            QFAIL("a changed migration was applied");
        } catch (const DbError& error) {
            QVERIFY2(error.message().contains("9001_a.sql") && error.message().contains("alterada"),
                     qPrintable(error.message()));
        }
        QCOMPARE(count("SELECT count(*) FROM pg_namespace WHERE nspname = 't_mig2'"), 0);
    }

    void a_failing_migration_leaves_nothing_behind()
    {
        MigrationRunner runner(m_connection);
        try {
            runner.apply({{"9001_ok.sql", "CREATE SCHEMA t_ok;"},
                          {"9002_bad.sql", "CREATE SCHEMA t_bad; SELECT * FROM missing_table;"}});
            QFAIL("the failing migration did not throw");
        } catch (const DbError& error) {
            QVERIFY2(error.message().contains("9002_bad.sql, comando 2"), qPrintable(error.message()));
        }
        QCOMPARE(count("SELECT count(*) FROM pg_namespace WHERE nspname = 't_ok'"), 1);
        QCOMPARE(count("SELECT count(*) FROM pg_namespace WHERE nspname = 't_bad'"), 0);
        QCOMPARE(count("SELECT count(*) FROM schema_migrations WHERE name = '9002_bad.sql'"), 0);
    }

    void refuses_unnumbered_names()
    {
        QVERIFY_THROWS_EXCEPTION(DbError, MigrationRunner(m_connection).apply({{"tables.sql", "SELECT 1"}}));
    }
};

KORVA_TEST(MigrationRunnerTest)
#include "migration_runner_test.moc"
