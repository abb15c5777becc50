#include "station/control_view.h"
#include "station/controls.h"
#include "station_fixture.h"
#include "test_registry.h"

#include <QtTest>

using namespace korva;
using namespace korva::station;
using korva::test::StationFixture;

// The control double refuses what the form would not take, so a rule that sets a control the form
// lacks, or selects from an empty list, fails its test instead of passing unseen.
class ControlCatalogueTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_recorder_refuses_what_the_form_has_not_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("prop");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("refused");
        const auto row = [](const char* name, const QString& c, Prop p, const QVariant& v, bool refused) {
            QTest::newRow(name) << c << int(p) << v << refused;
        };
        row("unknown control", QStringLiteral("Edit5"), Prop::Text, QStringLiteral("x"), true);
        row("a label has no value", ctl::lblDescricaoProduto, Prop::Value, 1.0, true);
        row("a button is not checked", ctl::B_Confirma, Prop::Checked, true, true);
        row("an edit has no index", ctl::Edit3, Prop::Index, 0, true);
        row("first item of an empty combo", ctl::cmbRecipienteIndustrial, Prop::Index, 0, true);
        row("no item of an empty combo", ctl::cmbRecipienteIndustrial, Prop::Index, -1, false);
        row("a mode beyond the four", ctl::cxRadioGroup1, Prop::Index, 4, true);
        row("the reader mode", ctl::cxRadioGroup1, Prop::Index, 2, false);
        row("a read-only numeric edit", ctl::Edit2, Prop::ReadOnly, true, false);
        row("a spin edit's maximum", ctl::SpinGancheira, Prop::Maximum, 12.0, false);
    }
    void the_recorder_refuses_what_the_form_has_not()
    {
        QFETCH(QString, control);
        QFETCH(int, prop);
        QFETCH(QVariant, value);
        QFETCH(bool, refused);
        ControlRecorder view;
        view.set(control, Prop(prop), value);
        QCOMPARE(!view.violations().isEmpty(), refused);
        QCOMPARE(view.wasSet(control, Prop(prop)), !refused);
    }

    // A combo's index follows its items as the real combo's does.
    void a_combo_selects_among_its_items()
    {
        ControlRecorder view;
        QCOMPARE(view.index(ctl::cmbEnderecamento), -1);
        view.setItems(ctl::cmbEnderecamento, {QStringLiteral("Mesa 1"), QStringLiteral("Mesa 2")});
        QCOMPARE(view.index(ctl::cmbEnderecamento), 0);
        view.setIndex(ctl::cmbEnderecamento, 1);
        QCOMPARE(view.text(ctl::cmbEnderecamento), QStringLiteral("Mesa 2"));
        view.setItems(ctl::cmbEnderecamento, {QStringLiteral("Mesa 1"), QStringLiteral("Mesa 2"), QStringLiteral("Mesa 3")});
        QCOMPARE(view.index(ctl::cmbEnderecamento), 1);
        view.setItems(ctl::cmbEnderecamento, {});
        QCOMPARE(view.index(ctl::cmbEnderecamento), -1);
        view.setItems(ctl::Edit3, {QStringLiteral("x")});
        QCOMPARE(view.violations().size(), 1);
    }

    // Every control of the catalogue is named once; every event a rule binds belongs to a kind
    // that fires it.
    void the_catalogue_is_consistent()
    {
        QSet<QString> names;
        for (const ControlSpec& spec : controlCatalogue()) {
            QVERIFY2(!names.contains(spec.name), qPrintable(spec.name));
            names << spec.name;
            if (spec.events & OnExit)
                QVERIFY2(spec.kind == ControlKind::Edit || spec.kind == ControlKind::NumericEdit, qPrintable(spec.name));
            if (spec.events & OnChange)
                QCOMPARE(spec.kind, ControlKind::Combo);
        }
    }
};

// Faults the station's rules had at the seam with the form's controls.
class StationSeamTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("station-seam"));
    }
    void cleanupTestCase() { m_database.reset(); }

    // The station opens its lists into their choices: the line's storage address, not the first.
    void the_station_opens_on_the_lines_storage_address()
    {
        test::exec(QStringLiteral("UPDATE korva_pcp.linha_producao SET id_endereco_almoxarifado = 202 "
                                  "WHERE id_linha_producao = 1"));
        StationFixture station;
        QVERIFY(station.open(1, 1));
        QCOMPARE(station.view.items(ctl::cmbEnderecamento),
                 (QStringList{QStringLiteral("Desossa - Mesa 1"), QStringLiteral("Desossa - Mesa 2")}));
        QCOMPARE(station.view.text(ctl::cmbEnderecamento), QStringLiteral("Desossa - Mesa 2"));
        QCOMPARE(station.view.items(ctl::cmbOrdemProducao).size(), station.core.ordens().size());
        test::exec(QStringLiteral("UPDATE korva_pcp.linha_producao SET id_endereco_almoxarifado = 201 "
                                  "WHERE id_linha_producao = 1"));
    }

    // A product that uses containers fills the container choice, selects a container and takes
    // its weight off.
    void a_container_product_selects_its_container_and_takes_its_weight_off()
    {
        StationFixture station;
        QVERIFY(station.open(1, 1));
        station.core.setModo(ModoBalanca);
        station.view.setText(ctl::Edit3, QStringLiteral("2002"));
        station.core.habilitaPaineisTara(QStringLiteral("2002"));
        QVERIFY(station.view.visible(ctl::pnlRecipienteIndustrial));
        QCOMPARE(station.view.text(ctl::cmbRecipienteIndustrial), QStringLiteral("CARRINHO INOX"));
        QCOMPARE(station.view.caption(ctl::lblTaraCarrinho), QStringLiteral("2.000"));
        QCOMPARE(station.view.text(ctl::Label19), QStringLiteral("-2.000"));
    }

    // Alt+F10 runs the label reversal only while its button is enabled.
    void alt_f10_follows_its_button()
    {
        StationFixture station;
        QVERIFY(station.open(1, 1));
        station.view.setEnabled(ctl::btnEstornoEtiqueta, false);
        station.core.FormKeyDown(Qt::Key_F10, Qt::AltModifier);
        QVERIFY(!station.later.calls.contains(QStringLiteral("etiqueta")));
        station.view.setEnabled(ctl::btnEstornoEtiqueta, true);
        station.core.FormKeyDown(Qt::Key_F10, Qt::AltModifier);
        QVERIFY(station.later.calls.contains(QStringLiteral("etiqueta")));
    }

    // Changing to a mode that reads labels opens a serial reader; the scale modes close it.
    void a_reader_mode_opens_the_serial_reader_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("aberto");
        QTest::newRow("Leitor") << int(ModoLeitor) << true;
        QTest::newRow("Leitor e Balança") << int(ModoLeitorBalanca) << true;
        QTest::newRow("Balança") << int(ModoBalanca) << false;
    }
    void a_reader_mode_opens_the_serial_reader()
    {
        QFETCH(int, modo);
        QFETCH(bool, aberto);
        StationFixture station;
        QVERIFY(station.open(1, 1));
        station.core.setModo(ModoBalanca);
        QVERIFY(!station.scales.leitorConectado());
        station.core.setModo(modo);
        QCOMPARE(station.scales.leitorConectado(), aberto);
    }
};

KORVA_TEST(ControlCatalogueTest)
KORVA_TEST(StationSeamTest)
#include "control_binding_test.moc"
