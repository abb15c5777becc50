#include "db/databases.h"
#include "db/query.h"
#include "program_run.h"
#include "test_database.h"
#include "test_registry.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using korva::db::Query;
using korva::test::ProgramRun;

// `korva shift`: several station processes on one database of the test run, racing for the same
// boxes; the tool's own invariants, and the database and label jobs read again here.
class KorvaShiftTest : public QObject {
    Q_OBJECT

    static ProgramRun korva(const QStringList& arguments, int timeoutMs = 20000)
    {
        return korva::test::runProgram(QStringLiteral(KORVA_CLI_PATH), arguments,
                                       QProcessEnvironment::systemEnvironment(), timeoutMs);
    }

    static int recordedIn(const QString& out, const QString& mode)
    {
        static const QRegularExpression line(QStringLiteral(R"(recorded \((\d+) Balança, (\d+) Leitor, (\d+) Leitor e Balança\))"));
        int total = 0;
        for (auto it = line.globalMatch(out); it.hasNext();) {
            const auto match = it.next();
            total += match.captured(mode == u"Balança" ? 1 : mode == u"Leitor" ? 2 : 3).toInt();
        }
        return total;
    }

private Q_SLOTS:
    void a_shift_of_four_stations_keeps_its_invariants()
    {
        korva::test::TestDatabase database;
        QTemporaryDir jobs;
        const QString name = QStringLiteral("shift-test");
        const QSqlDatabase admin = database.connectAdmin(name);
        const qint64 before = Query(admin, QStringLiteral("SELECT coalesce(max(id_pesagem_desossa), 0) "
                                                          "FROM korva_pec.pesagem_desossa"))
                                  .scalar()
                                  .toLongLong();
        const ProgramRun run = korva({QStringLiteral("shift"), QStringLiteral("--stations"), QStringLiteral("4"),
                                      QStringLiteral("--minutes"), QStringLiteral("0.5"), QStringLiteral("--seed"),
                                      QStringLiteral("5"), QStringLiteral("--url"), database.adminSettings().toUrl(),
                                      QStringLiteral("--jobs"), jobs.path()},
                                     300000);
        QVERIFY2(!run.crashed && run.exitCode == 0, qPrintable(run.describe()));
        QVERIFY2(run.out.contains(QStringLiteral("shift: every invariant holds")) && !run.out.contains(QStringLiteral("FAIL")),
                 qPrintable(run.describe()));
        QVERIFY2(run.err.contains(QStringLiteral("recorded")), "no progress line");
        QVERIFY2(recordedIn(run.out, QStringLiteral("Balança")) > 0, qPrintable(run.out));
        QVERIFY2(recordedIn(run.out, QStringLiteral("Leitor")) > 0, qPrintable(run.out));
        // The figures: the confirms and the reads were timed, the server's CPU read.
        QVERIFY2(QRegularExpression(QStringLiteral("confirm pressed -> recorded and label sent: n=[1-9]")).match(run.out).hasMatch(),
                 qPrintable(run.out));
        QVERIFY2(QRegularExpression(QStringLiteral("label read -> answer .*: n=[1-9]")).match(run.out).hasMatch(),
                 qPrintable(run.out));
        QVERIFY2(QRegularExpression(QStringLiteral("database server CPU: [0-9.]+ s in")).match(run.out).hasMatch(),
                 qPrintable(run.out));

        // Read again: weighings of the shift's boxes, label jobs, the line's own label back.
        {
            const int weighings = Query(admin, QStringLiteral("SELECT count(*) FROM korva_pec.pesagem_desossa p "
                                                              "WHERE p.id_pesagem_desossa > :before "
                                                              "AND p.usuario = 'operador'"))
                                      .bind(QStringLiteral(":before"), before)
                                      .scalar()
                                      .toInt();
            const int boxesTwice = Query(admin, QStringLiteral("SELECT count(*) FROM (SELECT p.id_lote_entrada "
                                                               "FROM korva_pec.pesagem_desossa p "
                                                               "WHERE p.id_lote_entrada IS NOT NULL "
                                                               "GROUP BY p.id_lote_entrada HAVING count(*) > 1) d"))
                                       .scalar()
                                       .toInt();
            const int lineLayout = Query(admin, QStringLiteral("SELECT id_layout_etq_entrada_desossa FROM "
                                                               "korva_pcp.linha_producao WHERE id_linha_producao = 1"))
                                       .scalar()
                                       .toInt();
            int jobFiles = 0;
            for (QDirIterator it(jobs.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
                jobFiles += it.next().endsWith(QStringLiteral(".log")) ? 0 : 1;
            QVERIFY(weighings > 0);
            QCOMPARE(jobFiles, weighings);
            QCOMPARE(boxesTwice, 0);
            QCOMPARE(lineLayout, 2);
        }
    }
    void cleanup() { korva::db::closeConnection(QStringLiteral("shift-test")); }

    void refuses_a_shift_it_cannot_run_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no stations") << QStringList{"shift", "--stations", "0", "--url", "postgresql://x@/y?host=/nowhere"}
                                     << "--stations takes";
        QTest::newRow("minutes not a number") << QStringList{"shift", "--minutes", "abc", "--url", "postgresql://x@/y?host=/nowhere"}
                                              << "--minutes takes";
        QTest::newRow("seed not a number") << QStringList{"shift", "--seed", "x"} << "--seed takes";
        QTest::newRow("a negative rate") << QStringList{"shift", "--rate", "-1", "--url", "postgresql://x@/y?host=/nowhere"}
                                         << "--rate takes";
        QTest::newRow("surplus argument") << QStringList{"shift", "now"} << "unexpected \"now\"";
    }
    void refuses_a_shift_it_cannot_run()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        const ProgramRun run = korva(arguments);
        QVERIFY2(!run.crashed && run.exitCode == 2, qPrintable(run.describe()));
        QVERIFY2(run.err.contains(reason) && run.err.contains(QStringLiteral("usage: korva shift")),
                 qPrintable(run.describe()));
    }
};

KORVA_TEST(KorvaShiftTest)
#include "korva_shift_test.moc"
