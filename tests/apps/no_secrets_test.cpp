/*
 * Sets up two database roles with random passwords, runs the host program as a child process and
 * the release window in this process, then searches tables, server log and program output for the
 * passwords. A message handler collects this process's log under a mutex, while the host's output
 * comes back in a ProgramRun. One admin connection serves the setup, the table searches and the
 * teardown. Before the passwords are looked for, a known text and a known log line must be found,
 * so a search that finds nothing at all cannot pass.
 */
#include "control/tf_login_liberacao_pesagem_desossa.h"
#include "db/connection_settings.h"
#include "db/databases.h"
#include "db/query.h"
#include "program_run.h"
#include "test_database.h"
#include "test_registry.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QMutex>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using korva::db::Query;
using korva::test::ProgramRun;
using korva::test::TestDatabase;

namespace {

// Both names are plain lower-case identifiers because the role statements use them unquoted, which
// PostgreSQL folds to lower case, while the permission rows and the logins carry them as exact
// text.
constexpr auto kCanaryOperator = "korva_canary_operador";
constexpr auto kCanarySupervisor = "korva_canary_supervisor";

// Lower case: the release window types passwords in lower case.
QString canary() { return QStringLiteral("canary") + QUuid::createUuid().toString(QUuid::Id128); }

// Everything this process logs while the test runs.
QMutex logMutex;
QStringList logged;
QtMessageHandler previousHandler = nullptr;

// Messages may come from other threads, hence the mutex. It covers only the append, so the
// previous handler runs without the lock held.
void keepMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    {
        QMutexLocker lock(&logMutex);
        logged << text;
    }
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

// Passwords typed at the login and at a supervisor's release, accepted or refused, are found
// nowhere afterwards: not in any table of the database, not in the server's log, not in what the
// programs logged. Each password is a canary, a text that occurs nowhere else.
class NoSecretsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_database;
    QSqlDatabase m_admin;
    // Each is "canary" plus 32 hexadecimal digits, fixed for the life of the test object. With
    // letters and digits only, it needs no escaping inside a quoted SQL literal, nor in the XML
    // that tablesHolding searches.
    const QString m_operatorPassword = canary();
    const QString m_supervisorPassword = canary();
    const QString m_wrongPassword = canary();

    void admin(const QString& sql) { Query(m_admin, sql).exec(); }

    // Roles belong to the whole cluster and outlive the test database, so they are dropped before
    // the setup too, in case an earlier run ended without its cleanup.
    void dropRoles()
    {
        admin(QStringLiteral("DROP ROLE IF EXISTS %1").arg(QString::fromLatin1(kCanaryOperator)));
        admin(QStringLiteral("DROP ROLE IF EXISTS %1").arg(QString::fromLatin1(kCanarySupervisor)));
    }

