/*
 * Runs the return weighing of a consumed box against a database fixture, from completing a typed
 * label to the box, return and label rows it leaves behind. Most cases build a ReturnWeighing on
 * the shared order list, open the weighing, read a label, feed scale readings and confirm, then
 * compare the screen state and the operator's messages with what SQL finds in the tables. Two
 * cases skip the screen and call the server's recording function directly, one of them from two
 * sessions at once. Writes normally sit in a transaction that is dropped after the case. Cases
 * that need real commits end that transaction first and delete their own rows, because later cases
 * count on the box starting with 5.000 kg returned.
 */
#include "db/db_error.h"
#include "db/transaction.h"
#include "returns/return_weighing.h"
#include "returns_fixture.h"
#include "scripted_operator.h"
#include "test_registry.h"

#include <QtTest>
#include <atomic>
#include <thread>

using namespace korva;
using returns::ReturnWeighing;

namespace {

// Box 00000011 was consumed by order 1 (80.500 kg); 5.000 kg of it came back already.
constexpr auto kCaixaLida = "00000011";
// Database id of the same box. Labels are read by the text above and tables are queried by this
// id; the two are separate keys that happen to share the number 11.
constexpr double kIdCaixaLida = 11;

// Sums what the database holds as returned from one consumed box. COALESCE turns the NULL that SUM
// gives for no rows into 0, so a box without returns can be compared like the others.
double returnedFrom(double idLoteEntrada)
{
    db::Query query(QStringLiteral("SELECT COALESCE(SUM(peso_retorno), 0) FROM korva_pec.entrada_desossa_retorno "
                                   "WHERE id_lote_entrada_lido = :id"));
    query.bind(QStringLiteral("id"), idLoteEntrada);
    return query.scalar().toDouble();
}

} // namespace

// Weighing raw material returned from the line against the box it was consumed from.
class ReturnWeighingTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ReturnsDatabase> m_db;
    // Holds the open transaction of the running case. Resetting it without a commit discards the
    // writes, so a case that needs its writes to be visible to other sessions must reset it before
    // it starts.
    std::unique_ptr<db::Transaction> m_undo;
    test::ReturnListDouble m_list;

    // Opens weighing, reads the label and puts the load on the scale after it showed zero.
    static void weigh(ReturnWeighing& core, double net, double tare = 0)
    {
        // The reading passed below is gross, net plus tare, so the tare has to be set before it
        // for the recorded weight to come out as net: 12.25 with a tare of 0.75 is read as 13.00.
        // The caller must have opened the weighing already.
        core.tara = tare;
        core.leEtiqueta(QString::fromLatin1(kCaixaLida), false);
        core.processaLeitura(0, true);
        core.processaLeitura(net + tare, true);
        core.confirma();
    }

