/*
 * Feeds a hook rack's label to the reversal dialog and checks how the rack's id is shown. Each row
 * stores a rack, sends its id with the prefix G as a scanned packet, and compares the id kept by
 * the rules object and the formatted number in the dialog. A message to the operator fails the
 * test.
 */
#include "returns/tf_pesagem_desossa_detalhe_estorno.h"
#include "returns/weighing_reversal.h"
#include "scripted_operator.h"
#include "station_fixture.h"
#include "test_registry.h"

#include <QLabel>
#include <QtTest>

using namespace korva;
using returns::TF_PesagemDesossaDetalheEstorno;
using returns::WeighingReversal;

// The reversal dialog on a hook rack's label: the rack's totals, and its display number where a
// box shows its traceability label.
class HookRackReversalNumberTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    void initTestCase() { m_database = std::make_unique<test::StationDatabase>(QStringLiteral("rack-number")); }
    void cleanupTestCase() { m_database.reset(); }

    void a_hook_rack_shows_its_display_number_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("numero");
        // The expected texts are built from digits 1-2, 3-5, 6-8 and 10-11, with the last pair
        // padded to three: 98765432109 gives 98, 765, 432 and 09, shown as 009. In 9810 the second
        // group is only 10, shown as 010, and the later groups stay empty.
        QTest::newRow("eleven digits") << "98765432109" << "98.765.432-009";
        QTest::newRow("twelve digits: the ninth and the last are not shown") << "123456789012" << "12.345.678-001";
        QTest::newRow("a short id leaves its missing parts out") << "9810" << "98.010.-";
    }
    void a_hook_rack_shows_its_display_number()
    {
        QFETCH(QString, id);
        QFETCH(QString, numero);
        test::exec(QStringLiteral("INSERT INTO korva_pcp.gancheira (id_gancheira, codigo_empresa, sequencial_produto) "
                                  "VALUES (%1, 1, 3) ON CONFLICT DO NOTHING")
                       .arg(id));
        test::ScriptedOperator op;
        station::TEtiqueta registro;
        WeighingReversal regras(registro, 2, 1);
        TF_PesagemDesossaDetalheEstorno dialogo(regras, devices::TParametrizacaoPeriferico{}, QStringLiteral("operador"));

        dialogo.ComDataPacket3Packet(QStringLiteral("G") + id);

        QVERIFY2(op.texts().isEmpty(), qPrintable(op.texts().join(u'|')));
        // The G only marks the label as a rack's; the rules keep the bare id.
        QCOMPARE(regras.etiquetaGancheira(), id);
        QCOMPARE(dialogo.Label22->text(), numero);
        QVERIFY(dialogo.Label10->text().isEmpty()); // no box number, no lot
        QVERIFY(dialogo.Label18->text().isEmpty());
    }
};

KORVA_TEST(HookRackReversalNumberTest)
#include "hook_rack_reversal_number_test.moc"
