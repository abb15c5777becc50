/*
 * Ends the database session under a bound connection name and checks what the next statements on
 * that name report. Each test gets a fresh operator connection bound to kName, with a callback
 * that restores the session state and counts its runs; separate admin connections end the backend
 * and close the database to newcomers. The error text, the backend pid and m_setUps together show
 * whether the loss was told, the session replaced and its state set again.
 */
#include "db/connection_loss.h"
#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"
#include "db/transaction.h"
#include "test_database.h"
#include "test_registry.h"

#include <QtTest>

using korva::db::DbError;
using korva::db::Query;
using korva::db::Transaction;

// A session the server ends mid-shift is reported once, then opened again with its state on the
// next use, without restarting the program.
class ReconnectionTest : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::TestDatabase> m_database;
    QSqlDatabase m_admin;
    QSqlDatabase m_clusterAdmin; // outside the test database, which it opens and closes
    QSqlDatabase m_station;
    int m_setUps = 0;

    static constexpr auto kName = "Station_Base";

    // This is itself a statement on kName, so after a reported loss the call opens the new session
    // whose pid it returns.
    int stationPid() { return Query("SELECT pg_backend_pid()", kName).scalar().toInt(); }

    void endStationSession(int pid)
    {
        // With a timeout in milliseconds the function waits until the backend is gone; without it,
        // true only means the signal was sent and the next statement might still find the old
        // session.
        const bool ended = Query(m_admin, "SELECT pg_terminate_backend(:pid, 5000)").bind(":pid", pid).scalar().toBool();
        QVERIFY(ended);
    }

    void setAcceptingConnections(bool accepting)
    {
        // Names cannot be bound; the database's own name comes from the fixture.
        Query(m_clusterAdmin, QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS %2")
                           .arg(m_database->name(), accepting ? "true" : "false"))
            .exec();
    }

    // Returns the message of the DbError the action throws, or an empty string when it succeeds;
    // other exceptions pass through.
    QString failureOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const DbError& error) {
            return error.message();
        }
        return QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<korva::test::TestDatabase>();
        m_admin = m_database->connectAdmin("reconnection_admin");
        korva::db::ConnectionSettings cluster = m_database->adminSettings();
        // PostgreSQL does not let a session disallow connections to the database it is in, so this
        // one lives in another database of the same server.
        cluster.database = "postgres";
        m_clusterAdmin = korva::db::openConnection(cluster, "reconnection_cluster_admin");
    }

    void init()
    {
        m_setUps = 0;
        m_station = m_database->connectOperator("reconnection_station");
        korva::db::bindDatabase(kName, m_station, [this](const QSqlDatabase& reopened) {
            ++m_setUps;
            Query(reopened, "SELECT set_config('korva.empresa', '7', false)").exec();
        });
        // The callback serves reopened sessions only, so the first session gets its state here and
        // m_setUps stays 0 until a reconnection.
        Query("SELECT set_config('korva.empresa', '7', false)", kName).exec();
    }

    void cleanup()
    {
        // Comes first because a test that fails halfway may leave the database closed, and the
        // next init could not connect.
        setAcceptingConnections(true);
        korva::db::unbindDatabase(kName);
        // Qt wants no handle left on a connection when it is removed, so the member lets go before
        // the name is closed.
        m_station = QSqlDatabase();
        korva::db::closeConnection("reconnection_station");
    }

    void cleanupTestCase()
    {
        m_admin = QSqlDatabase();
        korva::db::closeConnection("reconnection_admin");
        m_clusterAdmin = QSqlDatabase();
        korva::db::closeConnection("reconnection_cluster_admin");
        m_database.reset();
    }

    void the_first_statement_after_the_loss_says_so_and_the_next_runs_on_a_new_session()
    {
        const int before = stationPid();
        endStationSession(before);

        const QString told = failureOf([] { Query("SELECT 1", kName).exec(); });
        QCOMPARE(told, QString::fromUtf8(korva::db::kConnectionLostMessage));

        const int after = stationPid();
        QVERIFY(after != before);
        QCOMPARE(m_setUps, 1);
        // The setting lives in the session, so finding 7 on a new backend means the callback ran
        // on it.
        QCOMPARE(Query("SELECT current_setting('korva.empresa')", kName).scalar().toString(), QString("7"));
    }

    void a_server_that_refuses_the_new_session_is_told_and_tried_again_later()
    {
        const int before = stationPid();
        // Disallowing connections leaves running sessions alone, so the station's own still has to
        // be ended.
        setAcceptingConnections(false);
        endStationSession(before);

        // The first failure only reports the loss; the second statement is the one that tries to
        // reconnect and carries the server's refusal.
        failureOf([] { Query("SELECT 1", kName).exec(); });
        const QString refused = failureOf([] { Query("SELECT 1", kName).exec(); });
        QVERIFY2(refused.startsWith("Sem conexão com o banco de dados:"), qPrintable(refused));
        // The server words its refusal in its own message language, hence the two spellings.
        QVERIFY2(refused.contains("not currently accepting connections") || refused.contains("não está aceitando"),
                 qPrintable(refused));
        QCOMPARE(m_setUps, 0);

        setAcceptingConnections(true);
        QCOMPARE(Query("SELECT 2", kName).scalar().toInt(), 2);
        QCOMPARE(m_setUps, 1);
    }

    void a_server_out_of_reach_is_told_in_plain_words()
    {
        const QString host = m_station.hostName();
        const int port = m_station.port();
        // Marks the loss without ending the backend, so the very next statement tries to
        // reconnect. Handles of one Qt connection share its settings, so the address set on
        // m_station is the one tried.
        korva::db::markConnectionLost(m_station);
        m_station.setHostName("127.0.0.1");
        m_station.setPort(1); // nothing listens there
        const QString told = failureOf([] { Query("SELECT 1", kName).exec(); });
        QVERIFY2(told.startsWith(QString::fromUtf8("Sem conexão com o banco de dados: o servidor não está acessível (")),
                 qPrintable(told));
        QVERIFY2(told.contains("Connection refused"), qPrintable(told));

        m_station.setHostName(host);
        m_station.setPort(port);
        QCOMPARE(Query("SELECT 3", kName).scalar().toInt(), 3);
        QCOMPARE(m_setUps, 1);
    }

    void a_transaction_of_the_ended_session_cannot_commit_the_work_of_the_next()
    {
        Query(m_admin, "CREATE TABLE IF NOT EXISTS korva.reconnection_probe (valor integer)").exec();
        Query(m_admin, "GRANT INSERT, SELECT ON korva.reconnection_probe TO korva_user").exec();
        Query(m_admin, "TRUNCATE korva.reconnection_probe").exec();

        // Held by pointer so that it outlives the session it began on and can be destroyed on
        // purpose before the final count.
        auto held = std::make_unique<Transaction>(korva::db::database(kName));
        Query("INSERT INTO korva.reconnection_probe VALUES (1)", kName).exec();
        Query staleStatement("SELECT valor FROM korva.reconnection_probe WHERE valor = :valor", kName);
        staleStatement.bind(":valor", 1).exec();
        endStationSession(stationPid());
        // Row 1 was rolled back with its session, and row 2 is lost to the statement that reports
        // the loss.
        failureOf([] { Query("INSERT INTO korva.reconnection_probe VALUES (2)", kName).exec(); });

        {
            Transaction next(korva::db::database(kName));
            Query("INSERT INTO korva.reconnection_probe VALUES (3)", kName).exec();
            // A statement prepared on the ended session goes while the new transaction runs.
            QCOMPARE(staleStatement.exec().next(), false);
            next.commit();
        }
        // Must fail rather than send a COMMIT to the new session, which the old transaction never
        // began on.
        const QString commitTold = failureOf([&held] { held->commit(); });
        QCOMPARE(commitTold, QString::fromUtf8(korva::db::kConnectionLostMessage));
        held.reset();

        // Of rows 1, 2 and 3 only the one committed by the second transaction remains, and
        // destroying the held one did not undo it.
        QCOMPARE(Query(m_admin, "SELECT string_agg(valor::text, ',' ORDER BY valor) FROM korva.reconnection_probe")
                     .scalar()
                     .toString(),
                 QString("3"));
    }

    void a_refused_statement_is_not_a_lost_session()
    {
        const int before = stationPid();
        // Division by zero fails inside a healthy session: the error is told, but the pid stays
        // the same and the callback does not run.
        QVERIFY(!failureOf([] { Query("SELECT 1/0", kName).exec(); }).isEmpty());
        QVERIFY(!korva::db::isConnectionLost(m_station));
        QCOMPARE(stationPid(), before);
        QCOMPARE(m_setUps, 0);
    }
};

KORVA_TEST(ReconnectionTest)
#include "reconnection_test.moc"
