/*
 * Cuts a simulated scale's channel under an open station form and restores it, over TCP and over a
 * pseudo-terminal, then compares the texts the form showed at each stage. The data row picks a
 * link, whose channel columns are written to the database before the form is built. The sequence
 * runs from a timer inside the form's own modal loop, because exec() blocks the test function; it
 * gathers the texts in a list and closes the form. The checks on that list follow once exec() has
 * returned.
 */
#include "db/databases.h"
#include "db/query.h"
#include "devices/port_map.h"
#include "devices/pty_pair.h"
#include "devices/scale_simulator.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "scripted_operator.h"
#include "station/controls.h"
#include "station/station_devices.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"
#include "tcp_scale.h"
#include "test_database.h"
#include "test_registry.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QPushButton>
#include <QToolButton>
#include <QTimer>
#include <QtTest>

using namespace korva;

namespace {

QString textOf(QWidget* form, const QString& name)
{
    auto* label = form->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

// A scale the station reaches through one kind of channel, switched off and on again by the test.
class ScaleLink {
public:
    virtual ~ScaleLink() = default;
    virtual devices::ScaleSimulator& simulator() = 0;
    virtual QString itemSetting() const = 0; // the scale item's channel columns
    virtual void switchOff() = 0;
    virtual bool switchOn() = 0;
};

// On a loopback TCP port: switched off, its connections are cut and its port closed.
class TcpLink : public ScaleLink {
public:
    devices::ScaleSimulator& simulator() override { return m_scale.simulator; }
    QString itemSetting() const override
    {
        return QStringLiteral("comunicacao = 'I', ip = '127.0.0.1', ip_porta = %1").arg(m_port);
    }
    void switchOff() override
    {
        // Listening stops first, so a retry by the station cannot slip in while the old
        // connections are cut. Closing a QTcpServer leaves its accepted sockets open, hence the
        // abort of each one.
        m_scale.server.close();
        for (QTcpSocket* socket : std::as_const(m_scale.clients))
            socket->abort();
        m_scale.clients.clear();
    }
    bool switchOn() override { return m_scale.server.listen(QHostAddress::LocalHost, m_port); }

private:
    test::TcpScale m_scale;
    // Read once while the server listens, since a closed QTcpServer reports port 0. switchOn()
    // needs the same number again because the station's setting holds it. m_scale must stay
    // declared above, as this initializer uses it.
    quint16 m_port = m_scale.server.serverPort();
};

// On a pseudo-terminal named COM7, through a link that names the terminal of the moment (as a
// serial adapter's stable name does): switched off, the terminal goes; on, a new one is linked.
class SerialLink : public ScaleLink {
public:
    SerialLink()
    {
        devices::PortMap map(false);
        // COM7 is mapped to the link's path, not to a terminal, so the map stays valid when
        // switchOn() points the link to another terminal.
        map.add(QStringLiteral("COM7"), m_folder.filePath(QStringLiteral("scale")));
        devices::installPortMap(map);
        switchOn();
        // The timer keeps ticking while the scale is off; the null check is what silences it then.
        // m_ticker is declared last, so it goes first and no tick can reach a destroyed simulator
        // or terminal.
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            if (m_pty)
                m_pty->write(m_simulator.nextFrame());
        });
        m_ticker.start(40);
    }
    ~SerialLink() override { devices::installPortMap(devices::PortMap::fromEnvironment()); }
    devices::ScaleSimulator& simulator() override { return m_simulator; }
    QString itemSetting() const override
    {
        // The address columns are set to NULL because the TCP row, run earlier on the same scale
        // item, has filled them.
        return QStringLiteral("comunicacao = 'S', porta = 'COM7', ip = NULL, ip_porta = NULL, inicio_string = NULL, "
                              "fim_string = 10");
    }
    void switchOff() override { m_pty.reset(); }
    bool switchOn() override
    {
        m_pty = std::make_unique<devices::PtyPair>();
        const QString link = m_folder.filePath(QStringLiteral("scale"));
        // QFile::link() does not overwrite an existing name, so the link left by the previous
        // terminal goes first. On the first call there is none and the failed removal is ignored.
        QFile::remove(link);
        return m_pty->isValid() && QFile::link(m_pty->slavePath(), link);
    }

private:
    QTemporaryDir m_folder;
    devices::ScaleSimulator m_simulator{devices::ScaleModel::Generic};
    std::unique_ptr<devices::PtyPair> m_pty;
    QTimer m_ticker;
};

} // namespace

