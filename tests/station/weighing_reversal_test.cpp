/*
 * Runs the reversal dialog's logic without its window, over a test database, and checks which
 * consumed boxes become open again. Before each test three boxes and their weighings are seeded
 * afresh, and DialogStation builds a station on order 2 with a dialog wired to the station's
 * reversal code. The dialog and the station share one label record in the station's state: a read
 * label and OK fill it, and the station then passes it to estornarEtiquetas. For a single box that
 * later call does the reversal, while for a hook rack the dialog has already done it through its
 * own hook.
 */
#include "db/databases.h"
#include "db/query.h"
#include "db/transaction.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "returns/weighing_reversal.h"
#include "scripted_operator.h"
#include "station/reversal.h"
#include "station/station_operations.h"
#include "station_fixture.h"
#include "test_registry.h"
#include "weighing_cleanup.h"

#include <QtTest>

using namespace korva;
using namespace korva::station;
using korva::returns::WeighingReversal;
using korva::test::exec;

namespace {

// The station (line 1 today, order 2, mode "Leitor") and the reversal dialog's logic over it.
struct DialogStation {
    // Declaration order matters: core is built from the context, view, scales, screen and
    // operations above it, and dialogo comes after them all so that it is destroyed before the
    // state and the reversal code it uses.
    entry_list::ProductionEntryList list;
    entry_list::StationListContext context{list};
    test::StrictControlRecorder view;
    ParametersOnlyScaleSide scales;
    test::RecordingScreen screen;
    StationOperations operations;
    StationCore core{context, view, scales, screen, operations};
    std::unique_ptr<WeighingReversal> dialogo;
    // A failed check inside the constructor would leave only the constructor, so the outcome of
    // choosing the order is kept here and each test verifies it first.
    bool ok = false;

    DialogStation()
    {
        scales.parametrosFixos.balancaComunicacao = QStringLiteral("I");
        scales.parametrosFixos.balancaIP = QStringLiteral("127.0.0.1");
        scales.parametrosFixos.PortaComunicacaoLeitor = QStringLiteral("COM1");
        scales.parametrosFixos.TipoLeitor = QStringLiteral("S");
        list.open();
        operations.attach(core);
        // The line is found by its id, not by its position in the list, since selectLinha takes an
        // index.
        for (int i = 0; i < list.linhas().size(); ++i)
            if (list.linhas()[i].value(QStringLiteral("ID_LINHA_PRODUCAO")).toInt() == 1)
                list.selectLinha(i);
        list.search(QDate::currentDate(), {});
        ok = list.setCurrentOrder(2);
        core.FormCreate();
        core.FormShow();
        core.setModo(ModoLeitor);
        // The dialog works on the station's own label record, which is how the tests see its
        // result in core.state().Etiqueta; 2 is the order chosen above.
        dialogo = std::make_unique<WeighingReversal>(core.state().Etiqueta, 2, 1);
        Reversal& estorno = operations.estorno();
        dialogo->gancheiraDaCaixa = [](const QString& caixa) { return Reversal::gancheiraDaCaixa(caixa); };
        dialogo->etiquetasGancheira = [](double id) { return Reversal::etiquetasGancheira(id); };
        // The label is taken by value, so the reversal works on a copy and whatever it changes
        // there does not reach the shared record.
        dialogo->estornarEtiquetas = [&estorno](TEtiqueta e) { estorno.estornarEtiquetas(e); };
    }
};

// Gives the first value of the query as text; an SQL NULL, such as string_agg over no rows,
// becomes an empty string.
QString texto(const QString& sql)
{
    db::Query q(test::adminConnection(), sql);
    return q.scalar().toString();
}

// Boxes 9811 (loose) and 9812, 9813 (hook rack 9810), each consumed by a reader weighing of order 2.
void caixasConsumidas()
{
    // Weighings go before the boxes because they refer to them by id_lote_entrada.
    exec(test::deleteWeighingsWhere(QStringLiteral("id_ordem_producao = 2")));
    exec(QStringLiteral("DELETE FROM korva_pcp.lote_entrada WHERE id_lote_entrada BETWEEN 9811 AND 9813"));
    // The rack is not deleted between tests, so from the second run on the insert finds it there
    // and does nothing.
    exec(QStringLiteral("INSERT INTO korva_pcp.gancheira (id_gancheira, codigo_empresa, sequencial_produto) "
                        "VALUES (9810, 1, 3) ON CONFLICT DO NOTHING"));
    // b runs from 1 to 3: b = 2 gives box 9812, number 00009812, weight 12, on rack 9810. For b =
    // 1 the CASE has no branch and yields NULL, which leaves box 9811 loose. All three start with
    // cancelado = 1, that is, consumed.
    exec(QStringLiteral(
        "INSERT INTO korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, tara_total, "
        "data_producao, codigo_almoxarifado, id_parametro_lote, cancelado, id_gancheira) "
        "SELECT 9810 + b, lpad((9810 + b)::text, 8, '0'), 3, 10 + b, 0.5, current_date - 1, 10, 1, 1, "
        "       CASE WHEN b > 1 THEN 9810 END FROM generate_series(1, 3) b"));
    // The same b ties each weighing to its box: weighing 98101 belongs to box 9811, and its
    // traceability label repeats the box number.
    exec(QStringLiteral(
        "INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso, sequencial_produto, "
        "usuario, data_movimento, forma_entrada, id_lote_entrada, etiqueta_rastreabilidade) "
        "SELECT 98100 + b, 2, b, 10 + b, 3, 'operador', localtimestamp, 'L', 9810 + b, lpad((9810 + b)::text, 8, '0') "
        "  FROM generate_series(1, 3) b"));
}

// Lists the seeded boxes with cancelado back at 0, in ascending order, such as "9812,9813" once
// the rack is reversed; empty while all three are still consumed.
QString caixasAbertas()
{
    return texto(QStringLiteral("SELECT string_agg(id_lote_entrada::text, ',' ORDER BY id_lote_entrada) FROM "
                                "korva_pcp.lote_entrada WHERE id_lote_entrada BETWEEN 9811 AND 9813 AND cancelado = 0"));
}

} // namespace

