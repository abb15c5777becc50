/*
 * Drives a station through the confirmation of one weighing and checks where its refusal ends up.
 * The database is built once with product 2002 stripped of its family; each data row then gives a
 * mode and the text and font size expected for it. The test sets the station's state, fields and
 * printer address by hand, fires the confirm click, and reads the outcome from the recorded screen
 * and from the state's error and cancel flags.
 */
#include "devices/printer_sink.h"
#include "scripted_operator.h"
#include "station/confirm.h"
#include "station/controls.h"
#include "station/station_operations.h"
#include "station_fixture.h"
#include "test_registry.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace korva;
using namespace korva::station;
using korva::test::exec;

// The refusals of a piece's recording are weighing messages: they reach the station's weighing
// message window at their own font size, which the operator closes, and the refused weighing is
// logged.
class WeighingMessagePathTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("weighing-message-path"));
        // Product 2002 belongs to no family: neither the order's (Traseiro) nor a piece's.
        exec(QStringLiteral("DELETE FROM korva_pcp.familia_materia_prima WHERE codigo_material = 2002"));
    }
    void cleanupTestCase() { m_database.reset(); }

    void piece_refusals_are_weighing_messages_data()
    {
        // Column names and types must match the QFETCH calls below; the modes are cast to int
        // because Qt Test stores a value only under its exact type.
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("fonte");
        QTest::newRow("yield of a traceability label's piece")
            << int(ModoLeitorBalanca)
            << "O produto 2002 - ALCATRA BOVINA RESFRIADA não pertence a família do Traseiro!. Verifique nos "
               "Parâmetros de Rendimento!!"
            << 14;
        QTest::newRow("family of the order") << int(ModoBalanca)
                                             << "Produto não permitido porque não pertence à Família Traseiro!" << 12;
    }
    void piece_refusals_are_weighing_messages()
    {
        QFETCH(int, modo);
        QFETCH(QString, texto);
        QFETCH(int, fonte);
        QTemporaryDir etiquetas;
        devices::PrinterSink impressora(etiquetas.path());
        // Port 0 lets the system pick a free port, so the station's printer address can be built
        // only after listen().
        QVERIFY(impressora.listen(QHostAddress::LocalHost, 0));
        test::ScriptedOperator op;
        test::OperationsStation station;
        QVERIFY(station.open(3, modo));
        station.core.state().portaImpressora = QStringLiteral("tcp://127.0.0.1:%1").arg(impressora.port());
        ConfirmChecks& checks = station.operations.confirm().checks;
        checks.ValidarRecepcaoMateriaPrima = nullptr;
        checks.ValidarExigenciasDestino = nullptr;
        checks.ValidarDataAbateLote = nullptr;
        StationState& s = station.core.state();
        // Under yield control; the order's family is checked when the weighing is recorded, not before.
        s.utiliza_rendimento = 1;
        s.versaoControleEstoque = 2;
        if (modo == ModoLeitorBalanca) {
            s.tipo_peca = 1;
            s.LeuEtiquetaRastreabilidade = true;
        }
        station.view.setVisible(ctl::Panel_Etiqueta, false);
        s.id_parametro_lote = 1;
        station.view.setText(ctl::Edit4, QStringLiteral("100"));
        // 2002 is the code initTestCase took out of the families; the caption below supplies the
        // description quoted in the first row's text.
        station.view.setText(ctl::Edit3, QStringLiteral("2002"));
        station.view.setCaption(ctl::lblDescricaoProduto, QStringLiteral("ALCATRA BOVINA RESFRIADA"));
        s.Peso_Gravar = 10;
        s.Nova_Pesagem = true;
        station.view.setEnabled(ctl::B_Confirma, true);
        // Drops what was shown while the station was being set up, so the failure text below lists
        // just what the click produced.
        op.clear();

        station.core.later().B_ConfirmaClick();

        // Exactly one message must exist before first() is read; QVERIFY2 leaves the test
        // otherwise and prints the texts that went to the ordinary operator messages instead.
        QVERIFY2(station.screen.mensagensPesagem.size() == 1, qPrintable(op.texts().join(u'|')));
        QCOMPARE(station.screen.mensagensPesagem.first().texto, texto);
        QCOMPARE(station.screen.mensagensPesagem.first().fonte, fonte);
        QVERIFY(s.v_erro);
        QVERIFY(s.Cancelou);
    }
};

KORVA_TEST(WeighingMessagePathTest)
#include "weighing_message_path_test.moc"
