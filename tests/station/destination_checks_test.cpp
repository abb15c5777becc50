/*
 * Builds one database of slaughter records, orders, receipts and boxes, then runs the destination
 * checks against it through a real station core with a fake view and a scripted operator. Each
 * test makes its own station, chooses or opens an order, puts values into the view and the shared
 * station state, calls one check and reads the outcome from the return value, the state's error
 * flag and the operator's messages. Seeded dates are relative to today, and expected texts are
 * built the same way. The demands of market 2 are a shared row that outlives a test, so tests that
 * depend on them write them first.
 */
#include "platform/operator_interaction.h"
#include "scripted_operator.h"
#include "station/controls.h"
#include "station/destination_checks.h"
#include "station_fixture.h"
#include "test_registry.h"

#include <QDate>
#include <QtTest>

using namespace korva;
using namespace korva::station;
using korva::test::exec;
using korva::test::StationFixture;

namespace {

// Expected messages quote dates that the seed wrote as current_date minus some days, so they are
// computed here at run time: dia(-2) is the slaughter date of most carcasses, dia(-1) that of
// 9006.
QString dia(int dias) { return QDate::currentDate().addDays(dias).toString(QStringLiteral("dd/MM/yyyy")); }

// The requirements of market 2 (UE, the market of order 12's sales order) for one case.
void exigenciasDoMercado(int dataAbate, int ph, int cronologia, int mesMaximo)
{
    // The pH window is fixed at 5.40 to 5.90 and the age window starts at 0 months; the caller
    // switches each demand on or off and picks the upper age. The change stays in the database
    // after the test, so a test that relies on market 2 must call this before it runs a check,
    // whatever ran earlier.
    test::adminQuery(QStringLiteral("UPDATE korva_pec.destino_abate SET data_abate = CAST(:D AS smallint), "
                                    "ph = CAST(:P AS smallint), minimo_ph = 5.40, maximo_ph = 5.90, "
                                    "minimo_ph_maturado = 5.40, maximo_ph_maturado = 5.90, "
                                    "exigencia_cronologia = CAST(:C AS smallint), mes_minimo_cronologia = 0, "
                                    "mes_maximo_cronologia = CAST(:M AS integer), classificado_abate = 0, "
                                    "tempo_maturacao = 0 WHERE id_destino_abate = 2"))
        .bind(QStringLiteral("D"), dataAbate)
        .bind(QStringLiteral("P"), ph)
        .bind(QStringLiteral("C"), cronologia)
        .bind(QStringLiteral("M"), mesMaximo)
        .exec();
}

} // namespace

