/*
 * Runs small migration scripts against a real database and checks what MigrationRunner returns,
 * what the scripts changed and what schema_migrations records. Each test gets a database of its
 * own, so the tests can reuse the same script names and schemas. One test starts two runners on
 * separate threads and holds both at a gate, so that they race for the same scripts.
 */
#include "db/db_error.h"
#include "db/migration_runner.h"
#include "db/query.h"
#include "test_database.h"
#include "test_registry.h"

#include <QSemaphore>
#include <QThread>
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
    // QtTest calls init and cleanup around each data row as well as each test, so the row that
    // drops the history table does not affect the other.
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
        // A second run finds both names recorded and returns an empty list; had it run the inserts
        // again, the count below would be 4.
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
            // The name is the recorded one and the text is not, which the stored checksum can
            // tell. The schema count at the end shows that the new text was not run.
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
            // The two files commit separately: 9001_ok.sql stays, while the schema made by the
            // first command of 9002_bad.sql is undone when its second fails. The message counts
            // commands from 1, hence "comando 2".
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

    // Two runs that start together on separate sessions: each migration is applied by exactly one
    // of them and neither fails, whether or not the history table exists yet.
    void concurrent_runs_apply_each_migration_once_data()
    {
        QTest::addColumn<bool>("historyExists");
        QTest::newRow("history table present") << true;
        QTest::newRow("history table still missing") << false;
    }
    void concurrent_runs_apply_each_migration_once()
    {
        QFETCH(bool, historyExists);
        if (!historyExists)
            Query(m_connection, "DROP TABLE public.schema_migrations").exec();
        // pg_sleep keeps the first migration open for 0.3 s, so that the other run can arrive
        // while it is still uncommitted. If 9002_more.sql were applied twice, t_mig.runs would
        // hold three rows.
        const QList<ScriptFile> files{
            {"9001_slow.sql", "CREATE SCHEMA t_mig; CREATE TABLE t_mig.runs (migration int);"
                              "SELECT pg_sleep(0.3); INSERT INTO t_mig.runs VALUES (1);"},
            {"9002_more.sql", "INSERT INTO t_mig.runs VALUES (2);"},
        };
        const korva::db::ConnectionSettings settings = m_database->adminSettings();
        QSemaphore ready;
        QSemaphore go;
        // Each thread writes one element and the test reads them after both waits, so no lock is
        // needed.
        struct Outcome {
            QStringList applied;
            QString failure;
        };
        Outcome outcomes[2];
        auto run = [&](Outcome& outcome, const QString& connectionName) {
            try {
                // Opened inside the thread because Qt allows a connection to be used only by the
                // thread that created it; the handle ends with the try block, before
                // closeConnection.
                QSqlDatabase connection = korva::db::openConnection(settings, connectionName);
                ready.release();
                go.acquire();
                outcome.applied = MigrationRunner(connection).apply(files);
            } catch (const DbError& error) {
                outcome.failure = error.message();
            }
            korva::db::closeConnection(connectionName);
        };
        // QThread::create copies its arguments, so std::ref is what lets the thread fill the
        // element of outcomes itself.
        std::unique_ptr<QThread> first(QThread::create(run, std::ref(outcomes[0]), QStringLiteral("race-1")));
        std::unique_ptr<QThread> second(QThread::create(run, std::ref(outcomes[1]), QStringLiteral("race-2")));
        first->start();
        second->start();
        // Both runs report ready once connected, and two permits then let them go together;
        // otherwise connection time could make them run one after the other.
        QVERIFY(ready.tryAcquire(2, 10000));
        go.release(2);
        QVERIFY(first->wait(30000) && second->wait(30000));

        QVERIFY2(outcomes[0].failure.isEmpty(), qPrintable(outcomes[0].failure));
        QVERIFY2(outcomes[1].failure.isEmpty(), qPrintable(outcomes[1].failure));
        // Which run applies which script is open: one may take both, or each may take one. Joined
        // and sorted, the lists must name each script once; a double application would add a third
        // entry.
        QStringList together = outcomes[0].applied + outcomes[1].applied;
        together.sort();
        QCOMPARE(together, QStringList({"9001_slow.sql", "9002_more.sql"}));
        QCOMPARE(count("SELECT count(*) FROM t_mig.runs"), 2);
        QCOMPARE(count("SELECT count(*) FROM schema_migrations WHERE name LIKE '900%'"), 2);
    }

    void refuses_unnumbered_names()
    {
        // The SQL is valid, so the name without a leading number is what gets refused.
        QVERIFY_THROWS_EXCEPTION(DbError, MigrationRunner(m_connection).apply({{"tables.sql", "SELECT 1"}}));
    }
};

KORVA_TEST(MigrationRunnerTest)
#include "migration_runner_test.moc"
