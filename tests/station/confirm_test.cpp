/*
 * Drives the station's confirm operation against a demo database and checks three things
 * afterwards: the rows left there, the messages shown to a scripted operator and the station's
 * state. A typical test opens a ConfirmStation, adjusts its view, state or configuration, arms a
 * weight with carga and presses F5 through B_ConfirmaClick; the box-reading tests go through
 * LerCodigoBarraAcumulado instead or first. Results are read over the admin connection, not from
 * the station's own account of them. The database is shared by the whole class, so init clears
 * order 3 before each run, while tests on order 1 clear it themselves or look only for their own
 * labels. Changed settings are put back before the first result check or by init, because a failed
 * QVERIFY or QCOMPARE leaves the function at once.
 */
#include "db/query.h"
#include "devices/printer_sink.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "scripted_operator.h"
#include "station/confirm.h"
#include "station/controls.h"
#include "station/destination_checks.h"
#include "station/piece_recording.h"
#include "station/station_operations.h"
#include "station_fixture.h"
#include "test_database.h"
#include "test_registry.h"
#include "weighing_cleanup.h"

#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace korva;
using namespace korva::station;
using korva::test::exec;

namespace {

// A station core with its own operations (confirm, recording, labels) on the demo plant, opened
// on line 1 and order 3 (product 2002, reference weight 10, limits 80 % and 20 %: 8 to 12 kg).
struct ConfirmStation : test::OperationsStation {
    // Brings the station to the point where only a load is missing. Tests on order 1 pass its
    // number here and afterwards replace the product in Edit3 with 1001, since the one filled in
    // below belongs to order 3.
    bool open(double idOrdem = 3)
    {
        if (!OperationsStation::open(idOrdem, ModoBalanca))
            return false;
        // While this panel is visible the confirm asks for a label to be read first and refuses,
        // as the "label not read" case shows, so it has to be hidden for a plain weighing.
        view.setVisible(ctl::Panel_Etiqueta, false);
        view.setText(ctl::Edit3, QStringLiteral("2002"));
        view.setEnabled(ctl::B_Confirma, true);
        return true;
    }

    // A stable load taken by the scale: the station armed, F5 enabled.
    void carga(double liquido)
    {
        // The weight alone is not enough: Nova_Pesagem marks it as a load not yet recorded, and a
        // successful confirm lowers it again. Each further weighing in a test therefore needs its
        // own call to carga.
        core.state().Peso_Gravar = liquido;
        core.state().Nova_Pesagem = true;
        view.setEnabled(ctl::B_Confirma, true);
    }
};

// Counts the order's weighings whoever recorded them, so an exact expectation such as 1 holds only
// if the order was cleared beforehand.
int pesagensDaOrdem(int ordem)
{
    db::Query q(test::adminConnection(),
                QStringLiteral("SELECT count(*) FROM korva_pec.pesagem_desossa WHERE id_ordem_producao = CAST(:O AS numeric)"));
    return q.bind(QStringLiteral("O"), ordem).scalar().toInt();
}

// Returns the weights in the order of the pieces' numbers, which lets a test compare the list
// position by position and see which piece took the remainder.
QList<double> pesosDaOrdem(int ordem)
{
    db::Query q(test::adminConnection(),
                QStringLiteral("SELECT peso, numero FROM korva_pec.pesagem_desossa WHERE id_ordem_producao = "
                               "CAST(:O AS numeric) ORDER BY numero"));
    q.bind(QStringLiteral("O"), ordem).exec();
    QList<double> pesos;
    while (q.next())
        pesos << q.value(0).toDouble();
    return pesos;
}

// One statement that puts box `id` (product 1001, 80 kg) in stock with `coluna` = `valor`, after
// running `antes` (a data-modifying statement of its own).
QString caixaDeTeste(int id, const QString& coluna, const QString& valor, const QString& antes = {})
{
    // Values are raw SQL, so text must bring its own quotes while expressions such as current_date
    // - 1 go in bare. The box number is the id padded to eight digits: 9713 becomes '00009713',
    // the same text the tests give as the label.
    QMap<QString, QString> valores{{QStringLiteral("id_lote_entrada"), QString::number(id)},
                                   {QStringLiteral("numero_caixa"), QStringLiteral("'%1'").arg(id, 8, 10, QChar(u'0'))},
                                   {QStringLiteral("sequencial_produto"), QStringLiteral("1")},
                                   {QStringLiteral("peso"), QStringLiteral("80")},
                                   {QStringLiteral("data_producao"), QStringLiteral("current_date - 1")},
                                   {QStringLiteral("data_validade"), QStringLiteral("current_date + 5")},
                                   {QStringLiteral("codigo_almoxarifado"), QStringLiteral("10")},
                                   {QStringLiteral("id_parametro_lote"), QStringLiteral("1")}};
    // Replaces the default when the column is already in the map, as with codigo_almoxarifado, and
    // otherwise adds a column, as with codigo_sif.
    valores.insert(coluna, valor);
    // QMap gives keys() and values() in the same key order, so each column meets its own value. If
    // the id already exists, only cancelado goes back to 0; the stored row keeps its other
    // columns, so one id must not be reused for a different kind of box.
    const QString caixa = QStringLiteral("INSERT INTO korva_pcp.lote_entrada (%1) VALUES (%2) ON CONFLICT "
                                         "(id_lote_entrada) DO UPDATE SET cancelado = 0")
                              .arg(valores.keys().join(u','), valores.values().join(u','));
    // PostgreSQL runs a data-modifying statement inside WITH to its end even when the main
    // statement never refers to it. That lets a data row carry a settings change and a new box in
    // a single string.
    return antes.isEmpty() ? caixa : QStringLiteral("WITH antes AS (%1) %2").arg(antes, caixa);
}

// Removes an order's weighings together with the registro_capote rows that point to them.
void limpaPesagens(int ordem)
{
    // Has to run first: the subquery finds these rows through the weighings, and once those are
    // deleted nothing would link the rows to the order.
    db::Query(test::adminConnection(),
              QStringLiteral("DELETE FROM korva_pec.registro_capote WHERE id_pesagem_desossa IN (SELECT id_pesagem_desossa "
                             "FROM korva_pec.pesagem_desossa WHERE id_ordem_producao = CAST(:O AS numeric))"))
        .bind(QStringLiteral("O"), ordem)
        .exec();
    // The condition is passed as text and must keep the :O marker, because the order is bound to
    // the finished statement afterwards.
    db::Query(test::adminConnection(),
              test::deleteWeighingsWhere(QStringLiteral("id_ordem_producao = CAST(:O AS numeric)")))
        .bind(QStringLiteral("O"), ordem)
        .exec();
}

} // namespace

