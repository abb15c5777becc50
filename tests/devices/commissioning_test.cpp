/*
 * Drives the scale, reader and printer simulators end to end. Each case starts one with
 * command-line arguments and learns from its first line which terminal or TCP port to use. The
 * scale cases write that into the demo station's scale record or the port map and let the station
 * code open the device and parse its frames; the reader case maps the port its record already
 * names, and the printer case talks to the simulator over a plain socket. The database and the
 * port map are shared by the cases, so each scale case sets the connection columns it needs before
 * the station reads them.
 */
#include "db/databases.h"
#include "db/query.h"
#include "devices/port_map.h"
#include "devices/rotinas.h"
#include "devices/station_scales.h"
#include "devices/t_balanca.h"
#include "scripted_operator.h"
#include "sim_run.h"
#include "test_database.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace korva::devices;
using korva::db::Query;
using korva::test::SimRun;
using korva::test::announcedPort;

namespace {

constexpr int kEmpresa = 1;
const QString kEstacao = QStringLiteral("DESOSSA01");

// A copy of weight and stability taken right after a frame is processed, since the scale object is
// reused for the next frame.
struct Reading {
    double peso;
    bool estavel;
};

} // namespace

// The demo workstation commissioned against the simulators, as docs/devices.md tells a plant to.
class CommissioningTest : public QObject {
    Q_OBJECT

    std::unique_ptr<korva::test::TestDatabase> m_database;
    QTemporaryDir m_tmp;

