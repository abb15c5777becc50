/*
 * Drives the station core the way an operator would and checks what comes back. A test typically
 * builds a StationFixture, picks an order with choose or open, sets values in the view, calls one
 * handler of the core, and then compares the controls, the state, the scripted operator's messages
 * or the stored rows. Functions ending in _data supply the rows for the function of the same name,
 * which Qt runs once per row. One database, created before the first test, serves the whole class,
 * so a changed parameter or a stray weighing reaches later tests; the ones that alter shared
 * settings write the usual values back.
 */
#include "scripted_operator.h"
#include "station/controls.h"
#include "station_fixture.h"
#include "test_database.h"
#include "test_registry.h"
#include "weighing_cleanup.h"

#include <QtTest>

using namespace korva;
using namespace korva::station;
using korva::test::exec;
using korva::test::StationFixture;

// The shared operations, the function keys, the tares and the totals of the station.
class StationOperationsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        // The variable belongs to the whole process and has to be set before a station reads it.
        // The same name is written as nome_terminal in container_suggested_from_the_last_weighing,
        // so the two change together.
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("station-ops"));
    }
    void cleanupTestCase()
    {
        // Stations are local to their test functions, so none is still alive when the database
        // goes.
        m_database.reset();
    }

    void text_between_delimiters_data()
    {
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<QString>("fim");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("resultado");
        // The pieces here are "c" and "e" and the later one is returned. The "]" after "a" has no
        // start before it and does not disturb the search.
        QTest::newRow("last piece wins, stray end first") << "[" << "]" << "a]b[c]d[e]f" << "e";
        QTest::newRow("one piece") << "[" << "]" << "x[123]y" << "123";
        QTest::newRow("no end") << "[" << "]" << "x[123" << "";
        QTest::newRow("no start") << "[" << "]" << "x123]" << "";
        QTest::newRow("end before start only") << "[" << "]" << "]x[" << "";
        QTest::newRow("empty piece") << "[" << "]" << "[]" << "";
        // With equal delimiters the result is empty, although "b" stands between two bars; a
        // caller cannot use this function to split such text.
        QTest::newRow("same delimiter") << "|" << "|" << "a|b|c" << "";
        // The end mark has two characters. The result "cd" shows that neither the slash nor an
        // earlier piece is carried into it.
        QTest::newRow("longer end") << "<" << "/>" << "<ab/><cd/>" << "cd";
        QTest::newRow("empty text") << "[" << "]" << "" << "";
    }
    void text_between_delimiters()
    {
        QFETCH(QString, inicio);
        QFETCH(QString, fim);
        QFETCH(QString, texto);
        QFETCH(QString, resultado);
        QCOMPARE(StationCore::ExtraiEntreDelimitadores(inicio, fim, texto), resultado);
    }

    void number_test_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("numero");
        QTest::newRow("integer") << "12" << true;
        QTest::newRow("decimal point") << "12.5" << true;
        QTest::newRow("negative") << "-3.3" << true;
        // This is a number only with "," as thousands separator and "." as decimal point, so the
        // row depends on the separators having been set.
        QTest::newRow("thousands") << "1,234.5" << true;
        QTest::newRow("letters") << "12a" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("label") << "R0000000000001A1" << false;
    }
    void number_test()
    {
        QFETCH(QString, texto);
        QFETCH(bool, numero);
        // TestaReal is called on the class and receives no station. The object is here only so
        // that FormCreate can set the separators first; without that the outcome would hang on the
        // locale of the machine.
        StationFixture station;
        station.core.FormCreate(); // the station's separators: "." and ","
        QCOMPARE(StationCore::TestaReal(texto), numero);
    }

    void production_parameters_and_origins()
    {
        StationFixture station;
        QVERIFY(station.choose(1, 1));
        QCOMPARE(station.core.ParametroProducao(QStringLiteral("TARA_CARRETILHA")), 3.3);
        QCOMPARE(station.core.ParametroProducao(QStringLiteral("TARA_GANCHEIRA")), 1.5);
        // The name must match as a whole. Beginning with a known parameter is not enough, and the
        // answer is 0.0, which a caller cannot tell from a tare that is really zero.
        QCOMPARE(station.core.ParametroProducao(QStringLiteral("TARA_CARRETILHA; DROP TABLE x")), 0.0);
        QCOMPARE(station.core.ProcedenciasPermitidas(1), QStringLiteral("MI,UE"));
        // With no origin permitted, the sentence for the operator comes back in place of the list.
        // A caller that tests for an empty string would take this text for origins.
        QCOMPARE(station.core.ProcedenciasPermitidas(2),
                 QStringLiteral("Nenhuma Procêdencia permitida para essa Ordem de Produção! Por favor, verifique."));
        QVERIFY(!station.core.verifica_habilitado_ue());
        // The same station answers differently after the update, so the flag is read from the
        // database at the call and not kept from the time the order was chosen.
        exec(QStringLiteral("UPDATE korva_pec.parametros SET habilitado_ue = 1 WHERE codigo_empresa = 1"));
        QVERIFY(station.core.verifica_habilitado_ue());
        exec(QStringLiteral("UPDATE korva_pec.parametros SET habilitado_ue = 0 WHERE codigo_empresa = 1"));
        // Barcode layout items: one column, or every column of the layout when none is given.
        QCOMPARE(station.core.LocalizaParametros(QStringLiteral("NUMERO_CAIXA"), 20).size(), 1);
        QCOMPARE(station.core.LocalizaParametros(QString(), 20).size(), 2);
        QCOMPARE(station.core.LocalizaParametros(QString(), 99).size(), 0);
    }

    void log_row_and_order_in_production()
    {
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.open(1, 3));
        // The fixed part has 31 characters and the filler 300, 331 in all. The stored description
        // is expected to have 250, so GravaLog shortens the text before it reaches the table.
        station.core.state().setMensagem(QStringLiteral("Liberado: peso acima do limite ") + QString(300, u'x'));
        station.core.GravaLog();
        auto log = test::adminQuery(QStringLiteral("SELECT username, length(descricao), liberacao, id_pesagem_desossa "
                                                   "FROM korva_pec.pesagem_desossa_log WHERE id_ordem_producao = 3"));
        QVERIFY(log.next());
        QCOMPARE(log.value(0).toString(), QStringLiteral("operador"));
        QCOMPARE(log.value(1).toInt(), 250);
        QCOMPARE(log.value(2).toInt(), 1);
        QCOMPARE(log.value(3).toInt(), 0);

        // Something remains to be produced: the order goes into production once per opening.
        station.core.TestaNumeracaoPecas();
        auto situacao = test::adminQuery(QStringLiteral("SELECT situacao FROM korva_pcp.ordem_producao WHERE id_ordem_producao = 3"));
        QCOMPARE(situacao.scalar().toString(), QStringLiteral("P"));
        QVERIFY(station.core.state().AtualizouOrdem);
        // The column is emptied behind the station's back. If the second TestaNumeracaoPecas wrote
        // again, "P" would return; it stays null because AtualizouOrdem is already set for this
        // opening.
        exec(QStringLiteral("UPDATE korva_pcp.ordem_producao SET situacao = NULL WHERE id_ordem_producao = 3"));
        station.core.TestaNumeracaoPecas();
        QVERIFY(test::adminQuery(QStringLiteral("SELECT situacao FROM korva_pcp.ordem_producao WHERE id_ordem_producao = 3"))
                    .scalar().isNull());
    }

    // A closed order (SITUACAO "A") takes no key; Ctrl+F2 and Ctrl+F3 fall back to F2 and F3.
    void function_keys_data()
    {
        // dias is the day offset handed to choose, and rendimento is the value given to
        // utiliza_rendimento while the station is prepared. An empty focus means that the key must
        // not move the focus at all.
        QTest::addColumn<int>("dias");
        QTest::addColumn<int>("ordem");
        QTest::addColumn<int>("rendimento");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("focus");
        QTest::newRow("closed order: F2") << -2 << 7 << 0 << int(Qt::Key_F2) << 0 << false << "";
        QTest::newRow("closed order: F8") << -2 << 7 << 0 << int(Qt::Key_F8) << 0 << false << "";
        QTest::newRow("F2 product") << 0 << 2 << 0 << int(Qt::Key_F2) << 0 << true << "Edit3";
        QTest::newRow("Ctrl+F2, lot disabled: as F2") << 0 << 2 << 0 << int(Qt::Key_F2) << int(Qt::ControlModifier) << true << "Edit3";
        // Only rendimento differs from the row above: 1 sends Ctrl+F2 to the lot field Edit4, 0
        // leaves it at the product field Edit3.
        QTest::newRow("Ctrl+F2, lot enabled") << 0 << 2 << 1 << int(Qt::Key_F2) << int(Qt::ControlModifier) << true << "Edit4";
        QTest::newRow("F3 species") << 0 << 2 << 0 << int(Qt::Key_F3) << 0 << true << "cmbEspecie";
        // Ctrl+F3 ends on Edit3, the same field as F2, while plain F3 goes to cmbEspecie.
        QTest::newRow("Ctrl+F3 product") << 0 << 2 << 0 << int(Qt::Key_F3) << int(Qt::ControlModifier) << true << "Edit3";
        QTest::newRow("F4 typification") << 0 << 2 << 0 << int(Qt::Key_F4) << 0 << true << "cmbTipificacao";
        QTest::newRow("F6 quality") << 0 << 2 << 0 << int(Qt::Key_F6) << 0 << true << "cmbQualidade";
        QTest::newRow("F7 weight") << 0 << 2 << 0 << int(Qt::Key_F7) << 0 << true << "Edit2";
        QTest::newRow("F11 lot") << 0 << 2 << 0 << int(Qt::Key_F11) << 0 << true << "Edit4";
        QTest::newRow("letter") << 0 << 2 << 0 << int(Qt::Key_A) << 0 << false << "";
    }
    void function_keys()
    {
        QFETCH(int, dias);
        QFETCH(int, ordem);
        QFETCH(int, rendimento);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, handled);
        QFETCH(QString, focus);
        test::adminQuery(QStringLiteral("UPDATE korva.config_korva SET utiliza_rendimento = CAST(:R AS smallint)"))
            .bind(QStringLiteral("R"), rendimento).exec();
        test::ScriptedOperator op;
        StationFixture station;
        // The result is kept instead of being verified on the spot. A failing QVERIFY leaves the
        // function at once, and the setting would then stay changed for the tests that follow.
        const bool opened = station.choose(1, ordem, dias);
        exec(QStringLiteral("UPDATE korva.config_korva SET utiliza_rendimento = 0"));
        QVERIFY(opened);
        // The setting was put back just above, so for the open orders it is written once more and
        // FormCreate and FormShow run while it holds. It is reset again before the key is pressed,
        // which means the key works with what the station has already read.
        if (dias == 0) {
            test::adminQuery(QStringLiteral("UPDATE korva.config_korva SET utiliza_rendimento = CAST(:R AS smallint)"))
                .bind(QStringLiteral("R"), rendimento).exec();
            station.core.FormCreate();
            station.core.FormShow();
            exec(QStringLiteral("UPDATE korva.config_korva SET utiliza_rendimento = 0"));
        }
        // Preparing the station may have requested focus already. Comparing the count before and
        // after shows that an ignored key added nothing, which the last focus alone could not
        // show.
        const int focusBefore = station.view.focusRequests().size();
        QCOMPARE(station.core.FormKeyDown(key, Qt::KeyboardModifiers(modifiers)), handled);
        if (focus.isEmpty())
            QCOMPARE(station.view.focusRequests().size(), focusBefore);
        else
            QCOMPARE(station.view.lastFocus(), focus);
        // F7 is left out because this caption is not expected of it, and the Ctrl combinations are
        // not checked here either. The caption "F1-&Abrir" is the sign that reading is off.
        if (handled && modifiers == 0 && key != Qt::Key_F7) // the plain focusing keys switch reading off
            QCOMPARE(station.view.caption(ctl::SpeedButton10), QStringLiteral("F1-&Abrir"));
    }

    // Keys of later parts reach their named operations; F12 toggles typing a label.
    void keys_of_later_parts()
    {
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.open(1, 1));
        // F5 stands for the confirm button, so the button is enabled before the key is sent.
        station.view.setEnabled(ctl::B_Confirma, true);
        station.core.FormKeyDown(Qt::Key_F5, {});
        station.core.FormKeyDown(Qt::Key_F10, {});
        station.core.FormKeyDown(Qt::Key_F10, Qt::AltModifier);
        // The answer is queued before the key, because the question is asked while FormKeyDown is
        // still running. The blanks around 00000001 are gone in the recorded call, so the typed
        // label is trimmed before it is passed on.
        op.typeNext(QStringLiteral("  00000001 "));
        station.core.FormKeyDown(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        // The list fixes the order as well as the targets: F5 gives confirma, F10 ultima, Alt+F10
        // etiqueta, and Ctrl+Shift+E leitura with the typed label.
        QCOMPARE(station.later.calls, (QStringList{"confirma", "ultima", "etiqueta", "leitura:00000001"}));
        QVERIFY(!station.view.checked(ctl::CheckBox2));
        station.core.FormKeyDown(Qt::Key_F12, {});
        QVERIFY(station.view.checked(ctl::CheckBox2));
        QVERIFY(station.view.enabled(ctl::Edit6));
        station.core.FormKeyDown(Qt::Key_F12, {});
        QVERIFY(!station.view.enabled(ctl::Edit6));
    }

    void total_tare_and_net_data()
    {
        QTest::addColumn<double>("carretilha");
        QTest::addColumn<double>("gancheira");
        QTest::addColumn<double>("balancim");
        QTest::addColumn<QString>("bruto");
        QTest::addColumn<QString>("tara");
        QTest::addColumn<QString>("liquido");
        // The tare is 3.3 + 1.5 + 0.8 = 5.6, shown with a minus sign and three decimals; the net
        // is 52.000 - 5.600 = 46.400.
        QTest::newRow("trolley, rack and balancim") << 3.3 << 1.5 << 0.8 << "52.000" << "-5.600" << "46.400";
        QTest::newRow("trolley only") << 3.3 << 0.0 << 0.0 << "10.000" << "-3.300" << "6.700";
        // The minus sign is put in front of the figure whatever its value, so no tare reads
        // "-0.000". Code that parses this text must cope with it.
        QTest::newRow("no tare") << 0.0 << 0.0 << 0.0 << "18.250" << "-0.000" << "18.250";
        // The net is not held at zero: 2.000 - 4.800 is displayed as -2.800.
        QTest::newRow("tare above gross") << 3.3 << 1.5 << 0.0 << "2.000" << "-4.800" << "-2.800";
    }
    void total_tare_and_net()
    {
        QFETCH(double, carretilha);
        QFETCH(double, gancheira);
        QFETCH(double, balancim);
        QFETCH(QString, bruto);
        QFETCH(QString, tara);
        QFETCH(QString, liquido);
        StationFixture station;
        station.view.setValue(ctl::NumEdit1, carretilha);
        station.view.setValue(ctl::edtTaraGancheira, gancheira);
        station.view.setValue(ctl::edtTaraBalancim, balancim);
        station.view.setText(ctl::Label8, bruto);
        // mostraTara comes first because it fills Label19, and the net is worked out from the tare
        // on display. In the opposite order mostraLiquido would work with an outdated tare.
        station.core.mostraTara();
        station.core.mostraLiquido();
        QCOMPARE(station.view.text(ctl::Label19), tara);
        QCOMPARE(station.view.text(ctl::Label22), liquido);
    }

    // The product decides between the container panel and the hook-rack panel.
    void container_or_hook_rack_panel_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("recipiente");
        QTest::newRow("product without containers") << "2001" << 0 << false;
        QTest::newRow("container product") << "2002" << 0 << true;
        // The mode, taken from the index of cxRadioGroup1, outranks the product: the same 2002
        // that shows containers in mode 0 gets the hook-rack panel in mode 2.
        QTest::newRow("container product in mode 2") << "2002" << 2 << false;
        QTest::newRow("no product") << "" << 0 << false;
    }
    void container_or_hook_rack_panel()
    {
        QFETCH(QString, produto);
        QFETCH(int, modo);
        QFETCH(bool, recipiente);
        StationFixture station;
        QVERIFY(station.choose(1, 3));
        station.view.setIndex(ctl::cxRadioGroup1, modo);
        station.core.habilitaPaineisTara(produto);
        QCOMPARE(station.view.visible(ctl::pnlRecipienteIndustrial), recipiente);
        QCOMPARE(station.view.visible(ctl::pnlTaraGancheira), !recipiente);
        // vtaraVara is the tare of one rod, 0.25 for this product. It has to be zero with the
        // hook-rack panel, or rods would be weighed in for a product that has none.
        QCOMPARE(station.core.state().vtaraVara, recipiente ? 0.25 : 0.0);
    }

    void container_with_rods()
    {
        StationFixture station;
        QVERIFY(station.choose(1, 3));
        station.view.setValue(ctl::NumEdit1, 3.3);
        station.view.setValue(ctl::edtTaraGancheira, 1.5);
        station.view.setValue(ctl::edtVaras, 3);
        // The trolley, rack and rod values are entered before this call on purpose: it must clear
        // the first two and use the third. Three rods of 0.25 make 0.750, and with the container's
        // 2.000 the total is 2.750.
        station.core.habilitaPaineisTara(QStringLiteral("2002")); // container 1 (2.000) is the first
        QCOMPARE(station.view.caption(ctl::lblTaraCarrinho), QStringLiteral("2.000"));
        QCOMPARE(station.view.caption(ctl::lblTaraVara), QStringLiteral("0.750"));
        QCOMPARE(station.view.caption(ctl::lblTaraTotalRecipiente), QStringLiteral("2.750"));
        // The container takes the place of trolley and rack. Were these fields left at 3.3 and
        // 1.5, their weight would be deducted on top of the container.
        QCOMPARE(station.view.value(ctl::NumEdit1), 0.0);
        QCOMPARE(station.view.value(ctl::edtTaraGancheira), 0.0);
        station.view.setValue(ctl::edtTaraBalancim, 0.8);
        // The balancim still counts beside a container: 2.750 + 0.8 = 3.55. QCOMPARE compares
        // doubles with a tolerance, so the rounding of the sum does not matter.
        QCOMPARE(station.core.totalTara(), 3.55);
        // Another container: its weight with the same rods.
        station.view.setIndex(ctl::cmbRecipienteIndustrial, 1);
        // Changing the index alone is not enough; this call recalculates. The second container
        // weighs 1.200, and with 0.750 for the same three rods it comes to 1.950.
        station.core.setTaraRecipiente();
        QCOMPARE(station.view.caption(ctl::lblTaraTotalRecipiente), QStringLiteral("1.950"));
        // That this equals the earlier container total of 2.750 is a coincidence of the figures,
        // not a value left over.
        QCOMPARE(station.view.text(ctl::Label19), QStringLiteral("-2.750")); // container 1.950 and balancim 0.8
    }

    // Without a container the tare display keeps the trolley, hook-rack and balancim tares: the net
    // of the weighing is read from it.
    void tare_display_without_a_container()
    {
        StationFixture station;
        QVERIFY(station.choose(1, 3));
        station.view.setValue(ctl::NumEdit1, 3.3);
        station.view.setValue(ctl::edtTaraGancheira, 1.5);
        station.view.setValue(ctl::edtTaraBalancim, 0.8);
        station.core.habilitaPaineisTara(QStringLiteral("2001")); // no container for this product
        // With no container to read, this call must leave the display alone. Writing a container
        // tare of zero here would lose the 3.3 + 1.5 + 0.8 = 5.6.
        station.core.setTaraRecipiente();
        QCOMPARE(station.view.text(ctl::Label19), QStringLiteral("-5.600"));
    }

    // Today's latest weighing of the product on the line suggests its container and rods.
    void container_suggested_from_the_last_weighing()
    {
        StationFixture station;
        QVERIFY(station.choose(1, 3));
        // Both rows are for the same order and product and differ in container and rods. The
        // expected answer is that of 9102: container 2 with 4 rods, not container 1 with 2.
        exec(QStringLiteral("INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso, "
                            "sequencial_produto, id_recipiente_industrial, qtde_vara, nome_terminal) VALUES "
                            "(9101, 3, 1, 20, 4, 1, 2, 'DESOSSA01'), (9102, 3, 2, 20, 4, 2, 4, 'DESOSSA01')"));
        station.view.setText(ctl::Edit3, QStringLiteral("2002"));
        // The panel is prepared before the suggestion, since the rod tare and the choice of
        // containers belong to the product.
        station.core.habilitaPaineisTara(QStringLiteral("2002"));
        station.core.SugereRecipienteIndustrial();
        station.core.setTaraRecipiente();
        // The weighings go before the first comparison, so that a failure cannot leave them behind
        // to count in other tests.
        exec(test::deleteWeighingsWhere(QStringLiteral("id_pesagem_desossa IN (9101, 9102)")));
        QCOMPARE(station.view.index(ctl::cmbRecipienteIndustrial), 1);
        QCOMPARE(station.view.value(ctl::edtVaras), 4.0);
        // Four rods of 0.25 make 1.000, plus 1.200 for the second container.
        QCOMPARE(station.view.caption(ctl::lblTaraTotalRecipiente), QStringLiteral("2.200"));
    }

    void fixed_tares()
    {
        // The tares 4.2 and 2.1 differ from the usual 3.3 and 1.5, so finding them in the fields
        // proves that CarregaTaraFixa took them from the parameters.
        exec(QStringLiteral("UPDATE korva_pcp.parametros SET tara_fixa_desossa = 1, tara_carretilha = 4.2, tara_gancheira = 2.1"));
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.choose(1, 3));
        station.view.setVisible(ctl::pnlRecipienteIndustrial, false);
        station.core.CarregaTaraFixa();
        // The station has loaded its values by now, so the usual parameters can return before
        // anything is compared.
        exec(QStringLiteral("UPDATE korva_pcp.parametros SET tara_fixa_desossa = 0, tara_carretilha = 3.3, tara_gancheira = 1.5"));
        QVERIFY(station.core.state().tara_fixa);
        QCOMPARE(station.view.value(ctl::NumEdit1), 4.2);
        QCOMPARE(station.view.value(ctl::edtTaraGancheira), 2.1);
        QVERIFY(!station.view.enabled(ctl::NumEdit1));
        QVERIFY(!station.view.enabled(ctl::edtTaraGancheira));
        QCOMPARE(station.core.state().tara_carretilha_produto, 4.2);
        // F9 only informs.
        station.core.SpeedButton2Click(true);
        QCOMPARE(op.lastMessage().text, QStringLiteral("A tara da Carretilha foi fixada nos parâmetros com o valor atual!"));
        // The field is disabled while the tare is fixed, so the key must not send the focus there.
        QVERIFY(!station.view.focusRequests().contains(ctl::NumEdit1));
    }

    void hook_rack_switch()
    {
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.choose(1, 3));
        station.core.state().vTaraCarretilha = 3.3;
        station.view.setChecked(ctl::cbGancheira, true);
        station.core.cbGancheiraClick();
        QVERIFY(station.view.enabled(ctl::SpinGancheira));
        // No product is entered in this test; the rack field takes the 3.3 placed in
        // vTaraCarretilha above.
        QCOMPARE(station.view.value(ctl::edtTaraGancheira), 3.3);
        // A count of 4 makes the reset visible. Switching the rack off returns the count to 1, not
        // to 0, while the tare does go to 0.
        station.view.setValue(ctl::SpinGancheira, 4);
        station.view.setChecked(ctl::cbGancheira, false);
        station.core.cbGancheiraClick();
        QCOMPARE(station.view.value(ctl::SpinGancheira), 1.0);
        QCOMPARE(station.view.value(ctl::edtTaraGancheira), 0.0);
        QVERIFY(!station.view.visible(ctl::edtTaraGancheira));
        // While the label-reading summary is open the rack does not change.
        station.core.resumoLeituraAberto = true;
        station.view.setChecked(ctl::cbGancheira, true);
        // The box is already ticked when the handler runs, as after a real click, so refusing
        // means that the handler has to untick it again.
        station.core.cbGancheiraClick();
        QVERIFY(!station.view.checked(ctl::cbGancheira));
        QCOMPARE(op.lastMessage().fontSize, 25);
        QVERIFY(op.lastMessage().text.startsWith(QStringLiteral("Está iniciado a leitura de Etiquetas da Rastreabilidade!")));
    }

    // F8 on a product with its own rack tare takes that tare and says so.
    void hook_rack_key_takes_the_product_tare()
    {
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.choose(1, 1));
        station.view.setText(ctl::Edit3, QStringLiteral("1001"));
        station.core.SpeedButton4Click(true);
        QVERIFY(station.view.checked(ctl::cbGancheira));
        QCOMPARE(station.view.value(ctl::edtTaraGancheira), 1.5);
        // The key brings in the balancim tare of product 1001 along with the rack tare, without
        // chkBalancim being clicked.
        QCOMPARE(station.view.value(ctl::edtTaraBalancim), 0.8);
        // The whole list of messages is searched, so the test does not depend on this one being
        // the last.
        QVERIFY(op.texts().contains(QStringLiteral(
            "A tara da Gancheira foi fixada nos parâmetros com o valor atual de acordo com o produto informado!")));
        station.core.SpeedButton4Click(true); // off again
        QVERIFY(!station.view.checked(ctl::cbGancheira));
        QCOMPARE(station.view.value(ctl::edtTaraGancheira), 0.0);
    }

    void negative_tares_are_refused_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("trolley") << "NumEdit1" << "Valor da tara carretilha não pode ser menor que zero!";
        QTest::newRow("hook rack") << "edtTaraGancheira" << "Valor da tara gancheira não pode ser menor que zero!";
    }
    void negative_tares_are_refused()
    {
        QFETCH(QString, campo);
        QFETCH(QString, mensagem);
        test::ScriptedOperator op;
        StationFixture station;
        station.view.setValue(campo, -1);
        // campo is both the control name and the choice of handler. Anything other than NumEdit1
        // goes to the hook-rack handler, so a row for a third field needs a further branch here.
        const bool aceito = campo == ctl::NumEdit1 ? station.core.NumEdit1Exit() : station.core.edtTaraGancheiraExit();
        QVERIFY(!aceito);
        QCOMPARE(op.lastMessage().text, mensagem);
        QCOMPARE(op.lastMessage().fontSize, 20);
        QVERIFY(op.sounds().contains(platform::Sound::Error));
        // A refusal returns the focus to the field at fault, and v_erro stays set to tell other
        // code that the entry did not pass.
        QCOMPARE(station.view.lastFocus(), campo);
        QVERIFY(station.core.state().v_erro);
    }

    void balancim_refusals_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<double>("taraBalancim");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<double>("tara");
        // The tare of 0.8 is valid here, so only the missing product can cause the refusal. The
        // next row reverses this, with a product but no tare.
        QTest::newRow("no product") << "" << 0.8 << "É Necessário informar o produto!" << 0.0;
        QTest::newRow("no balancim tare") << "2001" << 0.0 << "Produto não possui tara balancim cadastrada!" << 0.0;
        QTest::newRow("accepted") << "1001" << 0.8 << "" << 0.8;
    }
    void balancim_refusals()
    {
        QFETCH(QString, produto);
        QFETCH(double, taraBalancim);
        QFETCH(QString, mensagem);
        QFETCH(double, tara);
        test::ScriptedOperator op;
        StationFixture station;
        station.view.setText(ctl::Edit3, produto);
        station.core.state().vTaraBalancim = taraBalancim;
        station.view.setChecked(ctl::chkBalancim, true);
        station.core.chkBalancimClick();
        // For the accepted row the expected text is empty, which means that no message was shown.
        QCOMPARE(op.lastMessage().text, mensagem);
        // A refused click must untick the box; otherwise it would claim a balancim whose tare is
        // 0.
        QCOMPARE(station.view.checked(ctl::chkBalancim), tara > 0);
        QCOMPARE(station.view.value(ctl::edtTaraBalancim), tara);
        QCOMPARE(station.view.text(ctl::Label19), QStringLiteral("-") + QString::number(tara, 'f', 3));
    }

    // Totals of an order table of its own, on a day of its own.
    void totals_against_written_rows()
    {
        // Table 900, its three orders and their weighings lie ten days ahead, apart from today's
        // figures. They remain in the database afterwards, so other tests must not reuse these
        // ids.
        exec(QStringLiteral(
            "UPDATE korva_ven.produto SET peso_bruto = 2.5 WHERE sequencial_produto = 3;"
            "INSERT INTO korva_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, descricao, data_programacao, origem)"
            " VALUES (900, 1, 1, 'TOTAIS', current_date + 10, 'P');"
            "INSERT INTO korva_pcp.ordem_producao (id_ordem_producao, id_tabela_pcp, codigo_empresa, sequencial_produto, data,"
            " quantidade, codigo_unidade_medida) VALUES (901, 900, 1, 5, current_date + 10, 100, 'KG'),"
            " (902, 900, 1, 3, current_date + 10, 10, 'UN'), (903, 900, 1, 4, current_date + 10, 0, 'KG');"
            "INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso, sequencial_produto)"
            " VALUES (9201, 901, 1, 10.5, 5), (9202, 901, 2, 12.0, 5), (9203, 903, 1, 4, 4)"));
        // This date has to be the same day as current_date + 10 in the SQL above, because the
        // totals of the day are selected by it.
        const QDate dia = QDate::currentDate().addDays(10);
        const Totals acem = StationCore::lerTotais(900, QStringLiteral("2003"), QStringLiteral("2003"), QStringLiteral("P"), dia);
        // Order: 100 kg = 5 pieces of 20 kg; 10 pieces of 2.5 kg = 25 kg; the line of quantity 0 is left out.
        QCOMPARE(acem.QTDE_REG_OP, 2.0);
        // Only 10.5 + 12.0 are counted. The 4 kg weighed on order 903 are missing from both the
        // weight and the count of 2, as that order has quantity 0.
        QCOMPARE(acem.PESO_REG_OP, 22.5);
        QCOMPARE(acem.QTDE_REST_OP, 13.0);
        // The order asks for 100 + 25 = 125 kg, less the 22.5 registered. In pieces it is 5 + 10 =
        // 15, less 2, which gives the 13 above.
        QCOMPARE(acem.PESO_REST_OP, 102.5);
        QCOMPARE(acem.QTDE_REG_PRODUTO, 2.0);
        // For the product alone it is 100 - 22.5 = 77.5 kg and 5 - 2 = 3 pieces.
        QCOMPARE(acem.PESO_REST_PRODUTO, 77.5);
        QCOMPARE(acem.QTDE_REST_PRODUTO, 3.0);
        QCOMPARE(acem.RESTANTES, 77.5);
        QCOMPARE(acem.UNIDADE_REGISTRADA_PRODUTO, QStringLiteral("KG"));
        QCOMPARE(acem.PESO_REST_DIA, 102.5);
        // The product figures follow the second argument: with 2001 there and 2003 still in third
        // place, the result is the 10 pieces of 2.5 kg, none of them weighed yet, in the unit UN.
        const Totals picanha = StationCore::lerTotais(900, QStringLiteral("2001"), QStringLiteral("2003"), QStringLiteral("P"), dia);
        QCOMPARE(picanha.PESO_REST_PRODUTO, 25.0);
        QCOMPARE(picanha.QTDE_REST_PRODUTO, 10.0);
        QCOMPARE(picanha.UNIDADE_REGISTRADA_PRODUTO, QStringLiteral("UN"));
        const Totals industrial = StationCore::lerTotais(900, QStringLiteral("2003"), QStringLiteral("2003"), QStringLiteral("I"), dia);
        QCOMPARE(industrial.PESO_REST_DIA, 0.0);
        QCOMPARE(industrial.QTDE_REG_DIA, 0.0);
    }

    void industrial_list_shows_only_the_product_panel()
    {
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.choose(3, 10));
        station.core.AtualizaGrids();
        QVERIFY(!station.view.visible(ctl::pnlTotalOP));
        QVERIFY(!station.view.visible(ctl::pnlTotalDia));
        QVERIFY(station.view.visible(ctl::pnlTotalProduto));
        QCOMPARE(station.core.unidadeProduto(), QStringLiteral("KG"));
        // A second station on another list shows that the panels are hidden because of the list
        // chosen and not by default.
        StationFixture deboning;
        QVERIFY(deboning.choose(1, 2));
        deboning.core.AtualizaGrids();
        QVERIFY(deboning.view.visible(ctl::pnlTotalOP));
        QVERIFY(deboning.view.visible(ctl::pnlTotalDia));
    }

    void order_list_of_the_station_data()
    {
        QTest::addColumn<int>("terminal");
        QTest::addColumn<bool>("atribuida");
        QTest::addColumn<bool>("oferecida");
        // The assignment is deleted in this row too, yet the order is offered: without terminal
        // control the assignments are not consulted.
        QTest::newRow("no terminal control") << 0 << false << true;
        QTest::newRow("terminal control, assigned") << 1 << true << true;
        QTest::newRow("terminal control, not assigned") << 1 << false << false;
    }
    void order_list_of_the_station()
    {
        QFETCH(int, terminal);
        QFETCH(bool, atribuida);
        QFETCH(bool, oferecida);
        test::adminQuery(QStringLiteral("UPDATE korva_pcp.parametros SET controla_producao_terminal = CAST(:T AS smallint)"))
            .bind(QStringLiteral("T"), terminal).exec();
        if (!atribuida)
            exec(QStringLiteral("DELETE FROM korva_pcp.ordem_producao_terminal WHERE id_ordem_producao = 3"));
        StationFixture station;
        const bool chosen = station.choose(1, 2);
        station.core.abrirOrdens();
        // Both changes are undone before the first check. The assignment is still there in the row
        // that did not delete it, so the insert has to tolerate a conflict.
        exec(QStringLiteral("UPDATE korva_pcp.parametros SET controla_producao_terminal = 0;"
                            "INSERT INTO korva_pcp.ordem_producao_terminal VALUES (3, 1) ON CONFLICT DO NOTHING"));
        QVERIFY(chosen);
        QStringList ordens;
        for (const Row& row : station.core.ordens())
            ordens << row.value(QStringLiteral("ID_ORDEM_PRODUCAO")).toString();
        // Table 9's history is active; tomorrow's and yesterday's tables are not today's.
        QVERIFY(ordens.contains(QStringLiteral("1")));
        QCOMPARE(ordens.contains(QStringLiteral("3")), oferecida);
        QVERIFY(!ordens.contains(QStringLiteral("6")));
    }

    void stopped_table_is_not_offered()
    {
        // The running entry of table 2 is closed and one with situation S is opened, which makes S
        // its current state. Orders of that table must then disappear from the list.
        exec(QStringLiteral("UPDATE korva_pcp.historico_horas_tabela_pcp SET data_fim = localtimestamp WHERE id_tabela_pcp = 2;"
                            "INSERT INTO korva_pcp.historico_horas_tabela_pcp (id_tabela_pcp, situacao, data_inicio)"
                            " VALUES (2, 'S', localtimestamp)"));
        StationFixture station;
        QVERIFY(station.choose(1, 1));
        station.core.abrirOrdens();
        // The S entry is deleted first, so that only the original history of the table is reopened
        // by clearing data_fim.
        exec(QStringLiteral("DELETE FROM korva_pcp.historico_horas_tabela_pcp WHERE id_tabela_pcp = 2 AND situacao = 'S';"
                            "UPDATE korva_pcp.historico_horas_tabela_pcp SET data_fim = NULL WHERE id_tabela_pcp = 2"));
        for (const Row& row : station.core.ordens())
            QVERIFY(row.value(QStringLiteral("ID_TABELA_PCP")).toInt() != 2);
        // The loop above would also pass on an empty list. This check makes sure that the other
        // tables are still offered.
        QVERIFY(!station.core.ordens().isEmpty());
    }
};

// Q_OBJECT is used in a .cpp file, so the code generated by moc is included at the end, where the
// class is already defined. Without it the test would not link.
KORVA_TEST(StationOperationsTest)
#include "station_operations_test.moc"
