/*
 * Tests the shift tool from three sides. A real run with four stations is started as a child
 * process, and the figures it prints are compared with counts taken from the database and with the
 * label files it wrote. A small shift built by hand is then passed straight to checkShift, with
 * one thing altered per row, to show which checks notice it. Last come command lines that must be
 * refused. The tests that open the database do so under the connection name "shift-test", which
 * cleanup() closes after each test or row.
 */
#include "db/databases.h"
#include "db/query.h"
#include "program_run.h"
#include "shift_checks.h"
#include "shift_plan.h"
#include "test_database.h"
#include "test_registry.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>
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

    // Adds up one kind of weighing over all matching lines of the output. A mode other than
    // Balança or Leitor selects the third group, Leitor e Balança. With lines "recorded (3
    // Balança, 1 Leitor, ..." and "recorded (4 Balança, 0 Leitor, ..." the total for Balança is 7;
    // no matching line gives 0, which fails the callers' checks.
    static int recordedIn(const QString& out, const QString& mode)
    {
        static const QRegularExpression line(QStringLiteral(R"(recorded \((\d+) Balança, (\d+) Leitor, (\d+) Leitor e Balança, \d+ Manual\))"));
        int total = 0;
        for (auto it = line.globalMatch(out); it.hasNext();) {
            const auto match = it.next();
            total += match.captured(mode == u"Balança" ? 1 : mode == u"Leitor" ? 2 : 3).toInt();
        }
        return total;
    }

    // The figures line of the weighings: written, typed, hook pieces, hooks, pallet boxes, pallet
    // reads, reversed, reversed boxes consumed again, returns.
    struct Mix {
        // Minus one marks a figures line that was not found, so a change in the tool's wording
        // fails the "greater than zero" checks instead of passing as a shift without work.
        int written = -1, typed = -1, hookPieces = -1, hooks = -1, palletBoxes = -1, palletReads = -1, reversed = -1,
            reconsumed = -1, returns = -1;
    };
    static Mix mixIn(const QString& out)
    {
        // The adjacent raw strings join into one pattern. The refused count is matched without
        // being captured, which keeps the nine groups in step with the nine fields.
        static const QRegularExpression line(QStringLiteral(
            R"(weighings: (\d+) written \((\d+) typed in Manual, (\d+) pieces of (\d+) hooks, (\d+) boxes of (\d+) )"
            R"(pallet reads\), (\d+) reversed \(\d+ refused, (\d+) of the boxes consumed again\), )"
            R"((\d+) raw-material returns)"));
        const auto match = line.match(out);
        Mix mix;
        if (!match.hasMatch())
            return mix;
        // The order here must be that of the groups in the pattern. Group 0 is the whole match, so
        // field i takes group i + 1; a new figure needs a change in the struct, the pattern, this
        // list and the loop's limit.
        int* fields[] = {&mix.written, &mix.typed, &mix.hookPieces, &mix.hooks, &mix.palletBoxes, &mix.palletReads,
                         &mix.reversed, &mix.reconsumed, &mix.returns};
        for (int i = 0; i < 9; ++i)
            *fields[i] = match.captured(i + 1).toInt();
        return mix;
    }

    // Runs a query that yields a single number. The value is bound where the SQL has a :before
    // placeholder, so one helper serves counts over a whole table and counts above a given id.
    static qint64 count(const QSqlDatabase& admin, const QString& sql, qint64 before = 0)
    {
        Query query(admin, sql);
        if (sql.contains(QStringLiteral(":before")))
            query.bind(QStringLiteral(":before"), before);
        return query.scalar().toLongLong();
    }

    // The weighing id each label job names ("... ID <id>^FS"), with how many jobs name it.
    static QMap<qint64, int> labelledIds(const QString& folder, int& unreadable)
    {
        // Finds the order, number and id fields, each ten digits with leading zeros. From "^FDOP
        // 0000000001 N 0000000007 ID 0000000042^FS" the id taken is 42.
        static const QRegularExpression label(QStringLiteral(R"(\^FDOP \d{10} N \d{10} ID (\d{10})\^FS)"));
        QMap<qint64, int> ids;
        // Goes into subfolders too, so the jobs are found however the stations divide the folder
        // among themselves.
        for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            // Logs are not labels; without this they would be counted as unreadable jobs.
            if (path.endsWith(QStringLiteral(".log")))
                continue;
            QFile job(path);
            // Latin-1 turns any byte into a character, so binary data in a job cannot break the
            // decoding. A file that does not open yields an empty match and is counted with those
            // that have no id. The counter is added to, not reset, so the caller starts it at
            // zero.
            const auto match = job.open(QIODevice::ReadOnly) ? label.match(QString::fromLatin1(job.readAll()))
                                                             : QRegularExpressionMatch();
            if (match.hasMatch())
                ++ids[match.captured(1).toLongLong()];
            else
                ++unreadable;
        }
        return ids;
    }

