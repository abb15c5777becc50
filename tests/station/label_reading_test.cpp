#include "db/databases.h"
#include "db/query.h"
#include "db/transaction.h"
#include "scripted_operator.h"
#include "station/controls.h"
#include "station/destination_checks.h"
#include "station/label_reading.h"
#include "station_fixture.h"
#include "test_registry.h"

#include <QDate>
#include <QtTest>

using namespace korva;
using namespace korva::station;
using korva::test::exec;

namespace {

// Date text relative to today, as the messages print it; negative values lie in the past. dia(-10)
// is the expiry date of demo box 8.
QString dia(int dias) { return QDate::currentDate().addDays(dias).toString(QStringLiteral("dd/MM/yyyy")); }

// Confirm as the recording does it, reduced to what a rack's rollback must undo: the read box is
// weighed and consumed by the recording routine on the station's connection, inside whatever
// transaction is open.
class ConsumingLaterParts : public LaterParts {
public:
    // Not owned. The core takes this object in its constructor, so the pointer can only be filled
    // in afterwards; it must be set before a click with consome on, which reads the box id through
    // it.
    StationCore* core = nullptr;
    // Off by default, so a confirmation is only counted and the box stays in stock. That is why
    // several rows can read box 9501 one after the other.
    bool consome = false;
    int confirmacoes = 0;
    void B_ConfirmaClick() override
    {
        // Counted before the early return, so the tests see the click whether or not a box is
        // consumed.
        ++confirmacoes;
        if (!consome)
            return;
        // The box id is taken from the core's state at the moment of the click, so the reading
        // must have stored the box before it confirms. Within a rack this runs once for each
        // confirmed box, and the rack's rollback has to take back the earlier ones.
        db::Query(QStringLiteral("SELECT korva_pec.pkg_pesagem_desossa__gravar_peca(p_id_pesagem_desossa => "
                                 "nextval('korva_pec.sq_pesagem_desossa'), p_id_ordem_producao => 1, p_peso => 1, "
                                 "p_sequencial_produto => NULL, p_usuario => 'operador', p_forma_entrada => 'L', "
                                 "p_nome_terminal => 'DESOSSA01', p_id_lote_entrada => CAST(:ID AS numeric))"))
            .bind(QStringLiteral("ID"), core->state().id_lote_entrada)
            .exec();
    }
};

// A station core with its label reading, on line 1 today with order 1 (table 1, product 1001).
struct ReadingStation {
    // Members are constructed in the order of declaration, and the later ones receive references
    // to the earlier ones: context needs the list, the core needs context, view, scales, screen
    // and later, and the reading needs core and checks. Moving a member up would hand out a
    // reference to an object that is not yet built.
    entry_list::ProductionEntryList list;
    entry_list::StationListContext context{list};
    test::StrictControlRecorder view;
    ParametersOnlyScaleSide scales;
    test::RecordingScreen screen;
    ConsumingLaterParts later;
    StationCore core{context, view, scales, screen, later};
    DestinationChecks checks{core};
    LabelReading reading{core, checks};

    // Brings the station to the point where a label can be read. The scale and reader parameters
    // are filled in and the order is chosen before FormCreate and FormShow run, and the mode is
    // set on the form once it is shown.
    explicit ReadingStation(int modo, double idOrdem = 1)
    {
        scales.parametrosFixos.balancaComunicacao = QStringLiteral("I");
        scales.parametrosFixos.balancaIP = QStringLiteral("127.0.0.1");
        scales.parametrosFixos.PortaComunicacaoLeitor = QStringLiteral("COM1");
        scales.parametrosFixos.TipoLeitor = QStringLiteral("S");
        later.core = &core;
        list.open();
        for (int i = 0; i < list.linhas().size(); ++i)
            if (list.linhas()[i].value(QStringLiteral("ID_LINHA_PRODUCAO")).toInt() == 1)
                list.selectLinha(i);
        list.search(QDate::currentDate(), {});
        // The result is kept for the test to check, because a failing QVERIFY in here would leave
        // only the constructor and the test would carry on without an order.
        ok = list.setCurrentOrder(idOrdem);
        core.FormCreate();
        core.FormShow();
        core.setModo(modo);
        core.desligaLeitura(); // every case starts with the weighing closed
    }
    bool ok = false;
};

// Returns those of the given boxes that are marked as cancelled, which is how a consumed box shows
// in stock. The ids come as one comma-separated text, such as 96011,96012,96013, and the result is
// sorted so that it can be compared with a fixed list.
QStringList cancelados(const QString& ids)
{
    QStringList resultado;
    db::Query query(test::adminConnection(),
                    QStringLiteral("SELECT id_lote_entrada FROM korva_pcp.lote_entrada WHERE cancelado = 1 "
                                   "AND id_lote_entrada = ANY (string_to_array(:IDS, ',')::numeric[]) ORDER BY 1"));
    query.bind(QStringLiteral("IDS"), ids);
    while (query.next())
        resultado << query.value(0).toString();
    return resultado;
}

} // namespace

