/*
 * Layouts are stored in the test database, run with named parameters through labels::layoutLines
 * or a LayoutCache, and compared line by line. The result goes row by row, and within a row record
 * by record, each record joining its fields into one line. Tests that use layout 501 store it
 * again before running it, so they do not depend on what an earlier test left under that number.
 * The remaining tests use a number that must be missing and a layout that comes with the fixture's
 * database.
 */
#include "db/db_error.h"
#include "labels/layout_query.h"
#include "labels_fixture.h"
#include "test_registry.h"

#include <QtTest>

using namespace korva;
using test::Field;
using test::Record;

namespace {

// Layout numbers are passed as double, yet the messages expected below show this one as 501,
// without decimals.
constexpr double kLayout = 501;

// Two records of three fields each over a statement with one row per number up to :N.
QList<Record> twoRecords(int fixo = 0)
{
    // A field lists its type, content, mask and width. For row 1 the first record joins "A", "01"
    // and "-a" into A01-a, and the second gives Br1-b. The widths matter only when fixo is 1.
    return {Record{1, fixo, {Field{"F", "A", {}, 3}, Field{"V", "NUM", "FM00", 3}, Field{"F", "-a", {}, 3}}},
            Record{2, fixo, {Field{"F", "B", {}, 3}, Field{"V", "TXT", {}, 5}, Field{"F", "-b", {}, 3}}}};
}

// :N sets the number of rows, and 0 gives an empty series. ORDER BY fixes the row order that the
// expected lists rely on.
const QString kRows = QStringLiteral(
    "SELECT n AS \"NUM\", 'r' || n AS \"TXT\" FROM generate_series(1, CAST(:N AS int)) AS n ORDER BY n");

} // namespace

// A layout run with its parameters: one line per record and row.
class LayoutLinesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::LabelsDatabase> m_database;

    static QStringList run(const labels::LayoutParameters& parameters)
    {
        return labels::layoutLines(QString::fromLatin1(db::kDataBase), kLayout, parameters);
    }