    // Each call overwrites the same file, so a script is valid for one simulator at a time. The
    // text is flushed when the file object goes out of scope, before the caller can use the path.
    // An empty string means the file could not be opened.
    QString script(const QString& text)
    {
        const QString path = m_tmp.filePath(QStringLiteral("scale.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(text.toUtf8());
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        m_database = std::make_unique<korva::test::TestDatabase>();
        // Station code looks its connection up by this name, so the binding has to exist before a
        // Query runs.
        korva::db::bindDatabase(QString::fromLatin1(korva::db::kDataBase),
                                m_database->connectAdmin(QStringLiteral("commissioning")));
    }
    void cleanupTestCase()
    {
        installPortMap(PortMap::fromEnvironment());
        // The order matters: the name is unbound first, then the connection is closed, and only
        // then is the database object it pointed to released.
        korva::db::unbindDatabase(QString::fromLatin1(korva::db::kDataBase));
        korva::db::closeConnection(QStringLiteral("commissioning"));
        m_database.reset();
    }

    void demo_station_reads_the_scale_simulator_data()
    {
        QTest::addColumn<QStringList>("wire");
        QTest::addColumn<QString>("model");
        // Port 0 lets the simulator choose a free port, which the case then reads from the
        // announced line.
        QTest::newRow("tcp, as make run starts it") << QStringList{QStringLiteral("--tcp"), QStringLiteral("0")}
                                                    << QStringLiteral("generic");
        QTest::newRow("serial port on a pseudo-terminal") << QStringList{QStringLiteral("--pty")}
                                                          << QStringLiteral("generic");
    }
    void demo_station_reads_the_scale_simulator()
    {
        QFETCH(QStringList, wire);
        QFETCH(QString, model);
        korva::test::ScriptedOperator operador;
        SimRun sim(QStringList{QStringLiteral("scale"), QStringLiteral("--model"), model,
                               QStringLiteral("--interval"), QStringLiteral("20"), QStringLiteral("--script"),
                               script(QStringLiteral("# a load already on the scale\nsettle 3\nload 12.345\n"))}
                   + wire);
        const QString announced = sim.line();
        if (wire.contains(QStringLiteral("--pty"))) {
            QVERIFY2(announced.startsWith(QStringLiteral("/dev/")), qPrintable(announced));
            PortMap map(false);
            map.add(QStringLiteral("COM1"), announced);
            installPortMap(map);
            // The record says com1 while the map holds COM1, so this row also depends on the
            // lookup ignoring case. Both updates set all four connection columns, because the rows
            // change the same record and would otherwise inherit values from each other.
            Query(QStringLiteral("UPDATE korva_pcp.parametro_balanca_item SET comunicacao = 'S', porta = 'com1', "
                                 "ip = NULL, ip_porta = NULL WHERE id_parametro_balanca_item = 1"))
                .exec();
        } else {
            QVERIFY2(announcedPort(announced) > 0, qPrintable(announced));
            Query(QStringLiteral("UPDATE korva_pcp.parametro_balanca_item SET comunicacao = 'I', porta = NULL, "
                                 "ip = '127.0.0.1', ip_porta = :PORTA WHERE id_parametro_balanca_item = 1"))
                .bind(QStringLiteral("PORTA"), int(announcedPort(announced)))
                .exec();
        }

        StationScales station(kEmpresa, kEstacao);
        station.abrirQryBalanca();
        QCOMPARE(station.qryBalanca().size(), 1);
        station.CriarListaDeBalancas();
        TBalanca objBalanca;
        QList<Reading> readings;
        // Serves both kinds of connection. Serial frames come already cut by the packet reader,
        // while TCP text arrives as it was read, so processarString has to cope with both.
        auto read = [&](const QString& frame) {
            objBalanca.processarString(frame);
            readings.append({objBalanca.Peso(), objBalanca.PesoEstavel()});
        };
        // Connected before cmbBalancaClick opens the device, so that the first frames are not
        // lost.
        connect(&station.ComDataPacketBalanca(), &PacketReader::packet, this, read);
        connect(&station.ssClientBalanca(), &TcpChannel::textReceived, this, read);
        station.cmbBalancaClick(0, false, objBalanca);
        QVERIFY(operador.texts().isEmpty());

        // The simulator keeps sending, so the last reading is the one that counts. Earlier ones
        // may still show the load settling.
        QTRY_VERIFY(!readings.isEmpty() && readings.last().estavel && readings.last().peso == 12.345);
        // Cleared so that the search for an unstable reading below covers only frames received
        // from here on, while the load is being removed.
        readings.clear();
        sim.send("remove\n");
        QTRY_VERIFY(!readings.isEmpty() && readings.last().estavel && readings.last().peso == 0.0);
        QVERIFY(std::any_of(readings.cbegin(), readings.cend(), [](const Reading& r) { return !r.estavel; }));
        QVERIFY(operador.texts().isEmpty());
    }

    void capture_protocol_answers_each_request_once()
    {
        korva::test::ScriptedOperator operador;
        SimRun sim({QStringLiteral("scale"), QStringLiteral("--pty"), QStringLiteral("--model"), QStringLiteral("prix"),
                    QStringLiteral("--script"), script(QStringLiteral("load 12.345 3\n"))});
        const QString path = sim.line();
        QVERIFY2(path.startsWith(QStringLiteral("/dev/")), qPrintable(path));
        PortMap map(false);
        map.add(QStringLiteral("COM1"), path);
        installPortMap(map);
        // Neither the capture protocol nor the read command is put back afterwards, so a scale
        // case added below would find them set.
        Query(QStringLiteral("UPDATE korva_pcp.parametro_balanca_item SET comunicacao = 'S', porta = 'COM1', "
                             "ip = NULL, ip_porta = NULL, protocolo_captura_peso = 1, comando_leitura_balanca = 5 "
                             "WHERE id_parametro_balanca_item = 1"))
            .exec();
        StationScales station(kEmpresa, kEstacao);
        station.abrirQryBalanca();
        station.CriarListaDeBalancas();
        TBalanca objBalanca;
        QList<Reading> readings;
        connect(&station.ComDataPacketBalanca(), &PacketReader::packet, this, [&](const QString& frame) {
            objBalanca.processarString(frame);
            readings.append({objBalanca.Peso(), objBalanca.PesoEstavel()});
        });
        const ScaleChoice choice = station.cmbBalancaClick(0, true, objBalanca);
        // The optional must hold a value and that value must be false; an empty one would fail the
        // comparison.
        QCOMPARE(choice.automaticVisible, std::optional<bool>(false));

        QTest::qWait(150);
        QVERIFY(readings.isEmpty()); // nothing without a request
        for (int request = 1; request <= 4; ++request) {
            station.solicitarPeso();
            // Each answer is awaited before the next request goes out, so the number of readings
            // has to equal the number of requests.
            QTRY_COMPARE(readings.size(), request);
        }
        // Leaves time for a surplus answer to arrive, which would push the count above four.
        QTest::qWait(100);
        QCOMPARE(readings.size(), 4);
        // The script gives the load three steps to settle, so requests 1 to 3 return other weights
        // and the fourth returns 12.345. All four are reported as stable, although the first three
        // were taken while the load was moving.
        for (int i = 0; i < 3; ++i)
            QVERIFY(readings.at(i).estavel && readings.at(i).peso != 12.345); // moving, yet confirmed
        QVERIFY(readings.at(3).estavel && readings.at(3).peso == 12.345);
        QVERIFY(operador.texts().isEmpty());
    }

    void demo_reader_receives_the_reader_simulator()
    {
        korva::test::ScriptedOperator operador;
        // The simulator receives a backslash and the letter r as two characters and turns them
        // into a carriage return itself, as the packets below show.
        SimRun sim({QStringLiteral("reader"), QStringLiteral("--pty"), QStringLiteral("--stop"), QStringLiteral("\\r")});
        const QString path = sim.line();
        QVERIFY2(path.startsWith(QStringLiteral("/dev/")), qPrintable(path));
        TParametrizacaoPeriferico p;
        // Loaded before the map is built, because the port name in the record is the key under
        // which the simulator's terminal is entered. The record itself stays unchanged.
        CarregarParametrizacaoPeriferico(kEmpresa, kEstacao, 0, p);
        PortMap map(false);
        map.add(p.PortaComunicacaoLeitor, path); // the demo names a USB adapter
        installPortMap(map);
        SerialChannel porta(nullptr, readerPortDefaults());
        PacketReader pacote;
        QSignalSpy packets(&pacote, &PacketReader::packet);
        QVERIFY(AbrirPortaLeitor(porta, pacote, p));
        sim.send("7891000100\nR12345\n");
        QTRY_COMPARE(packets.count(), 2);
        QCOMPARE(packets.at(0).at(0).toString(), QStringLiteral("7891000100\r"));
        QCOMPARE(packets.at(1).at(0).toString(), QStringLiteral("R12345\r"));
        FecharPorta(porta);
        QVERIFY(operador.texts().isEmpty());
    }

    void printer_simulator_stores_raw_jobs_as_numbered_files()
    {
        QTemporaryDir folder;
        SimRun sim({QStringLiteral("printer"), QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--dir"),
                    folder.path()});
        const quint16 port = announcedPort(sim.line());
        QVERIFY(port > 0);
        // The second job ends in a zero byte and 0xff, 18 bytes in all, so a simulator that
        // handled jobs as text would store or count it wrongly.
        const QList<QByteArray> jobs{QByteArrayLiteral("^XA^FO50,50^FDCAIXA 0001^FS^XZ"),
                                     QByteArrayLiteral("^XA^FDdois^FS^XZ") + QByteArray(1, '\0') + char(0xff)};
        for (qsizetype i = 0; i < jobs.size(); ++i) {
            QTcpSocket client;
            client.connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(client.waitForConnected(2000));
            client.write(jobs.at(i));
            client.disconnectFromHost();
            // A socket that has already disconnected would make waitForDisconnected return false,
            // so the wait is skipped in that state.
            if (client.state() != QAbstractSocket::UnconnectedState)
                QVERIFY(client.waitForDisconnected(2000));
            // The number is padded with zeros to four digits and starts at one, so the first job
            // is job-0001.prn.
            const QString file = folder.filePath(QStringLiteral("job-%1.prn").arg(i + 1, 4, 10, QChar(u'0')));
            // The simulator's report is read before the file is opened, so the job has been stored
            // by the time its bytes are compared.
            QCOMPARE(sim.line(), QStringLiteral("job %1 (%2 bytes)").arg(file).arg(jobs.at(i).size()));
            QFile stored(file);
            QVERIFY(stored.open(QIODevice::ReadOnly));
            QCOMPARE(stored.readAll(), jobs.at(i));
        }
    }
};

KORVA_TEST(CommissioningTest)
#include "commissioning_test.moc"
