/*
 * Checks how the station handles raw material: which entry form a product gets, which hook-rail
 * table is active, which order a read box belongs to, and which lots a product offers. Boxes, a
 * weighing and a receipt are seeded once; the tests then choose an order, set fields and state,
 * call one core method and inspect the view, the state, the operator's messages and the recorded
 * later calls. They share one database, so changes that would disturb another test are put back,
 * before the assertions where possible. The last test opens the real form and dialog, with timers
 * acting as the operator.
 */
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "forms/tf_pesquisa_global5.h"
#include "scripted_operator.h"
#include "station/controls.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"
#include "station_fixture.h"
#include "tcp_scale.h"
#include "test_database.h"
#include "test_registry.h"

#include <QApplication>
#include <functional>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace korva;
using namespace korva::station;
using korva::test::exec;
using korva::test::StationFixture;

namespace {

// The rows of a search statement the way the search dialog runs it, each as its columns joined by '|'.
QStringList linhasDaPesquisa(const QString& sql, const StationCore::Parametros& valores, QStringList* colunas)
{
    db::Query query(QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") pesquisa"));
    for (const auto& [nome, valor] : valores)
        query.bind(nome, valor);
    QStringList linhas;
    while (query.next()) {
        QStringList campos;
        for (int i = 0; i < query.record().count(); ++i) {
            // Column names are collected while no row has been stored yet, so they are added once.
            // Unlike the rows, they go through a pointer that must not be null when a row is
            // found.
            if (linhas.isEmpty())
                *colunas << query.record().fieldName(i);
            campos << query.value(i).toString();
        }
        linhas << campos.join(u'|');
    }
    return linhas;
}

// An ISO date relative to today, the text a date column gives through QVariant. It matches seeded
// rows such as current_date - 3, which is dia(-3).
QString dia(int dias) { return QDate::currentDate().addDays(dias).toString(Qt::ISODate); }

// Answers the search dialog once it is shown as the active modal window.
void quandoAbrirPesquisa(QObject* contexto, std::function<void(forms::TF_PesquisaGlobal5*)> resposta)
{
    // The context owns the timer, so it goes away with the context even if the dialog never
    // appears.
    auto* espera = new QTimer(contexto);
    espera->setInterval(10);
    // The timer pointer and the answer are captured by value because this function returns long
    // before the first timeout.
    QObject::connect(espera, &QTimer::timeout, contexto, [espera, resposta] {
        auto* dialog = qobject_cast<forms::TF_PesquisaGlobal5*>(QApplication::activeModalWidget());
        // The dialog can already be the active modal widget without being shown. Polling goes on
        // until it is visible, so the answer does not act on a half-open window.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the answer runs, since the answer may process events and a second timeout
        // would answer twice. deleteLater is used because the timer is still delivering this
        // signal.
        espera->stop();
        espera->deleteLater();
        resposta(dialog);
    });
    espera->start();
}

} // namespace

