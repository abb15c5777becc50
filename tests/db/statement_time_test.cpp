/*
 * Proves that the time stored with a weighing follows the clock inside a long transaction, once by
 * behaviour and once by searching the catalog. One test inserts two weighings in the same
 * transaction and compares the times the server gave them; the other looks for expressions frozen
 * at the transaction's start in the schemas whose names begin with korva. Both use one
 * administrator connection, opened before the first test and dropped after the last.
 */
#include "db/databases.h"
#include "db/query.h"
#include "db/transaction.h"
#include "test_database.h"
#include "test_registry.h"

#include <QtTest>

using korva::db::Query;
using korva::db::Transaction;

// "Now" in the plant's tables and stored code is the moment of the statement, not the start of
// the transaction: a hook rack or pallet holds one transaction across many weighings.
class StatementTimeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::TestDatabase> m_database;
    QSqlDatabase m_admin;

    QDateTime insertWeighing(int numero)
    {
        // The column list leaves data_movimento out, so the value read back through RETURNING is
        // the one the server filled in.
        return Query(m_admin, "INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero,"
                              " peso, usuario, forma_entrada)"
                              " VALUES (nextval('korva_pec.sq_pesagem_desossa'), 1, :numero, 40, 'operador', 'A')"
                              " RETURNING data_movimento")
            .bind(":numero", numero)
            .scalar()
            .toDateTime();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<korva::test::TestDatabase>();
        m_admin = m_database->connectAdmin("statement_time");
    }
    void cleanupTestCase()
    {
        // Qt expects no QSqlDatabase copy to be alive when a connection is removed, so the handle
        // is emptied first and the database goes last.
        m_admin = QSqlDatabase();
        korva::db::closeConnection("statement_time");
        m_database.reset();
    }

    void weighings_of_one_transaction_carry_their_own_time()
    {
        Transaction transaction(m_admin);
        const QDateTime first = insertWeighing(901);
        QTest::qSleep(50);
        const QDateTime second = insertWeighing(902);
        // A time taken from the transaction's start would give a difference of 0 ms. The pause is
        // 50 ms and the limit 40, which leaves room for rounding.
        QVERIFY2(first.msecsTo(second) >= 40,
                 qPrintable(first.toString(Qt::ISODateWithMs) + " / " + second.toString(Qt::ISODateWithMs)));
    }

    // Column defaults, views and stored code of the plant's schemas never read the transaction's
    // start time.
    void no_transaction_time_in_defaults_views_or_stored_code()
    {
        // In PostgreSQL's regular expressions \m and \M match the start and end of a word, so
        // clock_timestamp and statement_timestamp pass. Function bodies are searched as plain
        // text: a forbidden word in a comment there counts too.
        const QString pattern = QStringLiteral(
            R"((\mnow\s*\(|\mlocaltimestamp\M|\mcurrent_timestamp\M|\mcurrent_date\M|\mcurrent_time\M|\mlocaltime\M|\mtransaction_timestamp\M))");
        Query query(m_admin,
                    "SELECT n.nspname || '.' || c.relname || '.' || a.attname"
                    "  FROM pg_attrdef d"
                    "  JOIN pg_class c ON c.oid = d.adrelid"
                    "  JOIN pg_namespace n ON n.oid = c.relnamespace"
                    "  JOIN pg_attribute a ON a.attrelid = d.adrelid AND a.attnum = d.adnum"
                    " WHERE n.nspname LIKE 'korva%' AND pg_get_expr(d.adbin, d.adrelid) ~* :pattern"
                    " UNION ALL"
                    " SELECT schemaname || '.' || viewname FROM pg_views"
                    " WHERE schemaname LIKE 'korva%' AND definition ~* :pattern"
                    " UNION ALL"
                    " SELECT n.nspname || '.' || p.proname FROM pg_proc p"
                    "  JOIN pg_namespace n ON n.oid = p.pronamespace"
                    " WHERE n.nspname LIKE 'korva%' AND p.prosrc ~* :pattern"
                    " ORDER BY 1");
        query.bind(":pattern", pattern);
        QStringList found;
        while (query.next())
            found << query.value(0).toString();
        QCOMPARE(found, QStringList());
    }
};

KORVA_TEST(StatementTimeTest)
#include "statement_time_test.moc"