// The checks of a carcass and a box against order 12 (table 9, line 1, today; slaughter date two
// days ago; its sales order goes to market 2, "UE"). Carcasses 9001.. are slaughter records of
// this class: 9001 the plain one (age class 0-24, pH 5.65, origin UE), 9002-9004 pH 5.40, 5.90,
// 5.39, 9005 age class 24-30, 9006 slaughtered yesterday, 9007 of a lot disqualified for UE, 9008
// with a bruise on side B, 9009 without pH, 9010 of domestic origin, 9011 for traceability labels.
class DestinationChecksTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    // Qt Test runs this once before the first test, so every row below is shared by all tests of
    // the class. The inserts go from parent to child: lots before carcasses, the chamber opening
    // before its pH items, the receipt before the order that names it. Keep that order when adding
    // rows.
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("destination-checks"));
        // Age class 3 serves carcass 9005 alone. The requirements test repeats its bounds, 24 and
        // 30, by hand in the station state, so the two must change together.
        exec(QStringLiteral("INSERT INTO korva_pec.idade (id_idade, descricao, meses_inicio, meses_fim) "
                            "VALUES (3, '24 A 30 MESES', 24, 30)"));
        // Lots 901 and 902 share the order's slaughter date and lot 903 is a day later. Because
        // 902 differs from 901 just by the disqualification added next, a refusal of its carcass
        // can't come from the date.
        exec(QStringLiteral("INSERT INTO korva_pec.lote_abate (id_lote_abate, codigo_empresa, numero_lote, sequencia, "
                            "data_abate, id_destino_abate) VALUES (901, 1, 901, 1, current_date - 2, 2), "
                            "(902, 1, 902, 1, current_date - 2, 2), (903, 1, 903, 1, current_date - 1, 2)"));
        exec(QStringLiteral("INSERT INTO korva_pec.lote_abate_desclassificacao (id_lote_abate, id_destino_abate) "
                            "VALUES (902, 2)"));
        // One statement makes eleven carcasses that differ from 9001 in a single respect each. For
        // r = 9005 it gives lot 901, sequence 5, slaughter two days ago, age class 3 and origin 2.
        // The weighing id equals the record id, which lets the tests fill both state fields from
        // one number, and the sequence r - 9000 is what the "no pH" message prints as 9.
        exec(QStringLiteral(
            "INSERT INTO korva_pec.registro_abate (id_registro_abate, id_lote_abate, sequencia_abate, id_carcaca_pesagem, "
            "data_abate, id_especie, id_tipificacao, id_qualidade, id_idade, procedencia_final, procedencia_final_b, "
            "resultado_classificacao) "
            "SELECT r, CASE r WHEN 9006 THEN 903 WHEN 9007 THEN 902 ELSE 901 END, r - 9000, r, "
            "       current_date - CASE r WHEN 9006 THEN 1 ELSE 2 END, 1, 2, 1, CASE r WHEN 9005 THEN 3 ELSE 1 END, "
            "       CASE r WHEN 9010 THEN 1 ELSE 2 END, CASE r WHEN 9010 THEN 1 ELSE 2 END, 'EX' "
            "  FROM generate_series(9001, 9011) r"));
        // The bruise is stored with the side letter B, while the test asks for side "2"; the case
        // with side "1" proves that the other half of the carcass stays acceptable.
        exec(QStringLiteral("INSERT INTO korva_pec.historico_anomalia (id_registro_abate, id_motivo_anomalia, banda) "
                            "VALUES (9008, 1, 'B')"));
        exec(QStringLiteral("INSERT INTO korva_pec.historico_abertura_camara (id_historico_abertura_camara, id_camara, "
                            "data_fechamento, data_abertura, resultado_classificacao, maturacao) VALUES "
                            "(901, 1, (current_date - 3) + time '18:00', (current_date - 2) + time '20:00', 'EX', 0)"));
        // The readings carry side 0, yet the pH cases ask for side "1" and still get them. Carcass
        // 9009 is left out of the series, so it has no reading row at all rather than an empty
        // value. The values 5.40, 5.90 and 5.39 sit on and just under the bounds of the market.
        exec(QStringLiteral("INSERT INTO korva_pec.historico_abertura_camara_item (id_historico_abertura_camara, "
                            "id_registro_abate, banda, valor_ph) "
                            "SELECT 901, r, 0, CASE r WHEN 9002 THEN 5.40 WHEN 9003 THEN 5.90 WHEN 9004 THEN 5.39 ELSE 5.65 END "
                            "  FROM generate_series(9001, 9011) r WHERE r <> 9009"));
        // This flag marks side A, piece 2 of record 9011 as already read. Label ...9011A2 must
        // then be refused, while ...9011B3 of the same carcass is still free.
        exec(QStringLiteral("UPDATE korva_pec.registro_abate SET a2 = 1 WHERE id_registro_abate = 9011"));
        // Order 9701 (table 9701) sells to market 3, "CHILE", which takes domestic carcasses of
        // Chile classifications V, A and C: carcass 9012 is classified V on side A, 9013 X.
        exec(QStringLiteral("INSERT INTO korva_ven.ordem_venda (id_ordem_venda, codigo_empresa, id_destino_abate) "
                            "VALUES (9701, 1, 3)"));
        exec(QStringLiteral("INSERT INTO korva_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, descricao, "
                            "data_programacao, situacao, origem, operacao) VALUES (9701, 1, 1, 'DESOSSA CHILE', "
                            "current_date, 'A', 'P', 'N')"));
        // This row ties the order to its market: order 9701 belongs to table 9701, whose item
        // names sales order 9701, which carries market 3. Without it the order would have no sales
        // order and so no market to check against.
        exec(QStringLiteral("INSERT INTO korva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, "
                            "quantidade, id_ordem_venda) VALUES (9701, 9701, 1, 10, 9701)"));
        exec(QStringLiteral("INSERT INTO korva_pcp.historico_horas_tabela_pcp (id_tabela_pcp, situacao, data_inicio) "
                            "VALUES (9701, 'A', localtimestamp - interval '1 hour')"));
        exec(QStringLiteral("INSERT INTO korva_pcp.ordem_producao (id_ordem_producao, id_tabela_pcp, codigo_empresa, "
                            "sequencial_produto, data, quantidade, codigo_unidade_medida) "
                            "VALUES (9701, 9701, 1, 1, current_date, 10, 'KG')"));
        // The two carcasses mirror each other, V/X and X/V, so a check that read the wrong side's
        // column, or always the same one, would fail in all four cases.
        exec(QStringLiteral("INSERT INTO korva_pec.registro_abate (id_registro_abate, id_lote_abate, sequencia_abate, "
                            "id_carcaca_pesagem, data_abate, id_especie, id_idade, procedencia_final, procedencia_final_b, "
                            "classificacao_chile_a, classificacao_chile_b) VALUES "
                            "(9012, 901, 12, 9012, current_date - 2, 1, 1, 1, 1, 'V', 'X'), "
                            "(9013, 901, 13, 9013, current_date - 2, 1, 1, 1, 1, 'X', 'V')"));
        // A receipt of alcatra (2002) with picanha's material (2001), raw material of order 9201.
        exec(QStringLiteral("INSERT INTO korva_ven.recepcao_produto (id_recepcao_produto, codigo_empresa) VALUES (9101, 1)"));
        // Product and material are received through different tables: the item here names the
        // product by its sequence number 4, the next insert names the material by its code 2001.
        // The receipt test needs one of each to cover both ways of being received.
        exec(QStringLiteral("INSERT INTO korva_ven.item_recepcao_produto (id_item_recepcao_produto, id_recepcao_produto, "
                            "sequencial_produto, peso, quantidade, codigo_almoxarifado) VALUES (9101, 9101, 4, 10, 1, 10)"));
        exec(QStringLiteral("INSERT INTO korva_ven.item_recepcao_material (id_item_recepcao_material, id_recepcao_produto, "
                            "codigo_material, quantidade) VALUES (9101, 9101, 2001, 1)"));
        // The order hangs on table 9 and names receipt 9101. Those three numbers, 9201, 9 and
        // 9101, come back in the refusal message of the receipt test.
        exec(QStringLiteral("INSERT INTO korva_pcp.ordem_producao (id_ordem_producao, id_tabela_pcp, codigo_empresa, "
                            "sequencial_produto, data, quantidade, codigo_unidade_medida, id_recepcao_produto) "
                            "VALUES (9201, 9, 1, 1, current_date, 10, 'KG', 9101)"));
        // Boxes with a slaughter date: the order's, yesterday's, yesterday's but quartered from a
        // carcass, and none.
        exec(QStringLiteral(
            "INSERT INTO korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, data_producao, "
            "codigo_almoxarifado, data_abate) VALUES "
            "(9401, '00009401', 1, 80, current_date - 1, 10, current_date - 2), "
            "(9402, '00009402', 1, 80, current_date - 1, 10, current_date - 1), "
            "(9403, '00009403', 1, 80, current_date - 1, 10, current_date - 1), "
            "(9404, '00009404', 1, 80, current_date - 1, 10, NULL)"));
        // Box 9403 has the same wrong date as 9402; this link to carcass 9001 is the one
        // difference that matters between them, and it is what makes 9403 acceptable.
        exec(QStringLiteral("INSERT INTO korva_pcp.quarteio (id_quarteio, id_registro_abate, banda, tipo_peca, "
                            "sequencial_produto, id_lote_entrada) VALUES (nextval('korva_pcp.sq_quarteio'), 9001, 1, 1, 1, 9403)"));
    }
    // Each station is a local of its test and is gone by now, so the database is released after
    // the last of its users.
    void cleanupTestCase() { m_database.reset(); }

    // A valid label is 16 characters: R, a record number of 13 digits, the side as A/B or 1/2, and
    // the piece as 1 to 3. The failing rows matter as much as the good ones, since they fix which
    // parts are still filled in when decoding fails.
    void decoding_a_traceability_label_data()
    {
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("registro");
        QTest::addColumn<int>("banda");
        QTest::addColumn<int>("tipoPeca");
        QTest::newRow("side letter A, shoulder") << "R0000001234567A2" << true << 1234567.0 << 1 << 2;
        QTest::newRow("side digit 2, forequarter") << "R000000123456723" << true << 1234567.0 << 2 << 3;
        // Blanks around the label are ignored: the text is 18 characters long, but decodes as the
        // 16 inside.
        QTest::newRow("side letter B, hindquarter") << " R0000001234567B1 " << true << 1234567.0 << 2 << 1;
        // A bad side spoils just the side: ok is false and banda is 0, while the record number and
        // the piece are still decoded. Callers must therefore test ok and not take a filled record
        // number as success.
        QTest::newRow("unknown side") << "R0000001234567C2" << false << 1234567.0 << 0 << 2;
        QTest::newRow("unknown piece") << "R0000001234567A4" << false << 1234567.0 << 1 << 0;
        // The record number turns to 0 as a whole when one character isn't a digit; side and piece
        // are read independently of it and survive.
        QTest::newRow("letters in the record") << "R00000012X4567A2" << false << 0.0 << 1 << 2;
        QTest::newRow("15 characters") << "R000000123456A2" << false << 0.0 << 0 << 0;
        // This label has the right length and ends in a readable side 1 and piece 2, yet nothing
        // is decoded: the second character makes it another kind of label, unlike a stray letter
        // further on.
        QTest::newRow("grouped-by-receipt label") << "RP00000123456712" << false << 0.0 << 0 << 0;
    }
    void decoding_a_traceability_label()
    {
        QFETCH(QString, etiqueta);
        QFETCH(bool, ok);
        QFETCH(double, registro);
        QFETCH(int, banda);
        QFETCH(int, tipoPeca);
        // Decoding needs no station or database, so it is called on the class itself.
        const auto r = DestinationChecks::decodificaRastreabilidade(etiqueta);
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.idRegistroAbate, registro);
        QCOMPARE(r.banda, banda);
        QCOMPARE(r.tipoPeca, tipoPeca);
    }

    void destination_of_an_order()
    {
        test::ScriptedOperator op;
        // The upper age of 30 differs from the neutral 99 that an order without a market gets, so
        // the assertion on MES_MAXIMO_CRONOLOGIA shows that the value was read from the market's
        // row.
        exigenciasDoMercado(1, 1, 1, 30);
        StationFixture station;
        QVERIFY(station.choose(1, 12));
        DestinationChecks checks(station.core);

        // This call takes the order from the station, which chose 12 above; Q_VerificaDestino
        // below takes it as an argument and so can ask about order 1 without choosing it.
        const Row exportacao = checks.destinoOrdemAtual();
        QCOMPARE(exportacao.value(QStringLiteral("IMPRIME_ETIQUETA")).toInt(), 1);
        QCOMPARE(exportacao.value(QStringLiteral("LAYOUT")).toInt(), 3);
        QCOMPARE(exportacao.value(QStringLiteral("ORDEM_EXPORTACAO")).toInt(), 1);
        QCOMPARE(exportacao.value(QStringLiteral("MES_MAXIMO_CRONOLOGIA")).toInt(), 30);
        QCOMPARE(exportacao.value(QStringLiteral("MODELO_RASTREABILIDADE")).toInt(), 3);
        QCOMPARE(exportacao.value(QStringLiteral("DATA_ABATE_OP")).toDate(), QDate::currentDate().addDays(-2));
        QVERIFY(checks.imprimeEtiquetaDestino());
        QCOMPARE(checks.layoutDestino(), 3.0);

        // An order without sales orders: no market, the neutral bounds.
        const Row interno = checks.Q_VerificaDestino(1);
        QCOMPARE(interno.value(QStringLiteral("ORDEM_EXPORTACAO")).toInt(), 0);
        QCOMPARE(interno.value(QStringLiteral("IMPRIME_ETIQUETA")).toInt(), 0);
        // The layout of an order without a market is null, not 0, unlike the flags around it,
        // which come back as plain zeros.
        QVERIFY(interno.value(QStringLiteral("LAYOUT")).isNull());
        QCOMPARE(interno.value(QStringLiteral("MES_MAXIMO_CRONOLOGIA")).toInt(), 99);
        // A missing slaughter date is returned as 1 January 1900. Code that tests the column for
        // null would take that for a real date.
        QCOMPARE(interno.value(QStringLiteral("DATA_ABATE_OP")).toDate(), QDate(1900, 1, 1));
        QVERIFY(op.messages().isEmpty());
    }

    // The first case switches every demand on for a carcass that meets them all; the refusals
    // after it turn on one reason each. Sound and font belong to the expected result because they
    // differ from one refusal to the next. When mensagem is empty, fonte, painel and som are not
    // looked at.
    void requirements_of_the_destination_data()
    {
        QTest::addColumn<double>("registro");
        QTest::addColumn<QString>("lado");
        QTest::addColumn<bool>("habilitadoUE");
        QTest::addColumn<int>("dataAbate");
        QTest::addColumn<int>("ph");
        QTest::addColumn<int>("mesMaximo"); // 0: no chronology demanded
        QTest::addColumn<QString>("mensagem"); // empty: accepted
        QTest::addColumn<int>("fonte");
        QTest::addColumn<bool>("painel");
        QTest::addColumn<bool>("som");

        QTest::newRow("plain carcass, every requirement") << 9001.0 << "1" << false << 1 << 1 << 30 << "" << 0 << false << false;
        // Record 0 stands for a label without a carcass. It passes as long as the market demands
        // nothing; the next case adds a single demand, and the missing data becomes a refusal.
        QTest::newRow("no requirement, no carcass known") << 0.0 << "1" << false << 0 << 0 << 0 << "" << 0 << false << false;
        QTest::newRow("requirement without a carcass")
            << 0.0 << "1" << false << 1 << 0 << 0
            << "A etiqueta lida não foi gerada pela pesagem de Quarteio!\rNão é possível obter dados necessários para "
               "validação de exigências do destino informado nos Itens da Ordem de Venda desta O.P. !\rEsta etiqueta "
               "não pode ser lida nesta O.P.!"
            << 16 << true << true;
        // Both bounds belong to the window: 5.40 and 5.90 pass, and 5.39, one hundredth lower, is
        // refused. The message prints the bounds without trailing zeros, as 5.4 and 5.9.
        QTest::newRow("pH at the minimum") << 9002.0 << "1" << true << 0 << 1 << 0 << "" << 0 << false << false;
        QTest::newRow("pH at the maximum") << 9003.0 << "1" << true << 0 << 1 << 0 << "" << 0 << false << false;
        QTest::newRow("pH under the minimum")
            << 9004.0 << "1" << true << 0 << 1 << 0
            << "Esta carcaça não está classificada por PH!\rPH Carcaça = 5.39\rPH Mercado Destino = 5.4 a 5.9" << 22
            << false << true;
        // A demanded pH that was never measured is a refusal of its own, with its own text, and
        // not a value of 0 reported as under the minimum.
        QTest::newRow("no pH reading")
            << 9009.0 << "1" << false << 0 << 1 << 0
            << QStringLiteral("PH não informado para esta Carcaça!\rData Abate: %1\rSequência: 9").arg(dia(-2)) << 22
            << false << true;
        QTest::newRow("age class 24-30 inside 0-30") << 9005.0 << "1" << false << 0 << 0 << 30 << "" << 0 << false << false;
        // The whole age class must fit the window. The class starts at 24, which the window 0 to
        // 24 still contains, but ends at 30, so it is refused; with an upper limit of 30, in the
        // case before, the same class passes.
        QTest::newRow("age class 24-30 outside 0-24")
            << 9005.0 << "1" << false << 0 << 0 << 24
            << "Esta carcaça possui uma cronologia(24 - 30) não válida para o Destino da Ordem de Venda que prevê "
               "Cronologia de \"0 à 24\". \rO destino informado na Ordem de Venda exige que a Cronologia seja válida!!"
            << 18 << true << true;
        // The order's date is printed first and the carcass's second: two days ago against
        // yesterday.
        QTest::newRow("slaughtered on another day")
            << 9006.0 << "1" << false << 1 << 0 << 0
            << QStringLiteral("A data de abate da ordem de produção (%1) não é a mesma do abate da carcaça (%2). \rE o "
                              "destino informado na Ordem de Venda exige que essas datas sejam iguais.!")
                   .arg(dia(-2), dia(-1))
            << 20 << false << true;
        // The slaughter date, pH and age demands are all off here and in the cases that follow, so
        // these refusals do not depend on them.
        QTest::newRow("slaughter lot disqualified for the market")
            << 9007.0 << "1" << false << 0 << 0 << 0
            << "Operação não permitida!\rEsta carcaça pertence a um lote desclassificado para o Mercado de Destino UE!"
            << 18 << false << false;
        QTest::newRow("bruised side")
            << 9008.0 << "2" << true << 0 << 0 << 0
            << "Operação não Permitida! Carcaça foi Desclassificada para o Mercado de Destino UE\rMotivo(s) :CONTUSÃO" << 18
            << false << false;
        QTest::newRow("the other side of a bruised carcass") << 9008.0 << "1" << true << 0 << 0 << 0 << "" << 0 << false
                                                             << false;
        // The side is passed as the letter A here instead of a digit. Carcass 9010 is the one of
        // the series with origin 1.
        QTest::newRow("origin without permissions for the market")
            << 9010.0 << "A" << true << 0 << 0 << 0
            << "Não está parametrizado as procedências do Mercado Destino Informado nos Itens desta Ordem de "
               "Produção.\rAcesse o cadastro de \"Destino Abate\" e informe as procedências permitidas!!!"
            << 18 << false << false;
    }
    void requirements_of_the_destination()
    {
        QFETCH(double, registro);
        QFETCH(QString, lado);
        QFETCH(bool, habilitadoUE);
        QFETCH(int, dataAbate);
        QFETCH(int, ph);
        QFETCH(int, mesMaximo);
        QFETCH(QString, mensagem);
        QFETCH(int, fonte);
        QFETCH(bool, painel);
        QFETCH(bool, som);
        // A mesMaximo of 0 becomes demand off with the neutral limit 99; 24 becomes demand on with
        // limit 24. This keeps the data table to one column for both values.
        exigenciasDoMercado(dataAbate, ph, mesMaximo > 0 ? 1 : 0, mesMaximo > 0 ? mesMaximo : 99);
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.choose(1, 12));
        station.view.setIndex(ctl::cxRadioGroup1, ModoLeitorBalanca);
        // This is a reference into the core, not a copy: what is written here is what the check
        // sees, and v_erro read after the call is the value the check left.
        StationState& s = station.core.state();
        s.habilitadoUE = habilitadoUE;
        s.id_registro_abate = registro;
        s.id_carcaca_pesagem = registro;
        // The age class of the carcass as the label reading takes it: 24-30 for 9005, 0-24 otherwise.
        s.minimoMesesCronologia = registro == 9005.0 ? 24 : 0;
        s.maximoMesesCronologia = registro == 9005.0 ? 30 : 24;
        DestinationChecks checks(station.core);

        const bool aceito = checks.ValidarExigenciasDestino(lado);

        QCOMPARE(aceito, mensagem.isEmpty());
        // Return value and error flag must agree, since other code may look at either of them.
        QCOMPARE(s.v_erro, !aceito);
        if (aceito) {
            QVERIFY2(op.messages().isEmpty(), qPrintable(op.texts().join(u'|')));
            return;
        }
        // One refusal means one message: the check stops at the first demand that fails.
        QCOMPARE(op.messages().size(), 1);
        QCOMPARE(op.lastMessage().text, mensagem);
        QCOMPARE(op.lastMessage().fontSize, fonte);
        QCOMPARE(op.lastMessage().captionPanel, painel);
        // The message window sounds by itself; a refusal "with sound" plays the station's error sound besides.
        QCOMPARE(op.sounds().count(platform::Sound::Error), som ? 2 : 1);
    }

    // Each carcass is asked about on both sides, so acceptance has to follow the side and not the
    // carcass.
    void chile_classification_of_the_side_data()
    {
        QTest::addColumn<double>("registro");
        QTest::addColumn<QString>("lado");
        QTest::addColumn<QString>("classificacao"); // empty: accepted
        QTest::newRow("V on side A") << 9012.0 << "1" << "";
        QTest::newRow("X on side B") << 9012.0 << "2" << "X";
        QTest::newRow("X on side A") << 9013.0 << "1" << "X";
        QTest::newRow("V on side B") << 9013.0 << "2" << "";
    }
    void chile_classification_of_the_side()
    {
        QFETCH(double, registro);
        QFETCH(QString, lado);
        QFETCH(QString, classificacao);
        test::ScriptedOperator op;
        StationFixture station;
        // Order 9701 leads to market 3, whose row exigenciasDoMercado never touches, so this test
        // needs no setup of market demands.
        QVERIFY(station.choose(1, 9701));
        station.view.setIndex(ctl::cxRadioGroup1, ModoLeitorBalanca);
        station.core.state().id_registro_abate = registro;
        station.core.state().id_carcaca_pesagem = registro;
        DestinationChecks checks(station.core);

        QCOMPARE(checks.ValidarExigenciasDestino(lado), classificacao.isEmpty());

        if (classificacao.isEmpty()) {
            QVERIFY2(op.messages().isEmpty(), qPrintable(op.texts().join(u'|')));
            return;
        }
        QCOMPARE(op.texts(), QStringList{QStringLiteral("O Mercado Destino \"CHILE\" da O.V. não permite a Classificação "
                                                        "Chile \"%1\"").arg(classificacao)});
        QCOMPARE(op.lastMessage().fontSize, 18);
    }

    // The same unknown code 9999 is used with both stock versions because the version decides
    // which lookup fails and which text the operator gets. The known products differ in whether
    // they are moved by lot, which changes the layout of the form.
    void product_field_exit_data()
    {
        QTest::addColumn<int>("versao");
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("mensagem"); // empty: accepted
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<bool>("porLote");
        QTest::newRow("product of the order") << 1 << "1001" << "" << "TRASEIRO BOVINO RESFRIADO" << false;
        QTest::newRow("product moved by lot") << 1 << "2003" << "" << "ACEM BOVINO RESFRIADO" << true;
        QTest::newRow("unknown product, stock version 1")
            << 1 << "9999" << "Este Produto não pertence à Família Traseiro ou não é o produto selecionado na Ordem de Produção!"
            << "" << false;
        QTest::newRow("product not in the table, stock version 2")
            << 2 << "9999" << "O Produto 9999 não está cadastrado como Matéria-Prima na OP 1! Verifique!" << "" << false;
    }
    void product_field_exit()
    {
        QFETCH(int, versao);
        QFETCH(QString, produto);
        QFETCH(QString, mensagem);
        QFETCH(QString, descricao);
        QFETCH(bool, porLote);
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.open(1, 1));
        // Opening the station may itself show messages; they are dropped so that the exact
        // comparison below covers the product field alone.
        op.clear();
        // The version is overwritten after opening, so the test's value is the one in force when
        // the field is left.
        station.core.state().versaoControleEstoque = versao;
        station.view.setText(ctl::Edit3, produto);
        DestinationChecks checks(station.core);

        // The handler is called directly, as leaving the field would do; setting the text above is
        // what gives it a product to look up.
        checks.Edit3Exit();

        const StationState& s = station.core.state();
        if (!mensagem.isEmpty()) {
            QCOMPARE(op.texts(), QStringList{mensagem});
            QCOMPARE(op.lastMessage().fontSize, 20);
            QVERIFY(s.v_erro);
            return;
        }
        QVERIFY2(op.messages().isEmpty(), qPrintable(op.texts().join(u'|')));
        QVERIFY(!s.v_erro);
        QCOMPARE(station.view.caption(ctl::lblDescricaoProduto), descricao);
        QCOMPARE(station.view.visible(ctl::btnOp), porLote);
        // The check box gives way to the lot button: it sits at 281 when the button is shown and
        // at 265 when it is hidden, so both properties must be set together.
        QCOMPARE(station.view.get(ctl::CheckBox2, Prop::Left).toInt(), porLote ? 281 : 265);
        // The minimum weight: the company's 80 % of the product's gross weight.
        const double bruto = produto == u"1001" ? 80 : 20;
        QCOMPARE(s.PesoMedioProduto, bruto);
        // For product 1001 that is 80 * 0.8 = 64, for 2003 it is 20 * 0.8 = 16.
        QCOMPARE(s.PesoMinimo, bruto * 0.8);
    }

    // Four readings walk through the hook's life: a first piece, the same piece again, a second
    // piece that completes it, and one too many. One checks object must serve them all, because
    // the labels read so far are kept in its etiquetasGancho.
    void pieces_of_one_hook()
    {
        // A hook of two pieces: the labels gather in the reading summary until the hook is full.
        exigenciasDoMercado(0, 0, 0, 99);
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.choose(1, 12));
        station.view.setIndex(ctl::cxRadioGroup1, ModoLeitorBalanca);
        station.view.setText(ctl::Edit3, QStringLiteral("1001"));
        station.view.setChecked(ctl::cbGancheira, true);
        station.view.setValue(ctl::SpinGancheira, 2);
        DestinationChecks checks(station.core);
        // Each reading starts like a fresh scan: old messages are dropped and the error flag is
        // lowered, since the duplicate raises a refusal that must not leak into the next step. The
        // label goes both into the state and into the input field, as the other label tests do.
        auto ler = [&](const QString& etiqueta) {
            op.clear();
            station.core.state().v_erro = false;
            station.core.state().CodBarra = etiqueta;
            station.view.setText(ctl::Edit6, etiqueta);
            checks.LerEtiquetaRastreabilidade();
        };

        ler(QStringLiteral("R0000000009001A1"));
        QVERIFY2(op.messages().isEmpty(), qPrintable(op.texts().join(u'|')));
        QCOMPARE(checks.etiquetasGancho.size(), 1);
        QVERIFY(station.later.calls.isEmpty()); // not complete: the weighing stays closed

        // A repeated label is refused and not counted. Otherwise one piece scanned twice would
        // fill a hook of two and open the weighing too early.
        ler(QStringLiteral("R0000000009001A1"));
        QCOMPARE(op.texts(), QStringList{QStringLiteral("Etiqueta já Lida!")});
        QCOMPARE(op.lastMessage().fontSize, 30);
        QCOMPARE(checks.etiquetasGancho.size(), 1);

        ler(QStringLiteral("R0000000009001B3"));
        QVERIFY2(op.messages().isEmpty(), qPrintable(op.texts().join(u'|')));
        QCOMPARE(checks.etiquetasGancho.size(), 2);
        const Row segunda = checks.etiquetasGancho.at(1);
        // Numbering follows the accepted labels: this was the third scan, but it is entry 2.
        QCOMPARE(segunda.value(QStringLiteral("ID_ETIQUETA")).toInt(), 2);
        // The stored label is the normalised one, with the side letter turned into a digit: ...B3
        // becomes ...23. Labels printed with a letter and with a digit thus compare as equal text.
        QCOMPARE(segunda.value(QStringLiteral("CODBAR_ETIQUETA")).toString(), QStringLiteral("R000000000900123"));
        QCOMPARE(segunda.value(QStringLiteral("BANDA")).toInt(), 2);
        QCOMPARE(segunda.value(QStringLiteral("TIPO_PECA")).toInt(), 3);
        QCOMPARE(station.later.calls, QStringList{QStringLiteral("produto")}); // complete: the weighing opens

        // Carcass 9002 is new, so this refusal comes from the full hook and not from the duplicate
        // rule. The list keeps its two entries.
        ler(QStringLiteral("R0000000009002A1"));
        QCOMPARE(op.texts(), QStringList{QStringLiteral("Já foram lidas todas as 2 etiquetas informadas na Gancheira!\rPese o "
                                                        "Produto ou aumente a quantidade de Peças da Gancheira.")});
        QCOMPARE(checks.etiquetasGancho.size(), 2);
        QVERIFY(station.core.state().v_erro);
        // The summary was asked for three times during the four readings, each time with the
        // hook's full size of 2 and not with the number read so far.
        QCOMPARE(station.screen.resumosEsperados, QList<int>({2, 2, 2}));
    }

    // The order under test is an argument, separate from the order the station chose. That is how
    // order 12, which names no receipt, can be checked while 9201 is chosen.
    void receipt_of_the_raw_material_data()
    {
        QTest::addColumn<double>("ordem");
        QTest::addColumn<QString>("produto");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("received as a product item") << 9201.0 << "2002" << true;
        QTest::newRow("received as a material item") << 9201.0 << "2001" << true;
        QTest::newRow("not received") << 9201.0 << "1001" << false;
        QTest::newRow("order without a receipt") << 12.0 << "1001" << true;
        // Text that is no number gets the ordinary "not received" message, and the exact
        // comparison of texts below would fail if a database error were shown in its place or
        // besides it.
        QTest::newRow("product field that is no number") << 9201.0 << "12'; DROP TABLE x; --" << false;
    }
    void receipt_of_the_raw_material()
    {
        QFETCH(double, ordem);
        QFETCH(QString, produto);
        QFETCH(bool, aceito);
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.choose(1, 9201));
        DestinationChecks checks(station.core);

        // The 9 is the number the message prints as the production order, while ordem is printed
        // as the raw material lot.
        QCOMPARE(checks.ValidarRecepcaoMateriaPrima(produto, ordem, 9), aceito);

        if (aceito) {
            QVERIFY(op.messages().isEmpty());
            return;
        }
        QCOMPARE(op.texts(), QStringList{QStringLiteral("Produto não permitido!\rO lote de matéria prima 9201 da Ordem de "
                                                        "Produção 9 está relacionado à recepção [9101] e este produto não "
                                                        "foi recepcionado!")});
        QCOMPARE(op.lastMessage().fontSize, 18);
    }

    // The order's date is two days ago. Just a box with a known, different date and no quartering
    // link is refused; a missing date or a missing box gives the check nothing to compare, and it
    // accepts.
    void slaughter_date_of_a_box_data()
    {
        QTest::addColumn<QString>("caixa");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("the order's date") << "00009401" << true;
        QTest::newRow("another date") << "00009402" << false;
        QTest::newRow("another date, quartered from a carcass") << "00009403" << true;
        QTest::newRow("no date on the box") << "00009404" << true;
        QTest::newRow("no box") << "00009999" << true;
    }
    void slaughter_date_of_a_box()
    {
        QFETCH(QString, caixa);
        QFETCH(bool, aceito);
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.choose(1, 12));
        DestinationChecks checks(station.core);
        // The check takes no box number: it works on the box opened here, so opening must come
        // first. Opening a number that doesn't exist is allowed and leaves no box to judge.
        checks.abrirLoteEntrada(caixa);

        QCOMPARE(checks.ValidarDataAbateLote(), aceito);

        QCOMPARE(station.core.state().v_erro, !aceito);
        if (aceito) {
            QVERIFY(op.messages().isEmpty());
            return;
        }
        // The date shown is the box's own, yesterday for 9402, not the one the order expects.
        QCOMPARE(op.texts(), QStringList{QStringLiteral("Data de Abate lido(%1) diferente da Matéria-Prima Informada na OP!")
                                             .arg(dia(-1))});
        QCOMPARE(op.lastMessage().fontSize, 15);
        QVERIFY(op.lastMessage().captionPanel);
    }

    // Every case ends in a refusal, and codBarra tells how far processing got before it: the side
    // letter is replaced by its digit early, so an unchanged label means that the length or the
    // side already failed.
    void traceability_label_data()
    {
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<QString>("codBarra"); // the label as processed
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("fonte");
        QTest::newRow("piece already read: flag A2 of the record")
            << "R0000000009011A2" << "R000000000901112" << "A Etiqueta já foi lida!" << 23;
        // The label itself is accepted here; the reading stops later because this test leaves the
        // product field unset. The case proves that the flag for A2 doesn't block B3.
        QTest::newRow("another piece of the same record goes on to the product")
            << "R0000000009011B3" << "R000000000901123" << "É necessário informar o produto!" << 0;
        QTest::newRow("unknown side") << "R0000000009011C2" << "R0000000009011C2" << "Código de Barras com Banda (C) Inválida!"
                                      << 23;
        // The side was valid, so A has already become 1 when the piece 4 is refused; compare the
        // unknown side above, where the label stays as scanned.
        QTest::newRow("unknown piece") << "R0000000009011A4" << "R000000000901114"
                                       << "Código de Barras com Origem (4) Inválida!" << 23;
        QTest::newRow("15 characters") << "R000000000901A2" << "R000000000901A2" << "Etiqueta inválida!" << 27;
        // The message quotes all 13 characters, zeros included, because they never became a
        // number; for the unknown record below the number is known and printed as 9999.
        QTest::newRow("letters in the record") << "R00000000X9011A2" << "R00000000X901112"
                                               << "Registro Abate(00000000X9011) Inválido!" << 20;
        QTest::newRow("unknown record") << "R0000000009999A1" << "R000000000999911"
                                        << "Registro Abate (9999) não encontrado!" << 20;
    }
    void traceability_label()
    {
        QFETCH(QString, etiqueta);
        QFETCH(QString, codBarra);
        QFETCH(QString, mensagem);
        QFETCH(int, fonte);
        exigenciasDoMercado(0, 0, 0, 99);
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.choose(1, 12));
        station.view.setIndex(ctl::cxRadioGroup1, ModoLeitorBalanca);
        station.view.setText(ctl::Edit6, etiqueta);
        station.core.state().CodBarra = etiqueta;
        DestinationChecks checks(station.core);

        checks.LerEtiquetaRastreabilidade();

        QCOMPARE(station.core.state().CodBarra, codBarra);
        // The flag says that a traceability label was scanned, not that it was accepted: it is set
        // in each of these refusals, even for the label that is too short.
        QVERIFY(station.core.state().LeuEtiquetaRastreabilidade);
        QVERIFY(station.core.state().v_erro);
        QCOMPARE(op.lastMessage().text, mensagem);
        QCOMPARE(op.lastMessage().fontSize, fonte);
        QVERIFY(station.later.calls.isEmpty());
    }

    // This is the full path with every demand of the market on: decode the label, load the
    // carcass, check the destination and the product, open the weighing. The hook box isn't
    // ticked, so a single label is enough.
    void traceability_label_accepted_opens_the_weighing()
    {
        exigenciasDoMercado(1, 1, 1, 30);
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.choose(1, 12));
        station.view.setIndex(ctl::cxRadioGroup1, ModoLeitorBalanca);
        // The product has to be there before the label is read; without it the reading ends in the
        // demand for a product seen in the test above.
        station.view.setText(ctl::Edit3, QStringLiteral("1001"));
        station.view.setText(ctl::Edit6, QStringLiteral("R0000000009001A1"));
        station.core.state().CodBarra = QStringLiteral("R0000000009001A1");
        DestinationChecks checks(station.core);

        checks.LerEtiquetaRastreabilidade();

        QVERIFY2(op.messages().isEmpty(), qPrintable(op.texts().join(u'|')));
        const StationState& s = station.core.state();
        QVERIFY(!s.v_erro);
        // The reading itself fills these fields, which the requirements test sets by hand: record
        // 9001, A as side 1, piece 1, and 24 months from the upper end of the age class 0-24.
        QCOMPARE(s.id_registro_abate, 9001.0);
        QCOMPARE(int(s.banda), 1);
        QCOMPARE(int(s.tipo_peca), 1);
        QCOMPARE(s.id_carcaca_pesagem, 9001.0);
        QCOMPARE(s.maximoMesesCronologia, 24.0);
        // The hook is complete: the weighing is opened for the scale.
        QCOMPARE(station.later.calls, QStringList{QStringLiteral("produto")});
        QCOMPARE(station.view.caption(ctl::SpeedButton10), QStringLiteral("F1-E&ncerrar"));
    }
};

KORVA_TEST(DestinationChecksTest)
#include "destination_checks_test.moc"