// Labels read at the station against the demo plant's stock: boxes 00000001.. of the demo (3
// blocked, 6 and 7 on hook rack 1, 8 expired ten days ago) and this class's boxes 95xx; hook racks
// 9601-9603 of three boxes each.
class LabelReadingTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    // Fills the stock that the tests share. The boxes differ from the good box 9501 in one respect
    // each: 9502 gets a weighing below, 9503 has no weight, 9505 and 9506 carry traceability
    // labels as numbers, 9507 is of another product and 9508 lies in another warehouse.
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("label-reading"));
        exec(QStringLiteral(
            "INSERT INTO korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, data_producao, "
            "data_validade, codigo_almoxarifado, id_parametro_lote) VALUES "
            "(9501, '00009501', 1, 80.5, current_date - 1, current_date + 5, 10, 1), "
            "(9502, '00009502', 1, 80.5, current_date - 1, current_date + 5, 10, 1), "
            "(9503, '00009503', 1, 0, current_date - 1, current_date + 5, 10, 1), "
            "(9505, 'R00000000000031', 1, 80, current_date - 1, current_date + 5, 10, 1), "
            "(9506, 'R0000000000004A1', 1, 80, current_date - 1, current_date + 5, 10, 1), "
            "(9507, '00009507', 6, 25, current_date - 1, current_date + 5, 10, 1), "
            "(9508, '00009508', 1, 80, current_date - 1, current_date + 5, 90, 1)"));
        // Open boxes with a weighing: rows older than the database's check that a weighed box stays
        // consumed, which a plant's database may still hold and the reading still refuses.
        exec(QStringLiteral("ALTER TABLE korva_pec.pesagem_desossa DISABLE TRIGGER pesagem_desossa_verifica_caixa"));
        // Gives box 9502 a weighing without cancelling the box, the state that the trigger
        // disabled above would not let in.
        exec(QStringLiteral("INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso, "
                            "sequencial_produto, id_especie_gado, usuario, id_parametro_lote, data_movimento, "
                            "forma_entrada, id_lote_entrada) VALUES (nextval('korva_pec.sq_pesagem_desossa'), 1, 901, "
                            "80.5, 1, 1, 'operador', 1, localtimestamp, 'L', 9502)"));
        // Racks: all good; the second box already weighed; the second box blocked.
        exec(QStringLiteral("INSERT INTO korva_pcp.gancheira (id_gancheira, codigo_empresa, sequencial_produto) "
                            "VALUES (9601, 1, 1), (9602, 1, 1), (9603, 1, 1)"));
        // Box ids are the rack id times ten plus the position, so rack 9602 holds 96021, 96022 and
        // 96023. The number is the id padded to eight digits, 00096022, and the weights are 81, 82
        // and 83.
        exec(QStringLiteral(
            "INSERT INTO korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, data_producao, "
            "data_validade, codigo_almoxarifado, id_parametro_lote, id_gancheira) "
            "SELECT g * 10 + b, lpad((g * 10 + b)::text, 8, '0'), 1, 80 + b, current_date - 1, current_date + 5, 10, 1, g "
            "  FROM generate_series(9601, 9603) g, generate_series(1, 3) b"));
        // The second box of rack 9602 gets its weighing while the trigger is still off.
        exec(QStringLiteral("INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso, "
                            "sequencial_produto, id_especie_gado, usuario, id_parametro_lote, data_movimento, "
                            "forma_entrada, id_lote_entrada) VALUES (nextval('korva_pec.sq_pesagem_desossa'), 1, 902, "
                            "82, 1, 1, 'operador', 1, localtimestamp, 'L', 96022)"));
        // The check is switched on again before any test runs, so the weighings recorded by the
        // rack test are subject to it.
        exec(QStringLiteral("ALTER TABLE korva_pec.pesagem_desossa ENABLE TRIGGER pesagem_desossa_verifica_caixa"));
        // The block sits on the middle box of rack 9603, so the test can see whether the reading
        // goes on to the third.
        exec(QStringLiteral("UPDATE korva_pcp.lote_entrada SET bloqueado = 1 WHERE id_lote_entrada = 96032"));
    }
    void cleanupTestCase() { m_database.reset(); }

    // One row per label. For an accepted label the message is empty and the font size is not
    // compared. For a refused one a box id of 0 means that the id is not compared either.
    void a_label_against_the_stock_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<int>("versao");
        QTest::addColumn<int>("bloqueiaVencida");
        QTest::addColumn<QString>("mensagem"); // empty: accepted
        QTest::addColumn<int>("fonte");
        QTest::addColumn<double>("caixa");      // id_lote_entrada taken
        QTest::addColumn<bool>("confirma");
        QTest::addColumn<bool>("abre");

        // Two different refusals: a label that is readable but matches no box is reported as not
        // found, while one with unusable characters or an excessive length is reported as an
        // invalid barcode.
        const QString naoLocalizada = QStringLiteral("Etiqueta não localizada no estoque!");
        const QString invalido = QStringLiteral("Código de Barras Inválido!");
        QTest::newRow("box, reader: confirmed") << 2 << "00009501" << 1 << 0 << "" << 0 << 9501.0 << true << false;
        QTest::newRow("demo box 1") << 2 << "00000001" << 1 << 0 << "" << 0 << 1.0 << true << false;
        QTest::newRow("box, reader and scale: weighing opened")
            << 3 << "00009501" << 1 << 0 << "" << 0 << 9501.0 << false << true;
        // The first eight characters are skipped: position 9 starts the eight digits 00009501, and
        // the trailing ZZZZ does not count.
        QTest::newRow("third-party label with the box number at 9")
            << 2 << "001XXXXX00009501ZZZZ" << 1 << 0 << "" << 0 << 9501.0 << true << false;
        QTest::newRow("box already weighed") << 2 << "00009502" << 1 << 0 << "Etiqueta já lida na Desossa!" << 24 << 0.0
                                             << false << false;
        // The only refused row with a box id: the box has already been taken into the state when
        // its weight of 0 is refused.
        QTest::newRow("box without weight")
            << 2 << "00009503" << 1 << 0 << "Atenção, peso do produto não pode ser menor ou igual a zero! Verifique!" << 20
            << 9503.0 << false << false;
        // The same box is read again in the next row with the line setting off and is accepted, so
        // the setting alone decides.
        QTest::newRow("expired box, line blocks expired raw material")
            << 2 << "00000008" << 1 << 1
            << QStringLiteral("Operação não permitida! Produto com data validade vencida (%1)! Verifique!").arg(dia(-10))
            << 20 << 0.0 << false << false;
        QTest::newRow("expired box, line does not block") << 2 << "00000008" << 1 << 0 << "" << 0 << 8.0 << true << false;
        QTest::newRow("box of a hook rack")
            << 2 << "00000006" << 1 << 0 << "Operação não permitida.\r A Etiqueta lida pertence à Gancheira 1 !" << 24 << 0.0
            << false << false;
        QTest::newRow("product moved without labels")
            << 2 << "00009507" << 1 << 0
            << "Operação não permitida! Produto não configurado para utilizar movimentação da produção com Etiqueta!" << 20
            << 0.0 << false << false;
        QTest::newRow("box in the returns warehouse")
            << 2 << "00009508" << 1 << 0
            << "Operação não Permitida! Etiqueta se Encontra no Almoxarifado Devolução: \"Devolução\".\r É Necessário "
               "Finalizar o Controle de Qualidade para Transferir esta Etiqueta para o Almoxarifado de Produção!"
            << 18 << 0.0 << false << false;
        QTest::newRow("unknown box") << 2 << "99999999" << 1 << 0 << naoLocalizada << 27 << 0.0 << false << false;
        QTest::newRow("length without a barcode layout") << 2 << "1234567" << 1 << 0 << naoLocalizada << 27 << 0.0 << false
                                                         << false;
        // The text begins with the number of demo box 1, which would be accepted by itself. The
        // not-found message shows that the whole text is looked up as one label.
        QTest::newRow("quotes and a condition") << 2 << "00000001' OR '1'='1" << 1 << 0 << naoLocalizada << 27 << 0.0
                                                << false << false;
        QTest::newRow("statement separator") << 2 << "0000;DROP TABLE korva_pcp.lote_entrada" << 1 << 0 << naoLocalizada
                                             << 27 << 0.0 << false << false;
        QTest::newRow("4000 characters") << 2 << QString(4000, u'0') << 1 << 0 << invalido << 27 << 0.0 << false << false;
        // The literal is split because a hex escape takes in every hex digit that follows it;
        // written in one piece, the digits 001 would become part of the escape.
        QTest::newRow("control character") << 2 << QStringLiteral("0000\x01") + QStringLiteral("001") << 1 << 0 << invalido
                                           << 27 << 0.0 << false << false;
        // QString stores its length, so the null character does not end the text: the reading
        // receives nine characters, with the null in eighth place.
        QTest::newRow("null character") << 2 << QString(QStringLiteral("0000000") + QChar(u'\0') + QStringLiteral("1")) << 1
                                        << 0 << invalido << 27 << 0.0 << false << false;
        // fromUtf8 puts replacement characters in place of the two bad bytes, so the reading sees
        // those followed by 000001. The literal is split for the same reason as the control
        // character above.
        QTest::newRow("bytes that are no UTF-8") << 2 << QString::fromUtf8("\xff\xfe" "000001") << 1 << 0 << invalido << 27
                                                 << 0.0 << false << false;
        QTest::newRow("hook rack outside the reader mode")
            << 3 << "G1" << 1 << 0
            << "É Necessário informar a Forma de Entrada Leitor para a leitura de Etiqueta de Gancheira! " << 20 << 0.0
            << false << false;
        QTest::newRow("unknown hook rack") << 2 << "G999" << 1 << 0 << "A Etiqueta de Gancheira não Encontrada no Sistema! "
                                           << 20 << 0.0 << false << false;
        QTest::newRow("hook rack id that is no number")
            << 2 << "GABC'--" << 1 << 0 << "A Etiqueta de Gancheira não Encontrada no Sistema! " << 20 << 0.0 << false
            << false;
        // Box 9505 is in stock under exactly this number, so the refusal comes from the form of
        // the label and not from a missing box.
        QTest::newRow("traceability label of 15 characters, stock version 2")
            << 0 << "R00000000000031" << 2 << 0 << "Etiqueta Inválida!" << 16 << 0.0 << false << false;
    }
    void a_label_against_the_stock()
    {
        QFETCH(int, modo);
        QFETCH(QString, etiqueta);
        QFETCH(int, versao);
        QFETCH(int, bloqueiaVencida);
        QFETCH(QString, mensagem);
        QFETCH(int, fonte);
        QFETCH(double, caixa);
        QFETCH(bool, confirma);
        QFETCH(bool, abre);
        // Written for every row and before the station is built, so the value 1 from the
        // expired-box row does not carry over to the next.
        test::adminQuery(QStringLiteral("UPDATE korva_pcp.linha_producao SET bloqueia_materia_prima_vencida = "
                                        "CAST(:B AS smallint) WHERE id_linha_producao = 1"))
            .bind(QStringLiteral("B"), bloqueiaVencida)
            .exec();
        test::ScriptedOperator op;
        ReadingStation station(modo);
        QVERIFY(station.ok);
        // Drops whatever was said while the station opened, so that the checks below see only the
        // messages of the reading.
        op.clear();
        station.core.state().versaoControleEstoque = versao;

        // The product is filled in beforehand; an accepted label must leave it as it is, which is
        // compared further down.
        station.view.setText(ctl::Edit3, QStringLiteral("1001"));

        station.reading.LerCodigoBarraAcumulado(etiqueta);

        const StationState& s = station.core.state();
        QCOMPARE(station.later.confirmacoes, confirma ? 1 : 0);
        // The caption of the button tells whether the weighing is open: it reads F1-Encerrar only
        // then.
        QCOMPARE(station.view.caption(ctl::SpeedButton10) == u"F1-E&ncerrar", abre);
        // The barcode must be used up after a refusal as well as after a success, or the old label
        // would still be there at the next reading.
        QVERIFY(s.CodBarra.isEmpty());
        if (mensagem.isEmpty()) {
            QVERIFY2(op.messages().isEmpty(), qPrintable(op.texts().join(u'|')));
            QVERIFY(!s.v_erro);
            QCOMPARE(s.id_lote_entrada, caixa);
            QCOMPARE(station.view.text(ctl::Edit3), QStringLiteral("1001"));
            return;
        }
        QVERIFY(s.v_erro);
        QCOMPARE(op.lastMessage().text, mensagem);
        QCOMPARE(op.lastMessage().fontSize, fonte);
        if (caixa != 0)
            QCOMPARE(s.id_lote_entrada, caixa);
    }

    void validating_a_box_neither_confirms_nor_opens_the_weighing_data()
    {
        QTest::addColumn<QString>("caixa");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("free box") << "00009501" << "";
        QTest::newRow("weighed box") << "00009502" << "Etiqueta já lida na Desossa!";
    }
    // Calls the validation directly with the barcode placed in the state, without the steps that
    // LerCodigoBarraAcumulado goes through. The result is only the error flag and the message:
    // even the free box is not confirmed, although the same box is confirmed when it is read in
    // the reader mode.
    void validating_a_box_neither_confirms_nor_opens_the_weighing()
    {
        QFETCH(QString, caixa);
        QFETCH(QString, mensagem);
        test::ScriptedOperator op;
        ReadingStation station(ModoLeitorBalanca);
        QVERIFY(station.ok);
        op.clear();
        // A hook count of 7 is set only to be found unchanged afterwards.
        station.view.setValue(ctl::SpinGancheira, 7);
        station.core.state().CodBarra = caixa;

        station.reading.validarEtiqueta();

        QCOMPARE(station.core.state().v_erro, !mensagem.isEmpty());
        QCOMPARE(op.texts(), mensagem.isEmpty() ? QStringList{} : QStringList{mensagem});
        QCOMPARE(station.later.confirmacoes, 0);
        QVERIFY(station.view.caption(ctl::SpeedButton10) != u"F1-E&ncerrar");
        QCOMPARE(station.view.value(ctl::SpinGancheira), 7.0);
    }

    void a_blocked_box_tells_its_block()
    {
        test::ScriptedOperator op;
        ReadingStation station(ModoLeitor);
        QVERIFY(station.ok);
        op.clear();
        // The expected text is read from the database, since the reading must show the block's
        // stored message word for word. The check below makes sure that this is the demo's
        // laboratory block and not an empty result.
        const QString motivo = test::adminQuery(QStringLiteral("SELECT mensagem_erro FROM korva_pcp.v_hist_bloqueio_lote_entrada "
                                                               "WHERE id_lote_entrada = 3 LIMIT 1"))
                                   .scalar()
                                   .toString();
        QVERIFY(motivo.contains(QStringLiteral("Análise laboratorial pendente")));

        station.reading.LerCodigoBarraAcumulado(QStringLiteral("00000003"));

        QCOMPARE(op.texts(), QStringList{motivo});
        QCOMPARE(op.lastMessage().fontSize, 20);
        QCOMPARE(station.later.confirmacoes, 0);
    }

    void box_number_with_the_factory_code()
    {
        // With the factory code printed, an 8-digit number at 9 and a 3-character code make 11
        // characters: an 18-character label has only 10 from position 9.
        exec(QStringLiteral("INSERT INTO korva_pcp.parametro_codigo_barras (id_parametro_codigo_barras, descricao, "
                            "campo_chave) VALUES (3, 'Caixa com fábrica', 18)"));
        exec(QStringLiteral("INSERT INTO korva_pcp.item_parametro_codigo_barras (id_item_parametro_codigo_barras, "
                            "id_parametro_codigo_barras, coluna_relacionada, posicao, qtd_digitos) VALUES "
                            "(4, 3, 'NUMERO_CAIXA', 9, 8), (5, 3, 'CODIGO_FABRICA', 1, 3)"));
        exec(QStringLiteral("UPDATE korva_pcp.parametro_numero_etiqueta SET imprime_empresa = 1 WHERE codigo_empresa = 1"));
        test::ScriptedOperator op;
        ReadingStation station(ModoLeitor);
        QVERIFY(station.ok);
        op.clear();

        station.view.setText(ctl::Edit3, QStringLiteral("1001"));
        // From position 9 the first label has 10 characters left and the second has 12, while 8 +
        // 3 = 11 are needed. So the first is invalid and the second gives 00009501ZZZ. With the
        // last argument false, the factory code is left out and eight digits are enough, even for
        // the short label.
        const auto curto = station.reading.numeroCaixa(QStringLiteral("001XXXXX00009501ZZ"), true);
        const auto longo = station.reading.numeroCaixa(QStringLiteral("001XXXXX00009501ZZZZ"), true);
        const auto provisorio = station.reading.numeroCaixa(QStringLiteral("001XXXXX00009501ZZ"), false);
        station.reading.LerCodigoBarraAcumulado(QStringLiteral("001XXXXX00009501ZZ"));
        // Restored ahead of the comparisons, because a failing one returns from the test at once
        // and would leave the setting on for the tests after it.
        exec(QStringLiteral("UPDATE korva_pcp.parametro_numero_etiqueta SET imprime_empresa = 0 WHERE codigo_empresa = 1"));

        QVERIFY(!curto.valido);
        QCOMPARE(curto.digitos, 11);
        QVERIFY(longo.valido);
        QCOMPARE(longo.numero, QStringLiteral("00009501ZZZ"));
        QVERIFY(provisorio.valido);
        QCOMPARE(provisorio.numero, QStringLiteral("00009501"));
        QCOMPARE(op.texts(), QStringList{QStringLiteral("Código de Barras Inválido!")});
        QCOMPARE(op.lastMessage().fontSize, 24);
        QCOMPARE(station.later.confirmacoes, 0);
    }

    // Each rack serves one row only, since boxes consumed in a committed rack stay consumed.
    void hook_rack_in_one_transaction_data()
    {
        QTest::addColumn<int>("gancheira");
        QTest::addColumn<int>("confirmacoes");
        QTest::addColumn<QStringList>("consumidas");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("three good boxes") << 9601 << 3 << QStringList{"96011", "96012", "96013"} << "";
        // Box 96021 is confirmed and consumed first, then 96022 is refused. One confirmation is
        // therefore counted, yet no box remains cancelled after the rollback.
        QTest::newRow("second box already weighed: the whole rack is undone, the third not read")
            << 9602 << 1 << QStringList{} << "Etiqueta já lida na Desossa!";
        // Unlike a weighed box, a blocked one does not undo the rack: 96031 and 96033 are consumed
        // and the message is still shown.
        QTest::newRow("second box blocked: only that box is skipped")
            << 9603 << 2 << QStringList{"96031", "96033"}
            << "Operação não permitida! Esse produto foi bloqueado pelo processo de Bloqueio Produção dentro deste "
               "Pallet! Verifique!";
    }
    void hook_rack_in_one_transaction()
    {
        QFETCH(int, gancheira);
        QFETCH(int, confirmacoes);
        QFETCH(QStringList, consumidas);
        QFETCH(QString, mensagem);
        test::ScriptedOperator op;
        ReadingStation station(ModoLeitor);
        QVERIFY(station.ok);
        op.clear();
        // Must be on before the rack is read; otherwise no box would be consumed and an empty list
        // would prove nothing about the rollback.
        station.later.consome = true;

        station.reading.LerCodigoBarraAcumulado(QStringLiteral("G") + QString::number(gancheira));

        const QString ids = QStringLiteral("%1,%2,%3").arg(gancheira * 10 + 1).arg(gancheira * 10 + 2).arg(gancheira * 10 + 3);
        QCOMPARE(station.later.confirmacoes, confirmacoes);
        QCOMPARE(cancelados(ids), consumidas);
        // Whether the rack was kept or undone, the transaction must be finished and the rack flag
        // reset, or the next label would be handled as part of this rack.
        QVERIFY(!db::Transaction::isActive(db::database()));
        QVERIFY(!station.core.state().lendo_gancheira);
        // The rack with the blocked box still counts as recorded; only the one that was rolled
        // back does not.
        QCOMPARE(station.reading.gancheiraGravada, gancheira != 9602);
        QCOMPARE(op.texts(), mensagem.isEmpty() ? QStringList{} : QStringList{mensagem});
    }

    void a_dismantled_hook_rack_is_refused()
    {
        exec(QStringLiteral("INSERT INTO korva_pcp.gancheira (id_gancheira, codigo_empresa, sequencial_produto, "
                            "data_desmontagem, usuario_desmontagem) VALUES (9604, 1, 1, "
                            "(current_date - 1) + time '14:30', 'supervisor')"));
        test::ScriptedOperator op;
        ReadingStation station(ModoLeitor);
        QVERIFY(station.ok);
        op.clear();

        station.reading.LerCodigoBarraAcumulado(QStringLiteral("G9604"));

        // The time stored as 14:30 is expected with its seconds, after yesterday's date.
        QCOMPARE(op.texts(), QStringList{QStringLiteral("Etiqueta da Gancheira já foi desmontada em %1 14:30:00 pelo "
                                                        "usuário supervisor! ")
                                             .arg(dia(-1))});
        QCOMPARE(op.lastMessage().fontSize, 18);
        QVERIFY(station.core.state().v_erro);
    }

    void a_typed_label_refused_from_a_keyboard_reader_is_offered_again()
    {
        test::ScriptedOperator op;
        ReadingStation station(ModoLeitor);
        QVERIFY(station.ok);
        op.clear();
        // Replaces the reader type S that the constructor set, after the station has been shown,
        // so only the reading itself meets the changed type.
        station.scales.parametrosFixos.TipoLeitor = QStringLiteral("L");
        station.view.setChecked(ctl::CheckBox2, true);
        station.view.setText(ctl::Edit6, QStringLiteral("00009502"));

        station.reading.Edit6Exit();

        QCOMPARE(op.texts(), QStringList{QStringLiteral("Etiqueta já lida na Desossa!")});
        const StationState& s = station.core.state();
        // After the refusal the typed entry stays switched on, and the field is emptied, enabled
        // and focused, so the operator can type the next label straight away.
        QVERIFY(s.erroUSB);
        QVERIFY(station.view.checked(ctl::CheckBox2));
        QVERIFY(station.view.enabled(ctl::Edit6));
        QVERIFY(station.view.text(ctl::Edit6).isEmpty());
        QCOMPARE(station.view.lastFocus(), ctl::Edit6);
    }

    void traceability_label_of_a_quartered_piece_opens_the_weighing()
    {
        // Demo box R0000000000001A1: hindquarter of side 1 of carcass 1, slaughtered with lot 1
        // two days ago, the lot and day of order 12.
        test::ScriptedOperator op;
        ReadingStation station(ModoLeitorBalanca, 12);
        QVERIFY(station.ok);
        op.clear();

        station.reading.LerCodigoBarraAcumulado(QStringLiteral("R0000000000001A1"));

        // Order 1 takes the same lot on the same day: the weighing goes there, and the operator is told.
        QCOMPARE(op.texts(), QStringList{QStringLiteral(
                                 "A carcaça lida pertence ao lote de abate da OP 1. A pesagem será feita nesta Ordem de Produção!")});
        const StationState& s = station.core.state();
        QVERIFY(!s.v_erro);
        QVERIFY(s.LeuEtiquetaRastreabilidade);
        QCOMPARE(s.id_registro_abate, 1.0);
        QCOMPARE(int(s.banda), 1);
        QCOMPARE(int(s.tipo_peca), 1);
        QCOMPARE(s.id_carcaca_pesagem, 1001.0);
        // The test never filled in the product, so 1001 here comes from reading the label.
        QCOMPARE(station.view.text(ctl::Edit3), QStringLiteral("1001"));
        QCOMPARE(station.view.caption(ctl::SpeedButton10), QStringLiteral("F1-E&ncerrar"));
        QCOMPARE(station.later.confirmacoes, 0);
    }

    void traceability_label_in_stock_version_2()
    {
        // Stock version 2 finds the product of the piece through its quartering box.
        test::ScriptedOperator op;
        ReadingStation station(ModoLeitorBalanca);
        QVERIFY(station.ok);
        // Set after the station is built and before the label is read, as the state already exists
        // by then. The station stands on order 1 here, so no message about a change of order is
        // expected.
        station.core.state().versaoControleEstoque = 2;
        op.clear();

        station.reading.LerCodigoBarraAcumulado(QStringLiteral("R0000000000001A1"));

        QVERIFY2(op.messages().isEmpty(), qPrintable(op.texts().join(u'|')));
        const StationState& s = station.core.state();
        QVERIFY(!s.v_erro);
        QCOMPARE(s.id_lote_entrada, 9.0);
        QCOMPARE(s.id_registro_abate, 1.0);
        QCOMPARE(station.view.text(ctl::Edit3), QStringLiteral("1001"));
        QCOMPARE(station.view.caption(ctl::SpeedButton10), QStringLiteral("F1-E&ncerrar"));
    }

    void quartering_label_without_printed_quartering_labels()
    {
        // Without quartering labels the traceability label reads the quartering box of the piece.
        test::ScriptedOperator op;
        ReadingStation station(ModoLeitor);
        QVERIFY(station.ok);
        station.core.state().ProcessoEtiqueta = false;
        // The product is filled in beforehand, unlike in the test above, where the reading has to
        // find it.
        station.view.setText(ctl::Edit3, QStringLiteral("1001"));
        op.clear();

        station.reading.LerCodigoBarraAcumulado(QStringLiteral("R0000000000001A1"));

        QVERIFY2(op.messages().isEmpty(), qPrintable(op.texts().join(u'|')));
        QCOMPARE(station.core.state().id_lote_entrada, 9.0);
        // In the reader mode the quartering box is confirmed at once, like an ordinary box.
        QCOMPARE(station.later.confirmacoes, 1);
    }

    void origin_not_permitted_for_the_order()
    {
        // Line 1 validates origins; order 3 permits none, and carcass 1's origin is UE.
        exec(QStringLiteral("UPDATE korva_pcp.linha_producao SET ativar_validacao_procedencia = 1 WHERE id_linha_producao = 1"));
        test::ScriptedOperator op;
        ReadingStation station(ModoLeitor, 3);
        QVERIFY(station.ok);
        station.core.state().ProcessoEtiqueta = false;
        op.clear();

        station.reading.LerCodigoBarraAcumulado(QStringLiteral("R0000000000001A1"));
        exec(QStringLiteral("UPDATE korva_pcp.linha_producao SET ativar_validacao_procedencia = 0 WHERE id_linha_producao = 1"));

        QCOMPARE(op.texts(), QStringList{QStringLiteral("Não é possível fazer a Entrada dessa MP, a procedência da mesma é "
                                                        "\"UE\" e não está permitida para esta Ordem de Produção! "
                                                        "Procedências permitidas: (Nenhuma Procêdencia permitida para essa "
                                                        "Ordem de Produção! Por favor, verifique.)!")});
        QCOMPARE(op.lastMessage().kind, platform::MessageKind::Error);
        // The refused label must not stay in the entry field, and nothing may be confirmed.
        QVERIFY(station.view.text(ctl::Edit6).isEmpty());
        QCOMPARE(station.later.confirmacoes, 0);
    }

    void a_carcass_of_another_slaughter_day_stops_the_label()
    {
        // Box R0000000000004A1 comes from carcass 4, slaughtered yesterday; order 12 takes the
        // lot of two days ago and reads the slaughter lot from the label.
        test::ScriptedOperator op;
        ReadingStation station(ModoLeitorBalanca, 12);
        QVERIFY(station.ok);
        op.clear();

        station.reading.LerCodigoBarraAcumulado(QStringLiteral("R0000000000004A1"));

        // The date in the message is the one read from the label, yesterday, and not the day that
        // the order expects.
        QCOMPARE(op.texts(), QStringList{QStringLiteral("Data de Abate lido(%1) diferente da Matéria-Prima Informada na OP!")
                                             .arg(dia(-1))});
        QCOMPARE(op.lastMessage().fontSize, 15);
        QVERIFY(op.lastMessage().captionPanel);
        QVERIFY(station.core.state().v_erro);
        QCOMPARE(station.view.caption(ctl::SpeedButton10) == u"F1-E&ncerrar", false);
        QCOMPARE(station.later.confirmacoes, 0);
    }

    void a_label_whose_last_confirmation_recorded_nothing_is_not_weighed_on_the_same_load()
    {
        test::ScriptedOperator op;
        ReadingStation station(ModoLeitorBalanca);
        QVERIFY(station.ok);
        op.clear();
        station.scales.estavel = true;
        // A reference to the core's own state, so the checks at the end see what the reading
        // changed.
        StationState& s = station.core.state();
        // The label about to be read is the one confirmed last, a new weighing is marked as
        // pending and the load is stable: together these make up the case under test.
        s.vUltimoCodigoBarraConfirmado = QStringLiteral("00009501");
        s.Nova_Pesagem = true;
        s.CodBarra = QStringLiteral("00009501");
        station.view.setText(ctl::Edit3, QStringLiteral("1001"));

        station.reading.ProcessarLeitura();

        // The repeated label ends quietly, with neither a message nor an error, and the pending
        // mark is taken back.
        QVERIFY(op.messages().isEmpty());
        QVERIFY(!s.v_erro);
        QVERIFY(!s.Nova_Pesagem);
    }
};

// The moc file included below refers to the class above, so it has to stay after the class
// definition.
KORVA_TEST(LabelReadingTest)
#include "label_reading_test.moc"
