/*
 * Reads pallet and grouped labels through the station's operations and checks the result in the
 * database, in the station's state and in what the operator was told. An ordinary pallet is
 * consumed as a whole or left as it was, and its box labels reach the printer only after the
 * commit. A hook-rail pallet is only loaded into memory, with its boxes still open. The pallet
 * tests rebuild pallet 9901 first, then prepare the case, build a station and read the label; this
 * order matters because the preparation changes the rows just inserted.
 */
#include "db/databases.h"
#include "db/query.h"
#include "db/transaction.h"
#include "devices/printer_sink.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "scripted_operator.h"
#include "station/confirm.h"
#include "station/controls.h"
#include "station/label_reading.h"
#include "station/pallet_feeding.h"
#include "station/station_labels.h"
#include "station/station_operations.h"
#include "station_fixture.h"
#include "test_registry.h"
#include "weighing_cleanup.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace korva;
using namespace korva::station;
using korva::test::exec;

namespace {

// A station with its operations on line 1 today, order 1 (raw material 1001), weighing closed.
struct PalletStation {
    // The order of these members matters: each is built before those that refer to it, and the
    // core, which refers to five of them, comes last and is destroyed first.
    entry_list::ProductionEntryList list;
    entry_list::StationListContext context{list};
    test::StrictControlRecorder view;
    ParametersOnlyScaleSide scales;
    test::RecordingScreen screen;
    StationOperations operations;
    StationCore core{context, view, scales, screen, operations};
    bool ok = false;

    // Repeats the steps of opening a station: fixed device parameters, the list with its line and
    // order, then the core's form events. A constructor cannot use the test macros, so the result
    // is left in ok for the test to check.
    explicit PalletStation(int modo)
    {
        scales.parametrosFixos.balancaComunicacao = QStringLiteral("I");
        scales.parametrosFixos.balancaIP = QStringLiteral("127.0.0.1");
        scales.parametrosFixos.PortaComunicacaoLeitor = QStringLiteral("COM1");
        scales.parametrosFixos.TipoLeitor = QStringLiteral("S");
        list.open();
        // The operations are built before the core and receive it here, before the core's events
        // can call them.
        operations.attach(core);
        // Lines are selected by their position in the list, so the position of the line with id 1
        // is looked up first.
        for (int i = 0; i < list.linhas().size(); ++i)
            if (list.linhas()[i].value(QStringLiteral("ID_LINHA_PRODUCAO")).toInt() == 1)
                list.selectLinha(i);
        list.search(QDate::currentDate(), {});
        // Looked up after the search, which loads the orders of the selected line for today.
        ok = list.setCurrentOrder(1);
        core.FormCreate();
        core.FormShow();
        core.setModo(modo);
        // Comes last, after the mode is set, so each test starts with the weighing closed and the
        // label read is what opens it.
        core.desligaLeitura();
    }
};

// Gives the first value of the result as text. A NULL becomes an empty text, so string_agg over no
// rows equals the "" expected when nothing was consumed.
QString texto(const QString& sql)
{
    db::Query q(test::adminConnection(), sql);
    return q.scalar().toString();
}

// Pallet 9901: three boxes 99011-99013 of product `sequencial`.
void montaPallet(int sequencial)
{
    // Removes what an earlier row left, from the dependent rows upwards: weighings, then boxes,
    // then the pallet. This lets each row start from the same three open boxes.
    exec(test::deleteWeighingsWhere(QStringLiteral("id_lote_entrada BETWEEN 99011 AND 99013")));
    exec(QStringLiteral("DELETE FROM korva_pcp.lote_entrada WHERE id_lote_entrada BETWEEN 99011 AND 99013"));
    exec(QStringLiteral("DELETE FROM korva_pcp.pallet WHERE id_pallet = 9901"));
    exec(QStringLiteral("INSERT INTO korva_pcp.pallet (id_pallet, codigo_empresa) VALUES (9901, 1)"));
    // For b = 1 this gives box 99011, number '00099011' and weight 80; the other two weigh 81 and
    // 82. The dates are relative to today, so the boxes are produced yesterday and still valid
    // whenever the test runs.
    exec(QStringLiteral(
        "INSERT INTO korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, data_producao, "
        "data_validade, codigo_almoxarifado, id_parametro_lote, id_pallet) "
        "SELECT 99010 + b, lpad((99010 + b)::text, 8, '0'), %1, 79 + b, current_date - 1, current_date + 5, 10, 1, 9901 "
        "  FROM generate_series(1, 3) b")
             .arg(sequencial));
}

} // namespace

