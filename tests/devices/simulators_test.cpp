/*
 * Drives a scripted scale and a network printer sink the way their users would, and checks what
 * comes out. The scale takes text commands through apply, which returns an empty string when it
 * accepts one and a message when it does not, and its frames are fed to a TBalanca set to the same
 * layout. The printer part sends jobs over real local sockets and then looks at the files left in
 * a temporary directory.
 */
#include "devices/printer_sink.h"
#include "devices/scale_simulator.h"
#include "devices/t_balanca.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace korva::devices;

class SimulatorsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scale_settles_after_its_frames_and_obeys_commands()
    {
        ScaleSimulator scale(ScaleModel::Generic);
        TBalanca parser; // the demo station's generic layout
        parser.setPosicaoCaracterEstabilizacao(1);
        parser.setCaracterPesoEstavel(QStringLiteral("S"));
        parser.setPosicaoInicioPeso(2);
        parser.setTamanhoPeso(7);
        parser.setCasasDecimaisPeso(3);
        parser.setUtilizaEstabilizacaoBalanca(1);

        // The 2 asks for two unsettled frames before the stable one, so three frames give false,
        // false, true.
        QVERIFY(scale.apply(QStringLiteral("load 12.345 2")).isEmpty());
        QList<bool> stability;
        for (int i = 0; i < 3; ++i) {
            parser.processarString(QString::fromLatin1(scale.nextFrame()));
            stability << parser.PesoEstavel();
        }
        QCOMPARE(stability, (QList<bool>{false, false, true}));
        QCOMPARE(parser.Peso(), 12.345);

        QVERIFY(scale.apply(QStringLiteral("garbage 1")).isEmpty());
        parser.processarString(QString::fromLatin1(scale.nextFrame()));
        QCOMPARE(parser.Peso(), 12.345); // garbage keeps the reading
        QVERIFY(scale.apply(QStringLiteral("pause")).isEmpty());
        QVERIFY(scale.nextFrame().isEmpty());
        QVERIFY(scale.apply(QStringLiteral("resume")).isEmpty());
        QVERIFY(scale.apply(QStringLiteral("remove")).isEmpty());
        // With no settling frames, the single frame read after the next remove must already show
        // 0.0.
        QVERIFY(scale.apply(QStringLiteral("settle 0")).isEmpty());
        QVERIFY(scale.apply(QStringLiteral("remove")).isEmpty());
        parser.processarString(QString::fromLatin1(scale.nextFrame()));
        QCOMPARE(parser.Peso(), 0.0);
        QVERIFY(!scale.apply(QStringLiteral("fly away")).isEmpty());
        QVERIFY(!scale.apply(QStringLiteral("load abc")).isEmpty());
    }

    void escapes_become_bytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << "ab" << QByteArray("ab");
        QTest::newRow("cr lf") << "\\r\\n" << QByteArray("\r\n");
        // The escape takes two hex digits, so the x after 02 stays a plain letter.
        QTest::newRow("hex") << "\\x02x\\x03" << QByteArray("\x02x\x03");
        QTest::newRow("short hex kept") << "\\x2" << QByteArray("\\x2");
        QTest::newRow("backslash") << "\\\\" << QByteArray("\\");
    }
    void escapes_become_bytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(unescapeBytes(text), bytes);
    }

    void printer_stores_each_job_as_a_numbered_file()
    {
        QTemporaryDir dir;
        // A file left from an earlier run makes numbering go on from 7: the two jobs become 0008
        // and 0009.
        QFile old(dir.filePath(QStringLiteral("job-0007.prn")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        PrinterSink sink(dir.path());
        QSignalSpy stored(&sink, &PrinterSink::jobStored);
        QVERIFY(sink.listen(QHostAddress::LocalHost, 0));
        for (const QByteArray& job : {QByteArray("^XA^FDone^FS^XZ"), QByteArray("^XA^FDtwo^FS^XZ")}) {
            QTcpSocket client;
            client.connectToHost(QHostAddress::LocalHost, sink.port());
            QVERIFY(client.waitForConnected(2000));
            // The job goes out in two writes but over one connection, so it must end up in one
            // file.
            client.write(job.left(5));
            client.flush();
            client.write(job.mid(5));
            client.disconnectFromHost();
            // Waiting for this job's signal before the next client connects keeps the numbering
            // order certain.
            QTRY_COMPARE(stored.count(), job.contains("one") ? 1 : 2);
        }
        QFile second(dir.filePath(QStringLiteral("job-0009.prn")));
        QVERIFY(second.open(QIODevice::ReadOnly));
        QCOMPARE(second.readAll(), QByteArray("^XA^FDtwo^FS^XZ"));
    }
};

KORVA_TEST(SimulatorsTest)
#include "simulators_test.moc"
