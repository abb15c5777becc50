/*
 * Checks label printing from templates, from the pure text filling in preencherModelo up to whole
 * jobs sent by ImprimirEtiquetaZPL. The printing tests store layout 601 in the test database,
 * print to a fake queue or to a file in a temporary folder, and compare the exact bytes. Each test
 * stores the layout it needs before printing, so none relies on the statement or template left by
 * another. Failures must surface as a DbError with the exact message.
 */
#include "db/db_error.h"
#include "labels/etiqueta_zpl.h"
#include "labels_fixture.h"
#include "platform/formats.h"
#include "printer_fakes.h"
#include "test_registry.h"

#include <QtTest>

using namespace korva;
using labels::TipoDados;
using labels::TParametrosEtiquetaList;

namespace {

constexpr double kLayout = 601;

// Gives three rows with N running from 1 to 3 and the box number repeated in each. The quoted
// aliases keep their upper case in PostgreSQL, and ORDER BY fixes the order in which the jobs are
// compared. As the text ends there, a test can append a LIMIT clause.
const QString kRows = QStringLiteral(
    "SELECT n AS \"N\", CAST(:NUMERO_CAIXA AS varchar) AS \"NUMERO_CAIXA\" FROM generate_series(1, 3) AS n ORDER BY n");

// The parameter is added in lower case although the statements write :NUMERO_CAIXA, so the
// printing tests also depend on parameter names matching regardless of case.
TParametrosEtiquetaList caixa(const QVariant& numero = QStringLiteral("00000123"))
{
    TParametrosEtiquetaList list;
    list.Add(QStringLiteral("numero_caixa"), numero, TipoDados::String);
    return list;
}

} // namespace