// The weighing reversal dialog's rules: which labels it shows, what OK reverses.
class WeighingReversalTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("weighing-reversal"));
    }
    void cleanupTestCase() { m_database.reset(); }
    // Qt Test calls this before every test and every data row, so a reversal made by one does not
    // change the next.
    void init() { caixasConsumidas(); }

    void a_label_read_data()
    {
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<bool>("mostrada");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("a box the order consumed") << "00009811" << true << "";
        // The label has 20 characters and the box number is the 8 that follow the first 8:
        // 00009811.
        QTest::newRow("a third party's label cut by its layout") << "001XXXXX00009811ZZZZ" << true << "";
        // Seven characters fit no layout, so the read is dropped silently, unlike an unknown box,
        // which gets a message.
        QTest::newRow("a length without a layout is ignored") << "1234567" << false << "";
        QTest::newRow("a box of no weighing of the order") << "00000001" << false << "Etiqueta não Encontrada !";
        // Box 9812 was consumed by the order but sits on a rack, so it cannot be reversed alone;
        // the operator is sent to the rack's label.
        QTest::newRow("a box on a hook rack")
            << "00009812" << false
            << "A Etiqueta lida pertence à Gancheira 9810.\rPara estornar informe a etiqueta da Gancheira!";
        QTest::newRow("a hook rack") << "G9810" << true << "";
        QTest::newRow("an unknown hook rack") << "G9899" << false << "Etiqueta não Encontrada !";
    }
    void a_label_read()
    {
        QFETCH(QString, etiqueta);
        QFETCH(bool, mostrada);
        QFETCH(QString, mensagem);
        test::ScriptedOperator op;
        DialogStation station;
        QVERIFY(station.ok);
        // Forgets messages from opening the station, so that the comparison below sees only what
        // the label caused.
        op.clear();

        QCOMPARE(station.dialogo->receber(etiqueta), mostrada);

        QCOMPARE(station.dialogo->okHabilitado(), mostrada);
        QCOMPARE(op.texts().join(u'|'), mensagem);
    }

    void factory_code_widens_the_box_number_data()
    {
        QTest::addColumn<int>("imprimeEmpresa");
        QTest::addColumn<QString>("numero");
        QTest::newRow("company not printed") << 0 << "00009811";
        // With the company printed the cut takes 11 characters instead of 8, so the three after
        // the box number come along.
        QTest::newRow("company printed") << 1 << "00009811ZZZ";
    }
    void factory_code_widens_the_box_number()
    {
        QFETCH(int, imprimeEmpresa);
        QFETCH(QString, numero);
        exec(QStringLiteral("UPDATE korva_pcp.parametro_numero_etiqueta SET imprime_empresa = %1 WHERE codigo_empresa = 1")
                 .arg(imprimeEmpresa));
        DialogStation station;
        QVERIFY(station.ok);
        const QString cortado = station.dialogo->numeroCaixa(QStringLiteral("001XXXXX00009811ZZZZ"));
        // The flag is put back before the comparison because a failing QCOMPARE returns at once,
        // and the later tests use the same database.
        exec(QStringLiteral("UPDATE korva_pcp.parametro_numero_etiqueta SET imprime_empresa = 0 WHERE codigo_empresa = 1"));
        QCOMPARE(cortado, numero);
    }

    void ok_on_a_box_confirms_the_station_record()
    {
        test::ScriptedOperator op;
        DialogStation station;
        QVERIFY(station.ok);
        QVERIFY(station.dialogo->receber(QStringLiteral("00009811")));
        QVERIFY(station.dialogo->ok());
        QVERIFY(station.core.state().Etiqueta.ConfimadoEstorno);
        // 98101 is the weighing seeded for box 9811 (98100 + 1).
        QCOMPARE(station.core.state().Etiqueta.idPesagemDesossa, 98101.0);

        // For a single box OK only marks the record as confirmed; this call, made by the station
        // after the dialog, does the reversal.
        station.operations.estorno().estornarEtiquetas(station.core.state().Etiqueta);

        QCOMPARE(caixasAbertas(), QStringLiteral("9811"));
        QCOMPARE(op.texts(), QStringList{});
    }

    void ok_on_a_hook_rack_reverses_each_box()
    {
        test::ScriptedOperator op;
        DialogStation station;
        QVERIFY(station.ok);
        QVERIFY(station.dialogo->receber(QStringLiteral("G9810")));
        // The rack's weight is the sum of its two boxes as seeded, 10 + 2 and 10 + 3.
        QCOMPARE(station.dialogo->detalhes().value(QStringLiteral("PESO_LIQUIDO")).toDouble(), 12.0 + 13.0);

        QVERIFY(station.dialogo->ok());
        // Both boxes are open as soon as OK returns, since the dialog reversed them through its
        // estornarEtiquetas hook.
        QCOMPARE(caixasAbertas(), QStringLiteral("9812,9813"));
        // The station's own call after the dialog reverses nothing more.
        QVERIFY(!station.core.state().Etiqueta.ConfimadoEstorno);
        station.operations.estorno().estornarEtiquetas(station.core.state().Etiqueta);
        QCOMPARE(caixasAbertas(), QStringLiteral("9812,9813"));
        // Of the three seeded weighings only that of the loose box 9811 remains.
        QCOMPARE(texto(QStringLiteral("SELECT count(*) FROM korva_pec.pesagem_desossa WHERE id_ordem_producao = 2")),
                 QStringLiteral("1"));
        QCOMPARE(op.texts(), QStringList{});
    }

    void cancel_reverses_nothing()
    {
        DialogStation station;
        QVERIFY(station.ok);
        QVERIFY(station.dialogo->receber(QStringLiteral("00009811")));
        // A label has been read by now, so this shows that cancelling keeps the station's
        // following call from acting on it.
        station.dialogo->cancelar();
        station.operations.estorno().estornarEtiquetas(station.core.state().Etiqueta);
        QCOMPARE(caixasAbertas(), QString());
    }
};

KORVA_TEST(WeighingReversalTest)
#include "weighing_reversal_test.moc"
