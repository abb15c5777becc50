/*
 * Checks the state a weighing station is in after opening: its entry mode, enabled and visible
 * controls, configuration errors, next number and printing set-up. Before each data row the
 * database is put back to known defaults; a test then changes only what it needs and opens a
 * station through the fixture, naming a line and an order. Results are read from the core's state,
 * from the fixture's view and from the messages the scripted operator collected. Database changes
 * have to precede open(), because the opening reads them. Changes outside the defaults are undone
 * by the test that makes them.
 */
#include "scripted_operator.h"
#include "station/controls.h"
#include "station_fixture.h"
#include "test_database.h"
#include "test_registry.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace korva;
using namespace korva::station;
using korva::test::exec;
using korva::test::StationFixture;

class StationOpeningTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

    void setDefaults()
    {
        exec(QStringLiteral("UPDATE korva.config_korva SET versao_controle_estoque = 1, utiliza_rendimento = 0"));
        exec(QStringLiteral("UPDATE korva_rh.funcionario SET permite_pesagem_desossa_manual = 1, "
                            "pesagem_desossa_manual = 1, permitir_pesagem_desossa_aut = 1, pesagem_desossa_leitor = 0 "
                            "WHERE username = 'operador'"));
        exec(QStringLiteral("UPDATE korva_pcp.linha_producao SET forma_entrada_padrao = 'A' WHERE id_linha_producao = 1"));
        // A slaughter date left over from an earlier row would turn modes 0 and 1 into mode 2.
        exec(QStringLiteral("UPDATE korva_pcp.ordem_producao SET data_abate = NULL WHERE id_ordem_producao = 1"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The configuration errors begin with this terminal name, so it must match the texts
        // expected in configuration_errors.
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("station-open"));
    }
    void cleanupTestCase()
    {
        m_database.reset();
    }
    // Qt Test calls init before each data row, not just once per test function, so rows may run in
    // any order or alone.
    void init() { setDefaults(); }

    // The rule behind the rows: 'L' gives 2 and 'A' gives 3, 'M' gives 1 and the rest give 0. A
    // slaughter date turns 0 and 1 into 2 but leaves 'A' at 3.
    void initial_mode_table_data()
    {
        QTest::addColumn<QVariant>("forma");
        QTest::addColumn<bool>("abate");
        QTest::addColumn<int>("modo");
        QTest::newRow("null, no slaughter date") << QVariant() << false << 0;
        QTest::newRow("null, slaughter date") << QVariant() << true << 2;
        QTest::newRow("B") << QVariant(QStringLiteral("B")) << false << 0;
        QTest::newRow("B, slaughter date") << QVariant(QStringLiteral("B")) << true << 2;
        QTest::newRow("M") << QVariant(QStringLiteral("M")) << false << 1;
        QTest::newRow("M, slaughter date") << QVariant(QStringLiteral("M")) << true << 2;
        QTest::newRow("L") << QVariant(QStringLiteral("L")) << false << 2;
        QTest::newRow("A") << QVariant(QStringLiteral("A")) << false << 3;
        QTest::newRow("A, slaughter date") << QVariant(QStringLiteral("A")) << true << 3;
        // An unknown letter is handled like a missing one: mode 0, or mode 2 with a slaughter
        // date.
        QTest::newRow("other") << QVariant(QStringLiteral("X")) << false << 0;
        QTest::newRow("other, slaughter date") << QVariant(QStringLiteral("X")) << true << 2;
    }
    void initial_mode_table()
    {
        QFETCH(QVariant, forma);
        QFETCH(bool, abate);
        QFETCH(int, modo);
        // Calls the rule directly, without opening a station. A null QVariant stands for an order
        // without a slaughter date; the date's own value is not varied.
        QCOMPARE(StationCore::modoInicial(forma, abate ? QVariant(QDate::currentDate()) : QVariant()), modo);
    }

    // The opening reads the line's default mode, the order's slaughter date and the user's rights.
    void opening_mode_and_manual_permission_data()
    {
        QTest::addColumn<QString>("forma");
        QTest::addColumn<bool>("abate");
        QTest::addColumn<int>("permiteManual");
        QTest::addColumn<int>("pesagemManual");
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("itemManual");
        QTest::newRow("M with rights") << "M" << false << 1 << 1 << 1 << true;
        // The manual item stays enabled although the slaughter date forces mode 2: it follows the
        // user's rights, not the mode chosen at opening.
        QTest::newRow("M, slaughter date") << "M" << true << 1 << 1 << 2 << true;
        // Manual mode needs both rights. With either one at 0, this row and the next fall back to
        // mode 0 and the manual item is disabled.
        QTest::newRow("M without permission") << "M" << false << 0 << 1 << 0 << false;
        QTest::newRow("M without manual weighing") << "M" << false << 1 << 0 << 0 << false;
        // The rights matter only to manual mode, so 'A' still opens in mode 3.
        QTest::newRow("A without rights") << "A" << false << 0 << 0 << 3 << false;
        QTest::newRow("B") << "B" << false << 1 << 1 << 0 << true;
    }
    void opening_mode_and_manual_permission()
    {
        QFETCH(QString, forma);
        QFETCH(bool, abate);
        QFETCH(int, permiteManual);
        QFETCH(int, pesagemManual);
        QFETCH(int, modo);
        QFETCH(bool, itemManual);
        auto update = test::adminQuery(QStringLiteral("UPDATE korva_pcp.linha_producao SET forma_entrada_padrao = :F WHERE id_linha_producao = 1"));
        update.bind(QStringLiteral("F"), forma).exec();
        // Only the rows with a slaughter date need an update, because init has already cleared the
        // column.
        if (abate)
            exec(QStringLiteral("UPDATE korva_pcp.ordem_producao SET data_abate = current_date - 1 WHERE id_ordem_producao = 1"));
        auto rights = test::adminQuery(QStringLiteral("UPDATE korva_rh.funcionario SET permite_pesagem_desossa_manual = CAST(:P AS smallint), "
                                        "pesagem_desossa_manual = CAST(:M AS smallint) WHERE username = 'operador'"));
        rights.bind(QStringLiteral("P"), permiteManual).bind(QStringLiteral("M"), pesagemManual).exec();

        // Created before the station, so that messages raised during the opening are collected as
        // well.
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.open(1, 1));
        QCOMPARE(station.core.modo(), modo);
        // Item1 is the manual choice of the entry mode group.
        QCOMPARE(station.view.enabled(ctl::cxRadioGroup1Item1), itemManual);
        // The flag is off in manual mode and on in the other modes.
        QCOMPARE(station.core.state().verifica_forma_entrada, modo != ModoManual);
        QCOMPARE(station.view.visible(ctl::pnlQtdManual), modo == ModoManual);
        // The tare belongs to the modes that read the scale, 0 and 3. In modes 1 and 2 its panel
        // is hidden.
        QCOMPARE(station.view.visible(ctl::pnlTara), modo == ModoBalanca || modo == ModoLeitorBalanca);
        QVERIFY(station.core.state().Nova_Pesagem);
        // Falling back from manual to mode 0 for lack of rights happens without a message to the
        // operator.
        QVERIFY(op.texts().isEmpty());
    }

    // Mode 0 leaves reading off ("F1-&Abrir"), mode 3 keeps F1 disabled until a label is read,
    // mode 1 opens the weight field for typing.
    void modes_and_the_reading_switch_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("f1Enabled");
        QTest::addColumn<QString>("f1Caption");
        QTest::addColumn<bool>("weightEditable");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("labelPanel");
        QTest::newRow("Balança") << 0 << true << "F1-&Abrir" << false << false << false;
        QTest::newRow("Manual") << 1 << false << "F1-&Abrir" << true << true << false;
        // The empty caption means "not compared": the test skips the F1 text for this mode.
        QTest::newRow("Leitor") << 2 << false << "" << false << false << true;
        QTest::newRow("Leitor e Balança") << 3 << false << "F1-E&ncerrar" << false << false << true;
    }
    void modes_and_the_reading_switch()
    {
        QFETCH(int, modo);
        QFETCH(bool, f1Enabled);
        QFETCH(QString, f1Caption);
        QFETCH(bool, weightEditable);
        QFETCH(bool, confirm);
        QFETCH(bool, labelPanel);
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.open(1, 2));
        // The opening has already run a mode switch, which leaves a caption behind. Clearing it
        // proves that the text compared below was written by this setModo call.
        station.view.setCaption(ctl::SpeedButton10, QString());
        station.core.setModo(modo);
        QCOMPARE(station.view.enabled(ctl::SpeedButton10), f1Enabled);
        if (!f1Caption.isEmpty())
            QCOMPARE(station.view.caption(ctl::SpeedButton10), f1Caption);
        // The view reports read-only while the column says editable, hence the negation.
        QCOMPARE(!station.view.readOnly(ctl::Edit2), weightEditable);
        QCOMPARE(station.view.enabled(ctl::B_Confirma), confirm);
        QCOMPARE(station.view.visible(ctl::Panel_Etiqueta), labelPanel);
        // The scale list is offered only in the modes that use a scale.
        QCOMPARE(station.view.visible(ctl::cmbBalanca), modo == 0 || modo == 3);
        // Switching the mode does not start a weighing, not even in mode 3, where F1 already shows
        // the closing caption.
        QVERIFY(!station.core.state().Pesando);
        // The other rows have F1 disabled, so the start and stop cycle is tried in mode 0 alone.
        // The first press sets Pesando and b_Liga and changes the caption; the second press clears
        // both.
        if (modo == 0) { // F1 starts and stops reading
            station.core.SpeedButton10Click();
            QVERIFY(station.core.state().Pesando);
            QVERIFY(station.view.checked(ctl::b_Liga));
            QCOMPARE(station.view.caption(ctl::SpeedButton10), QStringLiteral("F1-E&ncerrar"));
            station.core.SpeedButton10Click();
            QVERIFY(!station.core.state().Pesando);
            QVERIFY(!station.view.checked(ctl::b_Liga));
        }
    }

    void configuration_errors_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("comunicacao");
        QTest::addColumn<QString>("porta");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("semPortaSerial");
        QTest::addColumn<QString>("portaLeitor");
        QTest::addColumn<QString>("tipoLeitor");
        QTest::addColumn<QString>("erro");
        // The three texts begin with a full stop because the test puts "Terminal: DESOSSA01" in
        // front of them.
        const QString balanca = QStringLiteral(". É necessário configurar a porta da Balança em Parâmetros de Produção!!");
        const QString ip = QStringLiteral(". É necessário configurar o IP da Balança em Parâmetros de Produção!!");
        const QString leitor = QStringLiteral(". É necessário configurar a porta do Leitor em Parâmetros de Produção!!");
        // The scale is checked in modes 0 and 3 and the reader in modes 2 and 3. Communication 'S'
        // requires a port and 'I' an address. An empty last column means that no error is
        // expected.
        QTest::newRow("serial scale without port") << 0 << "S" << "" << "" << 0 << "COM2" << "S" << balanca;
        // The same missing port is accepted once the terminal is marked as having no serial port.
        QTest::newRow("serial scale, no serial port") << 0 << "S" << "" << "" << 1 << "COM2" << "S" << "";
        QTest::newRow("serial scale in mode 3") << 3 << "S" << "" << "" << 0 << "COM2" << "S" << balanca;
        QTest::newRow("serial scale in mode 2") << 2 << "S" << "" << "" << 0 << "COM2" << "S" << "";
        QTest::newRow("IP scale without address") << 0 << "I" << "" << "" << 0 << "" << "S" << ip;
        QTest::newRow("IP scale with address") << 0 << "I" << "" << "10.0.0.5" << 0 << "" << "S" << "";
        QTest::newRow("reader without port") << 2 << "I" << "" << "10.0.0.5" << 0 << "" << "S" << leitor;
        // Type 'L' is exempt from the port that type 'S' needs in the row above.
        QTest::newRow("keyboard reader") << 2 << "I" << "" << "10.0.0.5" << 0 << "" << "L" << "";
        // Mode 1 uses neither device, so both may be left unconfigured.
        QTest::newRow("reader in mode 1") << 1 << "S" << "" << "" << 0 << "" << "S" << "";
        // Scale and reader are both incomplete here, but only the scale's message is given.
        QTest::newRow("scale error first") << 3 << "I" << "" << "" << 0 << "" << "S" << ip;
    }
    void configuration_errors()
    {
        QFETCH(int, modo);
        QFETCH(QString, comunicacao);
        QFETCH(QString, porta);
        QFETCH(QString, ip);
        QFETCH(int, semPortaSerial);
        QFETCH(QString, portaLeitor);
        QFETCH(QString, tipoLeitor);
        QFETCH(QString, erro);
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.open(1, 2));
        // Drops messages from the opening, so that the list compared below holds only those of
        // setModo.
        op.clear();
        // A reference, so the assignments change the parameters the core works with. They are made
        // after the opening, which therefore runs with the fixture's own values.
        auto& p = station.scales.parametrosFixos;
        p.balancaComunicacao = comunicacao;
        p.PortaComunicacao = porta;
        p.balancaIP = ip;
        p.TerminalSemPortaSerial = semPortaSerial;
        p.PortaComunicacaoLeitor = portaLeitor;
        p.TipoLeitor = tipoLeitor;
        const QString expected = erro.isEmpty() ? erro : QStringLiteral("Terminal: DESOSSA01") + erro;
        // The rule is checked by itself first and then through setModo, so a failure shows whether
        // the rule or its use in the switch is at fault.
        QCOMPARE(StationCore::erroConfiguracao(modo, p, QStringLiteral("DESOSSA01")), expected);

        // Mode 0 hides this panel when the switch completes. Showing it beforehand makes an early
        // stop visible: after an error it is still there.
        station.view.setVisible(ctl::Panel_Etiqueta, true);
        station.core.setModo(modo);
        if (erro.isEmpty()) {
            QVERIFY(op.texts().isEmpty());
        } else {
            // Comparing the whole list also proves that the message was given just once.
            QCOMPARE(op.texts(), QStringList{expected});
            QCOMPARE(op.lastMessage().kind, platform::MessageKind::Error);
            // The switch stopped before the common settings.
            QVERIFY(station.view.visible(ctl::Panel_Etiqueta));
        }
    }

    // A keyboard reader in the reader modes: no port error, the manual box ticked and hidden, the
    // label field open.
    void keyboard_reader_opens_the_label_field()
    {
        test::ScriptedOperator op;
        StationFixture station;
        // Set before opening, because the default 'A' already opens the station in mode 3, which
        // checks the reader as well.
        station.scales.parametrosFixos.TipoLeitor = QStringLiteral("L");
        station.scales.parametrosFixos.PortaComunicacaoLeitor.clear();
        QVERIFY(station.open(1, 2));
        station.core.setModo(ModoLeitor);
        QVERIFY(op.texts().isEmpty());
        QVERIFY(station.view.checked(ctl::CheckBox2));
        QVERIFY(!station.view.visible(ctl::CheckBox2));
        QVERIFY(station.view.enabled(ctl::Edit6));
        // A keyboard reader types into the field that has the focus, so the label field must hold
        // it for a reading to arrive there.
        QCOMPARE(station.view.lastFocus(), ctl::Edit6);
    }

    // Under version 2 the product is fixed for a normal order. It can be changed when the order is
    // a reprocessing one or when the company reclassifies products; either condition alone is
    // enough.
    void stock_control_version_2_data()
    {
        QTest::addColumn<int>("linha");
        QTest::addColumn<int>("ordem");
        QTest::addColumn<int>("reclassifica");
        QTest::addColumn<bool>("produtoSomenteLeitura");
        QTest::newRow("normal order") << 1 << 2 << 0 << true;
        QTest::newRow("reprocessing order (operation R)") << 4 << 11 << 0 << false;
        QTest::newRow("reclassifying company") << 1 << 2 << 1 << false;
    }
    void stock_control_version_2()
    {
        QFETCH(int, linha);
        QFETCH(int, ordem);
        QFETCH(int, reclassifica);
        QFETCH(bool, produtoSomenteLeitura);
        // Undone by the next init. The reclassification flag below is not among the defaults, so
        // this test resets it itself.
        exec(QStringLiteral("UPDATE korva.config_korva SET versao_controle_estoque = 2"));
        test::adminQuery(QStringLiteral("UPDATE korva_pcp.parametros SET reclas_produtos_entr_desossa = CAST(:R AS smallint)"))
            .bind(QStringLiteral("R"), reclassifica).exec();
        test::ScriptedOperator op;
        StationFixture station;
        // Kept in a variable so that the flag can be reset before QVERIFY, which would return at
        // once on failure and leave it set for later tests.
        const bool opened = station.open(linha, ordem);
        exec(QStringLiteral("UPDATE korva_pcp.parametros SET reclas_produtos_entr_desossa = 0"));
        QVERIFY(opened);
        QCOMPARE(station.view.readOnly(ctl::Edit3), produtoSomenteLeitura);
        // The product button follows the product field: enabled exactly when the field can be
        // edited.
        QCOMPARE(station.view.enabled(ctl::SpeedButton1), !produtoSomenteLeitura);
        // In version 2 the entry mode cannot be chosen and Edit4 is read-only, whichever of the
        // three rows applies.
        QVERIFY(!station.view.visible(ctl::cxRadioGroup1));
        QVERIFY(station.view.readOnly(ctl::Edit4));
    }

    // The next number follows the weighings already stored: none gives 1, one gives 2. The
    // last-weighing key is enabled only if there is a weighing to return to.
    void order_number_and_last_weighing_key_data()
    {
        QTest::addColumn<int>("ordem");
        QTest::addColumn<double>("numero");
        QTest::addColumn<bool>("ultima");
        QTest::newRow("order without weighings") << 2 << 1.0 << false;
        QTest::newRow("order with one weighing") << 1 << 2.0 << true;
    }
    void order_number_and_last_weighing_key()
    {
        QFETCH(int, ordem);
        QFETCH(double, numero);
        QFETCH(bool, ultima);
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.open(1, ordem));
        QCOMPARE(station.core.state().numero_carcaca, numero);
        // The field must show the same number the state holds, since the operator sees only the
        // field.
        QCOMPARE(station.view.value(ctl::Edit1), numero);
        QCOMPARE(station.view.enabled(ctl::btnUltima), ultima);
        QCOMPARE(station.core.pesagens().size(), ultima ? 1 : 0);
    }

    // The title of the last column depends on the chosen order's operation. It is known after
    // choose(), so the stations are not opened here.
    void last_grid_column_follows_the_operation()
    {
        test::ScriptedOperator op;
        StationFixture normal;
        QVERIFY(normal.choose(1, 2));
        QCOMPARE(normal.core.ultimaColunaGrid(), QStringLiteral("Etiqueta Rastreabilidade"));
        StationFixture reprocesso;
        QVERIFY(reprocesso.choose(4, 11));
        QCOMPARE(reprocesso.core.ultimaColunaGrid(), QStringLiteral("Etiqueta Reprocesso"));
    }

    // What the printing dialogs start from: the layouts' graphic packages and the stored port.
    void printing_set_up_read_at_opening()
    {
        // Two packages are stored but only 901 is tied to a layout, so 902 shows whether unrelated
        // packages are left out.
        exec(QStringLiteral("INSERT INTO korva_pcp.pacote_grf (id_pacote_grf, descricao) VALUES "
                            "(901, 'LOGOTIPOS'), (902, 'SEM LAYOUT')"));
        exec(QStringLiteral("INSERT INTO korva_ven.layout_exp_grf (id_layout_exp, id_pacote_grf) VALUES (2, 901)"));
        QTemporaryDir folder;
        const QString before = QDir::currentPath();
        // PORTIMPRESSORA.INI is a relative path. An empty temporary folder ensures that no port is
        // stored at first and keeps the file out of the run's own directory.
        QDir::setCurrent(folder.path());
        // Runs on early returns too. Being declared after the folder, it is destroyed first and
        // leaves the directory before that is removed. The layout links are deleted before the
        // packages they refer to.
        auto restore = qScopeGuard([&] {
            QDir::setCurrent(before);
            exec(QStringLiteral("DELETE FROM korva_ven.layout_exp_grf WHERE id_pacote_grf IN (901, 902)"));
            exec(QStringLiteral("DELETE FROM korva_pcp.pacote_grf WHERE id_pacote_grf IN (901, 902)"));
        });
        test::ScriptedOperator op;
        {
            // Its own block, so this station is gone before a port is stored. The port is read at
            // opening, which is why a second station is needed.
            StationFixture station;
            QVERIFY(station.open(1, 2));
            QCOMPARE(station.core.state().portaImpressora, QStringLiteral("PRN")); // nothing stored yet
            QStringList pacotes;
            for (const Row& row : station.core.pacotesGrf())
                pacotes << row.value(QStringLiteral("ID_PACOTE_GRF")).toString();
            QCOMPARE(pacotes, QStringList{"901"}); // the line's entry label (layout 2) needs it
        }
        // The temporary QSettings object is destroyed at the end of the statement, which writes
        // the file to disk before the next station opens. The part before the slash becomes the
        // section name in the INI file.
        QSettings(QStringLiteral("PORTIMPRESSORA.INI"), QSettings::IniFormat)
            .setValue(QStringLiteral("F_PesagemDesossaDetalhe/PORTIMPRESSORA"), QStringLiteral("LPT2"));
        StationFixture station;
        QVERIFY(station.open(1, 2));
        QCOMPARE(station.core.state().portaImpressora, QStringLiteral("LPT2"));
    }

    void closing_releases_the_devices()
    {
        // Stands in for the scale side and counts the calls to fechar() without touching a device.
        struct CountingScales : station::ParametersOnlyScaleSide {
            int fechou = 0;
            void fechar() override { ++fechou; }
        };
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.open(1, 2));
        CountingScales scales;
        // A second core on the fixture's context and view but with the counting scales, so the
        // fixture's own core does not affect the count. The scales are declared first and
        // therefore outlive it.
        StationCore core(station.context, station.view, scales, station.screen, station.later);
        core.FormDestroy();
        // Exactly one: zero would mean the devices stay open, two that they are closed twice.
        QCOMPARE(scales.fechou, 1);
    }
};

KORVA_TEST(StationOpeningTest)
#include "station_opening_test.moc"
