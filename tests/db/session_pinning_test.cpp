#include "db/databases.h"
#include "db/query.h"
#include "test_database.h"
#include "test_registry.h"

#include <QtTest>

using korva::db::Query;

// A role may set its own defaults (ALTER ROLE ... SET), which every new session of that login
// starts with. The session set-up every program runs puts back what the module relies on; the
// defaults are set here on the session itself, which is what a role default amounts to.
class SessionPinningTest : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::TestDatabase> m_database;
    QSqlDatabase m_operator;

    QString scalar(const QString& sql) { return Query(m_operator, sql).scalar().toString(); }

private Q_SLOTS:
    void initTestCase() { m_database = std::make_unique<korva::test::TestDatabase>(); }
    void init() { m_operator = m_database->connectOperator(QStringLiteral("pinning_operator")); }
    void cleanup()
    {
        m_operator = QSqlDatabase();
        korva::db::closeConnection(QStringLiteral("pinning_operator"));
    }
    void cleanupTestCase() { m_database.reset(); }

    void transactions_run_read_committed_whatever_the_default_data()
    {
        QTest::addColumn<QString>("isolation");
        QTest::newRow("serializable") << "serializable";
        QTest::newRow("repeatable read") << "repeatable read";
        QTest::newRow("read committed") << "read committed";
    }
    void transactions_run_read_committed_whatever_the_default()
    {
        QFETCH(QString, isolation);
        Query(m_operator, "SELECT set_config('default_transaction_isolation', :i, false)").bind(":i", isolation).exec();
        Query(m_operator, "SELECT korva.set_nls_parameters()").exec();
        QCOMPARE(scalar("SHOW transaction_isolation"), QStringLiteral("read committed"));
    }

    // A temporary table named as one of public's views does not take its place.
    void a_temporary_table_does_not_stand_in_for_a_view()
    {
        Query(m_operator, "SET search_path = pg_temp, public").exec();
        Query(m_operator, "CREATE TEMPORARY TABLE lote_entrada (id_lote_entrada numeric)").exec();
        QCOMPARE(scalar("SELECT count(*) FROM lote_entrada"), QStringLiteral("0"));
        Query(m_operator, "SELECT korva.set_nls_parameters()").exec();
        QVERIFY(scalar("SELECT count(*) FROM lote_entrada").toInt() > 0);
    }
};

KORVA_TEST(SessionPinningTest)
#include "session_pinning_test.moc"