// Template layouts: each row of the statement fills the template and is one job on the printer.
class TemplateLabelTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::LabelsDatabase> m_database;
    QTemporaryDir m_folder;
    QByteArray m_clientName;

    // Stores the layout with its 203 dpi template and, when a column is named, fills that one too.
    // A column name cannot be a bound value, so it is inserted into the statement text, while the
    // template itself is bound.
    void storeTemplate(const QString& sql, const QString& template203, const QString& column = {},
                       const QString& other = {})
    {
        test::storeLayout(kLayout, sql, {}, 1, 1, template203);
        if (!column.isEmpty())
            db::Query(test::LabelsDatabase::admin(),
                      QStringLiteral("UPDATE korva_ven.layout_exp SET %1 = :t WHERE id_layout_exp = :id").arg(column))
                .bind("t", other)
                .bind("id", kLayout)
                .exec();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_clientName = qgetenv("ClientName");
        // Names the station whose row in parametro_balanca the resolution test changes. The
        // previous value is kept so that cleanupTestCase can put it back for the tests that follow
        // in the same process.
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::LabelsDatabase>();
    }
    void cleanupTestCase()
    {
        m_database.reset();
        qputenv("ClientName", m_clientName);
    }

    void template_is_filled_data()
    {
        QTest::addColumn<QString>("modelo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("twice") << "^FD<<PESO_LIQUIDO>>^FS^FD<<PESO_LIQUIDO>>^FS" << "^FD12,5^FS^FD12,5^FS";
        // Paired with the next row: a placeholder written only in lower case is left alone, but
        // once the upper-case form occurs in the template, both spellings are replaced.
        QTest::newRow("only in lower case stays") << "^FD<<peso_liquido>>^FS" << "^FD<<peso_liquido>>^FS";
        QTest::newRow("upper and lower case both replaced") << "<<PESO_LIQUIDO>>/<<peso_liquido>>" << "12,5/12,5";
        // The UNICODE prefix asks for the column's hex text to be turned into characters, four
        // digits each with the low byte first: 4F00 gives O, 6C00 gives l and E100 gives á.
        QTest::newRow("hex text decoded") << "^FD<<UNICODE DESCRICAO_HEX>>^FS" << "^FDOlá^FS";
        QTest::newRow("unknown name printed as written") << "<<LOTE>> <<NUMERO>>" << "<<LOTE>> 7";
        // TEXTO holds the text <<NUMERO>>, and NUMERO is a column with the value 7. Expecting the
        // placeholder rather than 7 pins down that inserted values are not scanned again, so data
        // cannot alter the label by looking like a placeholder.
        QTest::newRow("value holding a placeholder is not filled again") << "<<TEXTO>>" << "<<NUMERO>>";
    }
    void template_is_filled()
    {
        QFETCH(QString, modelo);
        QFETCH(QString, expected);
        // The decimal comma turns the number 12.5 into the expected "12,5"; set here so the result
        // does not depend on what another test left.
        platform::Formats::setSeparators(u',', u'.');
        const QStringList names{"PESO_LIQUIDO", "DESCRICAO_HEX", "NUMERO", "TEXTO"};
        const QVariantList values{12.5, QStringLiteral("4F006C00E100"), 7, QStringLiteral("<<NUMERO>>")};
        QCOMPARE(labels::preencherModelo(modelo, names, values), expected);
    }

    // PostgreSQL reports an unquoted column name in lower case; the template writes it in upper case.
    void placeholder_matches_the_column_whatever_its_case_data()
    {
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("modelo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unquoted name") << "peso_liquido" << "^FD<<PESO_LIQUIDO>>^FS" << "^FD12,5^FS";
        QTest::newRow("unquoted name, lower-case placeholder only") << "peso_liquido" << "<<peso_liquido>>"
                                                                     << "<<peso_liquido>>";
        // A quoted name keeps its mixed case, so the template may use either the exact name or its
        // upper-case form.
        QTest::newRow("quoted mixed-case name") << "Peso" << "<<Peso>>/<<PESO>>" << "12,5/12,5";
        QTest::newRow("unquoted hex column") << "descricao_hex" << "<<UNICODE DESCRICAO_HEX>>" << "Olá";
    }
    void placeholder_matches_the_column_whatever_its_case()
    {
        QFETCH(QString, coluna);
        QFETCH(QString, modelo);
        QFETCH(QString, expected);
        platform::Formats::setSeparators(u',', u'.');
        // The value follows from the column name: a name containing "hex" gets encoded text, the
        // others get the number 12.5.
        const QVariant valor = coluna.contains(QStringLiteral("hex")) ? QVariant(QStringLiteral("4F006C00E100"))
                                                                      : QVariant(12.5);
        QCOMPARE(labels::preencherModelo(modelo, {coluna}, {valor}), expected);
    }

    void every_row_is_a_job_and_a_use()
    {
        storeTemplate(kRows, QStringLiteral("^XA^FD<<NUMERO_CAIXA>>-<<N>>^FS^XZ"));
        // Clears the date of use first; otherwise a date from an earlier print would satisfy the
        // final check even if this print recorded nothing.
        test::LabelsDatabase::exec(QStringLiteral("UPDATE korva_ven.layout_exp SET data_utilizacao = NULL WHERE id_layout_exp = 601"));
        test::FakePrintQueue queue;
        QVERIFY(labels::ImprimirEtiquetaZPL(caixa(), QStringLiteral("TSPRN"), {}, QStringLiteral("1"), kLayout));
        QCOMPARE(queue.jobs(), 3);
        // Job i comes from row i + 1, so the first one reads 00000123-1 and the last 00000123-3.
        // Each job ends with a carriage return and line feed that the template does not contain.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(queue.printed(i), QByteArray("^XA^FD00000123-") + QByteArray::number(i + 1) + "^FS^XZ\r\n");
        QVERIFY(!db::Query(QStringLiteral("SELECT data_utilizacao FROM korva_ven.layout_exp WHERE id_layout_exp = 601"))
                     .scalar()
                     .isNull());
    }

    void no_rows_prints_nothing()
    {
        // LIMIT 0 keeps the statement valid but empties its result. That counts as success, and
        // the output file is not even created.
        storeTemplate(kRows + QStringLiteral(" LIMIT 0"), QStringLiteral("^XA^XZ"));
        QVERIFY(labels::ImprimirEtiquetaZPL(caixa(), m_folder.filePath("none.prn"), {}, QStringLiteral("1"), kLayout));
        QVERIFY(!QFile::exists(m_folder.filePath("none.prn")));
    }

    void alternative_statement_replaces_the_layouts()
    {
        storeTemplate(kRows, QStringLiteral("<<X>>"));
        const QString port = m_folder.filePath("alternative.prn");
        // Only the statement is replaced: the template is still the layout's <<X>>, which the
        // given statement fills with "alt". The box number is offered but not used by that
        // statement, and this is no error.
        QVERIFY(labels::ImprimirEtiquetaZPL(caixa(), port, QStringLiteral("SELECT 'alt' AS \"X\""), QStringLiteral("1"),
                                            kLayout));
        QCOMPARE(test::fileBytes(port), QByteArray("alt\r\n"));
    }

    void resolution_comes_from_the_station_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("203 dpi") << QVariant(1) << QByteArray("t203\r\n");
        QTest::newRow("300 dpi") << QVariant(2) << QByteArray("t300\r\n");
        QTest::newRow("600 dpi") << QVariant(3) << QByteArray("t600\r\n");
        // A station without a stored resolution gets the 203 dpi template, the same as one that
        // stores 1.
        QTest::newRow("none set") << QVariant() << QByteArray("t203\r\n");
    }
    void resolution_comes_from_the_station()
    {
        QFETCH(QVariant, stored);
        QFETCH(QByteArray, expected);
        // The three templates hold different texts, so the printed bytes tell which column was
        // chosen.
        storeTemplate(QStringLiteral("SELECT 1 AS \"N\""), QStringLiteral("t203"), "layout_etiqueta_300dpi", "t300");
        db::Query(test::LabelsDatabase::admin(),
                  QStringLiteral("UPDATE korva_ven.layout_exp SET layout_etiqueta_600dpi = 't600' WHERE id_layout_exp = 601"))
            .exec();
        db::Query(test::LabelsDatabase::admin(),
                  QStringLiteral("UPDATE korva_pcp.parametro_balanca SET resolucao_impressora_zebra = :r "
                                 "WHERE estacao = 'DESOSSA01'"))
            .bind("r", stored.isValid() ? stored : QVariant(QMetaType::fromType<int>()))
            .exec();
        const QString port = m_folder.filePath("resolution.prn");
        // The resolution argument is left empty here, unlike in the other printing tests, so that
        // the station's stored value decides.
        QVERIFY(labels::ImprimirEtiquetaZPL(caixa(), port, {}, {}, kLayout));
        QCOMPARE(test::fileBytes(port), expected);
    }

    void failures_print_nothing_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("resolucao");
        QTest::addColumn<int>("novoLayout");
        QTest::addColumn<QString>("message");
        // The statement asks for LOTE, but caixa() offers only the box number. The message must
        // name both the parameter and the layout, so that the user can find the faulty statement.
        QTest::newRow("parameter not offered")
            << "SELECT CAST(:NUMERO_CAIXA AS varchar) AS A, CAST(:LOTE AS varchar) AS B" << "1" << 1
            << "Parâmetro (LOTE) informado no SQL do Layout de Etiqueta (601) não previsto na Rotina de Impressão";
        // The test stores only the 203 dpi template, so asking for resolution 2 meets an empty
        // column. It is refused instead of falling back to the template that exists.
        QTest::newRow("empty 300 dpi template") << "SELECT 1 AS A" << "2" << 1
                                                << "O campo Código ZPL 300 dpi do Layout Etiqueta (601) está vazio. "
                                                   "Por favor verifique.";
        QTest::newRow("empty statement") << " " << "1" << 1
                                         << "O campo Comando SQL do Layout Etiqueta (601) está vazio. Por favor verifique.";
        // The layout row exists, but with novoLayout 0 it is reported as not found, just as if it
        // were missing.
        QTest::newRow("older layout is not a template") << "SELECT 1 AS A" << "1" << 0
                                                        << "Layout Etiqueta (601) não localizado. Por favor verifique.";
    }
    void failures_print_nothing()
    {
        QFETCH(QString, sql);
        QFETCH(QString, resolucao);
        QFETCH(int, novoLayout);
        QFETCH(QString, message);
        test::storeLayout(kLayout, sql, {}, 1, novoLayout, QStringLiteral("^XA^XZ"));
        const QString port = m_folder.filePath("failed.prn");
        try {
            labels::ImprimirEtiquetaZPL(caixa(), port, {}, resolucao, kLayout);
            // Reached only when no exception came; QFAIL records the failure and leaves the test,
            // so a silent success cannot pass.
            QFAIL("the label printed");
        } catch (const db::DbError& error) {
            QCOMPARE(error.message(), message);
        }
        QVERIFY(!QFile::exists(port));
    }

    void parameter_of_the_wrong_type_is_refused()
    {
        storeTemplate(QStringLiteral("SELECT CAST(:ID_LOTE_ENTRADA AS numeric) AS \"N\""), QStringLiteral("<<N>>"));
        TParametrosEtiquetaList list;
        // The text "abc" is offered as a Float and cannot be converted. The refusal names the
        // parameter, its value and its type, the type as the number 6.
        list.Add(QStringLiteral("ID_LOTE_ENTRADA"), QStringLiteral("abc"), TipoDados::Float);
        try {
            labels::ImprimirEtiquetaZPL(list, m_folder.filePath("typed.prn"), {}, QStringLiteral("1"), kLayout);
            QFAIL("the label printed");
        } catch (const db::DbError& error) {
            QCOMPARE(error.message(),
                     QStringLiteral("Atenção Problemas no parâmetro ID_LOTE_ENTRADA com valor abc e tipo de dados 6"));
        }
    }
};

KORVA_TEST(TemplateLabelTest)
#include "template_label_test.moc"