private Q_SLOTS:
    void initTestCase() { m_database = std::make_unique<test::LabelsDatabase>(); }
    void cleanupTestCase() { m_database.reset(); }

    void records_become_lines_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("fixo");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one row") << 1 << 0 << QStringList{"A01-a", "Br1-b"};
        QTest::newRow("three rows") << 3 << 0
                                    << QStringList{"A01-a", "Br1-b", "A02-a", "Br2-b", "A03-a", "Br3-b"};
        // With widths 3, 3 and 3 the first record is "A  01 -a " before trimming. Only the outer
        // blank goes; those between fields stay.
        QTest::newRow("fixed width, trailing blanks trimmed") << 1 << 1 << QStringList{"A  01 -a", "B  r1   -b"};
        // Without rows the list itself is empty, unlike a layout without fields, which gives empty
        // lines.
        QTest::newRow("no rows") << 0 << 0 << QStringList{};
    }
    void records_become_lines()
    {
        QFETCH(int, rows);
        QFETCH(int, fixo);
        QFETCH(QStringList, expected);
        test::storeLayout(kLayout, kRows, twoRecords(fixo));
        QCOMPARE(run({{QStringLiteral("N"), rows}}), expected);
    }

    void layout_without_fields_gives_an_empty_line_per_row()
    {
        // No records means nothing to select, but the two rows still count and each gives one
        // empty string.
        test::storeLayout(kLayout, kRows, {});
        QCOMPARE(run({{QStringLiteral("N"), 2}}), (QStringList{QString(), QString()}));
    }

    // The destination's parameters, bound only where the statement names them, by any case.
    void parameters_are_bound_by_name()
    {
        // The statement spells :lote in lower case, names DATA_ABATE twice and uses :: casts,
        // which are not parameters. It ends in a comment without a line break, so SQL added on
        // that same line would be swallowed by the comment.
        test::storeLayout(kLayout,
                          QStringLiteral("SELECT CAST(:lote AS varchar) AS \"LOTE\", CAST(:DATA_ABATE AS timestamp) AS "
                                         "\"ABATE\", CAST(:DIA AS varchar)::date - CAST(:DATA_ABATE AS date) AS \"X\"\n"
                                         "-- a comment at the end"),
                          {Record{1, 0, {Field{"V", "LOTE"}, Field{"F", " "}, Field{"V", "ABATE", "DD/MM/YYYY"}}}});
        // DATA_PRODUCAO is offered but not named in the statement, so it must be left unbound
        // instead of causing an error.
        const labels::LayoutParameters parameters{{QStringLiteral("LOTE"), QStringLiteral("0042")},
                                                  {QStringLiteral("DATA_PRODUCAO"), QDate(2026, 3, 6)},
                                                  {QStringLiteral("DATA_ABATE"), QDate(2026, 3, 5)},
                                                  {QStringLiteral("DIA"), QStringLiteral("2026-03-07")}};
        // LOTE is bound as text and keeps its leading zeros. X is computed by the statement, but
        // no field prints it.
        QCOMPARE(run(parameters), QStringList{QStringLiteral("0042 05/03/2026")});
    }

    void statement_ending_in_a_semicolon()
    {
        // A semicolon left in place would end the statement too early once the field list is put
        // around it, so the blank, the semicolon and the line break must not matter.
        test::storeLayout(kLayout, kRows + QStringLiteral(" ;\n"), twoRecords());
        QCOMPARE(run({{QStringLiteral("N"), 1}}), (QStringList{"A01-a", "Br1-b"}));
    }

    void parameter_values_never_become_sql()
    {
        test::storeLayout(kLayout, QStringLiteral("SELECT CAST(:LOTE AS varchar) AS \"LOTE\""),
                          {Record{1, 0, {Field{"V", "LOTE"}}}});
        // The value comes back unchanged as a single line, which shows it was bound as data and
        // not pasted into the statement.
        const QString hostile = QStringLiteral("x'); DELETE FROM korva_ven.layout_exp; --");
        QCOMPARE(run({{QStringLiteral("LOTE"), hostile}}), QStringList{hostile});
    }

    void failures_carry_the_message_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("message");
        // N is offered by the test and LOTE is not, so the message must name LOTE and the layout
        // number.
        QTest::newRow("parameter nobody offers") << QStringLiteral("SELECT :N AS \"NUM\", :LOTE AS \"L\"")
                                                 << QStringLiteral("Parâmetro (LOTE) informado no SQL do Layout de "
                                                                   "Etiqueta (501) não previsto na Rotina de Impressão");
        // N is bound as 1, so the divisor is 1 - 1 = 0 and the error comes from the server while
        // the statement runs.
        QTest::newRow("statement the server refuses") << QStringLiteral("SELECT 1 / (CAST(:N AS int) - 1) AS \"NUM\"")
                                                      << QStringLiteral("division by zero");
        QTest::newRow("field naming a missing column") << QStringLiteral("SELECT CAST(:N AS int) AS \"OTHER\"")
                                                       << QStringLiteral("Campo \"NUM\" não encontrado.");
        // Blanks alone count as an empty statement.
        QTest::newRow("empty statement") << QStringLiteral("  ")
                                         << QStringLiteral("O campo Comando SQL do Layout Etiqueta (501) está vazio. "
                                                           "Por favor verifique.");
    }
    void failures_carry_the_message()
    {
        QFETCH(QString, statement);
        QFETCH(QString, message);
        test::storeLayout(kLayout, statement, {Record{1, 0, {Field{"V", "NUM"}}}});
        try {
            run({{QStringLiteral("N"), 1}});
            QFAIL("the layout printed");
        } catch (const db::DbError& error) {
            // Only a part is compared, because a server error can carry more text than the words
            // expected here.
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
    }

    // A kept layout is read once; one that fails is read again at the next label, so a layout
    // mended meanwhile prints without the station being reopened.
    void a_kept_layout_is_read_again_after_a_failure()
    {
        const QString connection = QString::fromLatin1(db::kDataBase);
        const labels::LayoutParameters one{{QStringLiteral("N"), 1}};
        // With N = 1 the quotient is 1 and prints as 01. With N = 0 the same statement divides by
        // zero, which lets the test make the kept layout fail at will.
        test::storeLayout(kLayout, QStringLiteral("SELECT CAST(:N AS int) / CAST(:N AS int) AS \"NUM\", 'r' AS \"TXT\""),
                          twoRecords());
        labels::LayoutCache cache;
        QCOMPARE(cache.lines(connection, kLayout, one), (QStringList{"A01-a", "Br-b"}));

        // The stored layout now gives Br1-b, but the cache still answers Br-b because it has not
        // read the table again.
        test::storeLayout(kLayout, kRows, twoRecords());
        QCOMPARE(cache.lines(connection, kLayout, one), (QStringList{"A01-a", "Br-b"})); // the layout read first
        // The new statement would return no rows for N = 0 and raise nothing, so the exception
        // also proves that the old one was still in use. The failure makes the cache drop it, and
        // the next call reads the new layout.
        QVERIFY_THROWS_EXCEPTION(db::DbError, cache.lines(connection, kLayout, {{QStringLiteral("N"), 0}}));
        QCOMPARE(cache.lines(connection, kLayout, one), (QStringList{"A01-a", "Br1-b"}));
    }

    void missing_layout_fails()
    {
        QVERIFY_THROWS_EXCEPTION(db::DbError, labels::layoutLines(QString::fromLatin1(db::kDataBase), 999999, {}));
    }

    // The label generator's worker runs layouts on a connection of its own, known by its Qt name.
    void runs_on_a_connection_named_by_qt()
    {
        test::storeLayout(kLayout, kRows, twoRecords());
        QCOMPARE(labels::layoutLines(QString::fromLatin1(test::LabelsDatabase::kAdminConnection), kLayout,
                                     {{QStringLiteral("N"), 1}}),
                 (QStringList{"A01-a", "Br1-b"}));
    }

    // The demo plant's destination layout, with the parameters the station hands it.
    void demo_destination_layout()
    {
        // Layout 3 is not stored by this test. The dates are handed over as QDate and must come
        // out day first.
        const labels::LayoutParameters parameters{{QStringLiteral("LOTE"), QStringLiteral("0007")},
                                                  {QStringLiteral("DATA_PRODUCAO"), QDate(2026, 3, 6)},
                                                  {QStringLiteral("DATA_ABATE"), QDate(2026, 3, 5)},
                                                  {QStringLiteral("DIA"), QStringLiteral("12")}};
        QCOMPARE(labels::layoutLines(QString::fromLatin1(db::kDataBase), 3, parameters),
                 (QStringList{"^XA^FO40,40^A0N,30,30^FDLote 0007 Dia 12^FS",
                              "^FO40,80^A0N,30,30^FDProd. 06/03/2026 Abate 05/03/2026^FS", "^XZ"}));
    }
};

KORVA_TEST(LayoutLinesTest)
#include "layout_lines_test.moc"