// Confirming a weighing: the weight limits, the piece split, the transaction, the station's label.
class ConfirmTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    // Sets the client name in the process environment before the database object and the first
    // station exist, so it already holds for whatever reads it later in the run.
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("confirm"));
    }
    void cleanupTestCase() { m_database.reset(); }
    // Qt Test calls this before each test function and again before each data row, so the rows of
    // one table do not see each other's weighings on order 3.
    void init()
    {
        limpaPesagens(3);
        exec(QStringLiteral("UPDATE korva_pcp.linha_producao SET localiza_op_said_prod_codbarra = 0"));
    }

    // The weight of one piece is the total divided by the count, rounded to grams: 10 / 3 gives
    // 3.333 and 0.5 / 3 = 0.1666... rounds up to 0.167. The rounded pieces need not add up to the
    // total; the hook test covers how the difference is settled.
    void piece_weight_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("pecas");
        QTest::addColumn<double>("peca");
        QTest::newRow("three pieces of 10 kg") << 10.0 << 3 << 3.333;
        QTest::newRow("one piece keeps its grams") << 7.999 << 1 << 7.999;
        QTest::newRow("thirds of half a kilo") << 0.5 << 3 << 0.167;
        // A count of zero must give 0 and not reach the division.
        QTest::newRow("no pieces") << 10.0 << 0 << 0.0;
    }
    void piece_weight()
    {
        QFETCH(double, total);
        QFETCH(int, pecas);
        QFETCH(double, peca);
        QCOMPARE(Confirm::pesoPeca(total, pecas), peca);
    }

    // Tells whether a transaction still belongs to the previous production day. The start hour
    // itself already counts as the new day: with 05:00, a transaction at 04:59 goes back one day
    // and one at 05:00 does not.
    void day_start_hour_data()
    {
        QTest::addColumn<QString>("inicioDia");
        QTest::addColumn<QString>("horaTransacao");
        QTest::addColumn<bool>("diaAnterior");
        QTest::newRow("before the day starts") << "05:00" << "04:59" << true;
        QTest::newRow("when it starts") << "05:00" << "05:00" << false;
        QTest::newRow("later in the day") << "05:00" << "23:10" << false;
        // Without a configured hour no transaction is moved back, however early it is.
        QTest::newRow("no day-start hour") << "" << "04:00" << false;
    }
    void day_start_hour()
    {
        QFETCH(QString, inicioDia);
        QFETCH(QString, horaTransacao);
        QFETCH(bool, diaAnterior);
        QCOMPARE(PieceRecording::diaAnterior(inicioDia, horaTransacao), diaAnterior);
    }

    // The number selects the preparation in the switch of the test. The message is compared as a
    // whole, so its trailing space and punctuation count.
    void refusals_write_nothing_data()
    {
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("concluded table") << 0 << "Operação não Permitida! Ordem de Produção já conclúida! ";
        QTest::newRow("label not read") << 1
                                        << "Operação não Permitida! Realize a leitura da etiqueta antes de realizar a pesagem! ";
        QTest::newRow("no product") << 2 << "É necessário informar o produto!";
        QTest::newRow("no lot under yield control") << 3 << "É necessário informar o Lote!!!";
        QTest::newRow("pieces exhausted") << 4 << "Operação não Permitida! Quantidade de peças esgotada! ";
    }
    // Each case spoils one precondition of an otherwise acceptable confirm. A refusal has to show
    // its message, leave no weighing and raise v_erro.
    void refusals_write_nothing()
    {
        QFETCH(int, caso);
        QFETCH(QString, mensagem);
        test::ScriptedOperator op;
        ConfirmStation station;
        QVERIFY(station.open());
        StationState& s = station.core.state();
        switch (caso) {
        // Changed only after the station has opened, so it is the confirm itself that must notice
        // the concluded table.
        case 0: exec(QStringLiteral("UPDATE korva_pcp.tabela_pcp SET situacao = 'C' WHERE id_tabela_pcp = 1")); break;
        case 1: station.view.setVisible(ctl::Panel_Etiqueta, true); break;
        case 2: station.view.setText(ctl::Edit3, {}); break;
        // An empty lot is refused here with yield control switched on, so the case needs both
        // settings together.
        case 3:
            s.utiliza_rendimento = 1;
            station.view.setText(ctl::Edit4, {});
            break;
        // Asks for 100000 pieces on a hook while raw material is required for the order, far more
        // than the order has left.
        case 4:
            s.exigeMateriaPrimaOP = 1;
            station.view.setChecked(ctl::cbGancheira, true);
            station.view.setValue(ctl::SpinGancheira, 100000);
            break;
        }
        // 10 kg equals the reference weight, so the weight limits cannot be the cause of a
        // refusal.
        station.carga(10.0);
        station.core.later().B_ConfirmaClick();
        // Reopens the table before the checks. A failing check would otherwise leave it concluded
        // and make the following rows fail for the wrong reason.
        exec(QStringLiteral("UPDATE korva_pcp.tabela_pcp SET situacao = 'A' WHERE id_tabela_pcp = 1"));

        QVERIFY2(op.texts().contains(mensagem), qPrintable(op.texts().join(u'|')));
        QCOMPARE(pesagensDaOrdem(3), 0);
        QVERIFY(station.core.state().v_erro);
    }

    // Both bounds are inclusive: 10 kg less 20 % is 8 and plus 20 % is 12, and each of these is
    // recorded, while one gram beyond is refused.
    void weight_limits_data()
    {
        QTest::addColumn<double>("peso");
        QTest::addColumn<int>("gravadas");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("lower bound accepted") << 8.0 << 1 << QString();
        QTest::newRow("upper bound accepted") << 12.0 << 1 << QString();
        // The comparison uses grams but the message shows two decimals, so 7.999 appears as 8.00
        // and the text reads as 8.00 below 8.00. The same rounding turns 12.001 into 12.00 in the
        // next row.
        QTest::newRow("below the minimum") << 7.999 << 0 << QStringLiteral("Peso Inválido !!! 8.00 abaixo do peso mínimo 8.00");
        QTest::newRow("above the maximum") << 12.001 << 0 << QStringLiteral("Peso Inválido !!! 12.00 acima do peso máximo 12.00");
    }
    void weight_limits()
    {
        QFETCH(double, peso);
        QFETCH(int, gravadas);
        QFETCH(QString, mensagem);
        test::ScriptedOperator op;
        ConfirmStation station;
        QVERIFY(station.open());
        station.carga(peso);
        station.core.later().B_ConfirmaClick();

        QCOMPARE(pesagensDaOrdem(3), gravadas);
        if (mensagem.isEmpty()) {
            QVERIFY2(!station.core.state().v_erro, qPrintable(op.texts().join(u'|')));
            // The weight must be stored as it was taken, in a single row.
            QCOMPARE(pesosDaOrdem(3), QList<double>{peso});
            QVERIFY(!station.core.state().Nova_Pesagem); // the same load is not recorded twice
        } else {
            QVERIFY(op.texts().contains(mensagem));
            // A refused weight leaves no weighing but does leave a log entry, so the log must
            // survive the refusal. Taking the highest id reads the newest entry whatever earlier
            // rows have logged.
            db::Query log(test::adminConnection(),
                          QStringLiteral("SELECT descricao FROM korva_pec.pesagem_desossa_log ORDER BY "
                                         "id_pesagem_desossa_log DESC LIMIT 1"));
            QVERIFY(log.scalar().toString().startsWith(QStringLiteral("PESO INVÁLIDO - ID_PESAGEM: ")));
        }
    }

    // The second click comes without a new carga, so Nova_Pesagem is still as the first confirm
    // left it. Enabling the button by hand shows that the protection does not rest on the button
    // being disabled.
    void same_load_is_recorded_once()
    {
        test::ScriptedOperator op;
        ConfirmStation station;
        QVERIFY(station.open());
        station.carga(10.0);
        station.core.later().B_ConfirmaClick();
        // F5 again without the load leaving the scale (the button enabled, as under manual control).
        station.view.setEnabled(ctl::B_Confirma, true);
        station.core.later().B_ConfirmaClick();
        QCOMPARE(pesagensDaOrdem(3), 1);
        QCOMPARE(station.core.state().vUltimoCodigoBarraConfirmado, station.core.state().CodBarra);
    }

    // A hook's total is split into one weighing per piece. For 10 kg and three pieces, the first
    // two get 3.333 each, and the last gets 10 - 6.666 = 3.334, so the sum stays exact.
    void hook_of_three_pieces()
    {
        test::ScriptedOperator op;
        ConfirmStation station;
        QVERIFY(station.open());
        station.view.setChecked(ctl::cbGancheira, true);
        station.view.setValue(ctl::SpinGancheira, 3);
        station.carga(10.0);
        station.core.later().B_ConfirmaClick();
        // Three weighings, numbered on; the last piece takes the remainder; no limits on a hook.
        QCOMPARE(pesosDaOrdem(3), (QList<double>{3.333, 3.333, 3.334}));
        // Checks that the pieces are separate rows with their own ids, numbered from 1 because
        // init has emptied the order.
        db::Query numeros(test::adminConnection(),
                          QStringLiteral("SELECT string_agg(numero::text, ',' ORDER BY numero), count(DISTINCT "
                                         "id_pesagem_desossa) FROM korva_pec.pesagem_desossa WHERE id_ordem_producao = 3"));
        numeros.exec();
        QVERIFY(numeros.next());
        QCOMPARE(numeros.value(0).toString(), QStringLiteral("1,2,3"));
        QCOMPARE(numeros.value(1).toInt(), 3);
    }

    // Shows that the pieces of a hook are recorded in one transaction. The trigger matches only
    // 3.334, the weight of the last piece, so the first two inserts have already succeeded and
    // must be undone with it.
    void server_error_cancels_the_whole_confirm()
    {
        // The server refuses the third piece: nothing of this confirm stays.
        exec(QStringLiteral("CREATE FUNCTION korva_pec.recusa_terceira_peca() RETURNS trigger LANGUAGE plpgsql AS "
                            "$$ BEGIN IF NEW.peso = 3.334 THEN RAISE EXCEPTION 'disco cheio'; END IF; RETURN NEW; END $$"));
        exec(QStringLiteral("CREATE TRIGGER recusa_terceira_peca BEFORE INSERT ON korva_pec.pesagem_desossa "
                            "FOR EACH ROW EXECUTE FUNCTION korva_pec.recusa_terceira_peca()"));
        test::ScriptedOperator op;
        ConfirmStation station;
        QVERIFY(station.open());
        station.view.setChecked(ctl::cbGancheira, true);
        station.view.setValue(ctl::SpinGancheira, 3);
        station.carga(10.0);
        station.core.later().B_ConfirmaClick();
        // Dropped before the checks so that a failure cannot leave it refusing weights in later
        // tests. The trigger goes first because PostgreSQL will not drop a function that a trigger
        // still uses.
        exec(QStringLiteral("DROP TRIGGER recusa_terceira_peca ON korva_pec.pesagem_desossa"));
        exec(QStringLiteral("DROP FUNCTION korva_pec.recusa_terceira_peca()"));

        QCOMPARE(pesagensDaOrdem(3), 0);
        QCOMPARE(op.lastMessage().title, QStringLiteral(".:: Erro ::."));
        // The message opens with the server's own text and closes with the station's notice of
        // cancellation; what lies between is not compared.
        QVERIFY2(op.lastMessage().text.startsWith(QStringLiteral("disco cheio\n")), qPrintable(op.lastMessage().text));
        QVERIFY(op.lastMessage().text.endsWith(QStringLiteral("\nProblemas ao confirmar processo. Processo cancelado!")));
        // The station goes on: the next load is recorded.
        station.view.setChecked(ctl::cbGancheira, false);
        // With the hook unchecked, the 3 still in SpinGancheira no longer counts, and the 10 kg
        // are recorded as one piece. A transaction left open or broken by the error would show up
        // here.
        station.carga(10.0);
        op.clear();
        station.core.later().B_ConfirmaClick();
        QVERIFY2(pesagensDaOrdem(3) == 1, qPrintable(op.texts().join(u'|')));
    }

    void label_reaches_the_printer_after_the_commit()
    {
        // Declared before the sink so that it is destroyed after it, and the folder exists for as
        // long as the sink can write to it.
        QTemporaryDir pasta;
        devices::PrinterSink impressora(pasta.path());
        // Port 0 lets the system choose a free port, which is then read back into the station's
        // printer address.
        QVERIFY(impressora.listen(QHostAddress::LocalHost, 0));
        exec(QStringLiteral("UPDATE korva_pcp.linha_producao SET localiza_op_said_prod_codbarra = 1 WHERE id_linha_producao = 1"));
        test::ScriptedOperator op;
        ConfirmStation station;
        QVERIFY(station.open());
        station.core.state().portaImpressora = QStringLiteral("tcp://127.0.0.1:%1").arg(impressora.port());
        station.carga(10.0);
        station.core.later().B_ConfirmaClick();
        QCOMPARE(pesagensDaOrdem(3), 1);
        // The job arrives after the confirm has returned, so this keeps processing events until
        // the file appears or the wait runs out. A plain comparison could look too early.
        QTRY_COMPARE(QDir(pasta.path()).entryList(QDir::Files).size(), 1);
        QFile job(pasta.filePath(QDir(pasta.path()).entryList(QDir::Files).first()));
        QVERIFY(job.open(QIODevice::ReadOnly));
        QVERIFY(job.readAll().contains("0000000003")); // the order's number in the label
    }

    // Once the weighing is committed, a printing failure may only be reported, not undone. The
    // operator has to learn that the weight is recorded, since weighing the same load again would
    // count it twice.
    void printer_failing_after_the_commit_keeps_the_weighing()
    {
        // /dev/full opens for writing (the check before the transaction passes) and refuses the bytes.
        exec(QStringLiteral("UPDATE korva_pcp.linha_producao SET localiza_op_said_prod_codbarra = 1 WHERE id_linha_producao = 1"));
        test::ScriptedOperator op;
        ConfirmStation station;
        QVERIFY(station.open());
        station.core.state().portaImpressora = QStringLiteral("/dev/full");
        station.carga(10.0);
        station.core.later().B_ConfirmaClick();
        QCOMPARE(pesagensDaOrdem(3), 1);
        QVERIFY2(op.texts().join(u'|').contains(QStringLiteral("A pesagem foi gravada, mas a etiqueta não foi impressa")),
                 qPrintable(op.texts().join(u'|')));
    }

    // Follows a traceability label that has no box yet through to a box created and used up by one
    // confirm.
    void automatic_quartering_of_a_traceability_label()
    {
        // Carcass 1, side A, piece 2 has no quartering: the weighing creates the quarter's box and
        // consumes it at once.
        exec(QStringLiteral("UPDATE korva.config_korva SET gerar_estoque_abate = 'X'"));
        test::ScriptedOperator op;
        ConfirmStation station;
        QVERIFY(station.open(1));
        station.core.setModo(ModoLeitorBalanca);
        ConfirmChecks& checks = station.operations.confirm().checks;
        // These checks are cleared so that the confirm runs without them and the test concerns the
        // recording alone.
        checks.ValidarRecepcaoMateriaPrima = nullptr;
        checks.ValidarExigenciasDestino = nullptr;
        checks.ValidarDataAbateLote = nullptr;
        StationState& s = station.core.state();
        // The state is filled by hand instead of by reading the label, so it must agree with the
        // code below: R0000000000001A2 stands for carcass 1, side A as banda 1, and piece 2.
        s.id_registro_abate = 1;
        s.banda = 1;
        s.tipo_peca = 2;
        s.LeuEtiquetaRastreabilidade = true;
        s.CodBarra = QStringLiteral("R0000000000001A2");
        station.view.setText(ctl::Edit6, s.CodBarra);
        station.view.setText(ctl::Edit3, QStringLiteral("1001"));
        station.carga(80.0);
        station.core.later().B_ConfirmaClick();
        // Put back before the checks, since this configuration is not reset by init and would
        // change the behaviour of later tests.
        exec(QStringLiteral("UPDATE korva.config_korva SET gerar_estoque_abate = NULL"));

        // The joins go from the weighing to its box and on to the quartering, so a row comes back
        // only if all three were written and linked. A second quartering for the same box would
        // give a second row.
        db::Query caixa(test::adminConnection(),
                        QStringLiteral("SELECT le.origem, le.cancelado, q.id_registro_abate, q.banda, q.tipo_peca "
                                       "FROM korva_pec.pesagem_desossa p "
                                       "JOIN korva_pcp.lote_entrada le ON le.id_lote_entrada = p.id_lote_entrada "
                                       "JOIN korva_pcp.quarteio q ON q.id_lote_entrada = le.id_lote_entrada "
                                       "WHERE p.id_ordem_producao = 1 AND p.etiqueta_rastreabilidade = 'R0000000000001A2'"));
        caixa.exec();
        QVERIFY2(caixa.next(), qPrintable(op.texts().join(u'|')));
        QCOMPARE(caixa.value(0).toString(), QStringLiteral("QA"));
        QCOMPARE(caixa.value(1).toInt(), 1); // consumed by the weighing that created it
        QCOMPARE(caixa.value(2).toInt(), 1);
        QCOMPARE(caixa.value(3).toInt(), 1);
        QCOMPARE(caixa.value(4).toInt(), 2);
        QVERIFY(!caixa.next()); // one quartering, one box
    }

    // Two boxes are involved here: the composite box 2, which has to leave the stock, and the
    // quarter's new box, which the weighing must refer to.
    void composite_box_consumed_with_its_stock_exit()
    {
        // A third party's composite box read before the quartering: it leaves the stock (cancelled,
        // one exit movement) in the same recording.
        exec(QStringLiteral("UPDATE korva.config_korva SET gerar_estoque_abate = 'X'"));
        test::ScriptedOperator op;
        ConfirmStation station;
        QVERIFY(station.open(1));
        station.core.setModo(ModoLeitorBalanca);
        ConfirmChecks& checks = station.operations.confirm().checks;
        checks.ValidarRecepcaoMateriaPrima = nullptr;
        checks.ValidarExigenciasDestino = nullptr;
        checks.ValidarDataAbateLote = nullptr;
        // Cleared in addition to the three above because the test opens the box itself on the next
        // line.
        checks.reabrirLoteEntrada = nullptr;
        // Must come before the confirm, which takes the composite box from what was opened here. A
        // non-empty result also proves that the demo data has this box.
        QVERIFY(!station.operations.destino().abrirLoteEntrada(QStringLiteral("00000002")).isEmpty());
        StationState& s = station.core.state();
        s.id_registro_abate = 2;
        s.banda = 2;
        s.tipo_peca = 3;
        s.LeuProdutoCompostoBalanca = true;
        // No box is named directly for the weighing; LeuProdutoCompostoBalanca marks that a
        // composite one was read. The last check shows that the weighing gets the new box and not
        // box 2.
        s.id_lote_entrada = 0;
        s.CodBarra = QStringLiteral("R0000000000002B3");
        station.view.setText(ctl::Edit6, s.CodBarra);
        station.view.setText(ctl::Edit3, QStringLiteral("1001"));
        station.carga(80.0);
        station.core.later().B_ConfirmaClick();
        exec(QStringLiteral("UPDATE korva.config_korva SET gerar_estoque_abate = NULL"));

        // Looks at the flag and the movements together: cancelled without an exit, or with two
        // exits, would put the stock account out of step with the box.
        db::Query composta(test::adminConnection(),
                           QStringLiteral("SELECT le.cancelado, (SELECT count(*) FROM korva_ven.conta_corrente_produto c "
                                          "WHERE c.id_lote_entrada = le.id_lote_entrada AND c.operacao = 'S') "
                                          "FROM korva_pcp.lote_entrada le WHERE le.id_lote_entrada = 2"));
        composta.exec();
        QVERIFY(composta.next());
        QVERIFY2(composta.value(0).toInt() == 1, qPrintable(op.texts().join(u'|')));
        QCOMPARE(composta.value(1).toInt(), 1);
        db::Query pesagem(test::adminConnection(),
                          QStringLiteral("SELECT le.origem FROM korva_pec.pesagem_desossa p JOIN korva_pcp.lote_entrada le "
                                         "ON le.id_lote_entrada = p.id_lote_entrada "
                                         "WHERE p.etiqueta_rastreabilidade = 'R0000000000002B3'"));
        QCOMPARE(pesagem.scalar().toString(), QStringLiteral("QA")); // the weighing is of the quarter's new box
    }

    // A box refused at its reading is not consumed by the next weighing: typed in "Manual", it
    // records no box, and the refused box stays in stock.
    void a_refused_box_is_not_taken_by_the_next_manual_weighing_data()
    {
        // Each row gives a label, an optional single SQL statement to run first, and a fragment
        // expected in the refusal. The wording differs by reason, so the fragment proves that the
        // box was refused for the intended one.
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<QString>("recusa");
        QTest::newRow("blocked") << "00000003" << "" << "bloqueado";
        QTest::newRow("expired, the line refusing expired boxes")
            << "00000008" << "UPDATE korva_pcp.linha_producao SET bloqueia_materia_prima_vencida = 1" << "vencida";
        // PostgreSQL accepts -infinity as a date earlier than any other, so this covers an expiry
        // date that is not an ordinary calendar day.
        QTest::newRow("expired since always (-infinity)")
            << "00009713"
            << caixaDeTeste(9713, QStringLiteral("data_validade"), QStringLiteral("'-infinity'"),
                            QStringLiteral("UPDATE korva_pcp.linha_producao SET bloqueia_materia_prima_vencida = 1"))
            << "vencida";
        QTest::newRow("on a hook rack") << "00000006" << "" << "pertence à Gancheira";
        QTest::newRow("of another inspection stamp")
            << "00009711" << caixaDeTeste(9711, QStringLiteral("codigo_sif"), QStringLiteral("'9999'")) << "Não é permitido gravar o SIF 9999";
        QTest::newRow("in the returns warehouse")
            << "00009712" << caixaDeTeste(9712, QStringLiteral("codigo_almoxarifado"), QStringLiteral("90")) << "Almoxarifado Devolução";
    }
    void a_refused_box_is_not_taken_by_the_next_manual_weighing()
    {
        QFETCH(QString, etiqueta);
        QFETCH(QString, preparo);
        QFETCH(QString, recusa);
        // Needed because init clears only order 3, and this test expects exactly one weighing on
        // order 1.
        limpaPesagens(1);
        if (!preparo.isEmpty())
            exec(preparo);
        test::ScriptedOperator op;
        ConfirmStation station;
        QVERIFY(station.open(1));
        station.core.setModo(ModoManual);
        station.view.setText(ctl::Edit3, QStringLiteral("1001"));
        // Discards messages from the opening, so the refusal found below must come from the
        // reading.
        op.clear();

        station.operations.LerCodigoBarraAcumulado(etiqueta);
        QVERIFY2(op.texts().join(u'|').contains(recusa), qPrintable(op.texts().join(u'|')));
        // Entered again after the refused reading, so the manual weighing has its product whatever
        // the reading left in the field.
        station.view.setText(ctl::Edit3, QStringLiteral("1001"));
        station.view.setValue(ctl::Edit2, 75.0);
        station.carga(75.0);
        station.core.later().B_ConfirmaClick();
        // Runs for the rows that never set the flag too, which is harmless and keeps the reset in
        // one place.
        exec(QStringLiteral("UPDATE korva_pcp.linha_producao SET bloqueia_materia_prima_vencida = 0"));

        // A weighing without a box may hold null, which is read as 0, the value expected below.
        db::Query pesagem(test::adminConnection(),
                          QStringLiteral("SELECT coalesce(id_lote_entrada, 0) FROM korva_pec.pesagem_desossa "
                                         "WHERE id_ordem_producao = 1"));
        pesagem.exec();
        QVERIFY2(pesagem.next(), qPrintable(op.texts().join(u'|')));
        QCOMPARE(pesagem.value(0).toInt(), 0);
        QVERIFY(!pesagem.next());
        db::Query caixa(test::adminConnection(),
                        QStringLiteral("SELECT cancelado FROM korva_pcp.lote_entrada WHERE numero_caixa = :N"));
        QCOMPARE(caixa.bind(QStringLiteral("N"), etiqueta).scalar().toInt(), 0);
    }

    // A box of several pieces (a product counted by pieces) is weighed piece by piece: one weighing
    // per piece and the box consumed once, also box after box on a hook rack.
    void a_box_of_several_pieces_data()
    {
        // The expected text has one id:weighings:cancelado group per box, in order of id. For
        // example, 9721:3:1 means three weighings for box 9721 and the box consumed; a rack is
        // read by its id with G in front.
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<QString>("caixas"); // per box: id:weighings:cancelado
        QTest::newRow("three pieces read in Leitor") << int(ModoLeitor) << "00009721" << "9721:3:1";
        QTest::newRow("three pieces read in Manual") << int(ModoManual) << "00009721" << "9721:3:1";
        QTest::newRow("a hook rack of two boxes of two pieces") << int(ModoLeitor) << "G9731" << "9732:2:1,9733:2:1";
    }
    void a_box_of_several_pieces()
    {
        QFETCH(int, modo);
        QFETCH(QString, etiqueta);
        QFETCH(QString, caixas);
        // The weighings are counted per box, so those left by the previous row for the same box
        // would be added to the count.
        limpaPesagens(1);
        exec(QStringLiteral("UPDATE korva_ven.produto SET apuracao_quantidade_expedida = 1 WHERE sequencial_produto = 1"));
        exec(QStringLiteral("INSERT INTO korva_pcp.gancheira (id_gancheira, codigo_empresa, sequencial_produto) "
                            "VALUES (9731, 1, 1) ON CONFLICT DO NOTHING"));
        // Quantities match the expected groups: 3 pieces in box 9721 and 2 in each box on rack
        // 9731. The first two rows share box 9721, so the update on conflict returns it to stock
        // after the first has consumed it.
        exec(QStringLiteral(
            "INSERT INTO korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, quantidade, "
            "data_producao, data_validade, codigo_almoxarifado, id_parametro_lote, id_gancheira) VALUES "
            "(9721, '00009721', 1, 81, 3, current_date - 1, current_date + 5, 10, 1, NULL), "
            "(9732, '00009732', 1, 80, 2, current_date - 1, current_date + 5, 10, 1, 9731), "
            "(9733, '00009733', 1, 82, 2, current_date - 1, current_date + 5, 10, 1, 9731) "
            "ON CONFLICT (id_lote_entrada) DO UPDATE SET cancelado = 0"));
        test::ScriptedOperator op;
        ConfirmStation station;
        QVERIFY(station.open(1));
        station.core.setModo(modo);
        station.view.setText(ctl::Edit3, QStringLiteral("1001"));
        op.clear();

        // Reading is enough here: there is no carga and no click on confirm, so the weighings
        // checked below all come from this one call.
        station.operations.LerCodigoBarraAcumulado(etiqueta);
        exec(QStringLiteral("UPDATE korva_ven.produto SET apuracao_quantidade_expedida = 0 WHERE sequencial_produto = 1"));

        // Takes the id in front of the first colon of each group, so the query looks only at the
        // boxes the row names.
        QStringList ids;
        for (const QString& caixa : caixas.split(u','))
            ids << caixa.section(u':', 0, 0);
        // Builds the same id:weighings:cancelado text from the database, which lets one comparison
        // cover the number of weighings and the consumption of each box.
        db::Query consumo(test::adminConnection(),
                          QStringLiteral("SELECT string_agg(l.id_lote_entrada || ':' || (SELECT count(*) FROM "
                                         "korva_pec.pesagem_desossa p WHERE p.id_lote_entrada = l.id_lote_entrada) "
                                         "|| ':' || l.cancelado, ',' ORDER BY l.id_lote_entrada) "
                                         "FROM korva_pcp.lote_entrada l "
                                         "WHERE l.id_lote_entrada = ANY (string_to_array(:IDS, ',')::numeric[])"));
        QVERIFY2(consumo.bind(QStringLiteral("IDS"), ids.join(u',')).scalar().toString() == caixas,
                 qPrintable(op.texts().join(u'|')));
        // The operator must not be asked or told anything while the pieces are recorded.
        QCOMPARE(op.texts(), QStringList{});
    }

    void hook_pieces_read_label_by_label()
    {
        // Two traceability labels read for a hook of two pieces: each piece is recorded with its own
        // label and carcass, consumes its own quartering box and takes half the hook's tare.
        test::ScriptedOperator op;
        ConfirmStation station;
        QVERIFY(station.open(1));
        station.core.setModo(ModoLeitorBalanca);
        ConfirmChecks& checks = station.operations.confirm().checks;
        checks.ValidarRecepcaoMateriaPrima = nullptr;
        checks.ValidarExigenciasDestino = nullptr;
        checks.ValidarDataAbateLote = nullptr;
        StationState& s = station.core.state();
        s.tipo_peca = 1;
        s.LeuEtiquetaRastreabilidade = true;
        // Stands in for two readings: each row has the label, carcass and side of its own piece.
        // The number of rows must match the 2 set in SpinGancheira below.
        for (int peca = 1; peca <= 2; ++peca) {
            Row lida;
            lida.insert(QStringLiteral("ID_ETIQUETA"), peca);
            lida.insert(QStringLiteral("ID_REGISTRO_ABATE"), peca);
            // The marker is followed by a letter, so the digit after it is not taken as part of
            // its number; piece 1 gives R0000000000001A1.
            lida.insert(QStringLiteral("CODBAR_ETIQUETA"), QStringLiteral("R000000000000%1A1").arg(peca));
            lida.insert(QStringLiteral("BANDA"), 1);
            lida.insert(QStringLiteral("SEQUENCIAL_PRODUTO"), 1);
            lida.insert(QStringLiteral("ID_ORDEM_PRODUCAO"), 1);
            lida.insert(QStringLiteral("ID_ESPECIE"), 1);
            station.operations.destino().etiquetasGancho.append(lida);
        }
        station.view.setChecked(ctl::cbGancheira, true);
        station.view.setValue(ctl::SpinGancheira, 2);
        station.view.setValue(ctl::edtTaraGancheira, 3.0);
        // The field holds only the last label read. Piece 1 can get its own label only from
        // etiquetasGancho, which is what the query below verifies.
        station.view.setText(ctl::Edit6, QStringLiteral("R0000000000002A1"));
        station.view.setText(ctl::Edit3, QStringLiteral("1001"));
        station.carga(160.0);
        station.core.later().B_ConfirmaClick();

        // Each group reads label:carcass:box:tare, in the order of the pieces. The tare of 3.0 is
        // shared by two pieces, hence 1.500 for each, and boxes 9 and 10 show that the pieces do
        // not share one.
        db::Query pecas(test::adminConnection(),
                        QStringLiteral("SELECT string_agg(p.etiqueta_rastreabilidade || ':' || p.id_registro_abate || ':' "
                                       "|| p.id_lote_entrada || ':' || p.tara_gancheira, ',' ORDER BY p.numero) "
                                       "FROM korva_pec.pesagem_desossa p WHERE p.id_ordem_producao = 1 "
                                       "AND p.etiqueta_rastreabilidade IN ('R0000000000001A1', 'R0000000000002A1')"));
        QCOMPARE(pecas.scalar().toString(),
                 QStringLiteral("R0000000000001A1:1:9:1.500,R0000000000002A1:2:10:1.500"));
        QVERIFY(station.operations.destino().etiquetasGancho.isEmpty()); // the summary's list goes with the weighing
        QVERIFY2(!s.v_erro, qPrintable(op.texts().join(u'|')));
    }

    // The counterpart of the failure after the commit: here the printer cannot even be reached, so
    // the confirm stops before recording.
    void printer_not_answering_writes_nothing()
    {
        // Listening and then closing yields a port number that was free a moment ago and on which
        // nothing now answers.
        QTcpServer fechado;
        QVERIFY(fechado.listen(QHostAddress::LocalHost, 0));
        const quint16 porta = fechado.serverPort();
        fechado.close();
        exec(QStringLiteral("UPDATE korva_pcp.linha_producao SET localiza_op_said_prod_codbarra = 1 WHERE id_linha_producao = 1"));
        test::ScriptedOperator op;
        ConfirmStation station;
        QVERIFY(station.open());
        station.core.state().portaImpressora = QStringLiteral("tcp://127.0.0.1:%1").arg(porta);
        station.carga(10.0);
        station.core.later().B_ConfirmaClick();
        QCOMPARE(pesagensDaOrdem(3), 0);
        QVERIFY(op.texts().join(u'|').contains(QStringLiteral("não responde")));
        // Unlike after a recorded weighing, the flag stays raised, so the operator can press F5
        // again without taking the load off the scale.
        QVERIFY(station.core.state().Nova_Pesagem); // the load can still be recorded once the printer is back
    }
};

KORVA_TEST(ConfirmTest)
#include "confirm_test.moc"
