/*
 * Writes one box with a known number of weighings straight into the tables, reverses through the
 * station and compares what is left. caixaConsumida() makes the starting state, ReversalStation
 * opens order 2 on it, registro() makes the record a reversal takes, and estadoDaCaixa() sums the
 * outcome up in one text. The tests enter at three levels: the reversal itself, the label dialog's
 * command and the last-weighing command. Each test rewrites the box before opening its station, so
 * it does not depend on what another test left of it.
 */
#include "db/databases.h"
#include "db/query.h"
#include "db/transaction.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "scripted_operator.h"
#include "station/confirm.h"
#include "station/controls.h"
#include "station/reversal.h"
#include "station/station_operations.h"
#include "station_fixture.h"
#include "test_registry.h"
#include "weighing_cleanup.h"

#include <QtTest>

using namespace korva;
using namespace korva::station;
using korva::test::exec;

namespace {

// A station with its operations on line 1 today, order 2 (no weighings in the demo), mode "Leitor".
struct ReversalStation : test::OperationsStation {
    // Runs while the struct is being built, after its base. The result is kept because a
    // constructor returns none, and the tests check it before they go on.
    bool ok = open(2, ModoLeitor);

    // The record of box `id` consumed by weighing `pesagem`, confirmed.
    TEtiqueta registro(double id, double pesagem)
    {
        // operations.estorno().caixaConsumida() looks the box up, while the free function of the
        // same name below writes it. The lines after fill in what the box alone does not settle:
        // its number as the barcode, the weighing, and the confirmation without which nothing is
        // reversed.
        TEtiqueta e = Reversal::registroDaCaixa(operations.estorno().caixaConsumida(id, {}));
        e.CodigoBarras = e.numeroCaixa;
        e.idPesagemDesossa = pesagem;
        e.ConfimadoEstorno = true;
        return e;
    }
};

QString texto(const QString& sql)
{
    db::Query q(test::adminConnection(), sql);
    return q.scalar().toString();
}

// Box 9801 consumed by `leituras` reader weighings of order 2 (ids 98011..), each with its exit
// and entry movements; the weighings numbered from 90.
void caixaConsumida(int leituras)
{
    // Movements and weighings go before the box they refer to. Order 2 loses its weighings
    // whatever their box, so after one reading number 90 is the only one it has.
    exec(QStringLiteral("DELETE FROM korva_ven.conta_corrente_produto WHERE id_lote_entrada = 9801"));
    exec(test::deleteWeighingsWhere(QStringLiteral("id_ordem_producao = 2")));
    exec(QStringLiteral("DELETE FROM korva_pcp.lote_entrada WHERE id_lote_entrada = 9801"));
    // The box starts out consumed, with cancelado 1, a date and a user; a reversal has to bring
    // cancelado back to 0. Its 12 kg cover three readings of 4 kg.
    exec(QStringLiteral("INSERT INTO korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, "
                        "data_producao, data_validade, codigo_almoxarifado, id_parametro_lote, cancelado, "
                        "data_cancelamento, usuario_cancelamento) VALUES (9801, '00009801', 3, 12, current_date - 1, "
                        "current_date + 5, 10, 1, 1, current_date, 'operador')"));
    // n counts the readings: the first gets id 98011 and number 90, the third 98013 and 92.
    exec(QStringLiteral(
        "INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso, sequencial_produto, "
        "usuario, data_movimento, forma_entrada, id_lote_entrada, etiqueta_rastreabilidade, sq_conta_corrente_saida) "
        "SELECT 98010 + n, 2, 89 + n, 4, 3, 'operador', localtimestamp, 'L', 9801, '00009801', 98000 + n "
        "  FROM generate_series(1, %1) n")
             .arg(leituras));
    // Two rows for each reading, tied to it by id_pesagem_desossa: reading 1 gets 98011 'S' and
    // 98012 'E', reading 3 gets 98031 and 98032. The step of 10 keeps the readings' ids apart.
    exec(QStringLiteral(
        "INSERT INTO korva_ven.conta_corrente_produto (sequencial_conta_corrente, data_movimento, id_lote_entrada, "
        "quantidade, sequencial_produto, codigo_empresa, operacao, id_pesagem_desossa) "
        "SELECT 98000 + n * 10 + o, localtimestamp, 9801, 4, 3, 1, CASE o WHEN 1 THEN 'S' ELSE 'E' END, 98010 + n "
        "  FROM generate_series(1, %1) n, generate_series(1, 2) o")
             .arg(leituras));
}

QString estadoDaCaixa()
{
    // If the box row were gone, cancelado would be NULL and || would make the whole text NULL,
    // which compares as empty. The wording is fixed, so one weighing reads "1 weighings".
    return texto(QStringLiteral("SELECT (SELECT count(*) FROM korva_pec.pesagem_desossa WHERE id_lote_entrada = 9801) "
                                "|| ' weighings, ' || (SELECT count(*) FROM korva_ven.conta_corrente_produto WHERE "
                                "id_lote_entrada = 9801) || ' movements, cancelado ' || (SELECT cancelado FROM "
                                "korva_pcp.lote_entrada WHERE id_lote_entrada = 9801)"));
}

} // namespace

