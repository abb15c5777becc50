/*
 * Checks the steps that turn a station's stored serial parameters into settings for a real port.
 * Texts become parity and flow control, numbers become baud rate, data bits and stop bits laid
 * over existing settings, and a COM name becomes a device path. Settings are also written to an
 * INI file and read back. The tests share no state, and most are tables in which a row gives the
 * input and the result expected.
 */
#include "devices/parametrizacao_periferico.h"
#include "devices/port_map.h"
#include "devices/serial_settings.h"
#include "test_registry.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace korva::devices;

class SerialSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void texts_map_to_parity_and_flow_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("paridade");
        QTest::addColumn<int>("fluxo");
        // Every text goes through both conversions, so one row checks two results. A text that
        // parity does not know gives ppEspaco, and one that flow control does not know gives
        // cfNenhum.
        QTest::newRow("none") << "Nenhum" << int(ppNenhum) << int(cfNenhum);
        QTest::newRow("even / hardware") << "par" << int(ppPar) << int(cfNenhum);
        QTest::newRow("odd in lower case") << "ímpar" << int(ppImpar) << int(cfNenhum);
        // The accent counts although the case does not: ímpar is odd, while IMPAR is an unknown
        // text and falls to ppEspaco.
        QTest::newRow("odd without accent") << "IMPAR" << int(ppEspaco) << int(cfNenhum);
        QTest::newRow("mark") << "MARCA" << int(ppMarca) << int(cfNenhum);
        QTest::newRow("empty") << "" << int(ppEspaco) << int(cfNenhum);
        QTest::newRow("hardware") << "hardware" << int(ppEspaco) << int(cfHardware);
        QTest::newRow("software") << "SOFTWARE" << int(ppEspaco) << int(cfSoftware);
        QTest::newRow("xonxoff") << "XONXOFF" << int(ppEspaco) << int(cfNenhum);
    }
    void texts_map_to_parity_and_flow()
    {
        QFETCH(QString, texto);
        QFETCH(int, paridade);
        QFETCH(int, fluxo);
        QCOMPARE(int(paridadeDeTexto(texto)), paridade);
        QCOMPARE(int(controleFluxoDeTexto(texto)), fluxo);
    }

    void parameters_map_to_port_settings_data()
    {
        QTest::addColumn<bool>("reader");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<double>("stopBits");
        QTest::addColumn<int>("expectedBaud");
        QTest::addColumn<int>("expectedDataBits");
        QTest::addColumn<int>("expectedStop");
        QTest::newRow("scale 9600 8 1") << false << 9600 << 8 << 1.0 << 9600 << 8 << int(QSerialPort::OneStop);
        QTest::newRow("scale 1200, 1.5 stop") << false << 1200 << 7 << 1.5 << 1200 << 7 << int(QSerialPort::OneAndHalfStop);
        // A rate or data size that is not accepted leaves the current value in place: 1234 gives
        // 4800 and 9 gives 7, both taken from the settings passed in.
        QTest::newRow("scale odd rate and bits unchanged, 3 stop is two") << false << 1234 << 9 << 3.0 << 4800 << 7 << int(QSerialPort::TwoStop);
        QTest::newRow("reader 4800") << true << 4800 << 8 << 1.0 << 4800 << 8 << int(QSerialPort::OneStop);
        // The scale accepts 1200 but the reader does not, so here the rate stays at 4800 while the
        // 5 data bits are taken over.
        QTest::newRow("reader 1200 unchanged") << true << 1200 << 5 << 2.0 << 4800 << 5 << int(QSerialPort::TwoStop);
        QTest::newRow("reader 115200 unchanged") << true << 115200 << 0 << 0.0 << 4800 << 7 << int(QSerialPort::TwoStop);
    }
    void parameters_map_to_port_settings()
    {
        QFETCH(bool, reader);
        QFETCH(int, baud);
        QFETCH(int, dataBits);
        QFETCH(double, stopBits);
        QFETCH(int, expectedBaud);
        QFETCH(int, expectedDataBits);
        QFETCH(int, expectedStop);
        TParametrizacaoPeriferico p;
        // Scale and reader fields get the same values, so whichever of the two functions the row
        // picks has the row's numbers to work on.
        p.PortaComunicacao = p.PortaComunicacaoLeitor = QStringLiteral("COM2");
        p.BitsSegundos = p.BitsSegundosLeitor = baud;
        p.BitsDados = p.BitsDadosLeitor = dataBits;
        p.BitsParada = p.BitsParadaLeitor = stopBits;
        // Mark differs from the even parity of the starting settings, so the check at the end
        // shows that the parity came from the parameters.
        p.Paridade = p.ParidadeLeitor = ppMarca;
        p.ControleFluxo = p.ControleFluxoLeitor = cfSoftware;
        const SerialSettings current = scalePortDefaults(); // 4800 7 E 2
        const SerialSettings s = reader ? readerSettings(p, current) : scaleSettings(p, current);
        QCOMPARE(s.portName, QStringLiteral("COM2"));
        QCOMPARE(s.baudRate, expectedBaud);
        QCOMPARE(int(s.dataBits), expectedDataBits);
        QCOMPARE(int(s.stopBits), expectedStop);
        QCOMPARE(s.parity, QSerialPort::MarkParity);
        QCOMPARE(s.flowControl, QSerialPort::SoftwareControl);
    }

    void settings_round_trip_through_ini()
    {
        QTemporaryDir dir;
        SerialSettings saved = scalePortDefaults();
        saved.portName = QStringLiteral("COM3");
        saved.flowControl = QSerialPort::HardwareControl;
        QVERIFY(saved.save(dir.filePath(QStringLiteral("PORT.INI"))));
        // Starts from a fresh object rather than a copy of the saved one, so the name and flow
        // control changed above can only come from the file.
        SerialSettings loaded;
        QVERIFY(loaded.load(dir.filePath(QStringLiteral("PORT.INI"))));
        QCOMPARE(loaded, saved);
        // A missing file is reported by the return value. This comes after the comparison, so it
        // cannot affect the loaded settings compared there.
        QVERIFY(!loaded.load(dir.filePath(QStringLiteral("missing.ini"))));
    }

    void port_names_resolve_to_devices_data()
    {
        QTest::addColumn<QString>("map");
        QTest::addColumn<bool>("defaults");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("device");
        QTest::newRow("COM1 default") << "" << true << "COM1" << "/dev/ttyS0";
        // Default names count from 1 and devices from 0, so COM12 becomes ttyS11; the lower-case
        // name is accepted too.
        QTest::newRow("COM12 default") << "" << true << "com12" << "/dev/ttyS11";
        // The entry in the map is preferred to the default, which would be ttyS1 for COM2, and the
        // spaces around the name and the path are ignored.
        QTest::newRow("mapped wins") << "COM1=/dev/ttyUSB0; COM2 = /dev/ttyUSB1" << true << "COM2" << "/dev/ttyUSB1";
        // With defaults off, a name missing from the map gives an empty path instead of a ttyS
        // device.
        QTest::newRow("no defaults") << "COM1=/dev/ttyUSB0" << false << "COM2" << "";
        // A path stored in capitals still leads to the existing device, whose real spelling is
        // returned. This matters because file names on Linux are case-sensitive.
        QTest::newRow("upper-cased path finds its case") << "" << true << "/DEV/NULL" << "/dev/null";
        QTest::newRow("unknown name") << "" << true << "LPT1" << "";
        QTest::newRow("blank") << "" << true << "  " << "";
    }
    void port_names_resolve_to_devices()
    {
        QFETCH(QString, map);
        QFETCH(bool, defaults);
        QFETCH(QString, name);
        QFETCH(QString, device);
        QCOMPARE(PortMap::parse(map, defaults).devicePath(name), device);
    }
};

KORVA_TEST(SerialSettingsTest)
#include "serial_settings_test.moc"
