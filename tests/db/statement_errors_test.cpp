/*
 * Makes statements fail on purpose and compares what is logged with what DbError carries. Each row
 * names a recognisable value, and the test runs its statement while LogCapture holds Qt's message
 * handler, then searches both texts for that value. The inserts are all meant to fail, so the
 * table keeps the single row from initTestCase and the rows do not affect one another.
 */
#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"
#include "test_database.h"
#include "test_registry.h"

#include <QtTest>

using korva::db::DbError;
using korva::db::Query;

namespace {

// Qt's message handler is a plain function without a context argument, so the list it fills has to
// be reachable from here. Null while no LogCapture lives; the list belongs to that object.
QStringList* g_captured = nullptr;

void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (g_captured)
        *g_captured << message;
}

// Collects what the program logs while it lives.
class LogCapture {
public:
    // The handler goes in before the pointer is set; a message in between meets the null check and
    // is dropped. Only one may live at a time, as a second would take over the pointer and clear
    // it when it ends.
    LogCapture() : m_previous(qInstallMessageHandler(capture)) { g_captured = &m_lines; }
    ~LogCapture()
    {
        // Cleared while m_lines still exists, so the handler cannot write to a destroyed list.
        g_captured = nullptr;
        qInstallMessageHandler(m_previous);
    }
    QString text() const { return m_lines.join(u'\n'); }

private:
    QStringList m_lines;
    QtMessageHandler m_previous;
};

} // namespace

// What the server says about a failed statement may quote the statement's values (the DETAIL of
// constraint violations, the input of a conversion): none of them may reach the log, and the
// error's own text keeps only the server's main message.
class StatementErrorsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::TestDatabase> m_database;
    QSqlDatabase m_connection;

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<korva::test::TestDatabase>();
        m_connection = m_database->connectAdmin("statement_errors");
        // Each constraint serves one of the violation rows: UNIQUE, NOT NULL and CHECK.
        Query(m_connection, "CREATE TABLE t_err (id integer PRIMARY KEY, nome text NOT NULL UNIQUE,"
                            " peso numeric CHECK (peso >= 0))")
            .exec();
        Query(m_connection, "INSERT INTO t_err VALUES (1, 'valor-ja-gravado-771', 1)").exec();
    }
    void cleanupTestCase()
    {
        m_connection = QSqlDatabase();
        korva::db::closeConnection("statement_errors");
        m_database.reset();
    }

    void values_stay_out_of_the_log_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("id");
        QTest::addColumn<QVariant>("nome");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("sqlState");
        QTest::addColumn<QString>("mainMessage");
        QTest::addColumn<bool>("secretInMainMessage");
        const QString insert = QStringLiteral("INSERT /*PRG #9101*/ INTO t_err VALUES (:id, :nome, 1)");
        // Id 2 is free, so the clash is on nome alone and not on the primary key.
        QTest::newRow("unique violation") << insert << QVariant(2) << QVariant("valor-ja-gravado-771")
                                          << "valor-ja-gravado-771" << "23505"
                                          << "duplicate key value violates unique constraint" << false;
        // With nome null, the value to look for is the id: PostgreSQL's DETAIL for this error
        // quotes the failing row.
        QTest::newRow("not null violation") << insert << QVariant(58213) << QVariant(QMetaType(QMetaType::QString))
                                            << "58213" << "23502" << "null value in column" << false;
        QTest::newRow("check violation")
            << QStringLiteral("INSERT /*PRG #9101*/ INTO t_err VALUES (:id, :nome, -1)") << QVariant(3)
            << QVariant("nome-do-check-4410") << "nome-do-check-4410" << "23514" << "violates check constraint" << false;
        // PostgreSQL quotes the bad input in the main message itself, so the error may hold the
        // value here while the log still may not. The unused :id lets one pair of binds serve
        // every row.
        QTest::newRow("conversion of the input")
            << QStringLiteral("SELECT /*PRG #9101*/ CAST(:nome AS integer), :id") << QVariant(1)
            << QVariant("entrada-9932") << "entrada-9932" << "22P02" << "invalid input syntax" << true;
    }
    void values_stay_out_of_the_log()
    {
        QFETCH(QString, sql);
        QFETCH(QVariant, id);
        QFETCH(QVariant, nome);
        QFETCH(QString, secret);
        QFETCH(QString, sqlState);
        QFETCH(QString, mainMessage);
        QFETCH(bool, secretInMainMessage);
        QString message;
        QString state;
        QString marker;
        LogCapture log;
        try {
            Query(m_connection, sql).bind(":id", id).bind(":nome", nome).exec();
            QFAIL("the statement did not fail");
        } catch (const DbError& error) {
            message = error.message();
            state = error.sqlState();
            marker = error.marker();
        }
        // Checked first, because an empty log would pass the search for the value without proving
        // anything.
        QVERIFY2(!log.text().isEmpty(), "the failure was not logged");
        QVERIFY2(!log.text().contains(secret), qPrintable(log.text()));
        QVERIFY2(log.text().contains(QLatin1String("/*PRG #9101*/")), qPrintable(log.text()));
        QVERIFY2(log.text().contains(sqlState), qPrintable(log.text()));
        QCOMPARE(state, sqlState);
        QCOMPARE(marker, QStringLiteral("/*PRG #9101*/"));
        QVERIFY2(message.contains(mainMessage), qPrintable(message));
        QVERIFY2(!message.contains(QLatin1String("DETAIL")), qPrintable(message));
        // An equality, not a plain negation: the conversion row must show the value in the error,
        // the others must not.
        QCOMPARE(message.contains(secret), secretInMainMessage);
    }
};

KORVA_TEST(StatementErrorsTest)
#include "statement_errors_test.moc"