// The station's scale channel dropping while the station is open: the status line says so, and
// once the scale is back the station takes its weights again without the operator doing anything.
class ScaleFaultsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> m_database;

    static void admin(const QString& sql) { db::Query(QSqlDatabase::database(QStringLiteral("scale-faults-admin")), sql).exec(); }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::TestDatabase>();
        m_database->connectAdmin(QStringLiteral("scale-faults-admin"));
        db::bindDatabase(QStringLiteral("Data_Base"), m_database->connectOperator(QStringLiteral("scale-faults-main")));
        db::Query(QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")).exec();
        admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca SET porta_leitor = NULL, tipo_leitor = 'L'"));
        admin(QStringLiteral("UPDATE korva_pcp.linha_producao SET forma_entrada_padrao = 'B' WHERE id_linha_producao = 1"));
    }
    void cleanupTestCase()
    {
        db::unbindDatabase(QStringLiteral("Data_Base"));
        db::closeConnection(QStringLiteral("scale-faults-main"));
        db::closeConnection(QStringLiteral("scale-faults-admin"));
        m_database.reset();
    }

    void a_scale_dropping_and_coming_back_is_shown_and_taken_again_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::newRow("TCP") << false;
        QTest::newRow("serial pseudo-terminal") << true;
    }
    void a_scale_dropping_and_coming_back_is_shown_and_taken_again()
    {
        QFETCH(bool, serial);
        QTemporaryDir temp;
        const QByteArray previousTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path())); // PORT.INI of a closed serial port goes there
        // Locals go in reverse order: the form closes its port, then TMPDIR is put back, then the
        // folder is deleted. Moving this guard below the form would restore TMPDIR too early.
        const auto restore = qScopeGuard([&] { qputenv("TMPDIR", previousTmp); });
        std::unique_ptr<ScaleLink> scale;
        if (serial)
            scale = std::make_unique<SerialLink>();
        else
            scale = std::make_unique<TcpLink>();
        admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca_item SET %1 WHERE id_parametro_balanca_item = 1")
                  .arg(scale->itemSetting()));

        test::ScriptedOperator op;
        entry_list::ProductionEntryList list;
        list.open();
        list.search(QDate::currentDate(), {});
        QVERIFY(list.setCurrentOrder(2));
        entry_list::StationListContext context(list);
        station::TF_PesagemDesossaDetalhe form(context);

        QStringList seen; // the status line and the gross weight at each stage
        bool finished = false;
        QTimer poll;
        poll.setInterval(100);
        QObject::connect(&poll, &QTimer::timeout, &form, [&] {
            if (!form.opened())
                return;
            // The waits below run the event loop, so a poll still ticking would enter this
            // sequence a second time.
            poll.stop();
            const auto status = [&] { return textOf(&form, station::ctl::lblStatusBalanca); };
            const auto gross = [&] { return textOf(&form, station::ctl::Label8); };
            QTest::mouseClick(form.findChild<QPushButton*>(station::ctl::SpeedButton10), Qt::LeftButton);
            scale->simulator().apply(QStringLiteral("load 18.250 4"));
            // The result of the wait is not checked: on a timeout the text actually shown goes
            // into seen, and the comparison at the end reports it.
            QTest::qWaitFor([&] { return gross() == u"18.250"; }, 8000);
            seen << status() + u' ' + gross();

            scale->switchOff();
            QTest::qWaitFor([&] { return status() == u"Balança: desconectada"; }, 5000);
            seen << status();
            QTest::qWait(2 * station::StationDevices::kReligarBalancaMs); // tries while the scale is off

            // A failed check here leaves only this lambda. finished stays false and the form stays
            // open until the 60 second timer rejects it, and then the check after exec() fails the
            // test.
            QVERIFY(scale->switchOn());
            QTest::qWaitFor([&] { return status() == u"Balança: conectada"; }, 4 * station::StationDevices::kReligarBalancaMs);
            // A weight other than the first 18.250, so a label left unchanged since before the cut
            // cannot pass.
            scale->simulator().apply(QStringLiteral("load 21.500 4"));
            QTest::qWaitFor([&] { return gross() == u"21.500"; }, 8000);
            seen << status() + u' ' + gross();
            finished = true;
            form.B_Sair->click();
        });
        QTimer::singleShot(60000, &form, [&] { form.reject(); }); // never hang the run
        poll.start();
        form.exec();

        QVERIFY(finished);
        QCOMPARE(seen, (QStringList{QStringLiteral("Balança: conectada 18.250"), QStringLiteral("Balança: desconectada"),
                                    QStringLiteral("Balança: conectada 21.500")}));
        // The channel's comings and goings are not put to the operator.
        for (const QString& text : op.texts())
            QVERIFY2(!text.contains(QStringLiteral("indisponível")) && !text.contains(QStringLiteral("COM7"))
                         && !text.contains(QStringLiteral("127.0.0.1")),
                     qPrintable(text));
    }
};

KORVA_TEST(ScaleFaultsTest)
#include "scale_faults_test.moc"