// Reversing a weighing at the station: every weighing of the box and its movements undone, the box
// open again, once.
class ReversalTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("reversal"));
    }
    void cleanupTestCase() { m_database.reset(); }

    void a_label_reversed_data()
    {
        QTest::addColumn<int>("leituras");
        QTest::addColumn<bool>("confirmado");
        QTest::addColumn<QString>("depois");
        QTest::newRow("one weighing") << 1 << true << "0 weighings, 0 movements, cancelado 0";
        // Only weighing 98011 is handed over; the other two go because they belong to the same
        // box.
        QTest::newRow("three reader weighings of the box") << 3 << true << "0 weighings, 0 movements, cancelado 0";
        QTest::newRow("not confirmed: nothing") << 2 << false << "2 weighings, 4 movements, cancelado 1";
    }
    void a_label_reversed()
    {
        QFETCH(int, leituras);
        QFETCH(bool, confirmado);
        QFETCH(QString, depois);
        caixaConsumida(leituras);
        test::ScriptedOperator op;
        ReversalStation station;
        QVERIFY(station.ok);
        TEtiqueta e = station.registro(9801, 98011);
        e.ConfimadoEstorno = confirmado;
        // Filled in so that the checks below can show it being emptied, in the unconfirmed row as
        // well.
        station.core.state().Etiqueta = e;

        station.operations.estorno().estornarEtiquetas(e);

        QCOMPARE(estadoDaCaixa(), depois);
        QVERIFY(!station.core.state().Etiqueta.ConfimadoEstorno);
        QVERIFY(station.core.state().Etiqueta.numeroCaixa.isEmpty());
        QVERIFY(!db::Transaction::isActive(db::database()));
        // At this level a completed reversal says nothing; the message comes from the command
        // around it, as the next test shows.
        QCOMPARE(op.texts(), QStringList{});
    }

    // Alt+F10: the label confirmed in the dialog reverses its weighing, and the operator is told
    // which one went (number, product, weight); a label not confirmed tells nothing.
    void a_label_reversed_from_the_dialog_is_told()
    {
        caixaConsumida(1);
        test::ScriptedOperator op;
        ReversalStation station;
        QVERIFY(station.ok);
        // Takes the dialog's place by leaving a confirmed record in the state for
        // estornaEtiqueta() to find.
        station.screen.dialogoEstorno = [&] { station.core.state().Etiqueta = station.registro(9801, 98011); };
        // Drops anything said while the station opened, so that the one message counted below is
        // the reversal's own.
        op.clear();

        station.core.later().estornaEtiqueta();

        QCOMPARE(estadoDaCaixa(), QStringLiteral("0 weighings, 0 movements, cancelado 0"));
        const QString dito = op.texts().value(0);
        QVERIFY2(op.texts().size() == 1 && dito.startsWith(QStringLiteral("Pesagem estornada.\rPesagem 90 - "))
                     && dito.endsWith(QStringLiteral(" - 4.000 kg")),
                 qPrintable(op.texts().join(u'|')));
    }

    void a_weighing_is_reversed_once()
    {
        caixaConsumida(1);
        test::ScriptedOperator op;
        ReversalStation station;
        QVERIFY(station.ok);
        const TEtiqueta e = station.registro(9801, 98011);
        station.operations.estorno().estornarEtiquetas(e);
        // The box left the stock again by other means; the same record read twice must not open it.
        exec(QStringLiteral("UPDATE korva_pcp.lote_entrada SET cancelado = 1 WHERE id_lote_entrada = 9801"));
        op.clear();

        // This copy still has ConfimadoEstorno set, as the first call emptied the state's record
        // and not this one. The refusal therefore concerns the weighing and not a missing
        // confirmation.
        station.operations.estorno().estornarEtiquetas(e);

        QCOMPARE(op.texts(), QStringList{QStringLiteral("Esta pesagem já foi estornada!")});
        QCOMPARE(estadoDaCaixa(), QStringLiteral("0 weighings, 0 movements, cancelado 1"));
        QVERIFY(!db::Transaction::isActive(db::database()));
    }

    void a_weighing_with_a_return_is_not_reversed()
    {
        // Part of the box came back from the line as a box of its own: opening the whole box
        // again would put that part in stock twice.
        caixaConsumida(1);
        exec(QStringLiteral("DELETE FROM korva_pec.entrada_desossa_retorno WHERE id_lote_entrada_lido = 9801"));
        exec(QStringLiteral("INSERT INTO korva_pec.entrada_desossa_retorno (id_entrada_desossa_retorno, id_ordem_producao, "
                            "id_lote_entrada_lido, id_lote_entrada_retorno, peso_retorno) VALUES (98090, 2, 9801, 9809, 1.5)"));
        test::ScriptedOperator op;
        ReversalStation station;
        QVERIFY(station.ok);

        station.operations.estorno().estornarEtiquetas(station.registro(9801, 98011));
        // Removed before the checks, because a failed QCOMPARE leaves the function at once and the
        // row would stay for later tests.
        exec(QStringLiteral("DELETE FROM korva_pec.entrada_desossa_retorno WHERE id_lote_entrada_lido = 9801"));

        QCOMPARE(op.texts(), QStringList{QStringLiteral("Esta pesagem tem retorno de matéria-prima! Estorne o retorno "
                                                        "antes de estornar a pesagem.")});
        QCOMPARE(estadoDaCaixa(), QStringLiteral("1 weighings, 2 movements, cancelado 1"));
        QVERIFY(!db::Transaction::isActive(db::database()));
    }

    void last_weighing_data()
    {
        QTest::addColumn<bool>("sim");
        QTest::addColumn<QString>("depois");
        QTest::newRow("answered Yes") << true << "0 weighings, 0 movements, cancelado 0";
        QTest::newRow("answered No") << false << "1 weighings, 2 movements, cancelado 1";
    }
    void last_weighing()
    {
        QFETCH(bool, sim);
        QFETCH(QString, depois);
        caixaConsumida(1);
        test::ScriptedOperator op;
        ReversalStation station;
        QVERIFY(station.ok);
        op.answerNext(sim ? platform::Answer::Yes : platform::Answer::No);

        station.core.later().estornaUltimaPesagem();

        // The question names the weighing it would reverse; a reversal done is told with the same names.
        const QString pergunta = op.texts().value(0);
        QVERIFY2(pergunta.startsWith(QStringLiteral("Deseja estornar a ultima pesagem?\rPesagem 90 - "))
                     && pergunta.endsWith(QStringLiteral(" - 4.000 kg")),
                 qPrintable(pergunta));
        QCOMPARE(op.texts().size(), sim ? 2 : 1);
        // The question is cut from its carriage return on, so "\rPesagem 90 - ..." must follow
        // "Pesagem estornada." unchanged.
        if (sim)
            QCOMPARE(op.texts().value(1), QStringLiteral("Pesagem estornada.")
                                              + pergunta.mid(pergunta.indexOf(QStringLiteral("\rPesagem"))));
        QCOMPARE(estadoDaCaixa(), depois);
        // Edit1 holds the next number: with weighing 90 still there it is 91, and with the order's
        // only weighing gone it is 1 again.
        QCOMPARE(station.view.value(ctl::Edit1), sim ? 1.0 : 91.0);
    }

    void last_weighing_on_a_hook_rack_reverses_every_box()
    {
        caixaConsumida(1);
        // The rack and the second box are both numbered 9802 but are separate records. The rack
        // may be there already, hence ON CONFLICT.
        exec(QStringLiteral("INSERT INTO korva_pcp.gancheira (id_gancheira, codigo_empresa, sequencial_produto) "
                            "VALUES (9802, 1, 3) ON CONFLICT DO NOTHING"));
        exec(QStringLiteral("DELETE FROM korva_pcp.lote_entrada WHERE id_lote_entrada = 9802"));
        exec(QStringLiteral("INSERT INTO korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, "
                            "peso, codigo_almoxarifado, cancelado, id_gancheira) VALUES (9802, '00009802', 3, 11, 10, "
                            "1, 9802)"));
        // Number 80 is below 90, so box 9801's weighing stays the last one and box 9802 is reached
        // only through the rack.
        exec(QStringLiteral("INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso, "
                            "sequencial_produto, usuario, data_movimento, forma_entrada, id_lote_entrada) VALUES "
                            "(98030, 2, 80, 11, 3, 'operador', localtimestamp, 'L', 9802)"));
        // Box 9802's own movements: the last weighing (box 9801's) does not reach them.
        exec(QStringLiteral("DELETE FROM korva_ven.conta_corrente_produto WHERE id_lote_entrada = 9802"));
        // A third reading of box 9801 would take these same two ids, so this set-up does not fit
        // with caixaConsumida(3).
        exec(QStringLiteral("INSERT INTO korva_ven.conta_corrente_produto (sequencial_conta_corrente, data_movimento, "
                            "id_lote_entrada, quantidade, sequencial_produto, codigo_empresa, operacao, "
                            "id_pesagem_desossa) VALUES (98031, localtimestamp, 9802, 11, 3, 1, 'S', 98030), "
                            "(98032, localtimestamp, 9802, 11, 3, 1, 'E', 98030)"));
        // caixaConsumida() creates the box without a rack, so the rack question does not come up
        // in the other tests.
        exec(QStringLiteral("UPDATE korva_pcp.lote_entrada SET id_gancheira = 9802 WHERE id_lote_entrada = 9801"));
        test::ScriptedOperator op;
        ReversalStation station;
        QVERIFY(station.ok);
        // One Yes is for the last weighing and one for the whole rack, in the order they are
        // asked.
        op.answerNext(platform::Answer::Yes);
        op.answerNext(platform::Answer::Yes);

        station.core.later().estornaUltimaPesagem();

        QCOMPARE(op.texts().value(1), QStringLiteral("Esta etiqueta está na gancheira 9802. Serão estornadas todas as "
                                                     "etiquetas desta gancheira.\rDeseja continuar?"));
        QCOMPARE(texto(QStringLiteral("SELECT string_agg(id_lote_entrada || ':' || cancelado, ',' ORDER BY id_lote_entrada) FROM "
                                      "korva_pcp.lote_entrada WHERE id_gancheira = 9802")),
                 QStringLiteral("9801:0,9802:0"));
        QCOMPARE(estadoDaCaixa(), QStringLiteral("0 weighings, 0 movements, cancelado 0"));
        // Counts by order and not by box, so it covers weighings 90 and 80 together.
        QCOMPARE(texto(QStringLiteral("SELECT count(*) FROM korva_pec.pesagem_desossa WHERE id_ordem_producao = 2")),
                 QStringLiteral("0"));
        QCOMPARE(texto(QStringLiteral("SELECT count(*) FROM korva_ven.conta_corrente_produto WHERE id_lote_entrada = 9802")),
                 QStringLiteral("0"));
    }
};

KORVA_TEST(ReversalTest)
#include "reversal_test.moc"
