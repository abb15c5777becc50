#include "labels/etiqueta_zpl.h"
#include "labels_fixture.h"
#include "test_registry.h"

#include <QtTest>

using namespace korva;
using labels::TipoDados;
using labels::TParametrosEtiquetaList;

namespace {

// The demo plant's box label and one of its boxes (picanha, 10 pieces, 12.300 kg net, 0.700 kg
// tare, lot 100, SIF 1234).
constexpr double kBoxLabel = 1;
const QString kBox = QStringLiteral("00000004");

TParametrosEtiquetaList caixa(const QString& numero)
{
    TParametrosEtiquetaList list;
    list.Add(QStringLiteral("NUMERO_CAIXA"), numero, TipoDados::String);
    return list;
}

// Each character as two bytes, low byte first, in hex digits.
QString utf16leHex(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    return QString::fromLatin1(bytes.toHex());
}

QString layoutStatement()
{
    return db::Query(QStringLiteral("SELECT sql FROM korva_ven.layout_exp WHERE id_layout_exp = 1")).scalar().toString();
}

QByteArray expected(const QString& name)
{
    return test::fileBytes(QStringLiteral(KORVA_LABELS_EXPECTED "/") + name);
}

} // namespace

// The demo box label as the printer receives it, at each resolution the station may ask for.
class BoxLabelTemplateTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::LabelsDatabase> m_database;
    QTemporaryDir m_folder;

    QByteArray print(const QString& numero, const QString& resolucao)
    {
        const QString port = m_folder.filePath(QStringLiteral("box.prn"));
        QFile::remove(port);
        labels::ImprimirEtiquetaZPL(caixa(numero), port, {}, resolucao, kBoxLabel);
        return test::fileBytes(port);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<test::LabelsDatabase>();
        // The demo's dates follow the day it was loaded; the expected labels need fixed ones.
        test::LabelsDatabase::exec(QStringLiteral(
            "UPDATE korva_pcp.lote_entrada SET data_producao = DATE '2026-12-14', data_validade = DATE '2027-01-13' "
            "WHERE numero_caixa = '00000004'"));
    }
    void cleanupTestCase() { m_database.reset(); }

    void demo_box_label_data()
    {
        QTest::addColumn<QString>("resolucao");
        QTest::addColumn<QString>("file");
        QTest::newRow("203 dpi") << "1" << "box_label_203dpi.zpl";
        QTest::newRow("300 dpi") << "2" << "box_label_300dpi.zpl";
        QTest::newRow("600 dpi") << "3" << "box_label_600dpi.zpl";
    }
    void demo_box_label()
    {
        QFETCH(QString, resolucao);
        QFETCH(QString, file);
        const QByteArray label = expected(file);
        QVERIFY2(!label.isEmpty(), qPrintable(file));
        const QByteArray sent = print(kBox, resolucao);
        QCOMPARE(QString::fromUtf8(sent), QString::fromUtf8(label + "\r\n"));
        // UTF-8 is announced before the first field, so the accents print as written.
        QVERIFY(sent.indexOf("^CI28") > 0 && sent.indexOf("^CI28") < sent.indexOf("^FD"));
    }

    // The description reaches the template as UTF-16LE hex digits and is printed decoded, also
    // beyond the first 256 characters.
    void description_travels_as_hex_data()
    {
        QTest::addColumn<QString>("descricao");
        QTest::newRow("accents") << QStringLiteral("PALETA SUÍNA S/ OSSO");
        QTest::newRow("beyond Latin-1") << QStringLiteral("CORAÇÃO BOVINO – 5 kg ±2% ≤ 7 °C");
        QTest::newRow("single letter") << QStringLiteral("Á");
    }
    void description_travels_as_hex()
    {
        QFETCH(QString, descricao);
        const QString previous = db::Query(test::LabelsDatabase::admin(),
                                           QStringLiteral("SELECT descricao FROM korva_ven.produto WHERE sequencial_produto = 3"))
                                     .scalar()
                                     .toString();
        auto setDescription = [](const QString& text) {
            db::Query(test::LabelsDatabase::admin(),
                      QStringLiteral("UPDATE korva_ven.produto SET descricao = :d WHERE sequencial_produto = 3"))
                .bind("d", text)
                .exec();
        };
        setDescription(descricao);
        const QString hex = db::Query(QStringLiteral("SELECT \"DESCRICAO_HEX\" FROM (%1) AS box").arg(layoutStatement()))
                                .bind("NUMERO_CAIXA", kBox)
                                .scalar()
                                .toString();
        const QByteArray sent = print(kBox, QStringLiteral("1"));
        setDescription(previous);
        QCOMPARE(hex.toLower(), utf16leHex(descricao));
        QVERIFY2(sent.contains("^FD" + descricao.toUtf8() + "^FS"), sent.constData());
    }

    // A box without lot, dates or tare: the empty columns print as nothing, the barcode keeps
    // only the net weight and no placeholder is left in the label.
    void empty_columns_print_nothing()
    {
        test::LabelsDatabase::exec(QStringLiteral(
            "UPDATE korva_pcp.lote_entrada SET id_parametro_lote = NULL, data_producao = NULL, data_validade = NULL, "
            "tara_total = NULL WHERE numero_caixa = '00000005'"));
        const QByteArray sent = print(QStringLiteral("00000005"), QStringLiteral("1"));
        for (const QByteArray& field : {QByteArray("^FDLote: ^FS"), QByteArray("^FDFabricação: ^FS"),
                                        QByteArray("^FDValidade: ^FS"), QByteArray("^FDTara: 0.000 kg^FS"),
                                        QByteArray("^FDPeso Bruto: 11.900 kg^FS"), QByteArray("^FD>;>83102001190^FS"),
                                        QByteArray("^FD(3102)001190^FS")})
            QVERIFY2(sent.contains(field), field.constData());
        QVERIFY2(!sent.contains("<<"), sent.constData());
    }
};

KORVA_TEST(BoxLabelTemplateTest)
#include "box_label_template_test.moc"
