/*
 * Checks how one scale weighing is spread over a set of boxes, first on the share and selection
 * arithmetic alone, then through the station down to the database. The database tests rebuild
 * their rows under fixed ids, create a station, read a bar code that loads the set, arm a weighing
 * and call the confirm step directly. Seeding and checking go through the administrator's
 * connection while the station works on the operator's, so the results compared are those the
 * station has committed. The boxes must be seeded before the bar code is read, since that reading
 * fills the list the confirm step works on.
 */
#include "db/databases.h"
#include "db/query.h"
#include "db/transaction.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "scripted_operator.h"
#include "station/confirm.h"
#include "station/controls.h"
#include "station/pallet_feeding.h"
#include "station/set_confirms.h"
#include "station/station_operations.h"
#include "station_fixture.h"
#include "test_registry.h"
#include "weighing_cleanup.h"

#include <QtTest>

using namespace korva;
using namespace korva::station;
using korva::test::exec;

namespace {

// A station with its operations on line 1 today, order 1 (raw material 1001, a hook-rail product),
// in "Leitor e Balança" with the weighing closed.
struct SetStation {
    entry_list::ProductionEntryList list;
    entry_list::StationListContext context{list};
    // Its destructor fails the test if the rules asked of a control something the form refuses, so
    // the tests below that build a station check this too with no line of their own.
    test::StrictControlRecorder view;
    ParametersOnlyScaleSide scales;
    test::RecordingScreen screen;
    StationOperations operations;
    // core refers to the members above it, so it must stay declared after them. screen.core is
    // left null here: a weighing message is recorded and shown to the scripted operator, but
    // neither sets Cancelou nor calls GravaLog().
    StationCore core{context, view, scales, screen, operations};
    bool ok = false;

    SetStation()
    {
        scales.parametrosFixos.balancaComunicacao = QStringLiteral("I");
        scales.parametrosFixos.balancaIP = QStringLiteral("127.0.0.1");
        scales.parametrosFixos.PortaComunicacaoLeitor = QStringLiteral("COM1");
        scales.parametrosFixos.TipoLeitor = QStringLiteral("S");
        list.open();
        operations.attach(core);
        for (int i = 0; i < list.linhas().size(); ++i)
            if (list.linhas()[i].value(QStringLiteral("ID_LINHA_PRODUCAO")).toInt() == 1)
                list.selectLinha(i);
        list.search(QDate::currentDate(), {});
        // A constructor cannot end the test, so the outcome is kept for the caller, which has to
        // check ok before using the station.
        ok = list.setCurrentOrder(1);
        core.FormCreate();
        core.FormShow();
        core.setModo(ModoLeitorBalanca);
        core.desligaLeitura();
    }