private Q_SLOTS:
    // The database is built once and shared by the cases, which is why each one has to leave it as
    // it found it.
    void initTestCase() { m_db = std::make_unique<test::ReturnsDatabase>(); }
    void cleanupTestCase() { m_db.reset(); }
    void init()
    {
        QVERIFY(m_list.setCurrentOrder(1));
        // Each case's writes join this transaction and are undone with it.
        m_undo = std::make_unique<db::Transaction>(db::database());
    }
    void cleanup() { m_undo.reset(); }

    // Short input is padded with zeros between its letter and its digits up to sixteen characters,
    // and digits alone get an R in front: 1234 becomes R, eleven zeros, 1234. The last three rows
    // must come back unchanged, among them the eight digits whose length already matches a layout.
    void typed_labels_are_completed_to_sixteen_characters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("completed");
        QTest::newRow("digits without a layout") << "1234" << "R000000000001234";
        QTest::newRow("A label") << "A77" << "A000000000000077";
        QTest::newRow("R label") << "R12" << "R000000000000012";
        QTest::newRow("length of a layout") << "00000011" << "00000011";
        QTest::newRow("PA") << "PA" << "PA";
        QTest::newRow("sixteen") << "R0000000000001A1" << "R0000000000001A1";
    }
    void typed_labels_are_completed_to_sixteen_characters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, completed);
        QCOMPARE(returns::completaEtiquetaDigitada(typed, returns::digitosDoLayout(typed.size())), completed);
    }

    // The box has 80.500 kg consumed and 5.000 kg returned, so 75.500 kg is the most that still
    // fits. The refusal text quotes the total that would result, not the weight on the scale: 5 +
    // 75.501 gives 80.501, and 5 + 40 + 30 + 10.5 gives 85.500, where the first two returns are
    // kept and only the third is refused.
    void returns_never_exceed_what_the_weighing_consumed_data()
    {
        QTest::addColumn<QList<double>>("nets");
        QTest::addColumn<int>("recorded");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("exactly the rest") << QList<double>{75.5} << 1 << QString();
        QTest::newRow("a gram over") << QList<double>{75.501} << 0
                                     << "Atenção! O Peso da Etiqueta Lida: 80.500 é Menor que o Peso de Retorno: 80.501 !";
        QTest::newRow("over several returns") << QList<double>{40, 30, 10.5} << 2
                                              << "Atenção! O Peso da Etiqueta Lida: 80.500 é Menor que o Peso de Retorno: 85.500 !";
        QTest::newRow("nothing on the scale") << QList<double>{0} << 0 << "Peso Zerado(0)!\rPeso Inválido!!";
    }
    // Qt Test runs this once per data row, with init() and cleanup() around each run, so the
    // returns of one row do not use up the weight available to the next.
    void returns_never_exceed_what_the_weighing_consumed()
    {
        QFETCH(QList<double>, nets);
        QFETCH(int, recorded);
        QFETCH(QString, refusal);
        test::ScriptedOperator scripted;
        ReturnWeighing core(m_list);
        core.abrePesagem();
        QCOMPARE(core.descricaoProduto(), QStringLiteral("TRASEIRO BOVINO RESFRIADO"));
        const double before = returnedFrom(kIdCaixaLida);
        double accepted = 0;
        for (double net : nets) {
            // A refusal shows up as a new operator message, so an unchanged message count after
            // the weighing means the weight was accepted and belongs in the expected sum.
            const int shown = scripted.messages().size();
            weigh(core, net);
            if (scripted.messages().size() == shown)
                accepted += net;
        }
        QCOMPARE(returnedFrom(kIdCaixaLida), before + accepted);
        // The 1 is the return the fixture already holds for this box.
        QCOMPARE(m_db->value(QStringLiteral("SELECT count(*) FROM korva_pec.entrada_desossa_retorno "
                                            "WHERE id_lote_entrada_lido = 11")).toInt(), 1 + recorded);
        if (refusal.isEmpty()) {
            // An accepted return is silent apart from one Ok sound, so the sounds have to match
            // the number of recorded returns.
            QVERIFY2(scripted.messages().isEmpty(), qPrintable(scripted.texts().join(u'|')));
            QCOMPARE(scripted.sounds().count(platform::Sound::Ok), recorded);
        } else {
            QCOMPARE(scripted.texts().last(), refusal);
        }
        QVERIFY(!core.Pesando); // a new label is needed after every confirmation
    }

    // Weighs 13.00 kg gross with 0.75 kg tare and three pieces, then follows the return row to
    // both of its boxes: the new one, whose columns are checked, and the one that was read, whose
    // expiry date the new box must carry.
    void a_return_becomes_a_new_box_of_the_line()
    {
        test::ScriptedOperator scripted;
        ReturnWeighing core(m_list);
        QList<returns::ReturnLabelRequest> labels;
        core.gerarEtiqueta = [&](const returns::ReturnLabelRequest& request) { labels.append(request); };
        core.portaImpressora = QStringLiteral(" tcp://127.0.0.1:9100 ");
        core.abrePesagem();
        core.pecas = 3;
        weigh(core, 12.25, 0.75);
        QVERIFY2(scripted.messages().isEmpty(), qPrintable(scripted.texts().join(u'|')));
        QCOMPARE(labels.size(), 1);
        // The descending order with LIMIT 1 picks the return just made, since the fixture's
        // earlier return of the same box matches the WHERE clause too.
        db::Query box(QStringLiteral(
            "SELECT l.numero_caixa, l.peso, l.quantidade, l.tara_total, l.tipo_movimento, l.especie_movimento, "
            "l.codigo_almoxarifado, l.id_endereco_almoxarifado, l.id_tabela_pcp, l.nome_terminal, l.sequencial_produto, "
            "l.producao, l.quarteio, l.desossa, l.data_validade = lido.data_validade, r.id_ordem_producao "
            "FROM korva_pec.entrada_desossa_retorno r JOIN korva_pcp.lote_entrada l ON l.id_lote_entrada = r.id_lote_entrada_retorno "
            "JOIN korva_pcp.lote_entrada lido ON lido.id_lote_entrada = r.id_lote_entrada_lido "
            "WHERE r.id_lote_entrada_lido = 11 ORDER BY r.id_entrada_desossa_retorno DESC LIMIT 1"));
        QVERIFY(box.next());
        const QString numero = box.value(0).toString();
        QCOMPARE(numero.size(), 8); // the company's format "00000000"
        QCOMPARE(labels.first().numeroCaixa, numero);
        // The port was set with a blank on each side; the request must carry it trimmed.
        QCOMPARE(labels.first().portaImpressora, QStringLiteral("tcp://127.0.0.1:9100"));
        QCOMPARE(labels.first().idLayoutImpressao, 1.0);
        QCOMPARE(labels.first().idIdioma.toInt(), 1);
        QCOMPARE(box.value(1).toDouble(), 12.25);
        QCOMPARE(box.value(2).toDouble(), 3.0);
        QCOMPARE(box.value(3).toDouble(), 0.75);
        QCOMPARE(box.value(4).toInt(), 110);
        QCOMPARE(box.value(5).toString(), QStringLiteral("RET"));
        QCOMPARE(box.value(6).toInt(), 20);
        QCOMPARE(box.value(7).toInt(), 201);
        QCOMPARE(box.value(8).toInt(), 1);
        QCOMPARE(box.value(9).toString(), QStringLiteral("DESOSSA01"));
        QCOMPARE(box.value(10).toInt(), 1);
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of the macro's arguments.
        QCOMPARE((QList<int>{box.value(11).toInt(), box.value(12).toInt(), box.value(13).toInt()}), (QList<int>{1, 1, 1}));
        // The dates are compared in SQL. If either were NULL the result would be NULL, which reads
        // as false here and fails the check.
        QVERIFY(box.value(14).toBool());
        QCOMPARE(box.value(15).toInt(), 1);
        // The message names the label that was read, not the number of the new box.
        QCOMPARE(core.lblMensagem, QStringLiteral("Etiqueta : 00000011. Peso Liquido: 12.25, Gravada com Sucesso"));
    }

    // The new box's label and a second copy of it are rows of the label outbox, written with the
    // return (and with the copy's request), which the label generator marks once printed; the copy
    // names the user who asked for it.
    void a_return_label_and_its_second_copy_go_through_the_outbox()
    {
        test::ScriptedOperator scripted;
        ReturnWeighing core(m_list);
        QList<returns::ReturnLabelRequest> labels;
        core.gerarEtiqueta = [&](const returns::ReturnLabelRequest& request) { labels.append(request); };
        core.portaImpressora = QStringLiteral("LPT2");
        core.abrePesagem();
        weigh(core, 2.5);
        QCOMPARE(labels.size(), 1);
        QVERIFY(labels.first().idEtiquetaPendente != 0);
        // Flattens one outbox row into a single string for comparison. concat_ws leaves out NULL
        // arguments, so a first label, which has no reason for a second copy, ends after the user
        // flag, while the copy gets one more field. The coalesce keeps that flag in place: without
        // it a label with no requesting user would lose the field instead of showing f.
        auto row = [](double id) {
            db::Query job(QStringLiteral(
                "SELECT concat_ws('|', e.numero_caixa, e.porta, e.id_layout_exp, e.id_entrada_desossa_retorno = r.id_entrada_desossa_retorno, "
                "e.conteudo IS NULL, e.impressa_em IS NULL, coalesce(e.segunda_via_por = session_user, false), "
                "e.id_motivo_segunda_via) FROM korva_pec.etiqueta_pendente e LEFT JOIN korva_pec.entrada_desossa_retorno r "
                "ON r.id_lote_entrada_retorno = (SELECT id_lote_entrada FROM korva_pcp.lote_entrada WHERE numero_caixa = e.numero_caixa) "
                "WHERE e.id_etiqueta_pendente = :id"));
            job.bind(QStringLiteral("id"), id);
            return job.scalar().toString();
        };
        const QString numero = labels.first().numeroCaixa;
        QCOMPARE(row(labels.first().idEtiquetaPendente), numero + QStringLiteral("|LPT2|1|t|t|t|f"));

        // The first row of retornos() has to be the return just recorded, because the copy is
        // expected to carry the same box number as the first label.
        const station::Row retorno = core.retornos().first();
        const returns::ReturnLabelRequest copia =
            core.pedidoSegundaVia(retorno, 1, retorno.value(QStringLiteral("ID_LOTE_ENTRADA")));
        // The copy must get an outbox row of its own; reusing the first label's row would mix up
        // the printed marks of the two.
        QVERIFY(copia.idEtiquetaPendente != 0 && copia.idEtiquetaPendente != labels.first().idEtiquetaPendente);
        QCOMPARE(row(copia.idEtiquetaPendente), numero + QStringLiteral("|LPT2|1|t|t|t|t|1"));
    }

    // Three ways for a label to miss the current order: the box belongs to another order's
    // consumption, the box was not consumed, or there is no such box. They must look the same to
    // the operator.
    void labels_not_consumed_by_the_order_are_refused_data()
    {
        QTest::addColumn<double>("order");
        QTest::addColumn<QString>("label");
        QTest::newRow("consumed under another order") << 4.0 << kCaixaLida;
        QTest::newRow("never consumed") << 1.0 << "00000001";
        QTest::newRow("unknown") << 1.0 << "99999999";
    }
    void labels_not_consumed_by_the_order_are_refused()
    {
        QFETCH(double, order);
        QFETCH(QString, label);
        // Replaces the order 1 that init() selected, before the core is built on the list.
        QVERIFY(m_list.setCurrentOrder(order));
        test::ScriptedOperator scripted;
        ReturnWeighing core(m_list);
        core.leEtiqueta(label, false);
        QCOMPARE(scripted.texts(), (QStringList{QStringLiteral("\rEtiqueta inválida, ou não Efetuada a Entrada na Desossa!"),
                                                QStringLiteral("\rNão foi encontrada a Ordem de Produção para a Etiqueta Lida!")}));
        // A refused label must leave nothing behind that a later confirmation could act on: the
        // weighing stays off and the label empty.
        QVERIFY(!core.Pesando);
        QVERIFY(core.etiqueta().isEmpty());
    }

    // In automatic mode processaLeitura returns true when the caller should confirm. That takes a
    // stable load, a label read since the last confirmation, and a scale that has been unloaded
    // since then. The steps below withhold these one at a time.
    void automatic_weighing_confirms_once_per_unloading()
    {
        test::ScriptedOperator scripted;
        ReturnWeighing core(m_list);
        core.pesagemAutomatica = true;
        core.abrePesagem();
        core.leEtiqueta(QString::fromLatin1(kCaixaLida), false);
        QVERIFY(!core.processaLeitura(10, false)); // unstable: no confirmation
        QVERIFY(core.processaLeitura(10, true));   // stable after opening: confirms
        core.confirma();
        QVERIFY(!core.processaLeitura(10, true));  // no label read since
        core.leEtiqueta(QString::fromLatin1(kCaixaLida), false);
        QVERIFY(!core.processaLeitura(10, true));  // the same load again: the scale was not unloaded
        QVERIFY(!core.confirmaHabilitado);
        // The zero reading does not confirm anything itself, but it marks the scale as unloaded,
        // so the next stable load counts as a new one. The label read before it is still valid.
        QVERIFY(!core.processaLeitura(0, true));
        QVERIFY(core.processaLeitura(7, true));
        core.confirma();
        // The fixture's 5 plus the two confirmed loads, 10 and 7. A repeated confirmation of the
        // 10 would give 32.
        QCOMPARE(returnedFrom(kIdCaixaLida), 22.0);
    }

    // With prix set, a plain confirma() only asks for the weight through solicitarPeso, and
    // confirma(true), called once the answer has been read, records it. The counter and the
    // returned sum tell the two steps apart.
    void the_capture_protocol_asks_the_scale_and_its_answer_confirms()
    {
        test::ScriptedOperator scripted;
        ReturnWeighing core(m_list);
        core.prix = true;
        int asked = 0;
        core.solicitarPeso = [&] { ++asked; };
        core.confirma(); // weighing closed
        QCOMPARE(scripted.texts(), QStringList{QStringLiteral("É Necessário abrir a pesagem!")});
        // The closed weighing must be refused before the scale is asked.
        QCOMPARE(asked, 0);
        core.abrePesagem();
        core.leEtiqueta(QString::fromLatin1(kCaixaLida), false);
        core.confirma(); // F5: the read command only
        QCOMPARE(asked, 1);
        QCOMPARE(returnedFrom(kIdCaixaLida), 5.0);
        core.processaLeitura(4.5, true); // the answer
        core.confirma(true);
        QCOMPARE(returnedFrom(kIdCaixaLida), 9.5);
    }

    // Calls the recording function directly, so the limit is shown to hold in the database even
    // when the screen's check is not involved. The first 40 kg brings the total to 45; a second 40
    // would make 85, above the 80.5 consumed.
    void the_server_refuses_a_return_beyond_the_consumed_weight()
    {
        // What a second station would record at the same moment, past the screen's own check.
        const auto grava = [](double peso) {
            db::Query(QStringLiteral("SELECT * FROM korva_pec.pkg_entrada_desossa_retorno__grava_retorno("
                                     "1, 11, :peso, 1, 0, 1, 'DESOSSA02')"))
                .bind(QStringLiteral("peso"), peso)
                .exec();
        };
        m_undo.reset(); // the refusal would doom a surrounding transaction
        {
            // Committed in a block of its own, so the second transaction starts with the first
            // return already in place.
            db::Transaction first(db::database());
            grava(40);
            first.commit();
        }
        bool refused = false;
        try {
            // When the refusal is thrown, this transaction is destroyed uncommitted on the way to
            // the handler, so the total stays at 45.
            db::Transaction second(db::database());
            grava(40);
            second.commit();
        } catch (const db::DbError& error) {
            refused = error.message().contains(QStringLiteral("é Menor que o Peso de Retorno: 85.000"));
        }
        QVERIFY(refused);
        QCOMPARE(returnedFrom(kIdCaixaLida), 45.0);
        // The boxes go first because they are found through the return rows, which the next
        // statement deletes. The weight of 40 singles out this case's rows and spares the
        // fixture's 5 kg return.
        m_db->admin(QStringLiteral("DELETE FROM korva_pcp.lote_entrada WHERE id_lote_entrada IN "
                                   "(SELECT id_lote_entrada_retorno FROM korva_pec.entrada_desossa_retorno WHERE peso_retorno = 40)"));
        m_db->admin(QStringLiteral("DELETE FROM korva_pec.entrada_desossa_retorno WHERE peso_retorno = 40"));
    }

    // Lets two sessions record a return of the same box at the same time. With 75.5 kg left each
    // asks for 56.625: one brings the total to 61.625, both would bring it to 118.25. Exactly one
    // must succeed, in each of ten rounds, since the timing of the threads can differ from round
    // to round.
    void two_stations_returning_at_once_never_exceed_the_consumed_weight()
    {
        m_undo.reset(); // each station commits on its own session
        // Worked out once for all rounds, so the deletions at the end of each round must bring the
        // box back to this state. Otherwise neither station would fit in the next round.
        const double rest = 80.5 - returnedFrom(kIdCaixaLida);
        const double each = rest * 0.75; // one of the two fits, never both
        for (int round = 0; round < 10; ++round) {
            std::atomic<int> ready{0};
            std::atomic<int> recorded{0};
            const auto station = [&](int number) {
                const QString name = QStringLiteral("returns-station-%1").arg(number);
                {
                    // The inner block ends this handle, and the query and transaction using it,
                    // before the connection is closed by name; Qt expects no handle to be in use
                    // when a connection is removed. Each thread opens its own connection because a
                    // QSqlDatabase connection belongs to the thread that created it.
                    QSqlDatabase connection = m_db->database().connectOperator(name);
                    ++ready;
                    // Spins until both stations are connected, so that the time taken to connect
                    // does not put one recording well ahead of the other.
                    while (ready.load() < 2) {
                    }
                    try {
                        db::Transaction transaction(connection);
                        db::Query(connection, QStringLiteral("SELECT * FROM korva_pec.pkg_entrada_desossa_retorno__grava_retorno("
                                                             "1, 11, :peso, 1, 0, 1, :terminal)"))
                            .bind(QStringLiteral("peso"), each)
                            .bind(QStringLiteral("terminal"), name)
                            .exec();
                        transaction.commit();
                        // Counted only after the commit has returned, so a return refused at any
                        // earlier point is not taken as recorded.
                        ++recorded;
                    } catch (const db::DbError&) {
                        // the other station took the rest
                    }
                }
                db::closeConnection(name);
            };
            std::thread first(station, 1);
            std::thread second(station, 2);
            // Both threads must be finished before the checks, and before the atomics they hold by
            // reference go out of scope.
            first.join();
            second.join();
            QCOMPARE(recorded.load(), 1);
            QVERIFY(returnedFrom(kIdCaixaLida) <= 80.5);
            // Here the boxes are found by the terminal name the stations recorded, and the return
            // rows left without a box are deleted after them.
            m_db->admin(QStringLiteral("DELETE FROM korva_pcp.lote_entrada WHERE nome_terminal LIKE 'returns-station-%'"));
            m_db->admin(QStringLiteral("DELETE FROM korva_pec.entrada_desossa_retorno WHERE id_lote_entrada_retorno NOT IN "
                                       "(SELECT id_lote_entrada FROM korva_pcp.lote_entrada)"));
        }
    }

    // An empty format is stored as NULL and must give eight digits. The second row expects the six
    // digits of its format followed by 001 when the factory is printed too.
    void box_numbers_follow_the_company_format_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("printsFactory");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("default") << QString() << 0 << "^\\d{8}$";
        QTest::newRow("six digits with the factory") << "000000" << 1 << "^\\d{6}001$";
    }
    void box_numbers_follow_the_company_format()
    {
        QFETCH(QString, format);
        QFETCH(int, printsFactory);
        QFETCH(QString, pattern);
        // The company setting is changed outside the undo transaction, and a new one is opened
        // afterwards so that the weighing's own writes are still discarded.
        m_undo.reset();
        m_db->admin(QStringLiteral("UPDATE korva_pcp.parametro_numero_etiqueta SET formato_numero_caixa = %1, imprime_empresa = %2 "
                                   "WHERE codigo_empresa = 1")
                        .arg(format.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(format))
                        .arg(printsFactory));
        m_undo = std::make_unique<db::Transaction>(db::database());
        test::ScriptedOperator scripted;
        ReturnWeighing core(m_list);
        // Filled by the label callback. If no label is requested it stays empty, which matches
        // neither pattern, so the case fails.
        QString numero;
        core.gerarEtiqueta = [&](const returns::ReturnLabelRequest& request) { numero = request.numeroCaixa; };
        core.abrePesagem();
        weigh(core, 1);
        // The setting is not covered by the undo transaction, so it is put back by hand. This
        // comes before the check because QVERIFY2 leaves the function on failure, and later cases
        // would then run with the wrong format.
        m_undo.reset();
        m_db->admin(QStringLiteral("UPDATE korva_pcp.parametro_numero_etiqueta SET formato_numero_caixa = '00000000', "
                                   "imprime_empresa = 0 WHERE codigo_empresa = 1"));
        QVERIFY2(QRegularExpression(pattern).match(numero).hasMatch(), qPrintable(numero));
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file rather than in a header.
KORVA_TEST(ReturnWeighingTest)
#include "return_weighing_test.moc"