    ProgramRun hostLogin(const QString& password)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("KORVA_PASSWORD"), password);
        // An inherited URL is removed, leaving the --url argument to name the test database.
        environment.remove(QStringLiteral("KORVA_DB_URL"));
        const QString url = QStringLiteral("postgresql:///%1?host=%2").arg(m_database->name(), TestDatabase::socketDir());
        return korva::test::runProgram(QStringLiteral(KORVA_HOST_PATH),
                                       {QStringLiteral("--library"), QStringLiteral(KORVA_PROBE_MODULE),
                                        QStringLiteral("--user"), QString::fromLatin1(kCanaryOperator),
                                        QStringLiteral("--url"), url},
                                       environment, 60000);
    }

    // Shows the release window as the station does and types the supervisor and a password.
    bool release(const QString& password)
    {
        korva::control::TF_LoginLiberacaoPesagemDesossa login;
        login.show();
        if (!QTest::qWaitForWindowExposed(&login))
            return false;
        login.Edit1->setText(QString::fromLatin1(kCanarySupervisor));
        QTest::keyClicks(login.Edit2, password);
        // keyClick delivers the key before it returns, so Conected is read after the window has
        // handled Return.
        QTest::keyClick(login.Edit2, Qt::Key_Return);
        return login.Conected;
    }

    // The tables (schema.table) of the test database holding the text anywhere in a row.
    QStringList tablesHolding(const QString& text)
    {
        Query tables(m_admin, QStringLiteral(
                                  "SELECT t.table_schema || '.' || t.table_name FROM information_schema.tables t "
                                  "WHERE t.table_type = 'BASE TABLE' "
                                  "AND t.table_schema NOT IN ('pg_catalog', 'information_schema') "
                                  "AND strpos(query_to_xml(format('SELECT * FROM %I.%I', t.table_schema, t.table_name), "
                                  "true, false, '')::text, :text) > 0"));
        tables.bind(QStringLiteral(":text"), text).exec();
        QStringList found;
        while (tables.next())
            found << tables.value(0).toString();
        return found;
    }

    // A log that cannot be opened gives an empty string, which fails the test at the check for the
    // refused login's line.
    static QString serverLog()
    {
        QFile file(qEnvironmentVariable("KORVA_VAR") + QStringLiteral("/log/postgresql.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Installed before anything connects, so messages from the setup are collected as well.
        previousHandler = qInstallMessageHandler(keepMessage);
        m_database = std::make_unique<TestDatabase>();
        m_admin = m_database->connectAdmin(QStringLiteral("no-secrets-admin"));
        dropRoles();
        // CREATE ROLE takes no bound parameters, so name and password are put into the statement's
        // text.
        admin(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                  .arg(QString::fromLatin1(kCanaryOperator), m_operatorPassword));
        admin(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                  .arg(QString::fromLatin1(kCanarySupervisor), m_supervisorPassword));
        admin(QStringLiteral("GRANT korva_user TO %1, %2")
                  .arg(QString::fromLatin1(kCanaryOperator), QString::fromLatin1(kCanarySupervisor)));
        admin(QStringLiteral("INSERT INTO korva.permissao_empresa_usuario (usuario, codigo_empresa) VALUES ('%1', 1), ('%2', 1)")
                  .arg(QString::fromLatin1(kCanaryOperator), QString::fromLatin1(kCanarySupervisor)));
    }

    void cleanupTestCase()
    {
        korva::db::unbindDatabase(QString::fromLatin1(korva::db::kDataBase));
        korva::db::closeConnection(QStringLiteral("no-secrets-operator"));
        dropRoles();
        // The member's handle is let go before its connection is closed, since Qt warns when a
        // connection is removed while a QSqlDatabase still refers to it. dropRoles needs that
        // connection and so comes earlier.
        m_admin = QSqlDatabase();
        korva::db::closeConnection(QStringLiteral("no-secrets-admin"));
        m_database.reset();
        qInstallMessageHandler(previousHandler);
    }

    void passwords_typed_are_found_nowhere()
    {
        const ProgramRun login = hostLogin(m_operatorPassword);
        QVERIFY2(!login.crashed && login.exitCode == 0, qPrintable(login.describe()));
        const ProgramRun refusedLogin = hostLogin(m_wrongPassword);
        // A crash could also give a nonzero exit code, so it is ruled out separately from the
        // refusal.
        QVERIFY2(!refusedLogin.crashed && refusedLogin.exitCode != 0, qPrintable(refusedLogin.describe()));

        korva::db::bindDatabase(QString::fromLatin1(korva::db::kDataBase),
                                korva::db::openConnection(m_database->settingsFor(QString::fromLatin1(kCanaryOperator),
                                                                                  m_operatorPassword),
                                                          QStringLiteral("no-secrets-operator")));
        QVERIFY(release(m_supervisorPassword));
        QVERIFY(!release(m_wrongPassword));

        // The searches find what is there: the line's name in a table, the refused logins in the log.
        QVERIFY(!tablesHolding(QStringLiteral("DESOSSA BOVINOS")).isEmpty());
        // Read before the loop below, whose searches send the passwords to the server and could
        // themselves bring them into its log.
        const QString log = serverLog();
        // The host logs in as the operator, so a failure naming the supervisor can only come from
        // the release window.
        QVERIFY2(log.contains(QStringLiteral("password authentication failed for user \"%1\"").arg(kCanarySupervisor)),
                 "the server's log does not tell the refused release");

        for (const QString& secret : {m_operatorPassword, m_supervisorPassword, m_wrongPassword}) {
            QVERIFY2(tablesHolding(secret).isEmpty(), qPrintable(tablesHolding(secret).join(u", ")));
            QVERIFY2(!log.contains(secret), "a password is in the server's log");
            for (const ProgramRun& run : {login, refusedLogin})
                QVERIFY2(!run.out.contains(secret) && !run.err.contains(secret), "a password is in the host's output");
            // Taken anew in each round and released at its end: the next round's queries may log,
            // and keepMessage would then wait for this same mutex.
            QMutexLocker lock(&logMutex);
            QVERIFY2(!logged.join(u'\n').contains(secret), "a password is in this process's log");
        }
    }
};

KORVA_TEST(NoSecretsTest)
#include "no_secrets_test.moc"