    // The scale took a stable load: the weighing is armed.
    void carga(double liquido)
    {
        core.state().Nova_Pesagem = true;
        core.state().Peso_Gravar = liquido;
    }
};

QString texto(const QString& sql)
{
    // string_agg() over no rows is NULL, which becomes an empty text here; that is how the data
    // rows expecting no weighing match their empty column.
    db::Query q(test::adminConnection(), sql);
    return q.scalar().toString();
}

// Boxes 97011-97013 of 70, 80 and 90 kg of product 1001 on pallet 9701.
void montaPallet()
{
    // Earlier data rows leave weighings and cancelled boxes under these ids. They go in the order
    // weighings, boxes, pallet, because each refers to the next, and the pallet is inserted before
    // its boxes.
    exec(test::deleteWeighingsWhere(QStringLiteral("id_lote_entrada BETWEEN 97011 AND 97013")));
    exec(QStringLiteral("DELETE FROM korva_pcp.lote_entrada WHERE id_lote_entrada BETWEEN 97011 AND 97013"));
    exec(QStringLiteral("DELETE FROM korva_pcp.pallet WHERE id_pallet = 9701"));
    exec(QStringLiteral("INSERT INTO korva_pcp.pallet (id_pallet, codigo_empresa) VALUES (9701, 1)"));
    // With b = 2 this gives box 97012, number 00097012, of 60 + 10 * 2 = 80 kg; the three boxes
    // add up to 240 kg.
    exec(QStringLiteral(
        "INSERT INTO korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, data_producao, "
        "data_validade, codigo_almoxarifado, id_parametro_lote, id_pallet) "
        "SELECT 97010 + b, lpad((97010 + b)::text, 8, '0'), 1, 60 + 10 * b, current_date - 1, current_date + 5, 10, 1, 9701 "
        "  FROM generate_series(1, 3) b"));
}

// Boxes of 5, 7 and 9 kg of product 1001 produced under table 7, in that order.
void montaGrupo()
{
    // The rows are found by table and product instead of by id, so that boxes a split may have
    // added under other ids go as well.
    exec(test::deleteWeighingsWhere(QStringLiteral("id_lote_entrada IN (SELECT id_lote_entrada FROM "
                                                   "korva_pcp.lote_entrada WHERE id_tabela_pcp = 7 AND sequencial_produto = 1)")));
    exec(QStringLiteral("DELETE FROM korva_pcp.lote_entrada WHERE id_tabela_pcp = 7 AND sequencial_produto = 1"));
    exec(QStringLiteral(
        "INSERT INTO korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, data_producao, "
        "data_validade, codigo_almoxarifado, id_parametro_lote, id_tabela_pcp, id_linha_producao) "
        "VALUES (97021, '00097021', 1, 5, current_date - 3, current_date + 5, 10, 1, 7, 3), "
        "       (97022, '00097022', 1, 7, current_date - 2, current_date + 5, 10, 1, 7, 3), "
        "       (97023, '00097023', 1, 9, current_date - 1, current_date + 5, 10, 1, 7, 3)"));
}

// Receipt 9750: items of 5, 7 and 9 kg of product 1001 (the server creates their boxes).
void montaRecepcao()
{
    // These weighings are found through the boxes and items, so they must be deleted while the
    // items still exist.
    exec(test::deleteWeighingsWhere(QStringLiteral("id_lote_entrada IN (SELECT l.id_lote_entrada FROM "
                                                   "korva_pcp.lote_entrada l JOIN korva_ven.item_recepcao_produto i ON "
                                                   "i.id_item_recepcao_produto = l.id_item_recepcao_produto "
                                                   "WHERE i.id_recepcao_produto = 9750)")));
    exec(QStringLiteral("DELETE FROM korva_ven.item_recepcao_produto WHERE id_recepcao_produto = 9750"));
    exec(QStringLiteral("DELETE FROM korva_ven.recepcao_produto WHERE id_recepcao_produto = 9750"));
    exec(QStringLiteral("INSERT INTO korva_ven.recepcao_produto (id_recepcao_produto, codigo_empresa, tipo_recepcao, "
                        "data_recepcao) VALUES (9750, 1, 'E', current_date - 1)"));
    exec(QStringLiteral(
        "INSERT INTO korva_ven.item_recepcao_produto (id_item_recepcao_produto, id_recepcao_produto, sequencial_produto, "
        "peso, peso_bruto, quantidade, data_producao, data_validade, codigo_sif, codigo_almoxarifado, "
        "id_endereco_almoxarifado, tipo_movimento, especie_movimento, id_parametro_lote) "
        "SELECT 97500 + n, 9750, 1, p, p, 1, current_date - 1, current_date + 20, '1234', 10, 101, 100, 'REC', 1 "
        "  FROM (VALUES (1, 5), (2, 7), (3, 9)) v(n, p)"));
}

QString caixasDaRecepcao()
{
    return texto(QStringLiteral("SELECT string_agg(l.peso::text || ':' || l.cancelado, ',' ORDER BY l.peso) FROM "
                                "korva_pcp.lote_entrada l JOIN korva_ven.item_recepcao_produto i ON "
                                "i.id_item_recepcao_produto = l.id_item_recepcao_produto WHERE i.id_recepcao_produto = 9750"));
}

QString caixasDoGrupo()
{
    // Gives weight:cancelled for each box, as in 5.000:0,7.000:1,9.000:0 when the 7 kg box was
    // consumed. The order is by production date, so the expected texts follow the age of the boxes
    // and not their weight.
    return texto(QStringLiteral("SELECT string_agg(peso::text || ':' || cancelado, ',' ORDER BY data_producao, "
                                "id_lote_entrada) FROM korva_pcp.lote_entrada WHERE id_tabela_pcp = 7 "
                                "AND sequencial_produto = 1"));
}

CaixaDoConjunto caixa(double id, double peso, double pallet = 0, double totalPallet = 0)
{
    CaixaDoConjunto c;
    c.ID_ETIQUETA = id;
    c.PESO_LOTE_ENTRADA = peso;
    c.ID_PALLET = pallet;
    c.PESO_TOTAL_PALLET = totalPallet;
    return c;
}

} // namespace

