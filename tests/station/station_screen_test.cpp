/*
 * Checks the same form in two ways: that its minimum size fits the workstation screens, and that a
 * load on a simulated TCP scale reaches the gross, tare and net displays. Both tests share one
 * test database with two connections, one for the operator, bound as the application's database,
 * and one for the administrator, which changes the plant's set-up before the form is built. The
 * scale test runs the form with exec(), so a polling timer acts as the operator from inside that
 * loop and keeps its readings in locals, compared once exec() has returned.
 */
#include "db/databases.h"
#include "db/query.h"
#include "devices/scale_simulator.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "scripted_operator.h"
#include "tcp_scale.h"
#include "services/cold_room_style.h"
#include "station/controls.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"
#include "test_database.h"
#include "test_registry.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace korva;

namespace {

// A missing label gives an empty string instead of a crash, so it shows up as a failed comparison,
// or as a wait that runs out.
QString textOf(QWidget* form, const QString& name)
{
    auto* label = form->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

} // namespace

class StationScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> m_database;

    // Needs the screen-admin connection, so it can be called only after initTestCase has opened
    // it.
    static void admin(const QString& sql) { db::Query(QSqlDatabase::database(QStringLiteral("screen-admin")), sql).exec(); }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::TestDatabase>();
        m_database->connectAdmin(QStringLiteral("screen-admin"));
        db::bindDatabase(QStringLiteral("Data_Base"), m_database->connectOperator(QStringLiteral("screen-main")));
        db::Query(QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")).exec();
    }
    void cleanupTestCase()
    {
        // Undone in reverse: the binding goes before the connection it points to, and both
        // connections close before the database object that made them is released.
        db::unbindDatabase(QStringLiteral("Data_Base"));
        db::closeConnection(QStringLiteral("screen-main"));
        db::closeConnection(QStringLiteral("screen-admin"));
        m_database.reset();
    }

    // The station opened for an order of the list; the scale puts a load on; once the weight is
    // stable the net display shows the gross minus the trolley tare; leaving closes its socket.
    void the_station_fits_the_workstation_screen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void the_station_fits_the_workstation_screen()
    {
        QFETCH(QSize, screen);
        // Only the height is reduced: a 1280x800 screen leaves 1280x760 for the form.
        const QSize frame(0, 40); // the window manager's title bar
        services::applyColdRoomStyle();
        // A failed QVERIFY returns from the test at once; the guard still removes the style then,
        // so it does not carry over into the next test.
        auto restoreStyle = qScopeGuard([] { services::removeColdRoomStyle(); });
        entry_list::ProductionEntryList list;
        list.open();
        list.search(QDate::currentDate(), {});
        QVERIFY(list.setCurrentOrder(1));
        entry_list::StationListContext context(list);
        station::TF_PesagemDesossaDetalhe form(context);
        // The form is not shown here, and polishing normally waits for the first show. Without
        // this call the hint could be measured before the style has been applied.
        form.ensurePolished();
        const QSize needed = form.minimumSizeHint();
        QStringList wide;
        // Only feeds the failure message: it names the children that need more than half the
        // screen, above 640 pixels on the 1280 one.
        for (const QWidget* child : form.findChildren<QWidget*>())
            if (child->minimumSizeHint().width() > screen.width() / 2)
                wide << QStringLiteral("%1 %2: %3").arg(child->metaObject()->className(), child->objectName())
                            .arg(child->minimumSizeHint().width());
        QVERIFY2(needed.width() <= (screen - frame).width() && needed.height() <= (screen - frame).height(),
                 qPrintable(QStringLiteral("needs %1x%2; wide: %3").arg(needed.width()).arg(needed.height())
                                .arg(wide.join(u'|'))));
    }

    void station_net_follows_the_scale()
    {
        test::TcpScale scale;
        QVERIFY(scale.server.isListening());
        // The port is taken from the listening server and stored before the form exists, so the
        // station finds it when it reads its scale set-up.
        admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca_item SET ip = '127.0.0.1', ip_porta = %1 "
                             "WHERE id_parametro_balanca_item = 1").arg(scale.server.serverPort()));
        admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca SET porta_leitor = NULL, tipo_leitor = 'L'"));
        admin(QStringLiteral("UPDATE korva_pcp.linha_producao SET forma_entrada_padrao = 'B' WHERE id_linha_producao = 1"));

        test::ScriptedOperator op;
        entry_list::ProductionEntryList list;
        list.open();
        list.search(QDate::currentDate(), {});
        QVERIFY(list.setCurrentOrder(2));
        entry_list::StationListContext context(list);
        // Held by pointer so that the test can destroy the station while the scale is still there
        // to count its connections.
        auto owned = std::make_unique<station::TF_PesagemDesossaDetalhe>(context);
        station::TF_PesagemDesossaDetalhe& form = *owned;

        QString gross, net, tare, caption, title;
        bool opened = false;
        int socketsWhileOpen = 0;
        // The script starts once the opening sequence has finished, outside of it.
        QTimer poll;
        poll.setInterval(100);
        QObject::connect(&poll, &QTimer::timeout, &form, [&] {
            if (!form.opened())
                return;
            // Stopped before anything else, because the wait below runs the event loop and the
            // timer would enter this lambda again.
            poll.stop();
            station::TF_PesagemDesossaDetalhe* station = &form;
            opened = true;
            title = station->windowTitle();
            auto* f1 = station->findChild<QPushButton*>(station::ctl::SpeedButton10);
            QTest::mouseClick(f1, Qt::LeftButton); // reading on
            caption = f1->text();
            scale.simulator.apply(QStringLiteral("load 18.250 4"));
            // Waits for the net, 18.250 - 3.300 = 14.950, before the three labels are read. A
            // timeout is not reported here; it shows in the comparisons after exec().
            QTest::qWaitFor([&] { return textOf(station, station::ctl::Label22) == u"14.950"; }, 8000);
            gross = textOf(station, station::ctl::Label8);
            tare = textOf(station, station::ctl::Label19);
            net = textOf(station, station::ctl::Label22);
            socketsWhileOpen = scale.connected();
            station->B_Sair->click();
        });
        QTimer::singleShot(30000, &form, [&] { form.reject(); }); // never hang the run
        poll.start();
        form.exec();

        QVERIFY(opened);
        QCOMPARE(title, QStringLiteral("Detalhes Entrada Produção"));
        QCOMPARE(caption, QStringLiteral("F1-E&ncerrar"));
        QCOMPARE(gross, QStringLiteral("18.250"));
        QCOMPARE(tare, QStringLiteral("-3.300"));
        QCOMPARE(net, QStringLiteral("14.950"));
        // One open socket here gives the later count of zero its meaning: a connection was there
        // and has been released.
        QCOMPARE(socketsWhileOpen, 1);
        owned.reset(); // the station releases its ports and sockets when it goes
        QVERIFY(QTest::qWaitFor([&] { return scale.connected() == 0; }, 3000));
    }
};

KORVA_TEST(StationScreenTest)
#include "station_screen_test.moc"
