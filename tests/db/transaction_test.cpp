#include "db/query.h"
#include "db/transaction.h"
#include "test_database.h"
#include "test_registry.h"

#include <QtTest>

using korva::db::Query;
using korva::db::Transaction;

class TransactionTest : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::TestDatabase> m_database;
    QSqlDatabase m_connection;

    int rows() { return Query(m_connection, "SELECT count(*) FROM t_tx").scalar().toInt(); }
    void insert() { Query(m_connection, "INSERT INTO t_tx VALUES (1)").exec(); }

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
};

KORVA_TEST(TransactionTest)
#include "transaction_test.moc"