Q_DECLARE_METATYPE(korva::station::CaixaDoConjunto)

// One scale weighing over a set of boxes: a hook-rail pallet's shares, a grouped set's split.
class SetConfirmsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("set-confirms"));
    }
    void cleanupTestCase() { m_database.reset(); }

    void shares_data()
    {
        QTest::addColumn<double>("peso");
        QTest::addColumn<QList<double>>("caixas");
        QTest::addColumn<QList<double>>("partes");
        // Shares are in proportion to the boxes' weights, to three decimals: 61 * 10 / 60 gives
        // 10.167 and 61 * 20 / 60 gives 20.333. The last box takes what is left, 61 - 30.5 = 30.5,
        // so the parts add up to the weight on the scale.
        QTest::newRow("10, 20, 30 at 61") << 61.0 << QList<double>{10, 20, 30} << QList<double>{10.167, 20.333, 30.5};
        QTest::newRow("10, 20, 30 at their own 60") << 60.0 << QList<double>{10, 20, 30} << QList<double>{10, 20, 30};
        QTest::newRow("thirds: the last takes the rest") << 1.0 << QList<double>{1, 1, 1}
                                                         << QList<double>{0.333, 0.333, 0.334};
        QTest::newRow("a box of no weight gets nothing") << 10.0 << QList<double>{0, 4, 6}
                                                         << QList<double>{0, 4, 6};
        QTest::newRow("one box takes it all") << 12.345 << QList<double>{80} << QList<double>{12.345};
    }
    void shares()
    {
        QFETCH(double, peso);
        QFETCH(QList<double>, caixas);
        QFETCH(QList<double>, partes);
        const QList<double> calculadas = SetConfirms::partilhas(peso, caixas);
        QCOMPARE(calculadas, partes);
    }

    void grouped_selection_data()
    {
        QTest::addColumn<QList<CaixaDoConjunto>>("caixas");
        QTest::addColumn<double>("peso");
        QTest::addColumn<int>("inteira");
        QTest::addColumn<QList<double>>("ids");
        QTest::addColumn<QList<double>>("pallets");
        const QList<CaixaDoConjunto> soltas{caixa(1, 5), caixa(2, 7), caixa(3, 9)};
        // inteira is an index into the list, not an id: the 7 kg box is at 1. When it is set no
        // ids are listed, and -1 means no single box is to be taken whole.
        QTest::newRow("a box of exactly the weight, whole") << soltas << 7.0 << 1 << QList<double>{} << QList<double>{};
        // 5 kg is short of 10 and 5 + 7 = 12 reaches it, so two boxes are picked and the third is
        // left. A weight above the total of 21 picks none.
        QTest::newRow("the first two reach 10") << soltas << 10.0 << -1 << QList<double>{1, 2} << QList<double>{};
        QTest::newRow("all of them") << soltas << 21.0 << -1 << QList<double>{1, 2, 3} << QList<double>{};
        QTest::newRow("more than the set holds") << soltas << 21.5 << -1 << QList<double>{} << QList<double>{};
        const QList<CaixaDoConjunto> emPallets{caixa(1, 5, 80, 12), caixa(2, 7, 80, 12), caixa(3, 9, 81, 9)};
        // The 12 kg of pallet 80 fall short of 13, so box 3 is picked too. Its 9 kg are the whole
        // of pallet 81, which is why both pallets are expected, though just 1 kg of that box is
        // needed.
        QTest::newRow("a pallet completed, the next one not reached")
            << emPallets << 13.0 << -1 << QList<double>{1, 2, 3} << QList<double>{80, 81};
        QTest::newRow("a pallet not completed") << emPallets << 4.0 << -1 << QList<double>{1} << QList<double>{};
    }
    void grouped_selection()
    {
        QFETCH(QList<CaixaDoConjunto>, caixas);
        QFETCH(double, peso);
        QFETCH(int, inteira);
        QFETCH(QList<double>, ids);
        QFETCH(QList<double>, pallets);
        const SetConfirms::Selecao selecao = SetConfirms::selecionar(caixas, peso);
        QCOMPARE(selecao.inteira, inteira);
        QCOMPARE(selecao.ids, ids);
        QCOMPARE(selecao.palletsCompletos, pallets);
    }

    void hook_rail_pallet_data()
    {
        QTest::addColumn<double>("peso");
        QTest::addColumn<int>("consumidaAntes");
        QTest::addColumn<QString>("pesagens");
        QTest::addColumn<bool>("desmontado");
        // The pallet holds 240 kg, so 241 is shared as 70 * 241 / 240 = 70.292 and 80 * 241 / 240
        // = 80.333, and the last box takes 241 - 150.625 = 90.375.
        QTest::newRow("shared and consumed whole")
            << 241.0 << 0 << "97011:70.292,97012:80.333,97013:90.375" << true;
        // In proportion the boxes would get 87.5, 100 and 112.5 kg. The confirmation is all or
        // nothing: no weighing is stored, no box is cancelled and the pallet is not dismantled.
        QTest::newRow("a share above the limit: nothing") << 300.0 << 0 << "" << false;
        QTest::newRow("a box taken by another station meanwhile: nothing") << 240.0 << 97012 << "" << false;
    }
    void hook_rail_pallet()
    {
        QFETCH(double, peso);
        QFETCH(int, consumidaAntes);
        QFETCH(QString, pesagens);
        QFETCH(bool, desmontado);
        montaPallet();
        test::ScriptedOperator op;
        SetStation station;
        QVERIFY(station.ok);

        station.operations.LerCodigoBarraAcumulado(QStringLiteral("P9701"));
        QVERIFY2(station.core.state().vLendoPalletTendal, qPrintable(op.texts().join(u'|')));
        QCOMPARE(station.operations.pallets().cdsPalletTendal.size(), 3);
        // The box is cancelled after the bar code was read, so the list in memory still holds it
        // and the confirm step has to find out from the database.
        if (consumidaAntes)
            exec(QStringLiteral("UPDATE korva_pcp.lote_entrada SET cancelado = 1 WHERE id_lote_entrada = %1")
                     .arg(consumidaAntes));

        station.carga(peso);
        station.operations.conjuntos().ConfirmarPalletTendal(station.view.text(ctl::Edit6), peso);

        QCOMPARE(texto(QStringLiteral("SELECT string_agg(id_lote_entrada::text || ':' || peso, ',' ORDER BY "
                                      "id_lote_entrada) FROM korva_pec.pesagem_desossa WHERE id_lote_entrada "
                                      "BETWEEN 97011 AND 97013")),
                 pesagens);
        // A confirmed pallet has its three boxes cancelled. Otherwise the count is what was there
        // before: 1 for the box taken beforehand, 0 in the 300 kg row.
        QCOMPARE(texto(QStringLiteral("SELECT count(*) FROM korva_pcp.lote_entrada WHERE id_lote_entrada BETWEEN "
                                      "97011 AND 97013 AND cancelado = 1")),
                 QString::number(desmontado ? 3 : (consumidaAntes ? 1 : 0)));
        QCOMPARE(texto(QStringLiteral("SELECT data_desmontagem IS NOT NULL FROM korva_pcp.pallet WHERE id_pallet = 9701")),
                 desmontado ? QStringLiteral("true") : QStringLiteral("false"));
        // Checked for the refused rows as well: ending without a weighing must not leave a
        // transaction open or the pallet still being read.
        QVERIFY(!db::Transaction::isActive(db::database()));
        QVERIFY(!station.core.state().vLendoPalletTendal);
        QVERIFY(station.operations.pallets().cdsPalletTendal.isEmpty());
        if (peso > 241.0) { // a share outside the limits closes the weighing and tells it
            QCOMPARE(station.view.caption(ctl::SpeedButton10), QStringLiteral("F1-&Abrir"));
            QVERIFY2(op.texts().join(u'|').contains(QStringLiteral(" acima do peso máximo ")), qPrintable(op.texts().join(u'|')));
            QVERIFY(station.core.state().Mensagem.startsWith(QStringLiteral("PESO INVÁLIDO - ID_PESAGEM: ")));
            QVERIFY(station.core.state().Mensagem.contains(QStringLiteral(" NÚMERO: ")));
        }
    }

    void grouped_set_data()
    {
        QTest::addColumn<double>("peso");
        QTest::addColumn<QString>("caixas");
        QTest::addColumn<QString>("pesagem");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("weighed whole") << 7.0 << "5.000:0,7.000:1,9.000:0" << "7.000" << "";
        // 5 + 7 = 12 kg cover the 10 weighed: one box of 10 is consumed, one of 2 stays in stock
        // and the 9 kg box is untouched.
        QTest::newRow("split into the weighed box and the rest")
            << 10.0 << "10.000:1,2.000:0,9.000:0" << "10.000" << "";
        QTest::newRow("3.250 of the first box leaves exactly 1.750")
            << 3.25 << "3.250:1,1.750:0,7.000:0,9.000:0" << "3.250" << "";
        QTest::newRow("a gram short of two boxes leaves one gram")
            << 11.999 << "11.999:1,0.001:0,9.000:0" << "11.999" << "";
        QTest::newRow("all boxes, no rest") << 21.0 << "21.000:1" << "21.000" << "";
        QTest::newRow("above the set's total") << 22.0 << "5.000:0,7.000:0,9.000:0" << ""
                                               << "O Peso da Etiqueta informada é menor do que o peso informadado na pesagem!";
    }
    void grouped_set()
    {
        QFETCH(double, peso);
        QFETCH(QString, caixas);
        QFETCH(QString, pesagem);
        QFETCH(QString, mensagem);
        montaGrupo();
        test::ScriptedOperator op;
        SetStation station;
        QVERIFY(station.ok);

        station.operations.LerCodigoBarraAcumulado(QStringLiteral("OP00000000700001001"));
        QVERIFY2(station.core.state().vLendoPalletAgrupadoPorLote, qPrintable(op.texts().join(u'|')));
        QCOMPARE(station.operations.pallets().cdsPalletAgrupadoPorLote.size(), 3);
        // Texts from the reading are dropped, since the comparison below expects just the confirm
        // step's own message, or none.
        op.clear();

        station.carga(peso);
        station.operations.conjuntos().ConfirmarAgrupadoPorLote(station.view.text(ctl::Edit6), peso);

        QCOMPARE(caixasDoGrupo(), caixas);
        QCOMPARE(texto(QStringLiteral("SELECT string_agg(p.peso::text, ',') FROM korva_pec.pesagem_desossa p JOIN "
                                      "korva_pcp.lote_entrada l ON l.id_lote_entrada = p.id_lote_entrada "
                                      "WHERE l.id_tabela_pcp = 7 AND p.id_ordem_producao = 1")),
                 pesagem);
        QCOMPARE(op.texts().join(u'|'), mensagem);
        QVERIFY(!db::Transaction::isActive(db::database()));
    }

    void grouped_receipt_set_split_into_new_items()
    {
        montaRecepcao();
        test::ScriptedOperator op;
        SetStation station;
        QVERIFY(station.ok);
        station.operations.LerCodigoBarraAcumulado(QStringLiteral("RP00000975000001001"));
        QVERIFY2(station.core.state().vLendoPalletAgrupadoPorLote, qPrintable(op.texts().join(u'|')));
        // For a receipt set ID_PALLET holds the receipt number, and the total is that of all its
        // items, 5 + 7 + 9 = 21.
        QCOMPARE(station.operations.pallets().cdsPalletAgrupadoPorLote.first().ID_PALLET, 9750.0);
        QCOMPARE(station.operations.pallets().cdsPalletAgrupadoPorLote.first().PESO_TOTAL_PALLET, 21.0);

        station.carga(10);
        station.operations.conjuntos().ConfirmarAgrupadoPorLote(station.view.text(ctl::Edit6), 10);

        // Same split as in the grouped set, 12 - 10 = 2, but caixasDaRecepcao() sorts by weight,
        // so the consumed 10 kg box comes last. The operator's texts are added to the failure
        // output to help show why a confirmation was refused.
        QVERIFY2(caixasDaRecepcao() == QStringLiteral("2.000:0,9.000:0,10.000:1"),
                 qPrintable(caixasDaRecepcao() + u'|' + op.texts().join(u'|')));
        // The items of 5 and 7 kg give way to one of 10 and one of 2, so the count is still three.
        QCOMPARE(texto(QStringLiteral("SELECT count(*) FROM korva_ven.item_recepcao_produto WHERE id_recepcao_produto = 9750")),
                 QStringLiteral("3"));
        QCOMPARE(texto(QStringLiteral("SELECT string_agg(p.peso::text, ',') FROM korva_pec.pesagem_desossa p JOIN "
                                      "korva_pcp.lote_entrada l ON l.id_lote_entrada = p.id_lote_entrada JOIN "
                                      "korva_ven.item_recepcao_produto i ON i.id_item_recepcao_produto = "
                                      "l.id_item_recepcao_produto WHERE i.id_recepcao_produto = 9750")),
                 QStringLiteral("10.000"));
    }
};

KORVA_TEST(SetConfirmsTest)
#include "set_confirms_test.moc"
