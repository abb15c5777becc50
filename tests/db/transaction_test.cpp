#include "db/db_error.h"
#include "db/query.h"
#include "db/transaction.h"
#include "test_database.h"
#include "test_registry.h"

#include <QtTest>

using korva::db::DbError;
using korva::db::keptStatementCount;
using korva::db::Query;
using korva::db::Transaction;

class TransactionTest : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::TestDatabase> m_database;
    QSqlDatabase m_connection;

    int rows() { return Query(m_connection, "SELECT count(*) FROM t_tx").scalar().toInt(); }
    void insert() { Query(m_connection, "INSERT INTO t_tx VALUES (1)").exec(); }
    void failInsert() { Query(m_connection, "INSERT INTO t_tx VALUES (1 / :zero)").bind(":zero", 0).exec(); }
    int preparedStatements()
    {
        return Query(m_connection, "SELECT count(*) FROM pg_prepared_statements").scalar().toInt();
    }
    // Prepared statements of the session whose text contains this one (the driver sends $n for
    // the placeholders).
    int serverStatementsOf(const char* text)
    {
        return Query(m_connection, "SELECT count(*) FROM pg_prepared_statements WHERE strpos(statement, :text) > 0")
            .bind(":text", QString::fromLatin1(text))
            .scalar()
            .toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<korva::test::TestDatabase>();
        m_connection = m_database->connectAdmin("tx");
        Query(m_connection, "CREATE TABLE t_tx (id int)").exec();
    }
    void init() { Query(m_connection, "DELETE FROM t_tx").exec(); }
    void cleanupTestCase()
    {
        m_connection = QSqlDatabase();
        korva::db::closeConnection("tx");
        m_database.reset();
    }

    void rolls_back_unless_committed()
    {
        {
            Transaction transaction(m_connection);
            insert();
        }
        QCOMPARE(rows(), 0);
        {
            Transaction transaction(m_connection);
            insert();
            transaction.commit();
        }
        QCOMPARE(rows(), 1);
    }

    void inner_transaction_joins_the_outer()
    {
        {
            Transaction outer(m_connection);
            {
                Transaction inner(m_connection);
                QVERIFY(!inner.ownsTransaction());
                insert();
                inner.commit();
            }
            insert();
            // Nothing is committed until the outer one is: dropping it undoes both rows.
        }
        QCOMPARE(rows(), 0);
        {
            Transaction outer(m_connection);
            {
                Transaction inner(m_connection);
                insert();
                inner.commit();
            }
            outer.commit();
        }
        QCOMPARE(rows(), 1);
    }

    // An inner scope under a savepoint: its failure undoes only its own work and the outer
    // transaction goes on; its commit keeps its work for the outer one to commit.
    void survivable_inner_scope_rolls_back_to_its_savepoint()
    {
        {
            Transaction outer(m_connection);
            insert();
            try {
                Transaction inner(m_connection, Transaction::Savepoint);
                QVERIFY(!inner.ownsTransaction());
                insert();
                failInsert();
                QFAIL("the division by zero did not fail");
            } catch (const DbError&) {
            }
            insert(); // the outer transaction is still usable
            {
                Transaction kept(m_connection, Transaction::Savepoint);
                insert();
                kept.commit();
            }
            {
                Transaction dropped(m_connection, Transaction::Savepoint);
                insert();
                dropped.rollback();
            }
            outer.commit();
        }
        QCOMPARE(rows(), 3);
    }

    void nested_savepoints_unwind_one_at_a_time()
    {
        {
            Transaction outer(m_connection);
            Transaction first(m_connection, Transaction::Savepoint);
            insert();
            {
                Transaction second(m_connection, Transaction::Savepoint);
                insert();
                try {
                    Transaction third(m_connection, Transaction::Savepoint);
                    failInsert();
                } catch (const DbError&) {
                }
                insert();
            } // dropped: its two rows go
            insert();
            first.commit();
            outer.commit();
        }
        QCOMPARE(rows(), 2);
    }

    // Without a savepoint a failure inside a joined scope dooms the whole transaction.
    void joined_scope_failure_aborts_the_outer_transaction()
    {
        Transaction outer(m_connection);
        insert();
        try {
            Transaction inner(m_connection);
            failInsert();
        } catch (const DbError&) {
        }
        QVERIFY_THROWS_EXCEPTION(DbError, insert());
        outer.rollback();
        QCOMPARE(rows(), 0);
    }

    void a_savepoint_scope_without_an_outer_transaction_owns_one()
    {
        {
            Transaction only(m_connection, Transaction::Savepoint);
            QVERIFY(only.ownsTransaction());
            insert();
            only.commit();
        }
        QCOMPARE(rows(), 1);
        QVERIFY(!Transaction::isActive(m_connection));
    }

    // A statement that fails inside a transaction leaves the server refusing every command,
    // the deallocation of prepared statements included, until the transaction or its savepoint
    // is rolled back: every prepared statement left on the server must be one kept for reuse.
    void failed_statements_leave_no_prepared_statement_behind_data()
    {
        QTest::addColumn<bool>("savepoint");
        QTest::newRow("transaction rolled back") << false;
        QTest::newRow("rolled back to a savepoint") << true;
    }
    void failed_statements_leave_no_prepared_statement_behind()
    {
        QFETCH(bool, savepoint);
        {
            Transaction outer(m_connection);
            try {
                Transaction inner(m_connection, savepoint ? Transaction::Savepoint : Transaction::Join);
                Query alive(m_connection, "SELECT CAST(:a AS integer) + 1");
                alive.bind(":a", 1).exec();
                failInsert();
            } catch (const DbError&) {
            }
            if (savepoint) {
                QCOMPARE(preparedStatements(), keptStatementCount(m_connection));
                Query(m_connection, "INSERT INTO t_tx VALUES (:id)").bind(":id", 7).exec();
                outer.commit();
            }
        }
        QCOMPARE(preparedStatements(), keptStatementCount(m_connection));
        QCOMPARE(rows(), savepoint ? 1 : 0);
    }

    void a_failed_statement_outside_a_transaction_leaves_none_either()
    {
        QVERIFY_THROWS_EXCEPTION(DbError, failInsert());
        QCOMPARE(preparedStatements(), keptStatementCount(m_connection));
    }

    // One statement on the server per text, whatever the number of queries and runs; a query
    // planned per call leaves none.
    void statements_are_prepared_once_per_connection()
    {
        for (int i = 0; i < 5; ++i) {
            Query twice(m_connection, "SELECT CAST(:a AS integer) * 2");
            QCOMPARE(twice.bind(":a", i).scalar().toInt(), i * 2);
            QCOMPARE(twice.exec().scalar().toInt(), i * 2);
        }
        {
            Query outer(m_connection, "SELECT CAST(:a AS integer) * 2");
            Query inner(m_connection, "SELECT CAST(:a AS integer) * 2");
            QCOMPARE(outer.bind(":a", 3).scalar().toInt(), 6);
            QCOMPARE(inner.bind(":a", 4).scalar().toInt(), 8);
        }
        QCOMPARE(serverStatementsOf("SELECT CAST($1 AS integer) * 2"), 2);
        for (int i = 0; i < 3; ++i)
            Query(m_connection, "SELECT CAST(:a AS integer) * 3").bind(":a", i).planEachCall().exec();
        QCOMPARE(serverStatementsOf("SELECT CAST($1 AS integer) * 3"), 0);
        QCOMPARE(preparedStatements(), keptStatementCount(m_connection));
    }
};

KORVA_TEST(TransactionTest)
#include "transaction_test.moc"
