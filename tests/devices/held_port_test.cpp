/*
 * Checks that a serial port held by a separate process is refused with a warning and can be opened
 * once that process lets go. One pseudo-terminal, mapped to a COM name, serves all the data rows.
 * In each row a Holder starts the helper program on the device path, the test waits until the
 * helper says it has the device, and the scale and reader ports are then tried by their COM name.
 * Leaving the inner block ends the helper, and the same scale parameters must then work.
 */
#include "devices/port_map.h"
#include "devices/pty_pair.h"
#include "devices/rotinas.h"
#include "scripted_operator.h"
#include "test_registry.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace korva::devices;

namespace {

const QString kPorta = QStringLiteral("COM7");

// Scale and reader get the same port on purpose, so that one held device makes both openings fail.
TParametrizacaoPeriferico scaleAndReaderOn(const QString& port)
{
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.PortaComunicacao = port;
    p.BitsSegundos = 9600;
    p.BitsDados = 8;
    p.BitsParada = 1;
    p.balancaComunicacao = QStringLiteral("S");
    p.PortaComunicacaoLeitor = port;
    p.BitsSegundosLeitor = 9600;
    p.BitsDadosLeitor = 8;
    p.BitsParadaLeitor = 1;
    p.StringFimLeitor = QStringLiteral("\r");
    return p;
}

// Another program holding the device while the object lives.
class Holder {
public:
    Holder(const QString& mode, const QString& path)
    {
        m_process.setProgram(QStringLiteral(PORT_HOLDER_PATH));
        m_process.setArguments({mode, path});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~Holder()
    {
        // Closing its input lets the helper leave its read loop and undo the terminal's exclusive
        // mode before it exits. Killing it skips that step, and the mode could then outlast it on
        // a pseudo-terminal still open here, so the kill comes only after two seconds without an
        // exit.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool holding()
    {
        // Goes on until a full line is there or a wait fails, after five seconds without output or
        // when the helper has ended. A helper that could not take the device prints no such line,
        // so the result is then false.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {
        }
        return m_process.readLine().trimmed() == "held";
    }

private:
    QProcess m_process;
};

} // namespace

// A serial port that another program holds is reported to the operator as unavailable, the way a
// port opened without sharing elsewhere is, and opens again once that program lets it go.
class HeldPortTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::unique_ptr<PtyPair> m_device;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        m_device = std::make_unique<PtyPair>();
        QVERIFY(m_device->isValid());
        PortMap map(false);
        map.add(kPorta, m_device->slavePath());
        installPortMap(map);
    }
    void cleanupTestCase() { installPortMap(PortMap::fromEnvironment()); }

    void port_held_by_another_program_is_unavailable_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("a Qt program") << QStringLiteral("qt");
        QTest::newRow("an exclusive file lock") << QStringLiteral("flock");
        QTest::newRow("the terminal's exclusive mode") << QStringLiteral("exclusive");
    }
    void port_held_by_another_program_is_unavailable()
    {
        QFETCH(QString, mode);
        const TParametrizacaoPeriferico p = scaleAndReaderOn(kPorta);
        const QString aviso =
            QStringLiteral("Porta de Comunicação parametrizada \"COM7\" não existe ou está indisponível.");
        {
            Holder holder(mode, m_device->slavePath());
            // Without this wait the checks could run before the helper has the device and find the
            // port free.
            QVERIFY(holder.holding());
            QVERIFY(!PortaSerialDisponivel(kPorta));

            korva::test::ScriptedOperator operador;
            SerialChannel balanca(nullptr, scalePortDefaults());
            QVERIFY(!AbrirPortaBalanca(balanca, p));
            QVERIFY(!balanca.isConnected());
            SerialChannel leitor(nullptr, readerPortDefaults());
            PacketReader pacote;
            QVERIFY(!AbrirPortaLeitor(leitor, pacote, p));
            QVERIFY(!leitor.isConnected());
            // One warning for the scale and one for the reader, with the same text because they
            // share the port. The availability query above is made before the operator exists and
            // is not part of this count.
            QCOMPARE(operador.texts(), (QStringList{aviso, aviso}));
            for (const auto& message : operador.messages()) {
                QCOMPARE(message.title, QStringLiteral(".:: Advertência ::."));
                QCOMPARE(message.kind, korva::platform::MessageKind::Warning);
            }
        }
        korva::test::ScriptedOperator operador;
        // The holder's destructor has waited for the helper to end, so the device is free by now.
        QVERIFY(PortaSerialDisponivel(kPorta));
        SerialChannel balanca(nullptr, scalePortDefaults());
        QVERIFY(AbrirPortaBalanca(balanca, p));
        FecharPorta(balanca);
        QVERIFY(operador.texts().isEmpty());
    }
};

KORVA_TEST(HeldPortTest)
#include "held_port_test.moc"
