/*
 * Starts the host program as a child process with a probe library in place of the module, then
 * reads its exit code, its error text and the report file the probe leaves. One test database
 * serves the whole class, created before the first test and released after the last, while the
 * report is deleted before each test and each data row. Exit code 0 means the session was handed
 * over, 1 that the login failed, and 2 that options or addresses were refused before a login. An
 * empty report is the sign that the probe did not get to run.
 */
#include "program_run.h"
#include "test_database.h"
#include "test_registry.h"

#include <QTemporaryDir>
#include <QtTest>

using korva::test::ProgramRun;
using korva::test::TestDatabase;

// korva-host started without the login window (--user and KORVA_PASSWORD), loading a probe in
// place of the module that writes down what it finds in the host's process.
class KorvaHostTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_database;
    // Holds the probe's report, and also serves as a folder in which a server socket is known to
    // be absent.
    QTemporaryDir m_tmp;

    QString url(const QString& database) const
    {
        return QStringLiteral("postgresql:///%1?host=%2").arg(database, TestDatabase::socketDir());
    }

    QString reportPath() const { return m_tmp.filePath("probe.txt"); }

    // A report that does not exist reads as an empty string, so callers can test for text or for
    // emptiness without a case of their own for the missing file.
    QString report() const
    {
        QFile file(reportPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Arguments of the test follow the --library pair. The password travels in KORVA_PASSWORD, the
    // right one unless a test passes another.
    ProgramRun host(const QStringList& arguments, const QString& password = TestDatabase::kOperatorPassword,
                    const QString& dbUrl = QString())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Qt's offscreen platform lets the host run on a machine without a display.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("KORVA_PROBE_REPORT", reportPath());
        environment.insert("KORVA_PASSWORD", password);
        // A KORVA_DB_URL inherited from the developer's shell would give the host an address the
        // test did not choose, so it is removed before the test's own is considered.
        environment.remove("KORVA_DB_URL");
        // The test is for null, not for empty: QString() leaves the variable unset, while "" would
        // set it to an empty value.
        if (!dbUrl.isNull())
            environment.insert("KORVA_DB_URL", dbUrl);
        return korva::test::runProgram(KORVA_HOST_PATH, QStringList{"--library", KORVA_PROBE_MODULE} + arguments,
                                       environment, 60000);
    }

private Q_SLOTS:
    void initTestCase() { m_database = std::make_unique<TestDatabase>(); }
    void cleanupTestCase() { m_database.reset(); }
    // Qt Test calls this before each data row as well. Without it a report from an earlier
    // successful login would satisfy, or spoil, the checks of the next run.
    void init() { QFile::remove(reportPath()); }

    void the_module_does_not_find_the_password_in_the_environment()
    {
        const ProgramRun run = host({"--user", "operador", "--url", url(m_database->name())});
        QVERIFY2(!run.crashed && run.exitCode == 0, qPrintable(run.describe()));
        QVERIFY2(report().contains("DBSync with a session"), qPrintable(report()));
        QVERIFY2(report().contains("KORVA_PASSWORD gone"), qPrintable(report()));
        // Looking at the variable is not enough: on Linux /proc/PID/environ shows the memory the
        // process was started with, which unsetting a variable does not wipe. The probe therefore
        // reports on the two places separately.
        QVERIFY2(report().contains("no password in /proc environ"), qPrintable(report()));
    }

    // A URL naming several servers: the login and the session handed to the module go to the one
    // that answers and takes writes.
    void the_host_takes_a_url_naming_several_servers()
    {
        // The first folder holds no server, so the connection has to move on to the second;
        // target_session_attrs=read-write then asks for a server that accepts writes.
        const QString several = QStringLiteral("postgresql:///%1?host=%2,%3&target_session_attrs=read-write")
                                    .arg(m_database->name(), m_tmp.filePath("no-server"), TestDatabase::socketDir());
        const ProgramRun run = host({"--user", "operador", "--url", several});
        QVERIFY2(!run.crashed && run.exitCode == 0, qPrintable(run.describe()));
        QVERIFY2(report().contains("DBSync with a session"), qPrintable(report()));
    }

    // A script hands the password over on a file descriptor (here standard input): no environment
    // and no command line ever holds it.
    void the_password_can_come_from_a_file_descriptor_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        // The rows with and without a line end must both log in: a reader that kept the newline
        // would send "operador\n" as the password.
        QTest::newRow("right password") << QByteArray("operador\n") << 0;
        QTest::newRow("without a line end") << QByteArray("operador") << 0;
        QTest::newRow("wrong password") << QByteArray("wrong\n") << 1;
    }
    void the_password_can_come_from_a_file_descriptor()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        // The environment is built here and not by host(), because host() sets KORVA_PASSWORD, and
        // a login could then succeed without the descriptor being read.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("KORVA_PROBE_REPORT", reportPath());
        environment.remove("KORVA_PASSWORD");
        environment.remove("KORVA_DB_URL");
        // Descriptor 0 is standard input, which the last argument of runProgram fills with the
        // row's bytes.
        const ProgramRun run = korva::test::runProgram(
            KORVA_HOST_PATH,
            {"--library", KORVA_PROBE_MODULE, "--user", "operador", "--password-fd", "0", "--url", url(m_database->name())},
            environment, 60000, input);
        QVERIFY2(!run.crashed && run.exitCode == exitCode, qPrintable(run.describe()));
        // Holds in both directions: the probe must see a session when the row expects 0, and must
        // not see one when it expects 1.
        QCOMPARE(report().contains("DBSync with a session"), exitCode == 0);
    }

    void a_missing_database_is_not_told_as_a_wrong_password()
    {
        // The password is the right one, so the missing database is the one reason left for the
        // failure.
        const ProgramRun run = host({"--user", "operador", "--url", url("no_such_database")});
        QVERIFY2(!run.crashed && run.exitCode == 1, qPrintable(run.describe()));
        QVERIFY2(run.err.contains("O banco de dados \"no_such_database\" não existe"), qPrintable(run.describe()));
        // "senha" is the word the wrong-password message uses; finding it here would send the user
        // after the wrong problem.
        QVERIFY2(!run.err.contains("senha"), qPrintable(run.describe()));
    }

    void a_wrong_password_is_told_as_such()
    {
        const ProgramRun run = host({"--user", "operador", "--url", url(m_database->name())}, "wrong");
        QVERIFY2(!run.crashed && run.exitCode == 1, qPrintable(run.describe()));
        QVERIFY2(run.err.contains("Usuário ou senha inválidos"), qPrintable(run.describe()));
    }

    // The demo operator works for company 1 only; the company exists but is not the user's.
    void a_company_the_user_has_no_permission_for_is_refused_at_login()
    {
        const ProgramRun run = host({"--user", "operador", "--company", "2", "--url", url(m_database->name())});
        QVERIFY2(!run.crashed && run.exitCode == 1, qPrintable(run.describe()));
        QVERIFY2(run.err.contains("O usuário operador não tem permissão na empresa 2."), qPrintable(run.describe()));
        // The refusal must come before the module is given a session, not after it.
        QVERIFY2(!report().contains("DBSync"), qPrintable(report()));
    }

    // Bad options and addresses end the host with the reason, before any login and without a crash.
    void refuses_bad_options_and_addresses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("dbUrl");
        QTest::addColumn<QString>("reason");
        // A well-formed address with no server behind it. The rows that use it must be refused for
        // their other option, and an attempt to connect first would show as a different failure.
        const QString good = QStringLiteral("postgresql:///korva?host=/nonexistent");
        QTest::newRow("malformed --url") << QStringList{"--url", "postgresql://op:pw@db:abc/erp"} << QString()
                                         << "porta \"abc\"";
        QTest::newRow("other scheme in --url") << QStringList{"--url", "mysql://db/erp"} << QString() << "inválido";
        // The one row that takes its address from KORVA_DB_URL: the bracket of the IPv6 address is
        // never closed, and the reason has to mention the missing "]".
        QTest::newRow("malformed KORVA_DB_URL") << QStringList{} << "postgresql://[::1/erp" << "]";
        QTest::newRow("empty --url") << QStringList{"--url", ""} << QString() << "--url is empty";
        QTest::newRow("empty --user") << QStringList{"--url", good, "--user", ""} << QString() << "--user is empty";
        // Spaces alone count as no user, with the same reason as the empty string.
        QTest::newRow("blank --user") << QStringList{"--url", good, "--user", "  "} << QString() << "--user is empty";
        QTest::newRow("company not a number") << QStringList{"--url", good, "--user", "operador", "--company", "abc"}
                                              << QString() << "--company \"abc\"";
        // Zero does parse as a number, so this row tests the range and the one before it the
        // parsing; the language rows do the same with a value at either end.
        QTest::newRow("company zero") << QStringList{"--url", good, "--user", "operador", "--company", "0"}
                                      << QString() << "--company \"0\"";
        QTest::newRow("language 99") << QStringList{"--url", good, "--user", "operador", "--language", "99"}
                                     << QString() << "--language \"99\"";
        QTest::newRow("language 0") << QStringList{"--url", good, "--user", "operador", "--language", "0"}
                                    << QString() << "--language \"0\"";
        QTest::newRow("surplus argument") << QStringList{"--url", good, "now"} << QString() << "\"now\"";
    }
    void refuses_bad_options_and_addresses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, dbUrl);
        QFETCH(QString, reason);
        const ProgramRun run = host(arguments, TestDatabase::kOperatorPassword, dbUrl);
        // Code 2, not the 1 of a failed login, tells that the command line itself was at fault.
        QVERIFY2(!run.crashed && run.exitCode == 2, qPrintable(run.describe()));
        QVERIFY2(run.err.contains(reason), qPrintable(run.describe()));
        // The malformed --url row carries the password "pw"; a message that quoted the address
        // whole would print it on the terminal or in a log.
        QVERIFY2(!run.err.contains(":pw@"), qPrintable(run.describe()));
        QVERIFY2(report().isEmpty(), "the module was loaded");
    }

    void help_is_an_answer()
    {
        const ProgramRun run = host({"--help"});
        QVERIFY2(!run.crashed && run.exitCode == 0 && run.out.contains("--language"), qPrintable(run.describe()));
    }
};

KORVA_TEST(KorvaHostTest)
#include "korva_host_test.moc"
