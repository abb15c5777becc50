#include "db/query.h"
#include "entry_list/production_entry_list.h"
#include "scripted_operator.h"
#include "station/confirm.h"
#include "station/controls.h"
#include "station/destination_checks.h"
#include "station/station_operations.h"
#include "station_fixture.h"
#include "test_registry.h"

#include <QtTest>

using namespace korva;
using namespace korva::station;
using korva::test::exec;

namespace {

QString todos(const test::ScriptedOperator& op) { return op.texts().join(u'|'); }

} // namespace

// What the operator is told at the station: a product field that is not a number, the yield
// refusal of a carcass piece, the order a carcass moves the weighing to, a refused load.
class OperatorToldTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("operator-told"));
    }
    void cleanupTestCase() { m_database.reset(); }

    // A product field that is not a number is an unknown product, never a conversion error.
    void a_product_that_is_not_a_number_is_unknown()
    {
        auto refusalFor = [](const QString& produto) {
            test::ScriptedOperator op;
            test::OperationsStation station;
            if (!station.open(1, ModoManual))
                return QStringLiteral("station not opened");
            op.clear();
            station.view.setText(ctl::Edit3, produto);
            station.operations.destino().Edit3Exit(true);
            return todos(op);
        };
        const QString desconhecido = refusalFor(QStringLiteral("99999"));
        QVERIFY(!desconhecido.isEmpty());
        QCOMPARE(refusalFor(QStringLiteral("12a")), QString(desconhecido).replace(QStringLiteral("99999"), QStringLiteral("12a")));
    }

    // Under yield control, a traceability label's piece whose product is not of that piece's family.
    void yield_refusal_of_a_piece_data()
    {
        QTest::addColumn<int>("tipoPeca");
        QTest::addColumn<QString>("familia");
        QTest::newRow("hindquarter") << 1 << "do Traseiro";
        QTest::newRow("shoulder") << 2 << "da PA";
        QTest::newRow("forequarter") << 3 << "do Dianteiro";
    }
    void yield_refusal_of_a_piece()
    {
        QFETCH(int, tipoPeca);
        QFETCH(QString, familia);
        exec(QStringLiteral("UPDATE korva_pcp.linha_producao SET localiza_op_said_prod_codbarra = 0"));
        // The order's family (Traseiro) keeps the product; no family stands for a piece type.
        exec(QStringLiteral("UPDATE korva_pcp.familia SET referencia_rastreabilidade = NULL WHERE id_familia = 1"));
        test::ScriptedOperator op;
        test::OperationsStation station;
        QVERIFY(station.open(3, ModoLeitorBalanca));
        ConfirmChecks& checks = station.operations.confirm().checks;
        checks.ValidarRecepcaoMateriaPrima = nullptr;
        checks.ValidarExigenciasDestino = nullptr;
        checks.ValidarDataAbateLote = nullptr;
        StationState& s = station.core.state();
        s.utiliza_rendimento = 1;
        s.tipo_peca = quint8(tipoPeca);
        s.LeuEtiquetaRastreabilidade = true;
        station.view.setVisible(ctl::Panel_Etiqueta, false);
        s.id_parametro_lote = 1;
        station.view.setText(ctl::Edit4, QStringLiteral("100"));
        station.view.setText(ctl::Edit3, QStringLiteral("2002"));
        station.view.setCaption(ctl::lblDescricaoProduto, QStringLiteral("ALCATRA BOVINA RESFRIADA"));
        s.Peso_Gravar = 10;
        s.Nova_Pesagem = true;
        station.view.setEnabled(ctl::B_Confirma, true);
        op.clear();

        station.core.later().B_ConfirmaClick();
        exec(QStringLiteral("UPDATE korva_pcp.familia SET referencia_rastreabilidade = 1 WHERE id_familia = 1"));

        QVERIFY2(op.texts().contains(QStringLiteral("O produto 2002 - ALCATRA BOVINA RESFRIADA não pertence a família ")
                                     + familia + QStringLiteral("!. Verifique nos Parâmetros de Rendimento!!")),
                 qPrintable(todos(op)));
        QVERIFY(s.v_erro);
    }

    // The export order reads the slaughter lot from the label: the carcass's lot belongs to
    // another order, which takes the weighing, and the operator is told so.
    void the_order_taken_from_the_carcass_is_told()
    {
        test::ScriptedOperator op;
        test::OperationsStation station;
        QVERIFY(station.open(12, ModoLeitorBalanca)); // table 9, "DESOSSA EXPORTAÇÃO"
        op.clear();

        station.operations.LerCodigoBarraAcumulado(QStringLiteral("R0000000000001A1"));

        const double ordem = station.context.idOrdemProducao();
        QVERIFY2(ordem != 12, qPrintable(todos(op)));
        const QString tabela = station.context.orderText("ID_TABELA_PCP");
        QVERIFY2(op.texts().contains(QStringLiteral("A carcaça lida pertence ao lote de abate da OP ") + tabela
                                     + QStringLiteral(". A pesagem será feita nesta Ordem de Produção!")),
                 qPrintable(todos(op)));
    }

    // "Leitor e Balança": a load refused by the confirm is not offered again while it stays on the
    // scale (the scale presses confirm only while the station is armed); a label read arms it.
    void a_refused_load_is_refused_once()
    {
        test::ScriptedOperator op;
        test::OperationsStation station;
        QVERIFY(station.open(1, ModoLeitorBalanca));
        StationState& s = station.core.state();
        station.view.setVisible(ctl::Panel_Etiqueta, false);
        station.view.setText(ctl::Edit3, QStringLiteral("1001"));
        station.view.setEnabled(ctl::B_Confirma, true);
        s.Peso_Gravar = 80;
        s.Nova_Pesagem = true;
        op.clear();

        station.core.later().B_ConfirmaClickBalanca();

        QVERIFY(op.texts().contains(QStringLiteral("É necessário informar o codigo de barras de rastreabilidade para "
                                                   "a forma entrada Leitor/Balança!")));
        QVERIFY(!s.Nova_Pesagem);
        station.operations.LerCodigoBarraAcumulado(QStringLiteral("00000001"));
        QVERIFY2(s.Nova_Pesagem, qPrintable(todos(op)));
    }
};

KORVA_TEST(OperatorToldTest)
#include "operator_told_test.moc"