private Q_SLOTS:
    void a_shift_of_four_stations_keeps_its_invariants()
    {
        korva::test::TestDatabase database;
        QTemporaryDir jobs;
        const QString name = QStringLiteral("shift-test");
        // Must stay the same text as in cleanup(), or the connection would be left open after the
        // test.
        const QSqlDatabase admin = database.connectAdmin(name);
        // The highest id before the run separates the shift's weighings from those the database
        // came with; an empty table gives 0, so every later id counts as new.
        const qint64 before = count(admin, QStringLiteral("SELECT coalesce(max(id_pesagem_desossa), 0) "
                                                          "FROM korva_pec.pesagem_desossa"));
        // Returns and pallets are measured by the growth of their tables, so both counts have to
        // be taken before the tool starts.
        const qint64 returnsBefore = count(admin, QStringLiteral("SELECT count(*) FROM korva_pec.entrada_desossa_retorno"));
        const qint64 palletsBefore = count(admin, QStringLiteral("SELECT count(*) FROM korva_pcp.pallet"));
        // Half a minute of shift with a fixed seed. The limit of 300000 ms is ten times that,
        // leaving room for preparation and for the checks after the shift.
        const ProgramRun run = korva({QStringLiteral("shift"), QStringLiteral("--stations"), QStringLiteral("4"),
                                      QStringLiteral("--minutes"), QStringLiteral("0.5"), QStringLiteral("--seed"),
                                      QStringLiteral("5"), QStringLiteral("--url"), database.adminSettings().toUrl(),
                                      QStringLiteral("--jobs"), jobs.path()},
                                     300000);
        QVERIFY2(!run.crashed && run.exitCode == 0, qPrintable(run.describe()));
        QVERIFY2(run.out.contains(QStringLiteral("shift: every invariant holds")) && !run.out.contains(QStringLiteral("FAIL")),
                 qPrintable(run.describe()));
        // Progress goes to standard error, and the figures read below come from standard output.
        QVERIFY2(run.err.contains(QStringLiteral("recorded")), "no progress line");
        QVERIFY2(recordedIn(run.out, QStringLiteral("Balança")) > 0, qPrintable(run.out));
        QVERIFY2(recordedIn(run.out, QStringLiteral("Leitor")) > 0, qPrintable(run.out));
        // The figures: the confirms and the reads were timed, the server's CPU read.
        QVERIFY2(QRegularExpression(QStringLiteral("confirm pressed -> recorded and label sent: n=[1-9]")).match(run.out).hasMatch(),
                 qPrintable(run.out));
        // The first digit after n= must not be zero, so "n=0", a timing without samples, fails
        // while "n=12" passes.
        QVERIFY2(QRegularExpression(QStringLiteral("label read -> answer .*: n=[1-9]")).match(run.out).hasMatch(),
                 qPrintable(run.out));
        QVERIFY2(QRegularExpression(QStringLiteral("database server CPU: [0-9.]+ s in")).match(run.out).hasMatch(),
                 qPrintable(run.out));

        // The mix was run, not only planned: every kind of operation happened at least once.
        const Mix mix = mixIn(run.out);
        QVERIFY2(mix.written > 0, qPrintable(run.out));
        QVERIFY2(mix.typed > 0, qPrintable(run.out));
        // A hook has to carry at least two pieces to differ from a plain weighing: 3 hooks need 6
        // pieces or more.
        QVERIFY2(mix.hooks > 0 && mix.hookPieces >= 2 * mix.hooks, qPrintable(run.out));
        QVERIFY2(mix.palletReads > 0 && mix.palletBoxes > 0, qPrintable(run.out));
        QVERIFY2(mix.reversed > 0 && mix.reconsumed > 0, qPrintable(run.out));
        QVERIFY2(mix.returns > 0, qPrintable(run.out));

        // Read again: weighings, returns, pallets and label jobs against what the tool reported.
        {
            // A reversed weighing's row is deleted, so this counts what is left, not what was
            // written: 20 written and 3 reversed should leave 17.
            const qint64 weighings = count(admin, QStringLiteral("SELECT count(*) FROM korva_pec.pesagem_desossa p "
                                                                 "WHERE p.id_pesagem_desossa > :before "
                                                                 "AND p.usuario = 'operador'"),
                                           before);
            const qint64 typed = count(admin, QStringLiteral("SELECT count(*) FROM korva_pec.pesagem_desossa "
                                                             "WHERE id_pesagem_desossa > :before AND forma_entrada = 'M'"),
                                       before);
            // A hook's pieces carry the hook's tare; nothing else of the shift does.
            const qint64 hookPieces = count(admin, QStringLiteral("SELECT count(*) FROM korva_pec.pesagem_desossa "
                                                                  "WHERE id_pesagem_desossa > :before AND tara_gancheira > 0"),
                                            before);
            // Looks at the whole table, not just the new rows, since a box consumed before the
            // shift must not be consumed again by it. Weighings without a box are left out because
            // GROUP BY would gather their nulls into one group and report it as a duplicate.
            const qint64 boxesTwice = count(admin, QStringLiteral("SELECT count(*) FROM (SELECT p.id_lote_entrada "
                                                                  "FROM korva_pec.pesagem_desossa p "
                                                                  "WHERE p.id_lote_entrada IS NOT NULL "
                                                                  "GROUP BY p.id_lote_entrada HAVING count(*) > 1) d"));
            const qint64 lineLayout = count(admin, QStringLiteral("SELECT id_layout_etq_entrada_desossa FROM "
                                                                  "korva_pcp.linha_producao WHERE id_linha_producao = 1"));
            const qint64 returns =
                count(admin, QStringLiteral("SELECT count(*) FROM korva_pec.entrada_desossa_retorno")) - returnsBefore;
            // The pallets read were dismantled with every box consumed; the others were taken back.
            const qint64 pallets = count(admin, QStringLiteral("SELECT count(*) FROM korva_pcp.pallet")) - palletsBefore;
            // Counts pallets not dismantled that still hold a box whose number begins with 8; any
            // left over means that a pallet was neither consumed whole nor taken back.
            const qint64 standing = count(admin, QStringLiteral("SELECT count(*) FROM korva_pcp.pallet p WHERE "
                                                                "p.data_desmontagem IS NULL AND EXISTS (SELECT 1 FROM "
                                                                "korva_pcp.lote_entrada l WHERE l.id_pallet = p.id_pallet "
                                                                "AND l.numero_caixa LIKE '8%')"));
            QCOMPARE(weighings, qint64(mix.written - mix.reversed));
            QCOMPARE(typed, qint64(mix.typed));
            QCOMPARE(hookPieces, qint64(mix.hookPieces));
            QCOMPARE(boxesTwice, qint64(0));
            QCOMPARE(lineLayout, qint64(2));
            QCOMPARE(returns, qint64(mix.returns));
            // For example, 4 new pallets must match 12 boxes in the tool's figures. A pallet
            // prepared but not read would raise the left side alone.
            QCOMPARE(pallets * 3, qint64(mix.palletBoxes)); // three boxes a pallet
            QCOMPARE(standing, qint64(0));

            // One job per weighing but a hook's inner pieces; the reversed weighings' jobs stay.
            int unreadable = 0;
            const QMap<qint64, int> labelled = labelledIds(jobs.path(), unreadable);
            QCOMPARE(unreadable, 0);
            // The second column tells a hook piece from other weighings, because a missing label
            // is allowed for the first kind and not for the second.
            Query live(admin, QStringLiteral("SELECT id_pesagem_desossa, tara_gancheira > 0 FROM korva_pec.pesagem_desossa "
                                             "WHERE id_pesagem_desossa > :before"));
            live.bind(QStringLiteral(":before"), before).exec();
            QSet<qint64> liveIds;
            int unlabelledHookPieces = 0;
            int unlabelledOthers = 0;
            while (live.next()) {
                const qint64 id = live.value(0).toLongLong();
                liveIds.insert(id);
                // The conditional picks which of the two counters is incremented.
                if (!labelled.contains(id))
                    ++(live.value(1).toBool() ? unlabelledHookPieces : unlabelledOthers);
            }
            int jobsOfGone = 0;
            for (auto it = labelled.cbegin(); it != labelled.cend(); ++it) {
                QCOMPARE(it.value(), 1);
                // A job whose id has no row any more belongs to a reversed weighing. The totals
                // agree if each reversed weighing had been labelled once before it was taken back.
                jobsOfGone += liveIds.contains(it.key()) ? 0 : 1;
            }
            QCOMPARE(unlabelledOthers, 0);
            // One label covers a hook, so all its pieces but one stay without: 7 pieces on 3 hooks
            // leave 4 unlabelled.
            QCOMPARE(unlabelledHookPieces, mix.hookPieces - mix.hooks);
            QCOMPARE(jobsOfGone, mix.reversed);
        }
    }
    // Runs even when a check ended the test early, and also after the refusal rows, which open no
    // connection. By then the test's own QSqlDatabase copy is gone, as Qt wants before a
    // connection is removed.
    void cleanup() { korva::db::closeConnection(QStringLiteral("shift-test")); }

    // The checks on a small hand-made shift: a plain weighing, a hook of two pieces and a reversed
    // weighing, with the label jobs the stations' printers would hold. They accept exactly what
    // the stations reported and nothing else.
    void the_checks_accept_exactly_what_the_stations_reported_data()
    {
        // The text is a key that the test body compares with its own literals. A key misspelt on
        // either side changes nothing in the shift, and the row then fails for want of a broken
        // check.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("failing"); // the checks that fail, by the start of their names
        const QString weighings = QStringLiteral("weighings recorded");
        const QString labels = QStringLiteral("one label job per weighing");
        QTest::newRow("as reported") << "" << QStringList();
        // Four weighings reported and no reversal, against three rows in the database, break the
        // count; the job of the deleted weighing, now unexplained, breaks the labels.
        QTest::newRow("reversal not reported") << "forget reversal" << QStringList{weighings, labels};
        // Without the hook's record nothing excuses the inner piece for having no label, while the
        // number of weighings still agrees.
        QTest::newRow("hook not reported") << "forget hook" << QStringList{labels};
        QTest::newRow("an inner hook piece labelled") << "label inner piece" << QStringList{labels};
        QTest::newRow("a weighing's job missing") << "drop plain job" << QStringList{labels};
        QTest::newRow("a job printed twice") << "repeat plain job" << QStringList{labels};
        QTest::newRow("a job naming the wrong number") << "wrong number" << QStringList{labels};
        // The report expects 4 - 1 = 3 rows and finds 4. The names are listed in the order in
        // which the checks come back, since the comparison goes by position.
        QTest::newRow("a reversed weighing still there") << "keep reversed" << QStringList{weighings, labels};
        QTest::newRow("a return not reported") << "unreported return" << QStringList{QStringLiteral("returns balanced")};
        QTest::newRow("a standing pallet with a box consumed")
            << "pallet box" << QStringList{QStringLiteral("every pallet consumed whole")};
        QTest::newRow("the expired box weighed") << "expired box" << QStringList{QStringLiteral("no box refused")};
        QTest::newRow("an order's kept totals off by one weighing")
            << "totals off" << QStringList{QStringLiteral("order totals equal a recount")};
    }
    void the_checks_accept_exactly_what_the_stations_reported()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, failing);
        korva::test::TestDatabase database;
        const QSqlDatabase admin = database.connectAdmin(QStringLiteral("shift-test"));
        // Changes the database for the shift; restore() further down undoes it and needs this same
        // object.
        ShiftPlan plan = ShiftPlan::prepare(admin, 4, 1, 2);
        QVERIFY(plan.lineLabels);
        // The highest number in order 1, so the hand-made weighings can take top + 1 to top + 4
        // without meeting an existing one.
        const qint64 top = count(admin, QStringLiteral("SELECT coalesce(max(numero), 0) FROM korva_pec.pesagem_desossa "
                                                       "WHERE id_ordem_producao = 1"));
        // Inserts one weighing and returns the id the sequence gave it. An empty QVariant for the
        // box is stored as null, meaning a weighing without a box.
        auto weigh = [&admin](qint64 number, double hookTare, const QVariant& box) {
            Query insert(admin, QStringLiteral("INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, "
                                               "numero, peso, usuario, forma_entrada, tara_gancheira, id_lote_entrada) "
                                               "VALUES (nextval('korva_pec.sq_pesagem_desossa'), 1, :numero, 40, 'operador', "
                                               "'B', :tara, :box) RETURNING id_pesagem_desossa"));
            insert.bind(QStringLiteral(":numero"), number).bind(QStringLiteral(":tara"), hookTare).bind(QStringLiteral(":box"), box);
            return insert.scalar().toLongLong();
        };
        // Marks a box as consumed and returns its id. The box number goes in through count()'s
        // :before placeholder and is padded to the eight digits stored in the table: 123 is looked
        // up as "00000123".
        auto consume = [&admin](qint64 number) {
            const qint64 box = count(admin, QStringLiteral("SELECT id_lote_entrada FROM korva_pcp.lote_entrada "
                                                           "WHERE numero_caixa = lpad(CAST(:before AS bigint)::text, 8, '0')"),
                                     number);
            Query(admin, QStringLiteral("UPDATE korva_pcp.lote_entrada SET cancelado = 1 WHERE id_lote_entrada = :box"))
                .bind(QStringLiteral(":box"), box)
                .exec();
            return box;
        };
        const qint64 box = consume(plan.firstBox);
        const qint64 plain = weigh(top + 1, 0, box);
        // The two pieces share the hook tare of 1.5, which is what marks them as hook pieces; the
        // second closes the hook and is the one that gets the label.
        const qint64 inner = weigh(top + 2, 1.5, {});
        const qint64 last = weigh(top + 3, 1.5, {});
        const qint64 reversed = weigh(top + 4, 0, {});
        // The weighing is inserted and then deleted, not left out, because its id is still needed
        // for the label job and for the report.
        if (change != u"keep reversed")
            Query(admin, QStringLiteral("DELETE FROM korva_pec.pesagem_desossa WHERE id_pesagem_desossa = :id"))
                .bind(QStringLiteral(":id"), reversed)
                .exec();
        // Records a return against the plain weighing's box while the report stays silent about
        // it.
        if (change == u"unreported return")
            Query(admin, QStringLiteral("SELECT * FROM korva_pec.pkg_entrada_desossa_retorno__grava_retorno(1, :box, 2, 1, 0, "
                                        "1, 'DESOSSA01')"))
                .bind(QStringLiteral(":box"), box)
                .exec();

        QTemporaryDir jobs;
        int file = 0;
        // Writes one label in the layout the checks read. The counter gives each job a file of its
        // own, so a repeated label adds a second file and does not overwrite the first. The
        // numbers are padded to ten digits, 42 becoming 0000000042, and the file is closed, and so
        // flushed, when the lambda returns.
        auto print = [&jobs, &file](qint64 number, qint64 id) {
            QFile job(jobs.filePath(QStringLiteral("job-%1.prn").arg(++file)));
            QVERIFY(job.open(QIODevice::WriteOnly));
            job.write(QStringLiteral("^XA^FO40,40^A0N,40,40^FDOP %1 N %2 ID %3^FS^XZ")
                          .arg(1, 10, 10, QLatin1Char('0'))
                          .arg(number, 10, 10, QLatin1Char('0'))
                          .arg(id, 10, 10, QLatin1Char('0'))
                          .toLatin1());
        };
        // In the "wrong number" row the id is right but the printed number is the next one: with
        // top at 10 the label says 12 for weighing 11.
        if (change != u"drop plain job")
            print(change == u"wrong number" ? top + 2 : top + 1, plain);
        if (change == u"repeat plain job")
            print(top + 1, plain);
        if (change == u"label inner piece")
            print(top + 2, inner);
        print(top + 3, last);
        // Printed although the row is gone: a reversal does not take back a label that has already
        // left the printer.
        print(top + 4, reversed);
        ShiftReport report;
        // One plain weighing, two hook pieces and the reversed one, which still counts as
        // recorded; the reversal is subtracted by way of report.reversed.
        report.weighings = 4;
        // The number top + 4 is free again because the reversed weighing was deleted in this row.
        // The count is raised to 5 so that the weighing and label checks still hold and the pallet
        // check alone fails.
        if (change == u"pallet box") {
            // Recorded and labelled as it should be, but its pallet was not dismantled.
            print(top + 4, weigh(top + 4, 0, consume(plan.firstBox + plan.boxCount)));
            report.weighings = 5;
        }
        // The box number is kept as text, so it is converted to a number here and padded back to
        // eight digits by consume(). Here too the count goes up to 5, to leave a single broken
        // check.
        if (change == u"expired box") {
            // Weighed and labelled as it should be, but the box was refused at its reading.
            const qint64 expired = consume(QByteArray(ShiftPlan::kExpiredBox).toLongLong());
            print(top + 4, weigh(top + 4, 0, expired));
            report.weighings = 5;
        }
        // Raises the stored count without adding a weighing, so the kept totals and a recount
        // differ by one.
        if (change == u"totals off")
            Query(admin, QStringLiteral("UPDATE korva_pec.total_ordem_pesagem SET qtde_reg = qtde_reg + 1 "
                                        "WHERE id_ordem_producao = 1"))
                .exec();
        if (change != u"forget reversal")
            report.reversed << reversed;
        // Names the hook by the number of its last piece, top + 3, and gives it 2 pieces; this is
        // what explains the missing label of top + 2.
        if (change != u"forget hook")
            report.hooks << HookRecord{1, top + 3, 2};
        const QList<ShiftCheck> checks = checkShift(admin, plan, report, readLabelJobs({jobs.path()}));
        // Comes after the checks, which look at the database as the shift left it, and before the
        // verdict, so a failing row is restored too.
        plan.restore(admin);
        QStringList broken;
        for (const ShiftCheck& check : checks)
            if (!check.holds)
                broken << check.name + QStringLiteral(" (") + check.detail + u')';
        // Equal sizes are required first, which keeps broken.at(i) within range. The comparison is
        // by beginning because each broken name has the check's detail appended for the failure
        // message.
        bool asExpected = broken.size() == failing.size();
        for (qsizetype i = 0; asExpected && i < failing.size(); ++i)
            asExpected = broken.at(i).startsWith(failing.at(i));
        QVERIFY2(asExpected, qPrintable(broken.join(u'\n')));
    }

    void refuses_a_shift_it_cannot_run_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        // The address leads to a socket folder that should not exist, so a refusal with the right
        // reason shows that the options are examined before a connection is tried.
        QTest::newRow("no stations") << QStringList{"shift", "--stations", "0", "--url", "postgresql://x@/y?host=/nowhere"}
                                     << "--stations takes";
        QTest::newRow("minutes not a number") << QStringList{"shift", "--minutes", "abc", "--url", "postgresql://x@/y?host=/nowhere"}
                                              << "--minutes takes";
        // This row and the surplus argument give no --url at all: their own mistake has to be the
        // one reported, not the absent address.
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
        // The usage text must be that of shift itself, not the tool's general one.
        QVERIFY2(run.err.contains(reason) && run.err.contains(QStringLiteral("usage: korva shift")),
                 qPrintable(run.describe()));
    }
};

KORVA_TEST(KorvaShiftTest)
#include "korva_shift_test.moc"
