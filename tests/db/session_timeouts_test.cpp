/*
 * Checks the limits on connecting and on running a statement, both read in seconds from
 * environment variables. A table covers how the values are parsed; the other tests run into each
 * limit for real, with a long sleep on the test server and with a local listener that stays
 * silent. The raw error text is then turned into the operator's wording by a database function.
 * The variables are unset after each test and each table row, so no limit carries over.
 */
#include "db/connection_settings.h"
#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"
#include "db/session_timeouts.h"
#include "test_database.h"
#include "test_registry.h"

#include <QTcpServer>
#include <QtTest>

using korva::db::DbError;
using korva::db::Query;

// A stalled or unreachable server must end in a message, never in a frozen screen.
class SessionTimeoutsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::TestDatabase> m_database;

    // The wording comes from the server, so it needs a working connection even when the text is
    // about a failed one.
    QString operatorWording(const QSqlDatabase& connection, const QString& raw)
    {
        return Query(connection, "SELECT korva.pkg_erro__mensagem_erro(:texto)").bind(":texto", raw).scalar().toString();
    }

private Q_SLOTS:
    void initTestCase() { m_database = std::make_unique<korva::test::TestDatabase>(); }
    void cleanupTestCase() { m_database.reset(); }
    void cleanup()
    {
        qunsetenv("KORVA_DB_CONNECT_TIMEOUT");
        qunsetenv("KORVA_DB_STATEMENT_TIMEOUT");
    }

    void settings_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("connectSeconds");
        QTest::addColumn<int>("statementSeconds");
        // A null array stands for a variable that is not set at all; settings() tests isNull and
        // then leaves the environment alone.
        QTest::newRow("unset") << QByteArray() << korva::db::kDefaultConnectTimeoutSeconds
                               << korva::db::kDefaultStatementTimeoutSeconds;
        QTest::newRow("set") << QByteArray("5") << 5 << 5;
        // Zero is a valid choice and must come back as 0, whereas -3 falls back to the default.
        QTest::newRow("zero waits for ever") << QByteArray("0") << 0 << 0;
        QTest::newRow("negative ignored") << QByteArray("-3") << korva::db::kDefaultConnectTimeoutSeconds
                                          << korva::db::kDefaultStatementTimeoutSeconds;
        QTest::newRow("not a number ignored") << QByteArray("abc") << korva::db::kDefaultConnectTimeoutSeconds
                                              << korva::db::kDefaultStatementTimeoutSeconds;
    }
    void settings()
    {
        QFETCH(QByteArray, value);
        if (!value.isNull()) {
            qputenv("KORVA_DB_CONNECT_TIMEOUT", value);
            qputenv("KORVA_DB_STATEMENT_TIMEOUT", value);
        }
        // QTEST compares with the named column of the current row: for "5" both calls must give 5.
        QTEST(korva::db::connectTimeoutSeconds(), "connectSeconds");
        QTEST(korva::db::statementTimeoutSeconds(), "statementSeconds");
    }

    void a_stalled_statement_is_cut_and_told_as_a_timeout()
    {
        // Set before the timeout is applied, so the session has one second against a sleep of
        // thirty.
        qputenv("KORVA_DB_STATEMENT_TIMEOUT", "1");
        QSqlDatabase connection = m_database->connectOperator("stalled_statement");
        korva::db::applyStatementTimeout(connection);
        QString raw;
        try {
            Query(connection, "SELECT pg_sleep(30)").exec();
            QFAIL("a statement longer than the timeout finished");
        } catch (const DbError& error) {
            raw = error.message();
        }
        QVERIFY2(raw.contains("statement timeout"), qPrintable(raw));
        QVERIFY(operatorWording(connection, raw).startsWith("O servidor não respondeu a tempo"));
        // The session itself stays usable for the next action.
        QCOMPARE(Query(connection, "SELECT 1").scalar().toInt(), 1);
        // The local handle must go before the connection is closed, since Qt expects none in use
        // by then.
        connection = QSqlDatabase();
        korva::db::closeConnection("stalled_statement");
    }

    void a_server_that_never_answers_fails_the_connection_with_a_reason()
    {
        // A listener that accepts the connection but never speaks: libpq waits for the server's
        // answer to its start-up packet.
        QTcpServer silent;
        // Port 0 lets the system pick a free one, read back below with serverPort. The kernel
        // completes the TCP handshake for a listening socket, so no event loop has to run here.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        qputenv("KORVA_DB_CONNECT_TIMEOUT", "2");
        korva::db::ConnectionSettings settings;
        settings.host = "127.0.0.1";
        settings.port = silent.serverPort();
        // The database and the login do not matter, as nobody reads the start-up packet.
        settings.database = "korva";
        settings.user = "operador";
        settings.password = "operador";
        try {
            korva::db::openConnection(settings, "silent_server");
            QFAIL("a connection to a server that never answers was opened");
        } catch (const DbError& error) {
            QVERIFY2(error.message().contains("timeout", Qt::CaseInsensitive), qPrintable(error.message()));
        }
        // The silent server cannot word its own failure, so a session on the test server does it
        // for a typical libpq text.
        QSqlDatabase admin = m_database->connectAdmin("wording");
        QVERIFY(operatorWording(admin, "timeout expired").startsWith("Não foi possível conectar"));
        admin = QSqlDatabase();
        korva::db::closeConnection("wording");
    }
};

KORVA_TEST(SessionTimeoutsTest)
#include "session_timeouts_test.moc"
