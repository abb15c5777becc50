#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "scripted_operator.h"
#include "station/controls.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"
#include "station_fixture.h"
#include "test_registry.h"

#include <QtTest>

using namespace korva;

// The test double starts as the form does: once the station is created on the same order, every
// control of the catalogue is as enabled and as read-only in the recorder as on the form's widgets.
class StartingStatesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("starting-states"));
    }
    void cleanupTestCase() { m_database.reset(); }

    void the_recorder_starts_as_the_form()
    {
        test::ScriptedOperator op;
        entry_list::ProductionEntryList list;
        list.open();
        list.search(QDate::currentDate(), {});
        QVERIFY(list.setCurrentOrder(1));
        entry_list::StationListContext context(list);
        station::TF_PesagemDesossaDetalhe form(context);
        test::StationFixture station;
        QVERIFY(station.choose(1, 1));
        station.core.FormCreate();

        const station::ControlView& widgets = form.core().view();
        QStringList differ;
        for (const station::ControlSpec& spec : station::controlCatalogue()) {
            if (widgets.enabled(spec.name) != station.view.enabled(spec.name))
                differ << spec.name + QStringLiteral(":enabled");
            if (widgets.readOnly(spec.name) != station.view.readOnly(spec.name))
                differ << spec.name + QStringLiteral(":readOnly");
        }
        QVERIFY2(differ.isEmpty(), qPrintable(differ.join(u' ')));
    }
};

KORVA_TEST(StartingStatesTest)
#include "starting_states_test.moc"
