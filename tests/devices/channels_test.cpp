/*
 * Exercises opening, framing and closing of serial and TCP peripheral channels against
 * pseudo-terminals and loopback sockets, so no hardware is needed. initTestCase maps COM5 to the
 * scale's terminal and COM6 to the reader's; the cases open channels by those names, write bytes
 * at the far end of the pair and wait for packets. A scripted operator collects the messages shown
 * to the user, so a case can check the exact warnings besides the result. Closing a serial port
 * with FecharPorta saves PORT.INI in the peripheral folder, and the cases share that file: one
 * that depends on it first removes it, writes it or closes a port itself.
 */
#include "devices/pty_pair.h"
#include "devices/port_map.h"
#include "devices/rotinas.h"
#include "devices/scale_simulator.h"
#include "devices/serial_settings.h"
#include "devices/text_routines.h"
#include "scripted_operator.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

using namespace korva::devices;

namespace {

// The record always asks for 9600 baud without parity. Cases that clear Parametrizado afterwards
// keep these values in it, so any other rate on the channel shows that the record's line settings
// were ignored.
TParametrizacaoPeriferico serialScale(const QString& port)
{
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.PortaComunicacao = port;
    p.BitsSegundos = 9600;
    p.BitsDados = 8;
    p.BitsParada = 1;
    p.Paridade = ppNenhum;
    p.balancaComunicacao = QStringLiteral("S");
    return p;
}

// The line settings the device itself holds, read from the terminal. A pseudo-terminal keeps the
// rate and the stop bits it is given; it always runs 8 data bits without parity.
termios deviceTermios(const QString& path)
{
    // Zero-filled, so a device that cannot be opened reads as speed B0 and matches none of the
    // rates listed in speedFor.
    termios t{};
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process, and
    // O_NONBLOCK keeps the open from waiting for a carrier.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        ::tcgetattr(fd, &t);
        ::close(fd);
    }
    return t;
}

// termios reports speeds as B constants, which need not equal the number of bauds, so the expected
// rate has to be translated before comparing. A new rate in a data table that opens a port needs
// its own case here, or it is compared with B0.
speed_t speedFor(int baud)
{
    switch (baud) {
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    default: return B0;
    }
}

// The placeholder takes the port name for a serial device, or address and port joined by a colon
// for a TCP scale.
const QString kIndisponivel =
    QStringLiteral("Porta de Comunicação parametrizada \"%1\" não existe ou está indisponível.");

// A loopback port that neither accepts nor refuses, as a scale that does not answer: its queue of
// one connection is taken, so the kernel drops every further connection request.
class SilentPort {
public:
    // Any failing step returns early and leaves m_valid false, so callers check isValid before
    // they use the port.
    SilentPort()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port field is still zero here, so bind lets the kernel pick a free port and
        // getsockname reads the chosen one back into address.
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(m_listener, 0) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // This connection completes in the kernel and is never accepted, so it goes on occupying
        // the queue for as long as the listener exists.
        m_filler.connectToHost(QHostAddress::LocalHost, m_port);
        m_valid = m_filler.waitForConnected(2000);
    }
    ~SilentPort()
    {
        if (m_listener >= 0)
            ::close(m_listener);
    }
    bool isValid() const { return m_valid; }
    quint16 port() const { return m_port; }

private:
    // -1 marks a socket that was never created; 0 would be a valid descriptor, hence the
    // comparison with >= 0 before closing.
    int m_listener = -1;
    quint16 m_port = 0;
    bool m_valid = false;
    QTcpSocket m_filler;
};

} // namespace

// Qt Test runs initTestCase first and cleanupTestCase last, and calls a slot once for each row
// that the slot of the same name ending in _data has added.
class ChannelsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Both pairs live as long as the fixture, because the installed port map refers to their slave
    // paths in each case that opens COM5 or COM6.
    std::unique_ptr<PtyPair> m_scale;
    std::unique_ptr<PtyPair> m_reader;

    // Worked out on each call, since the folder follows TMPDIR, which initTestCase sets only after
    // this object has been constructed.
    QString portIni() const { return QDir(PastaTemporariaPerifericos()).filePath(QStringLiteral("PORT.INI")); }