// The entry form of an accepted product, the active hook-rail order, the order of a read
// raw-material box and the lot list of a product moved by lot. Line 1 today: table 1 (orders 1-3:
// products 1001, 2001, 2002), table 2 (orders 4-5: 1002, 2003 moved by lot), table 9 (order 12:
// 1001); table 6 is the company's hook-rail table.
class RawMaterialTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("raw-material"));
        // The baseline of the class. order_of_a_read_box changes this setting and puts it back to
        // 1.
        exec(QStringLiteral("UPDATE korva_pcp.parametros SET localiza_materia_prima_desossa = 1 WHERE codigo_empresa = 1"));
        // Boxes of acém (2003): two of table 2 made yesterday, one of table 1 two days ago, and
        // boxes that are not pending: cancelled, shipped, reserved for an order item, weighed.
        exec(QStringLiteral(
            "INSERT INTO korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, data_producao, "
            "codigo_almoxarifado, id_tabela_pcp, cancelado, expedido, id_item_pedido_lote) VALUES "
            "(901, 'A901', 5, 10.500, current_date - 1, 10, 2, 0, 0, NULL), "
            "(902, 'A902', 5, 12.250, current_date - 1, 10, 2, 0, 0, NULL), "
            "(903, 'A903', 5, 5.000, current_date - 2, 10, 1, 0, 0, NULL), "
            "(904, 'A904', 5, 7.000, current_date - 1, 10, 2, 1, 0, NULL), "
            "(905, 'A905', 5, 7.000, current_date - 1, 10, 2, 0, 1, NULL), "
            "(906, 'A906', 5, 7.000, current_date - 1, 10, 2, 0, 0, 1), "
            "(907, 'A907', 5, 7.000, current_date - 1, 10, 2, 0, 0, NULL), "
            "(908, 'A908', 4, 7.000, current_date - 1, 10, 2, 0, 0, NULL)"));
        // An open box with a weighing: a row older than the database's check that a weighed box stays
        // consumed, which a plant's database may still hold.
        exec(QStringLiteral("ALTER TABLE korva_pec.pesagem_desossa DISABLE TRIGGER pesagem_desossa_verifica_caixa"));
        // Ties box 907 to a weighing, so it must be missing from the lot list although it is
        // neither cancelled, shipped nor reserved. The trigger is off only around this insert.
        exec(QStringLiteral("INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso, "
                            "sequencial_produto, id_especie_gado, usuario, id_parametro_lote, data_movimento, "
                            "forma_entrada, id_lote_entrada) VALUES (nextval('korva_pec.sq_pesagem_desossa'), 5, 1, "
                            "7.000, 5, 1, 'operador', 1, localtimestamp, 'L', 907)"));
        // Enabled again at once, so the tests run with the database's own check in force.
        exec(QStringLiteral("ALTER TABLE korva_pec.pesagem_desossa ENABLE TRIGGER pesagem_desossa_verifica_caixa"));
        // A box of acém received on receipt 1 three days ago.
        exec(QStringLiteral("INSERT INTO korva_ven.item_recepcao_produto (id_item_recepcao_produto, id_recepcao_produto, "
                            "sequencial_produto, peso, quantidade, data_producao, codigo_almoxarifado) "
                            "VALUES (nextval('korva_ven.sq_item_recepcao_produto'), 1, 5, 18.500, 1, current_date - 3, 10)"));
    }
    void cleanupTestCase()
    {
        m_database.reset();
    }

    void entry_form_of_the_product_data()
    {
        // The first five columns are the situation before the call; the rest are the mode, reader
        // button, message and check box expected after it.
        QTest::addColumn<int>("ignoraEtiqueta");
        QTest::addColumn<int>("ignoraConferencia");
        QTest::addColumn<QString>("formaMovimentacao");
        QTest::addColumn<bool>("prix");
        QTest::addColumn<bool>("automaticaVisivel");
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("leitor");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("automaticaMarcada");
        QTest::addColumn<bool>("automaticaHabilitada");
        const QString aguardando = QStringLiteral("Aguardando Pesagem");
        // Before every row the automatic weighing is unchecked and enabled.
        QTest::newRow("labels read and weighing checked")
            << 0 << 0 << "U" << false << true << int(ModoLeitorBalanca) << true << aguardando << false << true;
        // Forced means checked and disabled: the operator cannot switch automatic weighing off.
        QTest::newRow("labels read, weighing not checked: automatic weighing forced")
            << 0 << 1 << "U" << false << true << int(ModoLeitor) << true << "" << true << false;
        // With the Prix protocol the box is not checked, yet it is disabled all the same.
        QTest::newRow("labels read, weighing not checked, Prix protocol")
            << 0 << 1 << "U" << true << true << int(ModoLeitor) << true << "" << false << false;
        // A hidden box is not checked either, so automatic weighing is not turned on where the
        // operator cannot see it.
        QTest::newRow("labels read, weighing not checked, automatic weighing hidden")
            << 0 << 1 << "U" << false << false << int(ModoLeitor) << true << "" << false << false;
        // In scale mode automatic weighing is only proposed: the box is checked but stays enabled.
        QTest::newRow("no label reading: scale with automatic weighing")
            << 1 << 0 << "U" << false << true << int(ModoBalanca) << false << "" << true << true;
        QTest::newRow("no label reading, Prix protocol")
            << 1 << 1 << "U" << true << true << int(ModoBalanca) << false << "" << false << true;
        // Both flags are 0, as in the first row, so the movement form "S" alone moves the product
        // from label reading to scale mode.
        QTest::newRow("product moved without labels")
            << 0 << 0 << "S" << false << true << int(ModoBalanca) << false << "" << true << true;
    }
    void entry_form_of_the_product()
    {
        QFETCH(int, ignoraEtiqueta);
        QFETCH(int, ignoraConferencia);
        QFETCH(QString, formaMovimentacao);
        QFETCH(bool, prix);
        QFETCH(bool, automaticaVisivel);
        QFETCH(int, modo);
        QFETCH(bool, leitor);
        QFETCH(QString, mensagem);
        QFETCH(bool, automaticaMarcada);
        QFETCH(bool, automaticaHabilitada);
        // Order 4's line (product 1002) carries the flags; order 5 (another product) the opposite.
        test::adminQuery(QStringLiteral("UPDATE korva_pcp.ordem_producao SET ignora_leitura_etiqueta = "
                                        "CASE WHEN id_ordem_producao = 4 THEN CAST(:E AS smallint) ELSE 1 - CAST(:E AS smallint) END, "
                                        "ignora_pesagem_conferencia = "
                                        "CASE WHEN id_ordem_producao = 4 THEN CAST(:C AS smallint) ELSE 1 - CAST(:C AS smallint) END "
                                        "WHERE id_tabela_pcp = 2"))
            .bind(QStringLiteral("E"), ignoraEtiqueta)
            .bind(QStringLiteral("C"), ignoraConferencia)
            .exec();
        test::ScriptedOperator op;
        StationFixture station;
        // The station stands on order 5 while the field below holds 1002 of order 4. Their flags
        // are opposite: with ignoraEtiqueta 0, order 4 gets 0 and order 5 gets 1. Reading the
        // flags from the station's order instead of the typed product would therefore fail.
        QVERIFY(station.choose(1, 5));
        station.scales.parametrosFixos.protocoloBalancaPrix = prix ? 1 : 0;
        station.core.state().vFormaMovimentacao = formaMovimentacao;
        station.view.setText(ctl::Edit3, QStringLiteral("1002"));
        // Starts as the opposite of the expected value, so the check passes only if the call
        // really changes it.
        station.view.setVisible(ctl::B_ConfLeitor, !leitor);
        // A text that no row expects; rows with an empty message thereby prove that the caption is
        // cleared and not just left alone.
        station.view.setCaption(ctl::lblAguardandoPesagem, QStringLiteral("antes"));
        station.view.setVisible(ctl::CheckBox1, automaticaVisivel);
        station.view.setEnabled(ctl::CheckBox1, true);
        station.view.setChecked(ctl::CheckBox1, false);

        station.core.DefineFormaEntradaProduto();

        QCOMPARE(station.core.modo(), modo);
        QCOMPARE(station.view.visible(ctl::B_ConfLeitor), leitor);
        QCOMPARE(station.view.caption(ctl::lblAguardandoPesagem), mensagem);
        QCOMPARE(station.view.checked(ctl::CheckBox1), automaticaMarcada);
        QCOMPARE(station.view.enabled(ctl::CheckBox1), automaticaHabilitada);
        QVERIFY(op.messages().isEmpty());
    }

    void active_hook_rail_order()
    {
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.choose(1, 4));

        // Table 6 comes with the database as the hook-rail table already running, so the first
        // call finds it without further setup.
        QVERIFY(station.core.LocalizaOrdemTendalAtiva());
        QCOMPARE(station.core.state().id_tabela_pcp_tendal, 6.0);

        // A newer hook-rail table of the company, started: the highest id wins.
        exec(QStringLiteral("INSERT INTO korva_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, "
                            "descricao, data_programacao, situacao, origem, operacao) VALUES "
                            "(910, 1, 2, 'TENDAL 2', current_date, 'A', 'T', 'R'), "
                            "(911, 1, 2, 'TENDAL PARADO', current_date, 'A', 'T', 'R'), "
                            "(912, 2, 2, 'TENDAL FILIAL', current_date, 'A', 'T', 'R'), "
                            "(913, 1, 1, 'DESOSSA', current_date, 'A', 'P', 'N')"));
        // Of the four new tables only 910 qualifies. 911 has its running period closed and a stop
        // open, 912 belongs to company 2, and 913 has origin P. Ids 911 to 913 are higher than
        // 910, so taking the highest id before filtering would give a wrong table.
        exec(QStringLiteral("INSERT INTO korva_pcp.historico_horas_tabela_pcp (id_tabela_pcp, situacao, data_inicio, "
                            "data_fim) VALUES (910, 'A', localtimestamp, NULL), (911, 'A', localtimestamp - interval '1 hour', "
                            "localtimestamp), (911, 'S', localtimestamp, NULL), (912, 'A', localtimestamp, NULL), "
                            "(913, 'A', localtimestamp, NULL)"));
        QVERIFY(station.core.LocalizaOrdemTendalAtiva());
        QCOMPARE(station.core.state().id_tabela_pcp_tendal, 910.0);
        QVERIFY(op.messages().isEmpty());
        QVERIFY(op.sounds().isEmpty());

        // Only a stopped table, another company's and a deboning table keep an open period.
        exec(QStringLiteral("UPDATE korva_pcp.historico_horas_tabela_pcp SET data_fim = localtimestamp "
                            "WHERE id_tabela_pcp IN (6, 910) AND data_fim IS NULL"));
        // Closing the open periods of 6 and 910 leaves no candidate, while 911, 912 and 913 still
        // have open rows that must not count.
        QVERIFY(!station.core.LocalizaOrdemTendalAtiva());
        // Reopened before the remaining checks, because a failing QCOMPARE leaves the function and
        // later tests would find no active hook-rail table.
        exec(QStringLiteral("UPDATE korva_pcp.historico_horas_tabela_pcp SET data_fim = NULL "
                            "WHERE id_tabela_pcp IN (6, 910) AND situacao = 'A'"));
        // A failed search resets the id to 0, so the 910 found before does not linger in the
        // state.
        QCOMPARE(station.core.state().id_tabela_pcp_tendal, 0.0);
        QCOMPARE(op.messages().size(), 1);
        QCOMPARE(op.lastMessage().kind, platform::MessageKind::MessageWindow);
        // The comparison is exact, including the carriage return and the double space before
        // "para".
        QCOMPARE(op.lastMessage().text, QStringLiteral("Não é possível iniciar/estornar a pesagem! \rNão existe Ordem "
                                                       "de Produção Tendal ativa  para a empresa 1 !"));
        QCOMPARE(op.lastMessage().fontSize, 27);
        QVERIFY(!op.sounds().isEmpty());
        QVERIFY(op.sounds().first() == platform::Sound::Error);
    }

    void order_of_a_read_box_data()
    {
        QTest::addColumn<double>("produtoCaixa");
        QTest::addColumn<int>("localiza");     // LOCALIZA_MATERIA_PRIMA_DESOSSA
        QTest::addColumn<int>("reclassifica"); // RECLAS_PRODUTOS_ENTR_DESOSSA
        QTest::addColumn<bool>("validandoPallet");
        QTest::addColumn<QString>("digitado"); // the product field before
        QTest::addColumn<double>("ordem");     // the station's order after
        QTest::addColumn<QString>("produto");  // the product field after
        QTest::addColumn<bool>("validou");
        // Product 2001 is on order 2 of table 1. The station leaves order 4 for order 2, and the
        // typed 1002 gives way to the box's product.
        QTest::newRow("one order: it becomes the station's") << 2001.0 << 1 << 0 << false << "1002" << 2.0 << "2001"
                                                             << true;
        // With reclassification on, the order still changes to 2, but what the operator typed
        // stays as the product to be produced.
        QTest::newRow("one order, reclassification keeps the typed product")
            << 2001.0 << 1 << 1 << false << "2004" << 2.0 << "2004" << true;
        // Nothing was typed, so there is nothing to keep and the box's product fills the field
        // even with reclassification on.
        QTest::newRow("one order, reclassification on an empty field") << 2001.0 << 1 << 1 << false << "" << 2.0
                                                                        << "2001" << true;
        // Finding no order is not an error: the order and field stay as they were, nothing is
        // validated and no message appears.
        QTest::newRow("no started order for the product") << 2004.0 << 1 << 0 << false << "1002" << 4.0 << "1002"
                                                          << false;
        QTest::newRow("search switched off") << 2001.0 << 0 << 0 << false << "1002" << 4.0 << "1002" << false;
        // During pallet validation the box's product is taken over and validated, but the station
        // does not move to another order.
        QTest::newRow("pallet being validated keeps the order") << 2001.0 << 1 << 0 << true << "1002" << 4.0 << "2001"
                                                                << true;
    }
    void order_of_a_read_box()
    {
        QFETCH(double, produtoCaixa);
        QFETCH(int, localiza);
        QFETCH(int, reclassifica);
        QFETCH(bool, validandoPallet);
        QFETCH(QString, digitado);
        QFETCH(double, ordem);
        QFETCH(QString, produto);
        QFETCH(bool, validou);
        // Written before the station is built, so it starts with the row's settings.
        exec(QStringLiteral("UPDATE korva_pcp.parametros SET localiza_materia_prima_desossa = %1, "
                            "reclas_produtos_entr_desossa = %2 WHERE codigo_empresa = 1")
                 .arg(localiza)
                 .arg(reclassifica));
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.choose(1, 4));
        // Loads the orders that the combo box index refers to; the checks below look up the
        // selected order in the same list.
        station.core.abrirOrdens();
        station.core.state().ValidandoPallet = validandoPallet;
        station.view.setText(ctl::Edit3, digitado);
        // No selection at the start, so an index of 0 or more afterwards can only come from the
        // call.
        station.view.setIndex(ctl::cmbOrdemProducao, -1);

        station.core.LocalizaOrdemMateriaPrima(produtoCaixa);
        // Restored right after the call and before any check, so a failing row does not pass its
        // settings on to the next test.
        exec(QStringLiteral("UPDATE korva_pcp.parametros SET localiza_materia_prima_desossa = 1, "
                            "reclas_produtos_entr_desossa = 0 WHERE codigo_empresa = 1"));

        QCOMPARE(station.context.idOrdemProducao(), ordem);
        const int indice = station.view.index(ctl::cmbOrdemProducao);
        // Order 4 is the one chosen at the start, so these rows expect no move and the combo box
        // stays without a selection.
        if (ordem == 4.0) {
            QCOMPARE(indice, -1);
        } else {
            // Checked before it is used as an index, as -1 would read outside the list.
            QVERIFY(indice >= 0);
            QCOMPARE(station.core.ordens()[indice].value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble(), ordem);
            // The caption shows the table, not the order: order 2 belongs to table 1.
            QCOMPARE(station.view.caption(ctl::lblTabelaPcp), QStringLiteral("1"));
        }
        QCOMPARE(station.view.text(ctl::Edit3), produto);
        QCOMPARE(station.later.calls, validou ? QStringList{QStringLiteral("produto")} : QStringList{});
        QVERIFY(op.messages().isEmpty());
        QVERIFY(!station.core.state().v_erro);
    }

    // Traseiro (1001) is raw material of two started orders of the line today (1 and 12).
    void several_orders_for_a_read_box_stop_the_reading()
    {
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.choose(1, 4));
        station.core.abrirOrdens();
        // Sets the station as it is in the middle of a reading: label in its field, field locked,
        // bar code in the state. The checks below show how much of this is undone.
        station.view.setText(ctl::Edit6, QStringLiteral("00000001"));
        station.view.setEnabled(ctl::Edit6, false);
        station.view.setText(ctl::Edit3, QStringLiteral("1002"));
        station.view.setReadOnly(ctl::Edit3, true);
        station.core.state().CodBarra = QStringLiteral("00000001");

        station.core.LocalizaOrdemMateriaPrima(1001);

        QCOMPARE(op.messages().size(), 1);
        // The numbers after "O.P:" are the tables 1 and 9, not the orders 1 and 12 that caused the
        // conflict.
        QCOMPARE(op.lastMessage().text,
                 QStringLiteral("Operação não Permitida! Existem mais de uma OP Ativa para a Matéria-Prima "
                                "O.P: 1 - DESOSSA TRASEIRO, Matéria-Prima: TRASEIRO BOVINO RESFRIADO,\n"
                                "O.P: 9 - DESOSSA EXPORTAÇÃO, Matéria-Prima: TRASEIRO BOVINO RESFRIADO"));
        QCOMPARE(op.lastMessage().fontSize, 20);
        QCOMPARE(station.context.idOrdemProducao(), 4.0);
        // The reading is abandoned as a whole: label, bar code and product are emptied, the label
        // field accepts input again and v_erro tells the caller to stop.
        QCOMPARE(station.view.text(ctl::Edit6), QString());
        QVERIFY(station.view.enabled(ctl::Edit6));
        QCOMPARE(station.core.state().CodBarra, QString());
        QCOMPARE(station.view.text(ctl::Edit3), QString());
        QVERIFY(station.core.state().v_erro);
        QVERIFY(station.later.calls.isEmpty());

        // A keyboard-reader error already pending: nothing more is said or cleared.
        op.clear();
        // v_erro is cleared and the label filled in again, so the checks can tell that the second
        // call touched neither.
        station.core.state().v_erro = false;
        station.core.state().erroUSB = true;
        station.view.setText(ctl::Edit6, QStringLiteral("00000001"));
        station.core.LocalizaOrdemMateriaPrima(1001);
        QVERIFY(op.messages().isEmpty());
        QCOMPARE(station.view.text(ctl::Edit6), QStringLiteral("00000001"));
        QVERIFY(!station.core.state().v_erro);
    }

    void lot_list_without_product()
    {
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.choose(1, 5));
        // Two blanks must count as no product, so the field is judged by its trimmed text.
        station.view.setText(ctl::Edit3, QStringLiteral("  "));
        bool pesquisou = false;
        // Returns a valid label on purpose: if the search opened despite the missing product, the
        // label field and the later calls would show it too.
        station.screen.pesquisa = [&](const QString&, const StationCore::Parametros&, int, int, int) {
            pesquisou = true;
            return QVariant(QStringLiteral("OP00000000200002003"));
        };

        station.core.btnOpClick();

        QCOMPARE(op.messages().size(), 1);
        QCOMPARE(op.lastMessage().kind, platform::MessageKind::Warning);
        QCOMPARE(op.lastMessage().text, QStringLiteral("Atenção! É necessário informar o produto. "));
        QVERIFY(!pesquisou);
        // The refusal comes before the label field is focused, so no focus request may be
        // recorded.
        QVERIFY(station.view.focusRequests().isEmpty());
        QCOMPARE(station.view.text(ctl::Edit6), QString());
        QVERIFY(station.later.calls.isEmpty());
    }

    void lot_list_hands_the_label_over_data()
    {
        QTest::addColumn<QVariant>("escolhido");
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<QStringList>("chamadas");
        QTest::newRow("chosen lot is read as a label")
            << QVariant(QStringLiteral("RP00000000100002003")) << "RP00000000100002003"
            << QStringList{QStringLiteral("leitura:RP00000000100002003")};
        QTest::newRow("cancelled") << QVariant() << "" << QStringList{};
    }
    void lot_list_hands_the_label_over()
    {
        QFETCH(QVariant, escolhido);
        QFETCH(QString, etiqueta);
        QFETCH(QStringList, chamadas);
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.choose(1, 5));
        station.view.setText(ctl::Edit3, QStringLiteral("2003"));
        QStringList linhas, colunas;
        int coluna = 0;
        // Starts as true so that the check below also fails when the search is never called.
        bool codigoNoTexto = true;
        station.screen.pesquisa = [&](const QString& sql, const StationCore::Parametros& valores, int c, int, int) {
            codigoNoTexto = sql.contains(QStringLiteral("2003"));
            // Runs the statement while btnOpClick is waiting for its answer, with the values the
            // core passed beside it.
            linhas = linhasDaPesquisa(sql, valores, &colunas);
            coluna = c;
            return escolhido;
        };

        station.core.btnOpClick();

        // value(0) gives an empty default when no focus was requested, so the test fails with a
        // message instead of reading past the list.
        QCOMPARE(station.view.focusRequests().value(0), ctl::Edit6);
        QVERIFY(!codigoNoTexto); // the product code is a bound value
        QCOMPARE(colunas, QStringLiteral("OP/RP,Data Produção,Peso,Etiqueta").split(u','));
        // Rows are grouped by origin and date, oldest first. Table 2 adds up boxes 901 and 902:
        // 10.500 + 12.250 = 22.750. Boxes 904 to 907 are cancelled, shipped, reserved or weighed,
        // and 908 is another product. The label joins the prefix, the number and the product code
        // padded with zeros, so OP, 2 and 2003 give OP00000000200002003.
        QCOMPARE(linhas, (QStringList{QStringLiteral("1|%1|18.500|RP00000000100002003").arg(dia(-3)),
                                      QStringLiteral("1|%1|5.000|OP00000000100002003").arg(dia(-2)),
                                      QStringLiteral("2|%1|22.750|OP00000000200002003").arg(dia(-1))}));
        // Columns count from 1, so the dialog is to return the fourth, Etiqueta.
        QCOMPARE(coluna, 4);
        QCOMPARE(station.view.text(ctl::Edit6), etiqueta);
        // A cancelled search leaves the label empty and must not start a reading.
        QCOMPARE(station.later.calls, chamadas);
        QVERIFY(op.messages().isEmpty());
    }

    // The station as the operator meets it on order 5 (acém, moved by lot): F3 in the label field or
    // "OP" beside it opens the lot list; the last lot chosen goes into the label field and to the
    // label reading.
    void lot_list_from_the_station_data()
    {
        QTest::addColumn<bool>("pelaTecla");
        QTest::newRow("F3 in the label field") << true;
        QTest::newRow("the OP button") << false;
    }
    void lot_list_from_the_station()
    {
        QFETCH(bool, pelaTecla);
        test::TcpScale scale;
        QVERIFY(scale.server.isListening());
        exec(QStringLiteral("UPDATE korva_pcp.parametro_balanca_item SET ip = '127.0.0.1', ip_porta = %1 "
                            "WHERE id_parametro_balanca_item = 1").arg(scale.server.serverPort()));
        // Applies to every scale row, as there is no WHERE, so no row keeps a reader port.
        exec(QStringLiteral("UPDATE korva_pcp.parametro_balanca SET porta_leitor = NULL, tipo_leitor = 'L'"));

        test::ScriptedOperator op;
        // Given to the form so that the label reading is recorded here. It is declared before the
        // form and therefore outlives it.
        test::RecordingLaterParts later;
        entry_list::ProductionEntryList list;
        list.open();
        list.search(QDate::currentDate(), {});
        // Order 5 is product 2003, the one moved by lot for which the boxes were seeded.
        QVERIFY(list.setCurrentOrder(5));
        entry_list::StationListContext context(list);
        station::TF_PesagemDesossaDetalhe form(context, &later);

        int linhas = -1;
        bool botaoVisivel = false;
        QString etiqueta;
        QTimer poll;
        poll.setInterval(100);
        QObject::connect(&poll, &QTimer::timeout, &form, [&] {
            if (!form.opened())
                return;
            poll.stop();
            auto* campoEtiqueta = form.findChild<QLineEdit*>(ctl::Edit6);
            auto* botao = form.findChild<QPushButton*>(ctl::btnOp);
            botaoVisivel = botao->isVisible();
            // Set up before the key or click below, since either returns only after the dialog has
            // closed. The references it captures stay valid because the form's exec is still
            // running.
            quandoAbrirPesquisa(&form, [&](forms::TF_PesquisaGlobal5* dialog) {
                linhas = dialog->DBGrid1->model()->rowCount();
                // With three lots this selects row 2, the newest, which is table 2. Choosing the
                // last row instead of the first shows that the selected lot is returned and not a
                // default.
                dialog->DBGrid1->setCurrentIndex(dialog->DBGrid1->model()->index(linhas - 1, 0));
                dialog->B_OK->click();
            });
            if (pelaTecla) {
                // The key must arrive with the focus in the label field, where F3 opens the lot
                // list.
                campoEtiqueta->setFocus();
                QTest::keyClick(campoEtiqueta, Qt::Key_F3);
            } else {
                QTest::mouseClick(botao, Qt::LeftButton);
            }
            // Read after the dialog has handed over its choice and before the form is closed.
            etiqueta = campoEtiqueta->text();
            form.B_Sair->click();
        });
        QTimer::singleShot(30000, &form, [&] { form.reject(); }); // never hang the run
        poll.start();
        form.exec();

        QVERIFY(botaoVisivel);
        QCOMPARE(linhas, 3);
        QCOMPARE(etiqueta, QStringLiteral("OP00000000200002003"));
        // Looks for the reading among the recorded calls instead of comparing the whole list,
        // since opening the form may record others.
        QVERIFY(later.calls.contains(QStringLiteral("leitura:OP00000000200002003")));
    }
};

// Registers the class with the test runner; the .moc include below supplies the meta-object code
// of the Q_OBJECT class defined above.
KORVA_TEST(RawMaterialTest)
#include "raw_material_test.moc"
