/*
 * Follows a product label from a database row to a barcode reader. Each data row inserts a
 * weighing for an order, builds the label from the stored layout, looks for the expected texts in
 * the ZPL, then draws the label to a PNG and has the external program zbarimg decode it. The
 * expected values come from the inserted weights, the id of the new row and today's date. The
 * weighing is deleted once the checks have passed.
 */
#include "labels/layout_query.h"
#include "labels/preview/zpl_raster.h"
#include "labels_fixture.h"
#include "test_registry.h"

#include <QDate>
#include <algorithm>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace korva;

namespace {

// The demo lines' label layout, printed by the station after each weighing.
constexpr double kLineLayout = 2;

// The label as the station sends it to the printer: the layout's lines, each ended by CR LF.
QByteArray labelOf(double order)
{
    // Only the order is passed, not the weighing, so the layout has to find the weighing itself;
    // the box number checked later shows that it took the one just inserted.
    const QStringList lines = labels::layoutLines(QString::fromLatin1(db::kDataBase), kLineLayout,
                                                  {{QStringLiteral("ID_ORDEM_PRODUCAO"), order}});
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// The barcodes zbarimg reads in the label drawn at 203 dpi, one per entry.
QStringList barcodesIn(const QByteArray& zpl, const QString& png)
{
    const labels::preview::LabelPreview preview = labels::preview::previewZpl(zpl, 203);
    // Problems come back as a one-entry list, so their text appears in the message of the failing
    // barcode check.
    if (preview.image.isNull() || !preview.image.save(png, "PNG"))
        return {QStringLiteral("no picture")};
    QProcess zbar;
    // With --raw the program prints the bare data without the name of the barcode type, and -q
    // keeps its summary out of the output.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
    // This is also false when the program could not be started, so a machine without zbarimg ends
    // here too.
    if (!zbar.waitForFinished(30000))
        return {QStringLiteral("zbarimg did not finish")};
    // Each barcode is on a line of its own; skipping empty parts drops the piece after the last
    // line break.
    return QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// Every order line the demo lists for today prints, after a weighing, the product label of that
// weighing: what the product is, what it weighs, its box number, and barcodes a reader decodes.
class DemoLineLabelTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::LabelsDatabase> m_database;
    QTemporaryDir m_folder;

private Q_SLOTS:
    void initTestCase() { m_database = std::make_unique<test::LabelsDatabase>(); }
    void cleanupTestCase() { m_database.reset(); }

    void a_weighing_prints_its_product_label_data()
    {
        QTest::addColumn<double>("ordem");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("descricao");
        // The OP number in a row's name is not the order passed: OP 1 covers orders 1 to 3, and OP
        // 9 is order 12.
        QTest::newRow("OP 1, traseiro") << 1.0 << "1001" << "TRASEIRO BOVINO RESFRIADO";
        QTest::newRow("OP 1, picanha") << 2.0 << "2001" << "PICANHA S/ OSSO - PEÇA";
        QTest::newRow("OP 1, alcatra") << 3.0 << "2002" << "ALCATRA BOVINA RESFRIADA";
        QTest::newRow("OP 2, dianteiro") << 4.0 << "1002" << "DIANTEIRO BOVINO RESFRIADO";
        QTest::newRow("OP 2, acém") << 5.0 << "2003" << "ACEM BOVINO RESFRIADO";
        QTest::newRow("OP 9, exportação") << 12.0 << "1001" << "TRASEIRO BOVINO RESFRIADO";
    }

    void a_weighing_prints_its_product_label()
    {
        QFETCH(double, ordem);
        QFETCH(QString, codigo);
        QFETCH(QString, descricao);
        // Product and lot are copied from the order, so the label's product depends on the order
        // alone. The two tares, 3.3 and 1.5, are stored apart and the label has to add them.
        const QString id = db::Query(test::LabelsDatabase::admin(),
                                     QStringLiteral("INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, "
                                                    "id_ordem_producao, numero, peso, sequencial_produto, usuario, "
                                                    "id_parametro_lote, forma_entrada, tara_carretilha, tara_gancheira) "
                                                    "SELECT nextval('korva_pec.sq_pesagem_desossa'), o.id_ordem_producao, "
                                                    "9000 + o.id_ordem_producao, 12.345, o.sequencial_produto, 'operador', "
                                                    "o.id_parametro_lote, 'L', 3.3, 1.5 "
                                                    "FROM korva_pcp.ordem_producao o WHERE o.id_ordem_producao = :ordem "
                                                    "RETURNING id_pesagem_desossa"))
                               .bind(QStringLiteral("ordem"), ordem)
                               .scalar()
                               .toString();
        // For an order that does not exist the INSERT ... SELECT adds no row and returns no id,
        // which is caught here.
        QVERIFY(!id.isEmpty());
        // The box number is the weighing's id filled with zeros to eight characters: 57 gives
        // 00000057.
        const QString caixa = id.rightJustified(8, u'0');
        const QDate hoje = QDate::currentDate();

        const QByteArray zpl = labelOf(ordem);
        const QString texto = QString::fromUtf8(zpl);
        // Tare is 3.3 + 1.5 = 4.800 kg, and gross weight is 12.345 + 4.800 = 17.145 kg.
        for (const QString& esperado : {descricao, QStringLiteral("Código: ") + codigo, QStringLiteral("Peso: 12.345 kg"),
                                        QStringLiteral("Tara: 4.800 kg"), QStringLiteral("Peso Bruto: 17.145 kg"),
                                        QStringLiteral("Fabricação: ") + hoje.toString(QStringLiteral("dd/MM/yyyy")),
                                        QStringLiteral("Caixa: ") + caixa})
            QVERIFY2(texto.contains(esperado), qPrintable(esperado + QStringLiteral(" not in:\n") + texto));

        const QStringList codigos = barcodesIn(zpl, m_folder.filePath(QStringLiteral("label.png")));
        QVERIFY2(codigos.contains(caixa), qPrintable(codigos.join(u'|')));
        // 12.345 kg with two decimals, as (3102) carries it: 12.35.
        const QString gs1 = QStringLiteral("3102001235") + QStringLiteral("11") + hoje.toString(QStringLiteral("yyMMdd"));
        // Searched for inside each entry, because the barcode may carry more data around it; the
        // box number above must match a whole entry. On 5 March 2031 the text sought is
        // 310200123511310305.
        QVERIFY2(std::any_of(codigos.cbegin(), codigos.cend(), [&](const QString& c) { return c.contains(gs1); }),
                 qPrintable(codigos.join(u'|')));
        // The id was read as text, hence the cast back to numeric.
        db::Query(test::LabelsDatabase::admin(),
                  QStringLiteral("DELETE FROM korva_pec.pesagem_desossa WHERE id_pesagem_desossa = CAST(:id AS numeric)"))
            .bind(QStringLiteral("id"), id)
            .exec();
    }
};

KORVA_TEST(DemoLineLabelTest)
#include "demo_line_label_test.moc"
