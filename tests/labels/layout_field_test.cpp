/*
 * Each case here builds one CampoLayout, has the labels code turn it into a select-list expression
 * and lets the server evaluate it over a small data statement, so expected values are the server's
 * own output. A data row passes through field(), which fills the struct, and printed(), which
 * finds the column kinds, asks for the expression and reads back a single value. The database
 * fixture is created before the first test and shared by the rest. Failures are expected as
 * db::DbError, and one test checks the expression's text without running it.
 */
#include "db/db_error.h"
#include "db/query.h"
#include "labels/layout_query.h"
#include "labels_fixture.h"
#include "test_registry.h"

#include <QtTest>

using namespace korva;
using labels::CampoLayout;

namespace {

// The value one field prints for the single row of a data statement, run on the server.
QString printed(const QString& statement, const CampoLayout& campo, bool gerador = false)
{
    const QSqlDatabase connection = db::database();
    // LIMIT 0 fetches no row, yet the result still describes its columns by name and type, which
    // is what layoutColumnsOf reads. The expression depends on the kind of column, so this must
    // come before it is built.
    db::Query shape(connection, QStringLiteral("SELECT * FROM (") + statement + QStringLiteral(") AS d LIMIT 0"));
    shape.exec();
    const labels::LayoutColumns columns = labels::layoutColumnsOf(shape.record());
    // The last argument tells that this is the first expression of the list. With false the text
    // starts with a comma, as hex_field_is_named_apart shows, and could not stand alone here.
    const QString list = gerador ? labels::AdicionarCampoLayoutGerador(campo, columns, true)
                                 : labels::AdicionarCampoLayout(campo, columns, true);
    // A field that yields no expression leaves no select list to run. The marker keeps this case
    // apart from a field that prints an empty string.
    if (list.isEmpty())
        return QStringLiteral("<nothing>");
    db::Query run(connection, labels::wrapLayoutStatement(list, statement));
    return run.scalar().toString();
}

// Fills a field of record 1. It leaves eliminaEspacoVazio alone, so generator_field_prints sets
// that member on the result.
CampoLayout field(int fixo, const QString& tipo, const QString& conteudo, const QString& formato, int tamanho)
{
    CampoLayout campo;
    campo.ordemRegistro = 1;
    campo.fixo = fixo;
    campo.tipo = tipo;
    campo.conteudo = conteudo;
    campo.formato = formato;
    // A 0 in the test tables means no width and becomes a null QVariant, while 10 becomes
    // QVariant(10). padded_field_without_width_fails depends on the null.
    campo.tamanho = tamanho == 0 ? QVariant() : QVariant(tamanho);
    return campo;
}

} // namespace

// One field of a layout, as the server prints it: fixed text and columns of each kind, free or
// padded to the field's width.
class LayoutFieldTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::LabelsDatabase> m_database;