private Q_SLOTS:
    void initTestCase()
    {
        // The peripheral folder lives under the temporary folder: keep it inside the test's own.
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        m_scale = std::make_unique<PtyPair>();
        m_reader = std::make_unique<PtyPair>();
        QVERIFY(m_scale->isValid() && m_reader->isValid());
        // COM9 gets no entry, which is what the missing device rows and the availability check
        // rely on.
        PortMap map(false);
        map.add(QStringLiteral("COM5"), m_scale->slavePath());
        map.add(QStringLiteral("COM6"), m_reader->slavePath());
        installPortMap(map);
    }
    // The installed map is not tied to this object, so it is replaced here; otherwise it would go
    // on naming terminals that disappear with the fixture.
    void cleanupTestCase() { installPortMap(PortMap::fromEnvironment()); }

    void peripheral_folder_is_created_under_the_users_private_folder()
    {
        const QString pasta = PastaTemporariaPerifericos();
        // For user id 1000 the folder ends in korva-1000/TESSELAR/. The closing slash is part of
        // the returned value.
        QCOMPARE(pasta, m_tmp.filePath(QStringLiteral("korva-%1/TESSELAR/").arg(::geteuid())));
        QVERIFY(QFileInfo(pasta).isDir());
    }

    void scale_port_delivers_framed_packets_and_saves_its_settings_on_close()
    {
        korva::test::ScriptedOperator operador;
        SerialChannel porta(nullptr, scalePortDefaults());
        PacketReader pacote;
        pacote.attach(&porta);
        // Only a stop string is set, so a packet runs from the end of the previous one up to and
        // including the newline.
        pacote.setStopString(QStringLiteral("\n"));
        QSignalSpy packets(&pacote, &PacketReader::packet);

        QVERIFY(AbrirPortaBalanca(porta, serialScale(QStringLiteral("COM5"))));
        QVERIFY(porta.isConnected());
        QVERIFY(m_scale->write(scaleFrame(ScaleModel::Generic, 1.5, false)));
        // The second frame is cut after four bytes: S012 goes out first and .345 with its line
        // ending follows. The reader has to hold the first piece until the newline arrives, giving
        // two packets and not three.
        QVERIFY(m_scale->write(scaleFrame(ScaleModel::Generic, 12.345, true).left(4)));
        QVERIFY(m_scale->write(scaleFrame(ScaleModel::Generic, 12.345, true).mid(4)));
        // The wait runs the event loop, which the channel needs to take in the bytes and emit its
        // packets.
        QTRY_COMPARE(packets.count(), 2);
        QCOMPARE(packets.at(1).at(0).toString(), QStringLiteral("S012.345\r\n"));

        // With the old file gone, the load below can succeed only on what FecharPorta writes.
        QFile::remove(portIni());
        FecharPorta(porta);
        QVERIFY(!porta.isConnected());
        SerialSettings saved;
        QVERIFY(saved.load(portIni()));
        // The saved name is the one the channel was opened with, not the path of the terminal
        // behind it.
        QCOMPARE(saved.portName, QStringLiteral("COM5"));
        QCOMPARE(saved.baudRate, 9600);
        QVERIFY(operador.texts().isEmpty());
    }

    // Only a named port that does not exist is worth a warning. An empty name is refused in
    // silence, whether or not the record is parameterised.
    void scale_port_refusals_data()
    {
        QTest::addColumn<bool>("parametrizado");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("missing device") << true << "COM9" << QStringList{kIndisponivel.arg(QStringLiteral("COM9"))};
        QTest::newRow("no port named") << true << "" << QStringList{};
        QTest::newRow("not parameterised") << false << "" << QStringList{};
    }
    void scale_port_refusals()
    {
        QFETCH(bool, parametrizado);
        QFETCH(QString, port);
        QFETCH(QStringList, messages);
        korva::test::ScriptedOperator operador;
        SerialChannel porta;
        TParametrizacaoPeriferico p = serialScale(port);
        p.Parametrizado = parametrizado;
        QVERIFY(!AbrirPortaBalanca(porta, p));
        QVERIFY(!porta.isConnected());
        QCOMPARE(operador.texts(), messages);
        // The loop has nothing to check in the two silent rows, so title and kind are verified by
        // the missing device row alone.
        for (const auto& message : operador.messages()) {
            QCOMPARE(message.title, QStringLiteral(".:: Advertência ::."));
            QCOMPARE(message.kind, korva::platform::MessageKind::Warning);
        }
    }

    // A plain DeviceChannel is neither serial nor TCP, so both opening routines refuse it although
    // the record itself names a port that exists. The text is expected twice, once for each call.
    void unknown_device_is_refused()
    {
        korva::test::ScriptedOperator operador;
        DeviceChannel other;
        PacketReader pacote;
        QVERIFY(!AbrirPortaBalanca(other, serialScale(QStringLiteral("COM5"))));
        QVERIFY(!AbrirPortaLeitor(other, pacote, serialScale(QStringLiteral("COM5"))));
        const QString text = QStringLiteral("Dispositivo desconhecido.\rEntre em contato com o suporte técnico!");
        QCOMPARE(operador.texts(), (QStringList{text, text}));
    }

    void reader_packets_use_the_configured_strings()
    {
        korva::test::ScriptedOperator operador;
        TParametrizacaoPeriferico p;
        p.Parametrizado = true;
        p.PortaComunicacaoLeitor = QStringLiteral("COM6");
        p.BitsSegundosLeitor = 9600;
        p.BitsDadosLeitor = 8;
        p.BitsParadaLeitor = 1;
        p.StringInicioLeitor = QStringLiteral("[");
        p.StringFimLeitor = QStringLiteral("]\r");
        SerialChannel porta(nullptr, readerPortDefaults());
        PacketReader pacote;
        QSignalSpy packets(&pacote, &PacketReader::packet);
        QVERIFY(AbrirPortaLeitor(porta, pacote, p));
        // The x before the start string is dropped, and the second code arrives in two pieces,
        // [R123 and 45] with its carriage return. Both delimiters stay in the packets handed on.
        QVERIFY(m_reader->write("x[7891000100]\r[R123"));
        QVERIFY(m_reader->write("45]\r"));
        QTRY_COMPARE(packets.count(), 2);
        QCOMPARE(packets.at(0).at(0).toString(), QStringLiteral("[7891000100]\r"));
        QCOMPARE(packets.at(1).at(0).toString(), QStringLiteral("[R12345]\r"));
        FecharPorta(porta);

        // Without a parameter row the reader takes its port from PORT.INI (saved on close).
        PacketReader outro;
        // Neither this channel nor the empty record is given a port name here, so COM6 can only
        // come from the file saved by the FecharPorta above.
        SerialChannel semParametro;
        TParametrizacaoPeriferico vazio;
        QVERIFY(AbrirPortaLeitor(semParametro, outro, vazio));
        QCOMPARE(semParametro.portName(), QStringLiteral("COM6"));
        FecharPorta(semParametro);
        QVERIFY(operador.texts().isEmpty());
    }

    // The rows pin the order of precedence. The port name comes from the record when it has one.
    // The line settings come from the record only if it is parameterised, else from PORT.INI, else
    // from what the channel already holds.
    void scale_port_falls_back_to_port_ini_data()
    {
        QTest::addColumn<bool>("parametrizado");
        QTest::addColumn<bool>("portIniSaved");
        QTest::addColumn<QString>("recordPort");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("portName");
        QTest::addColumn<int>("baud");
        QTest::addColumn<QSerialPort::Parity>("parity");
        // PORT.INI holds COM6 at 19200 baud, odd parity; the port's own defaults are 4800, even.
        QTest::newRow("PORT.INI settings on the record's port")
            << false << true << "COM5" << true << "COM5" << 19200 << QSerialPort::OddParity;
        QTest::newRow("no PORT.INI: the port's own settings")
            << false << false << "COM5" << true << "COM5" << 4800 << QSerialPort::EvenParity;
        // Loading PORT.INI also replaces the channel's port name, so COM6 shows up here, yet the
        // saved name alone is not enough to open the port.
        QTest::newRow("no port named: settings loaded, port stays closed")
            << false << true << "" << false << "COM6" << 19200 << QSerialPort::OddParity;
        QTest::newRow("parameterised: PORT.INI is not read")
            << true << true << "COM5" << true << "COM5" << 9600 << QSerialPort::NoParity;
    }
    void scale_port_falls_back_to_port_ini()
    {
        QFETCH(bool, parametrizado);
        QFETCH(bool, portIniSaved);
        QFETCH(QString, recordPort);
        QFETCH(bool, opens);
        QFETCH(QString, portName);
        QFETCH(int, baud);
        QFETCH(QSerialPort::Parity, parity);
        korva::test::ScriptedOperator operador;
        // Both earlier cases and the previous row can leave a PORT.INI behind when they close
        // their port, so each row starts by removing it.
        QFile::remove(portIni());
        if (portIniSaved) {
            SerialSettings ini;
            ini.portName = QStringLiteral("COM6");
            ini.baudRate = 19200;
            ini.parity = QSerialPort::OddParity;
            QVERIFY(ini.save(portIni()));
        }
        SerialChannel porta(nullptr, scalePortDefaults());
        TParametrizacaoPeriferico p = serialScale(recordPort);
        p.Parametrizado = parametrizado;

        QCOMPARE(AbrirPortaBalanca(porta, p), opens);
        QCOMPARE(porta.isConnected(), opens);
        QCOMPARE(porta.portName(), portName);
        QCOMPARE(porta.settings().baudRate, baud);
        QCOMPARE(porta.settings().parity, parity);
        if (opens) {
            // Reads the rate from the terminal itself, so the settings are shown to have reached
            // the device and not just the channel object. This has to happen before the port is
            // closed.
            const termios line = deviceTermios(m_scale->slavePath());
            QCOMPARE(::cfgetospeed(&line), speedFor(baud));
        }
        // Runs for the row that never opened as well, and the check below confirms that closing
        // such a port shows the operator nothing.
        FecharPorta(porta);
        QVERIFY(operador.texts().isEmpty());
    }

    // Parity and stop bits are taken one by one, so a rate that is not accepted does not void the
    // rest of the record. The rate, parity and stop bits of the missing device row are never
    // compared, as the case returns once the opening has failed.
    void reader_port_takes_the_reader_settings_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("bitsSegundos");
        QTest::addColumn<int>("paridade");
        QTest::addColumn<double>("bitsParada");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("baud");
        QTest::addColumn<QSerialPort::Parity>("parity");
        QTest::addColumn<bool>("twoStopBits");
        // The channel runs at 19200 before the reader settings are applied.
        QTest::newRow("reader rate, even parity, two stop bits")
            << "COM6" << 4800 << int(ppPar) << 2.0 << true << 4800 << QSerialPort::EvenParity << true;
        // 1200 is not taken and the channel stays at 19200, but the odd parity from the same
        // record still applies.
        QTest::newRow("scale-only rate keeps the port's rate")
            << "COM6" << 1200 << int(ppImpar) << 1.0 << true << 19200 << QSerialPort::OddParity << false;
        // A stop bit value of 3.0 is expected to end up as two stop bits on the line.
        QTest::newRow("rate above the reader list keeps it too")
            << "COM6" << 115200 << int(ppNenhum) << 3.0 << true << 19200 << QSerialPort::NoParity << true;
        QTest::newRow("missing device")
            << "COM9" << 9600 << int(ppNenhum) << 1.0 << false << 19200 << QSerialPort::NoParity << false;
    }
    void reader_port_takes_the_reader_settings()
    {
        QFETCH(QString, port);
        QFETCH(int, bitsSegundos);
        QFETCH(int, paridade);
        QFETCH(double, bitsParada);
        QFETCH(bool, opens);
        QFETCH(int, baud);
        QFETCH(QSerialPort::Parity, parity);
        QFETCH(bool, twoStopBits);
        korva::test::ScriptedOperator operador;
        SerialSettings atual = readerPortDefaults();
        // No row asks for 19200, so finding it after the opening means that the channel kept its
        // own rate.
        atual.baudRate = 19200;
        SerialChannel porta(nullptr, atual);
        PacketReader pacote;
        TParametrizacaoPeriferico p;
        p.Parametrizado = true;
        p.PortaComunicacaoLeitor = port;
        p.BitsSegundosLeitor = bitsSegundos;
        p.BitsDadosLeitor = 8;
        p.BitsParadaLeitor = bitsParada;
        p.ParidadeLeitor = TParidadePeriferico(paridade);
        p.StringFimLeitor = QStringLiteral("\r");

        QCOMPARE(AbrirPortaLeitor(porta, pacote, p), opens);
        QCOMPARE(operador.texts(), opens ? QStringList{} : QStringList{kIndisponivel.arg(port)});
        if (!opens)
            return;
        // The case never calls attach: AbrirPortaLeitor itself has to connect the packet reader to
        // the channel.
        QCOMPARE(pacote.channel(), &porta);
        QCOMPARE(porta.settings().baudRate, baud);
        QCOMPARE(porta.settings().parity, parity);
        const termios line = deviceTermios(m_reader->slavePath());
        QCOMPARE(::cfgetospeed(&line), speedFor(baud));
        // CSTOPB is the termios flag for two stop bits. Parity is compared on the channel's
        // settings only, because the pseudo-terminal would not show it.
        QCOMPARE(bool(line.c_cflag & CSTOPB), twoStopBits);
        FecharPorta(porta);
    }

    void reader_discard_null_switch_data()
    {
        QTest::addColumn<bool>("discard");
        QTest::addColumn<QByteArray>("packet");
        QTest::newRow("discarding while a label is read") << true << QByteArray("[1234]\r");
        // The literal is split because \034 would be read as a single octal escape. The length of
        // 8 is given because the zero byte would otherwise end the text after [12.
        QTest::newRow("received again afterwards") << false << QByteArray("[12\0" "34]\r", 8);
    }
    void reader_discard_null_switch()
    {
        QFETCH(bool, discard);
        QFETCH(QByteArray, packet);
        korva::test::ScriptedOperator operador;
        TParametrizacaoPeriferico p;
        p.Parametrizado = true;
        p.PortaComunicacaoLeitor = QStringLiteral("COM6");
        p.StringInicioLeitor = QStringLiteral("[");
        p.StringFimLeitor = QStringLiteral("]\r");
        SerialChannel porta(nullptr, readerPortDefaults());
        PacketReader pacote;
        pacote.setDiscardNull(!discard); // the switch flips on the open port below
        QSignalSpy packets(&pacote, &PacketReader::packet);
        QVERIFY(AbrirPortaLeitor(porta, pacote, p));
        pacote.setDiscardNull(discard);

        // Zero bytes are sent before the start string, inside the label and after the stop string.
        // The outer two fall outside the frame in both rows; only the one between 12 and 34 tells
        // them apart, giving [1234] when discarded and eight bytes when kept.
        QVERIFY(m_reader->write(QByteArray("\0[12\0", 5)));
        QVERIFY(m_reader->write(QByteArray("34]\r\0", 5)));
        QTRY_COMPARE(packets.count(), 1);
        QCOMPARE(packets.at(0).at(0).toString().toLatin1(), packet);
        FecharPorta(porta);
        QVERIFY(operador.texts().isEmpty());
    }

    void tcp_scale_connects_and_reads_without_framing()
    {
        korva::test::ScriptedOperator operador;
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        TcpChannel socket;
        QSignalSpy reads(&socket, &TcpChannel::textReceived);
        TParametrizacaoPeriferico p;
        p.balancaComunicacao = QStringLiteral("I");
        p.balancaIP = QStringLiteral("127.0.0.1");
        p.balancaIpPorta = server.serverPort();
        // For a TCP scale the opening returns false even with a server listening.
        // VerificarConexaoBalanca is what confirms the connection, so false here must not be read
        // as a failure.
        QVERIFY(!AbrirPortaBalanca(socket, p));
        QVERIFY(VerificarConexaoBalanca(socket));
        // The connection may already be queued at the server, and waiting for a new one would then
        // time out, so the queue is looked at first.
        QVERIFY(server.hasPendingConnections() || server.waitForNewConnection(1000));
        // The returned socket is a child of the server and is deleted with it.
        QTcpSocket* peer = server.nextPendingConnection();
        // Split because a hex escape takes in all hex digits that follow, so E01 would become part
        // of the \x02 escape.
        peer->write("\x02" "E01");
        peer->flush();
        // The first piece must be received before the second is written, or the two could merge
        // into a single read. The pieces then come out as two texts, although together they form
        // one frame from \x02 to \x03.
        QTRY_COMPARE(reads.count(), 1);
        peer->write("2345\x03");
        peer->flush();
        QTRY_COMPARE(reads.count(), 2);
        QCOMPARE(reads.at(0).at(0).toString(), QStringLiteral("\x02" "E01"));
        QCOMPARE(reads.at(1).at(0).toString(), QStringLiteral("2345\x03"));

        // The scale going away raises nothing at the operator.
        peer->abort();
        QTRY_VERIFY(!socket.isActive());
        FecharPorta(socket);
        QVERIFY(operador.texts().isEmpty());
    }

    void tcp_scale_that_cannot_be_reached_is_reported()
    {
        korva::test::ScriptedOperator operador;
        quint16 closedPort = 0;
        {
            // Listening on port 0 yields a free port number, and leaving the block closes the
            // listener, so a connection to that port is refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
        }
        TcpChannel socket;
        TParametrizacaoPeriferico p;
        p.balancaIP = QStringLiteral("127.0.0.1");
        p.balancaIpPorta = closedPort;
        AbrirPortaBalanca(socket, p);
        QVERIFY(!VerificarConexaoBalanca(socket));
        // First the opening with the socket's own error, then the check of the connection.
        const QString endereco = QStringLiteral("127.0.0.1:%1").arg(closedPort);
        QCOMPARE(operador.texts(),
                 (QStringList{QStringLiteral("Não foi possível abrir a porta de comunicação \"%1\r%2")
                                  .arg(endereco, socket.errorString()),
                              kIndisponivel.arg(endereco)}));
        // Without this the comparison above would also pass if the socket had no error text at
        // all, as both sides would then be empty.
        QVERIFY(!socket.errorString().isEmpty());
        for (const auto& message : operador.messages()) {
            QCOMPARE(message.kind, korva::platform::MessageKind::Warning);
            QCOMPARE(message.title, QStringLiteral(".:: Advertência ::."));
        }
    }

    // The attempt is still under way when both waits are over: the opening says nothing, the
    // check tells the port unavailable, and neither waits past its bound.
    void tcp_scale_that_does_not_answer_is_reported_as_unavailable()
    {
        korva::test::ScriptedOperator operador;
        SilentPort scale;
        QVERIFY(scale.isValid());
        TcpChannel socket;
        TParametrizacaoPeriferico p;
        p.balancaIP = QStringLiteral("127.0.0.1");
        p.balancaIpPorta = scale.port();
        QVERIFY(!AbrirPortaBalanca(socket, p));
        // Checked between the two calls, so the one message found further down is known to come
        // from VerificarConexaoBalanca.
        QVERIFY(operador.texts().isEmpty());
        QVERIFY(!VerificarConexaoBalanca(socket));
        // The check reports the port unavailable but leaves the attempt running; it does not abort
        // it.
        QVERIFY(socket.isConnecting());
        QCOMPARE(operador.texts(), QStringList{kIndisponivel.arg(QStringLiteral("127.0.0.1:%1").arg(scale.port()))});
        FecharPorta(socket);
    }

    void port_availability_follows_the_device()
    {
        QVERIFY(PortaSerialDisponivel(QStringLiteral("COM5")));
        QVERIFY(!PortaSerialDisponivel(QStringLiteral("COM9")));
        QVERIFY(!PortaSerialDisponivel(QString()));
    }
    // A delimiter code outside a byte names a character the device cannot send: nothing is framed,
    // rather than framing on some other character.
    void delimiter_codes_outside_a_byte_frame_nothing_data()
    {
        QTest::addColumn<int>("inicio");
        QTest::addColumn<int>("fim");
        // Cut down to one byte, 300 would turn into 44, a comma, and 32767 into 255, so a plain
        // narrowing would frame on an unrelated character.
        QTest::newRow("start beyond a byte") << 300 << 13;
        QTest::newRow("negative start") << -1 << 13;
        QTest::newRow("stop at the top of the range") << 2 << 32767;
        QTest::newRow("negative stop") << 2 << -32768;
    }
    void delimiter_codes_outside_a_byte_frame_nothing()
    {
        QFETCH(int, inicio);
        QFETCH(int, fim);
        SerialChannel porta(nullptr, scalePortDefaults());
        porta.setPortName(QStringLiteral("COM5"));
        // Opened directly and not through AbrirPortaBalanca, because only the framing matters
        // here.
        QVERIFY(porta.open());
        PacketReader pacote;
        pacote.attach(&porta);
        pacote.setStartString(delimiterText(inicio));
        pacote.setStopString(delimiterText(fim));
        QSignalSpy received(&porta, &SerialChannel::bytesReceived);
        QSignalSpy packets(&pacote, &PacketReader::packet);
        // A question mark is the usual replacement for a character Latin-1 lacks. Were the start
        // code turned into one, ?S012.345? and its carriage return would be framed; were the stop
        // code turned into one, the text from the first \x02 to the last question mark would be.
        QVERIFY(m_scale->write(QByteArrayLiteral("?S012.345?\r\x02S012.345\r\x02?\r")));
        // A count of zero packets means something only once the bytes have arrived, so the case
        // waits for them and then a little longer to catch a late packet.
        QTRY_VERIFY(!received.isEmpty());
        QTest::qWait(50);
        QCOMPARE(packets.count(), 0);
        porta.close();
    }
};

// The class is defined in a source file, so its generated moc code has to be included after it;
// without that its slots could not be found and the program would not link.
KORVA_TEST(ChannelsTest)
#include "channels_test.moc"
