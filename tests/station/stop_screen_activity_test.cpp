#include "scripted_operator.h"
#include "station/controls.h"
#include "station/station_operations.h"
#include "station_fixture.h"
#include "test_registry.h"

#include <QtTest>

using namespace korva;
using namespace korva::station;

// A confirm while the production stop panel is shown tells the stop screen the station is in use
// (its idle interval starts anew), also when the confirm is refused; without the panel it does not.
class StopScreenActivityTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("stop-screen-activity"));
    }
    void cleanupTestCase() { m_database.reset(); }

    void a_confirm_is_activity_for_the_stop_screen_data()
    {
        QTest::addColumn<bool>("painel");
        QTest::newRow("stop panel shown") << true;
        QTest::newRow("no stop panel") << false;
    }
    void a_confirm_is_activity_for_the_stop_screen()
    {
        QFETCH(bool, painel);
        test::ScriptedOperator op;
        test::OperationsStation station;
        QVERIFY(station.open(3, ModoBalanca));
        station.view.setVisible(ctl::pnlParar, painel);
        station.view.setText(ctl::Edit3, QString()); // refused: no product

        station.core.later().B_ConfirmaClick();

        QCOMPARE(station.screen.pedidos.count(QStringLiteral("parada:atividade")), painel ? 1 : 0);
    }
};

KORVA_TEST(StopScreenActivityTest)
#include "stop_screen_activity_test.moc"
