#include "devices/pty_pair.h"
#include "devices/port_map.h"
#include "devices/rotinas.h"
#include "devices/scale_simulator.h"
#include "devices/serial_settings.h"
#include "scripted_operator.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace korva::devices;

namespace {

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

const QString kIndisponivel =
    QStringLiteral("Porta de Comunicação parametrizada \"%1\" não existe ou está indisponível.");

} // namespace

class ChannelsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::unique_ptr<PtyPair> m_scale;
    std::unique_ptr<PtyPair> m_reader;

    QString portIni() const { return m_tmp.filePath(QStringLiteral("TESSELAR/PORT.INI")); }

private Q_SLOTS:
    void initTestCase()
    {
        // The peripheral folder lives under the temporary folder: keep it inside the test's own.
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        m_scale = std::make_unique<PtyPair>();
        m_reader = std::make_unique<PtyPair>();
        QVERIFY(m_scale->isValid() && m_reader->isValid());
        PortMap map(false);
        map.add(QStringLiteral("COM5"), m_scale->slavePath());
        map.add(QStringLiteral("COM6"), m_reader->slavePath());
        installPortMap(map);
    }
    void cleanupTestCase() { installPortMap(PortMap::fromEnvironment()); }

    void peripheral_folder_is_created_under_the_temporary_folder()
    {
        const QString pasta = PastaTemporariaPerifericos();
        QCOMPARE(pasta, m_tmp.filePath(QStringLiteral("TESSELAR/")));
        QVERIFY(QFileInfo(pasta).isDir());
    }

    void scale_port_delivers_framed_packets_and_saves_its_settings_on_close()
    {
        korva::test::ScriptedOperator operador;
        SerialChannel porta(nullptr, scalePortDefaults());
        PacketReader pacote;
        pacote.attach(&porta);
        pacote.setStopString(QStringLiteral("\n"));
        QSignalSpy packets(&pacote, &PacketReader::packet);

        QVERIFY(AbrirPortaBalanca(porta, serialScale(QStringLiteral("COM5"))));
        QVERIFY(porta.isConnected());
        QVERIFY(m_scale->write(scaleFrame(ScaleModel::Generic, 1.5, false)));
        QVERIFY(m_scale->write(scaleFrame(ScaleModel::Generic, 12.345, true).left(4)));
        QVERIFY(m_scale->write(scaleFrame(ScaleModel::Generic, 12.345, true).mid(4)));
        QTRY_COMPARE(packets.count(), 2);
        QCOMPARE(packets.at(1).at(0).toString(), QStringLiteral("S012.345\r\n"));

        QFile::remove(portIni());
        FecharPorta(porta);
        QVERIFY(!porta.isConnected());
        SerialSettings saved;
        QVERIFY(saved.load(portIni()));
        QCOMPARE(saved.portName, QStringLiteral("COM5"));
        QCOMPARE(saved.baudRate, 9600);
        QVERIFY(operador.texts().isEmpty());
    }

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
        for (const auto& message : operador.messages()) {
            QCOMPARE(message.title, QStringLiteral(".:: Advertência ::."));
            QCOMPARE(message.kind, korva::platform::MessageKind::Warning);
        }
    }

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
        QVERIFY(m_reader->write("x[7891000100]\r[R123"));
        QVERIFY(m_reader->write("45]\r"));
        QTRY_COMPARE(packets.count(), 2);
        QCOMPARE(packets.at(0).at(0).toString(), QStringLiteral("[7891000100]\r"));
        QCOMPARE(packets.at(1).at(0).toString(), QStringLiteral("[R12345]\r"));
        FecharPorta(porta);

        // Without a parameter row the reader takes its port from PORT.INI (saved on close).
        PacketReader outro;
        SerialChannel semParametro;
        TParametrizacaoPeriferico vazio;
        QVERIFY(AbrirPortaLeitor(semParametro, outro, vazio));
        QCOMPARE(semParametro.portName(), QStringLiteral("COM6"));
        FecharPorta(semParametro);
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
        QVERIFY(!AbrirPortaBalanca(socket, p));
        QVERIFY(VerificarConexaoBalanca(socket));
        QVERIFY(server.hasPendingConnections() || server.waitForNewConnection(1000));
        QTcpSocket* peer = server.nextPendingConnection();
        peer->write("\x02" "E01");
        peer->flush();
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
        QCOMPARE(operador.texts(),
                 QStringList{kIndisponivel.arg(QStringLiteral("127.0.0.1:%1").arg(closedPort))});
        QVERIFY(!socket.lastError().isEmpty());
    }

    void port_availability_follows_the_device()
    {
        QVERIFY(PortaSerialDisponivel(QStringLiteral("COM5")));
        QVERIFY(!PortaSerialDisponivel(QStringLiteral("COM9")));
        QVERIFY(!PortaSerialDisponivel(QString()));
    }
};

KORVA_TEST(ChannelsTest)
#include "channels_test.moc"
