/*
 * Starts the command-line program as a child process, one argument list at a time, and judges it
 * by exit code, standard output and standard error. Exit code 0 stands for an answer, 2 for a
 * refusal and 3 for the status of a cluster that was not created. KORVA_VAR points each run at a
 * path in a temporary folder that the tests leave uncreated, so a path that exists afterwards
 * betrays a command that did real work. Qt Test feeds the rows of a _data slot to the slot of the
 * same name, one call per row.
 */
#include "program_run.h"
#include "test_registry.h"

#include <QTemporaryDir>
#include <QtTest>

using korva::test::ProgramRun;

// The korva tool's command line: help for every command, and refusals that name the problem.
// It runs against a folder with no cluster, so that a command taken for another can do no harm.
class KorvaCliTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_tmp;

    // The child gets a copy of the test's environment with KORVA_VAR replaced, so the test process
    // itself and a cluster the developer may have are left out of it.
    ProgramRun korva(const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KORVA_VAR"), m_tmp.filePath(QStringLiteral("var")));
        return korva::test::runProgram(QStringLiteral(KORVA_CLI_PATH), arguments, environment, 20000);
    }

private Q_SLOTS:
    void every_command_answers_help_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("usage");
        QTest::newRow("korva --help") << QStringList{"--help"} << "usage: korva COMMAND";
        QTest::newRow("korva -h") << QStringList{"-h"} << "usage: korva COMMAND";
        QTest::newRow("db --help") << QStringList{"db", "--help"} << "usage: korva db up | down";
        // The expected text is the start of the command's own usage line: "db seed --help" must
        // print "usage: korva db seed".
        for (const char* command : {"up", "down", "status", "dir", "url", "migrate", "seed", "reset"})
            QTest::addRow("db %s --help", command) << QStringList{"db", command, "--help"}
                                                   << QStringLiteral("usage: korva db %1").arg(command);
        // An argument already given before --help must not turn the request into a real seeding.
        QTest::newRow("db seed demo --help") << QStringList{"db", "seed", "demo", "--help"} << "usage: korva db seed";
        QTest::newRow("sim --help") << QStringList{"sim", "--help"} << "usage: korva sim scale";
        // The devices are held to the common beginning of the usage text, so their option lists
        // can change without touching these rows.
        for (const char* device : {"scale", "reader", "printer"})
            QTest::addRow("sim %s --help", device) << QStringList{"sim", device, "--help"} << "usage: korva sim";
    }
    void every_command_answers_help()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, usage);
        const ProgramRun run = korva(arguments);
        QVERIFY2(!run.crashed && run.exitCode == 0, qPrintable(run.describe()));
        QVERIFY2(run.out.contains(usage), qPrintable(run.describe()));
        // The temporary folder is shared by all rows and tests of the class: once something
        // creates "var", the later checks for it fail too, so look at the first failure.
        QVERIFY2(!QFileInfo::exists(m_tmp.filePath(QStringLiteral("var"))), "help touched the cluster folder");
    }

    void refuses_what_it_does_not_know_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("nothing") << QStringList{} << "which command";
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command \"frobnicate\"";
        QTest::newRow("db without command") << QStringList{"db"} << "which command";
        QTest::newRow("unknown db command") << QStringList{"db", "start"} << "unknown command \"start\"";
        // A value can be missing in two ways, as the last word of the line or as nothing after the
        // equals sign; both must give the same reason.
        QTest::newRow("migrate --url without value") << QStringList{"db", "migrate", "--url"} << "--url needs a value";
        QTest::newRow("migrate --url empty") << QStringList{"db", "migrate", "--url="} << "--url needs a value";
        QTest::newRow("seed --url without value") << QStringList{"db", "seed", "demo", "--url"}
                                                  << "--url needs a value";
        QTest::newRow("unknown option") << QStringList{"db", "up", "--force"} << "unknown option --force";
        QTest::newRow("surplus argument") << QStringList{"db", "down", "now"} << "unexpected argument \"now\"";
        QTest::newRow("seed without name") << QStringList{"db", "seed"} << "missing argument";
        QTest::newRow("sim without device") << QStringList{"sim"} << "which device";
        QTest::newRow("unknown device") << QStringList{"sim", "balance"} << "unknown device \"balance\"";
        // The scale takes --tcp but the printer does not, so the refusal speaks of this device and
        // not of an unknown option.
        QTest::newRow("option of another device") << QStringList{"sim", "printer", "--tcp", "9"}
                                                  << "no option --tcp";
        QTest::newRow("port not a number") << QStringList{"sim", "scale", "--tcp", "abc"} << "port number";
        QTest::newRow("scale without wire") << QStringList{"sim", "scale"} << "--tcp PORT or --pty";
        QTest::newRow("reader without pty") << QStringList{"sim", "reader"} << "needs --pty";
    }
    void refuses_what_it_does_not_know()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        const ProgramRun run = korva(arguments);
        QVERIFY2(!run.crashed && run.exitCode == 2, qPrintable(run.describe()));
        // Both the reason and the usage text belong on standard error, which leaves standard
        // output free for answers.
        QVERIFY2(run.err.contains(reason) && run.err.contains("usage:"), qPrintable(run.describe()));
        QVERIFY2(!QFileInfo::exists(m_tmp.filePath(QStringLiteral("var"))), "a refused command touched the cluster folder");
    }

    void db_dir_names_the_folder_in_use()
    {
        const ProgramRun run = korva({"db", "dir"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        // Once the line end is trimmed the output must be the bare path, equal to the one put in
        // KORVA_VAR; any added wording would break scripts that read it.
        QCOMPARE(run.out.trimmed(), m_tmp.filePath(QStringLiteral("var")));
    }

    void status_of_a_missing_cluster_is_not_success()
    {
        const ProgramRun run = korva({"db", "status"});
        // Code 3 keeps "not created" apart from success and from the 2 of a mistyped command, and
        // the explanation is an answer on standard output, not an error.
        QVERIFY2(!run.crashed && run.exitCode == 3, qPrintable(run.describe()));
        QVERIFY2(run.out.contains("not created"), qPrintable(run.describe()));
    }
};

KORVA_TEST(KorvaCliTest)
#include "korva_cli_test.moc"