private Q_SLOTS:
    void initTestCase() { m_database = std::make_unique<test::LabelsDatabase>(); }
    void cleanupTestCase() { m_database.reset(); }

    void field_prints_data()
    {
        // Names and types must match the QFETCH calls in field_prints. Plain literals fit the
        // QString columns because QTestData stores a const char* as a QString.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("fixo");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("conteudo");
        QTest::addColumn<QString>("formato");
        QTest::addColumn<int>("tamanho");
        QTest::addColumn<QString>("expected");

        const QString number = QStringLiteral("SELECT 1234.5 AS \"PESO\"");
        // G and D print as point and comma, and FM drops the padding blanks, so 1234.5 becomes
        // 1.234,50.
        QTest::newRow("national separators") << number << 0 << "V" << "PESO" << "FM9G999D00" << 0 << "1.234,50";
        QTest::newRow("national separators, lower-case mask") << number << 0 << "V" << "PESO" << "fm9g999d00" << 0 << "1.234,50";
        // The formatted number has 8 characters, so a width of 10 adds two blanks on the right.
        QTest::newRow("padded number") << number << 1 << "V" << "PESO" << "FM9G999D00" << 10 << "1.234,50  ";
        // Without FM the server keeps a place for the sign and gives " 0042". The padded field
        // drops that blank first and then fills "0042" up to 6, whereas the free field in the next
        // row keeps it.
        QTest::newRow("padded number loses the sign blank") << QStringLiteral("SELECT 42 AS \"N\"") << 1 << "V" << "N"
                                                              << "0000" << 6 << "0042  ";
        QTest::newRow("free number keeps the sign blank") << QStringLiteral("SELECT 42 AS \"N\"") << 0 << "V" << "N"
                                                            << "0000" << 0 << " 0042";
        // This mask spells its separators out instead of using G and D, so they are not exchanged
        // and the result stays 1,234.50.
        QTest::newRow("point and comma of the mask as written") << number << 0 << "V" << "PESO" << "FM9,999.00" << 0
                                                                 << "1,234.50";
        // The comma, the point and the letter D inside the quotes must survive, while the G and D
        // outside them still become national separators.
        QTest::newRow("quoted text of a national mask as written")
            << number << 0 << "V" << "PESO" << "FM9G990D00\" kg, liq. D\"" << 0 << "1.234,50 kg, liq. D";
        QTest::newRow("quoted text of a mask without D and G as written")
            << number << 0 << "V" << "PESO" << "FM9990.00\" kg, liq.\"" << 0 << "1234.50 kg, liq.";
        QTest::newRow("float column") << QStringLiteral("SELECT 2.5::float8 AS \"P\"") << 0 << "V" << "P" << "FM0D000"
                                      << 0 << "2,500";
        QTest::newRow("bigint column") << QStringLiteral("SELECT 1234567::bigint AS \"B\"") << 0 << "V" << "B"
                                       << "FM9G999G999" << 0 << "1.234.567";
        QTest::newRow("small integer column") << QStringLiteral("SELECT 7::smallint AS \"S\"") << 0 << "V" << "S"
                                              << "FM00" << 0 << "07";
        // In a date mask the letter D belongs to the day and must not be treated as a decimal
        // sign.
        QTest::newRow("timestamp") << QStringLiteral("SELECT TIMESTAMP '2026-03-05 14:07:00' AS \"D\"") << 0 << "V"
                                   << "D" << "DD/MM/YYYY HH24:MI" << 0 << "05/03/2026 14:07";
        QTest::newRow("padded date") << QStringLiteral("SELECT DATE '2026-03-05' AS \"D\"") << 1 << "V" << "D"
                                     << "DD/MM/YY" << 10 << "05/03/26  ";
        QTest::newRow("string") << QStringLiteral("SELECT 'abc'::varchar AS \"T\"") << 0 << "V" << "T" << "" << 0 << "abc";
        QTest::newRow("padded string") << QStringLiteral("SELECT 'abc'::varchar AS \"T\"") << 1 << "V" << "T" << "" << 5
                                       << "abc  ";
        // The width is also an upper limit: six characters in a width of 3 lose the last three.
        QTest::newRow("padded string cut to the width") << QStringLiteral("SELECT 'abcdef'::text AS \"T\"") << 1 << "V"
                                                        << "T" << "" << 3 << "abc";
        // A null still fills its four places, otherwise the fields after it on a fixed-width line
        // would shift left.
        QTest::newRow("padded null keeps the width") << QStringLiteral("SELECT NULL::varchar AS \"T\"") << 1 << "V"
                                                     << "T" << "" << 4 << "    ";
        // PostgreSQL folds the unquoted alias to lower case, so finding it as PESO shows that the
        // lookup ignores case.
        QTest::newRow("column named in lower case") << QStringLiteral("SELECT 'x'::text AS peso") << 0 << "V" << "PESO"
                                                    << "" << 0 << "x";
        // In SQL the doubled quote stands for one, so the column is really named A"B. Its name has
        // to be quoted again when the expression is built.
        QTest::newRow("column name with a double quote") << QStringLiteral("SELECT 'q'::text AS \"A\"\"B\"") << 0 << "V"
                                                         << "A\"B" << "" << 0 << "q";
        QTest::newRow("constant") << number << 0 << "F" << "^XA^FO50,50" << "" << 0 << "^XA^FO50,50";
        QTest::newRow("constant with a quote") << number << 0 << "F" << "it's" << "" << 0 << "it's";
        // The apostrophe would end an SQL literal if it were not escaped. The text must come back
        // character for character, and field_prints then checks that the table still exists.
        QTest::newRow("constant that looks like SQL") << number << 0 << "F" << "x'); DROP TABLE korva_ven.layout_exp; --"
                                                      << "" << 0 << "x'); DROP TABLE korva_ven.layout_exp; --";
        QTest::newRow("constant that looks like a parameter") << number << 0 << "F" << "Hora :LOTE" << "" << 0
                                                               << "Hora :LOTE";
        QTest::newRow("padded constant") << number << 1 << "F" << "AB" << "" << 4 << "AB  ";
        // For this column kind no expression is built at all, so printed() returns its marker.
        QTest::newRow("boolean column prints nothing") << QStringLiteral("SELECT true AS \"B\"") << 0 << "V" << "B"
                                                       << "" << 0 << "<nothing>";
    }
    void field_prints()
    {
        QFETCH(QString, statement);
        QFETCH(int, fixo);
        QFETCH(QString, tipo);
        QFETCH(QString, conteudo);
        QFETCH(QString, formato);
        QFETCH(int, tamanho);
        QFETCH(QString, expected);
        QCOMPARE(printed(statement, field(fixo, tipo, conteudo, formato, tamanho)), expected);
        // Runs after each row. The count fails if the table was dropped, and is 0 if it was
        // emptied.
        QCOMPARE(db::Query(QStringLiteral("SELECT count(*) FROM korva_ven.layout_exp")).scalar().toInt() > 0, true);
    }

    // The generator's fields: "U" reads a column like "V"; trimming replaces padding.
    void generator_field_prints_data()
    {
        // Statement and mask are missing here because generator_field_prints uses the same ones
        // for each row: T is ' ab ', N is 1234.5 and the mask is FM9G999D0.
        QTest::addColumn<int>("fixo");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("conteudo");
        QTest::addColumn<int>("tamanho");
        QTest::addColumn<int>("elimina");
        QTest::addColumn<QString>("expected");
        // The value already has 4 characters, so a width of 8 adds four blanks on the right and
        // keeps the leading one.
        QTest::newRow("padded string") << 1 << "V" << "T" << 8 << 0 << " ab     ";
        // Trimming wins over the fixed width: both outer blanks go and the 8 is ignored.
        QTest::newRow("trimmed string instead of padded") << 1 << "V" << "T" << 8 << 1 << "ab";
        QTest::newRow("free string trimmed") << 0 << "V" << "T" << 0 << 1 << "ab";
        QTest::newRow("free string as it is") << 0 << "V" << "T" << 0 << 0 << " ab ";
        QTest::newRow("hex column") << 0 << "U" << "T" << 0 << 0 << " ab ";
        QTest::newRow("trimmed constant") << 0 << "F" << "  c  " << 0 << 1 << "c";
        QTest::newRow("padded number") << 1 << "V" << "N" << 7 << 0 << "1.234,5";
    }
    void generator_field_prints()
    {
        QFETCH(int, fixo);
        QFETCH(QString, tipo);
        QFETCH(QString, conteudo);
        QFETCH(int, tamanho);
        QFETCH(int, elimina);
        QFETCH(QString, expected);
        CampoLayout campo = field(fixo, tipo, conteudo, QStringLiteral("FM9G999D0"), tamanho);
        campo.eliminaEspacoVazio = elimina;
        QCOMPARE(printed(QStringLiteral("SELECT ' ab '::varchar AS \"T\", 1234.5 AS \"N\""), campo, true), expected);
    }

    void hex_field_is_named_apart()
    {
        // The column map is written by hand, so this test needs no query.
        const labels::LayoutColumns columns{{QStringLiteral("T"), {QStringLiteral("T"), labels::ColumnKind::String}}};
        const QString expression = labels::AdicionarCampoLayoutGerador(field(0, QStringLiteral("U"), QStringLiteral("T"), {}, 0),
                                                                       columns, false);
        // Passing false makes this a later field of the list, hence the leading comma. The 1 in
        // the alias agrees with the record number set by field().
        QVERIFY2(expression.startsWith(QStringLiteral("\n, ")), qPrintable(expression));
        QVERIFY2(expression.endsWith(QStringLiteral(" AS X1UNICODE")), qPrintable(expression));
    }

    void field_naming_a_missing_column_fails()
    {
        // Caught by hand because the message is compared as well as the exception type. QFAIL is
        // reached only when nothing was thrown.
        try {
            printed(QStringLiteral("SELECT 1 AS \"A\""), field(0, QStringLiteral("V"), QStringLiteral("NOPE"), {}, 0));
            QFAIL("a missing column was printed");
        } catch (const db::DbError& error) {
            QCOMPARE(error.message(), QStringLiteral("Campo \"NOPE\" não encontrado."));
        }
    }

    void padded_field_without_width_fails()
    {
        // A constant is used so that no column lookup can be the cause; what remains is a fixed
        // field with a null width.
        QVERIFY_THROWS_EXCEPTION(db::DbError, printed(QStringLiteral("SELECT 1 AS \"A\""),
                                                      field(1, QStringLiteral("F"), QStringLiteral("x"), {}, 0)));
    }
};

KORVA_TEST(LayoutFieldTest)
#include "layout_field_test.moc"
