/*
 * Opens sessions from settings that name two servers, an empty socket folder first and the test
 * server second, and checks where they land and what is told when neither will do. An admin
 * session in another database switches the test database between read-only and writable. That
 * switch counts for sessions started later, so the tests end the running backend to make the next
 * statement on kName reconnect under the new mode.
 */
#include "db/connection_loss.h"
#include "db/connection_settings.h"
#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"
#include "test_database.h"
#include "test_registry.h"

#include <QTemporaryDir>
#include <QtTest>

using korva::db::ConnectionSettings;
using korva::db::DbError;
using korva::db::Query;
using korva::db::ServerAddress;

// A URL that names several servers: the session goes to the first one that takes writes, at the
// first connection and at every reconnection; a server in read-only mode is passed over.
class SeveralServersTest : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::TestDatabase> m_database;
    // Connected to the postgres database, so the read-only default it sets on the test database
    // does not apply to itself and it can lift it again.
    QSqlDatabase m_clusterAdmin;
    QTemporaryDir m_noServer; // a socket folder where no server listens

    static constexpr auto kName = "Several_Servers";

    // The operator's settings, with a server that is gone named first.
    ConnectionSettings behindAGoneServer() const
    {
        ConnectionSettings settings = m_database->settingsFor(korva::test::TestDatabase::kOperator,
                                                              korva::test::TestDatabase::kOperatorPassword);
        // libpq takes a host that starts with a slash as a socket folder and uses the port to
        // build the socket's file name, so the first address fails at once, without any network
        // wait.
        settings.setServers({ServerAddress{m_noServer.path(), 5432}, ServerAddress{settings.host, settings.port}});
        // Makes libpq ask each server whether the session can write and move on if not; without it
        // a read-only server would be accepted.
        settings.targetSessionAttrs = QStringLiteral("read-write");
        return settings;
    }

    void setReadOnly(bool readOnly)
    {
        // Names cannot be bound; the database's own name comes from the fixture.
        Query(m_clusterAdmin, QStringLiteral("ALTER DATABASE \"%1\" SET default_transaction_read_only = %2")
                                  .arg(m_database->name(), readOnly ? "on" : "off"))
            .exec();
    }

    static int serverPid() { return Query("SELECT pg_backend_pid()", kName).scalar().toInt(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<korva::test::TestDatabase>();
        ConnectionSettings cluster = m_database->adminSettings();
        cluster.database = "postgres";
        m_clusterAdmin = korva::db::openConnection(cluster, "several_servers_cluster_admin");
    }

    void cleanup()
    {
        // The setting is stored with the database and would outlast a failed test, so it is lifted
        // before anything else.
        setReadOnly(false);
        // The binding refers to the connection, so it goes first; both carry the same name here.
        korva::db::unbindDatabase(kName);
        korva::db::closeConnection(kName);
    }

    void cleanupTestCase()
    {
        m_clusterAdmin = QSqlDatabase();
        korva::db::closeConnection("several_servers_cluster_admin");
        m_database.reset();
    }

    void the_session_goes_to_the_server_that_answers_and_comes_back_there_after_a_loss()
    {
        // Through the URL, as the host and korva take it.
        const ConnectionSettings settings = ConnectionSettings::fromUrl(behindAGoneServer().toUrl());
        QCOMPARE(settings.servers().size(), 2);
        ConnectionSettings withPassword = settings;
        // Filled in after parsing, so the test does not count on the URL to carry the password.
        withPassword.password = korva::test::TestDatabase::kOperatorPassword;
        korva::db::bindDatabase(kName, korva::db::openConnection(withPassword, kName));
        const int before = serverPid();
        QCOMPARE(Query("SELECT current_setting('transaction_read_only')", kName).scalar().toString(), QString("off"));

        Query(m_clusterAdmin, "SELECT pg_terminate_backend(:pid, 5000)").bind(":pid", before).exec();
        try {
            Query("SELECT 1", kName).exec();
            QFAIL("the ended session was not noticed");
        } catch (const DbError& error) {
            QCOMPARE(error.message(), QString::fromUtf8(korva::db::kConnectionLostMessage));
        }
        // The statement inside serverPid reconnects, passing over the gone server once more, and a
        // different pid proves a new backend.
        QVERIFY(serverPid() != before);
    }

    void a_server_in_read_only_mode_is_never_written_to()
    {
        setReadOnly(true);
        try {
            // The first address has no listener and the second is read-only, so the list runs out
            // and opening must throw.
            korva::db::openConnection(behindAGoneServer(), kName);
            QFAIL("a session was opened on a read-only server");
        } catch (const DbError& error) {
            QVERIFY2(error.message().contains("read-only"), qPrintable(error.message()));
        }

        // A session whose server turned read-only is not taken back by it either.
        setReadOnly(false);
        korva::db::bindDatabase(kName, korva::db::openConnection(behindAGoneServer(), kName));
        const int before = serverPid();
        setReadOnly(true);
        // The running session keeps the mode it started with, so it is ended to force a
        // reconnection.
        Query(m_clusterAdmin, "SELECT pg_terminate_backend(:pid, 5000)").bind(":pid", before).exec();
        QStringList told;
        // The first attempt reports the loss and the second tries to reconnect and is refused, so
        // the reason is looked for in told.at(1).
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                Query("SELECT 1", kName).exec();
            } catch (const DbError& error) {
                told << error.message();
            }
        }
        QCOMPARE(told.size(), 2);
        QVERIFY2(told.at(1).startsWith("Sem conexão com o banco de dados:") && told.at(1).contains("read-only"),
                 qPrintable(told.join('\n')));

        setReadOnly(false);
        // The same binding recovers by itself once the server takes writes again.
        QCOMPARE(Query("SELECT 2", kName).scalar().toInt(), 2);
    }
};

KORVA_TEST(SeveralServersTest)
#include "several_servers_test.moc"