// A pallet label: every pending box of the pallet consumed in one transaction and the pallet
// dismantled, or nothing at all.
class PalletFeedingTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("pallet-feeding"));
        exec(QStringLiteral("UPDATE korva_pcp.linha_producao SET localiza_op_said_prod_codbarra = 0"));
    }
    void cleanupTestCase() { m_database.reset(); }

    // consumidas lists the boxes both cancelled and weighed in order 1, and preparo is a statement
    // run after the pallet is built. An empty mensagem means that nothing may be told.
    void ordinary_pallet_read_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<int>("produto");
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<QString>("consumidas");
        QTest::addColumn<bool>("desmontado");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("three boxes consumed, the pallet dismantled")
            << int(ModoLeitor) << 1 << "" << "99011,99012,99013" << true << "";
        // The block is on the last box on purpose: the two before it are accepted first, so an
        // empty list shows that their weighings were undone.
        QTest::newRow("the third box blocked: the first two are not consumed")
            << int(ModoLeitor) << 1 << "UPDATE korva_pcp.lote_entrada SET bloqueado = 1 WHERE id_lote_entrada = 99013"
            << "" << false
            << "Operação não permitida! Esse produto foi bloqueado pelo processo de Bloqueio Produção dentro deste "
               "Pallet! Verifique!";
        // Turning the line's labels on makes the printer necessary. Its failure has to stop the
        // weighing as well, not only the label.
        QTest::newRow("the label printer not answering: nothing consumed, the pallet kept")
            << int(ModoLeitor) << 1 << "UPDATE korva_pcp.linha_producao SET localiza_op_said_prod_codbarra = 1"
            << "" << false
            << "A impressora de etiquetas (PRN) não responde: Problemas ao abrir conexão com a porta PRN da impressora "
               "!. A pesagem não foi gravada. Verifique a impressora e confirme novamente.";
        // Cancels the boxes and weighs them in order 6 in one statement. They do not count as
        // consumed, because the check looks at order 1, and with no pending box the pallet is
        // reported as not found.
        QTest::newRow("every box weighed before")
            << int(ModoLeitor) << 1
            << "WITH consumidas AS (UPDATE korva_pcp.lote_entrada SET cancelado = 1 WHERE id_lote_entrada BETWEEN 99011 "
               "AND 99013) INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso, "
               "sequencial_produto, usuario, data_movimento, forma_entrada, id_lote_entrada) SELECT 99000 + b, 6, b, 80, "
               "1, 'operador', localtimestamp, 'L', 99010 + b FROM generate_series(1, 3) b"
            << "" << false << "Não foi encontrado o Pallet 9901, verifique se o mesmo foi desmontado!";
        // Product 1 in this same mode is loaded as a hook-rail pallet by another test; product 3
        // is refused and sent to the reader mode.
        QTest::newRow("not hook-rail products in Leitor e Balança")
            << int(ModoLeitorBalanca) << 3 << "" << "" << false
            << "É Necessário informar a Forma de Entrada Leitor para a leitura de Pallet! ";
    }
    void ordinary_pallet_read()
    {
        QFETCH(int, modo);
        QFETCH(int, produto);
        QFETCH(QString, preparo);
        QFETCH(QString, consumidas);
        QFETCH(bool, desmontado);
        QFETCH(QString, mensagem);
        montaPallet(produto);
        // Set before preparo, because one row turns the labels on and would otherwise affect the
        // rows after it.
        exec(QStringLiteral("UPDATE korva_pcp.linha_producao SET localiza_op_said_prod_codbarra = 0"));
        if (!preparo.isEmpty())
            exec(preparo);
        test::ScriptedOperator op;
        PalletStation station(modo);
        QVERIFY(station.ok);
        // Drops whatever was said while the station opened, since the messages are compared as a
        // whole below.
        op.clear();

        station.operations.LerCodigoBarraAcumulado(QStringLiteral("P9901"));

        // Both conditions are needed: a box cancelled without a weighing, or weighed in another
        // order, must not count as consumed.
        QCOMPARE(texto(QStringLiteral("SELECT string_agg(l.id_lote_entrada::text, ',' ORDER BY l.id_lote_entrada) FROM "
                                      "korva_pcp.lote_entrada l JOIN korva_pec.pesagem_desossa p ON p.id_lote_entrada "
                                      "= l.id_lote_entrada WHERE l.cancelado = 1 AND p.id_ordem_producao = 1 AND "
                                      "l.id_lote_entrada BETWEEN 99011 AND 99013")),
                 consumidas);
        QCOMPARE(texto(QStringLiteral("SELECT data_desmontagem IS NOT NULL FROM korva_pcp.pallet WHERE id_pallet = 9901")),
                 desmontado ? QStringLiteral("true") : QStringLiteral("false"));
        QCOMPARE(op.texts().join(u'|'), mensagem);
        // Holds after success and after refusal: no transaction may stay open, and neither reading
        // flag may remain set for the next label.
        QVERIFY(!db::Transaction::isActive(db::database()));
        QVERIFY(!station.core.state().lendo_pallet);
        QVERIFY(!station.core.state().vLendoPalletTendal);
    }

    // With the line's labels on, a pallet's box labels wait for its commit: one job per box once
    // it committed, none when it rolled back, even after a hook rack that committed before it.
    void pallet_labels_follow_its_commit_data()
    {
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<bool>("gancheiraAntes");
        QTest::addColumn<int>("etiquetas");
        QTest::newRow("pallet consumed: a label for each box") << "" << false << 3;
        QTest::newRow("a box blocked: no label")
            << "UPDATE korva_pcp.lote_entrada SET bloqueado = 1 WHERE id_lote_entrada = 99013" << false << 0;
        // The flag set by gancheiraAntes says that a rack was already recorded. That earlier
        // commit must not release the labels of a pallet that is rolled back afterwards.
        QTest::newRow("a box blocked after a committed hook rack: no label")
            << "UPDATE korva_pcp.lote_entrada SET bloqueado = 1 WHERE id_lote_entrada = 99013" << true << 0;
    }
    // Stands a local printer in for the real one and counts the jobs that arrive, so labels are
    // judged by what was really sent.
    void pallet_labels_follow_its_commit()
    {
        QFETCH(QString, preparo);
        QFETCH(bool, gancheiraAntes);
        QFETCH(int, etiquetas);
        montaPallet(1);
        exec(QStringLiteral("UPDATE korva_pcp.linha_producao SET localiza_op_said_prod_codbarra = 1"));
        if (!preparo.isEmpty())
            exec(preparo);
        QTemporaryDir jobs;
        devices::PrinterSink printer(jobs.path());
        // Port 0 lets the system choose a free port; the station is given the chosen one below.
        QVERIFY(printer.listen(QHostAddress::LocalHost, 0));
        int recebidas = 0;
        connect(&printer, &devices::PrinterSink::jobStored, this, [&recebidas] { ++recebidas; });
        test::ScriptedOperator op;
        PalletStation station(ModoLeitor);
        QVERIFY(station.ok);
        station.core.state().portaImpressora = QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port());
        station.operations.leitura().gancheiraGravada = gancheiraAntes;

        station.operations.LerCodigoBarraAcumulado(QStringLiteral("P9901"));

        // Jobs arrive through the event loop, so the test waits up to 5 seconds for the expected
        // number. When none is expected it waits half a second, to give a wrongly sent label time
        // to arrive.
        if (etiquetas > 0)
            QVERIFY2(QTest::qWaitFor([&] { return recebidas >= etiquetas; }, 5000), qPrintable(op.texts().join(u'|')));
        else
            QTest::qWait(500);
        // The wait ends at "at least" the expected number, so this comparison is what catches a
        // label too many.
        QCOMPARE(recebidas, etiquetas);
        // Labels of a rolled-back pallet must be dropped, not kept, or the next commit could print
        // them.
        QVERIFY(!station.operations.etiquetas().temPendentes());
        exec(QStringLiteral("UPDATE korva_pcp.linha_producao SET localiza_op_said_prod_codbarra = 0"));
    }

    // In "Leitor e Balança" the label only prepares the load: the boxes wait in memory for the
    // weighing and the database stays unchanged.
    void hook_rail_pallet_loads_its_boxes()
    {
        montaPallet(1);
        test::ScriptedOperator op;
        PalletStation station(ModoLeitorBalanca);
        QVERIFY(station.ok);

        station.operations.LerCodigoBarraAcumulado(QStringLiteral("P9901"));

        const QList<CaixaDoConjunto>& caixas = station.operations.pallets().cdsPalletTendal;
        QCOMPARE(caixas.size(), 3);
        // In the reverse of the query's order; the first box's number is the label in progress.
        QCOMPARE(caixas.first().ID_ETIQUETA, 99013.0);
        QCOMPARE(caixas.last().CODBAR_ETIQUETA, QStringLiteral("00099011"));
        QCOMPARE(op.texts(), QStringList{});
        // The first box carries the weight of the whole pallet, 80 + 81 + 82 = 243, and not its
        // own 82.
        QCOMPARE(caixas.first().PESO_TOTAL, 80.0 + 81.0 + 82.0);
        // Unlike after an ordinary pallet, the flag stays set, because the load is still being
        // weighed.
        QVERIFY(station.core.state().vLendoPalletTendal);
        QVERIFY(station.core.state().Pesando);
        // All three boxes are still open: reading the label consumed none of them.
        QCOMPARE(texto(QStringLiteral("SELECT count(*) FROM korva_pcp.lote_entrada WHERE id_pallet = 9901 AND cancelado = 0")),
                 QStringLiteral("3"));
    }

    void grouped_label_refusals_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("outside Leitor e Balança")
            << int(ModoLeitor) << "OP00000000700001001"
            << "É Necessário informar a Forma de Entrada Leitor e Balança para a leitura de Produtos Agrupados por Lote! ";
        QTest::newRow("no open box of the product") << int(ModoLeitorBalanca) << "OP00000000700002004"
                                                    << "Pallet não Encontrado!";
    }
    // A refusal must leave no trace: the message is given, the grouped reading is not marked as
    // started and its list of boxes stays empty.
    void grouped_label_refusals()
    {
        QFETCH(int, modo);
        QFETCH(QString, etiqueta);
        QFETCH(QString, mensagem);
        test::ScriptedOperator op;
        PalletStation station(modo);
        QVERIFY(station.ok);
        op.clear();

        station.operations.LerCodigoBarraAcumulado(etiqueta);

        // Looks for the message among those told, so other messages of the same reading do not
        // fail the test.
        QVERIFY(op.texts().contains(mensagem));
        QVERIFY(!station.core.state().vLendoPalletAgrupadoPorLote);
        QVERIFY(station.operations.pallets().cdsPalletAgrupadoPorLote.isEmpty());
    }
};

KORVA_TEST(PalletFeedingTest)
#include "pallet_feeding_test.moc"
