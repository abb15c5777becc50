#include "devices/pty_pair.h"
#include "labels/printer_port.h"
#include "labels_fixture.h"
#include "printer_fakes.h"
#include "test_registry.h"

#include <QSocketNotifier>
#include <QtTest>

#include <fcntl.h>
#include <cstdlib>
#include <unistd.h>

using namespace korva;
using labels::PrinterError;

namespace {

const QString kText = QStringLiteral("^XA^FDPeso: 12,5 kg Acém^FS^XZ");
// The port receives the text in UTF-8 with one CR LF added. The é takes two bytes, so a wrong
// encoding would show in the comparison.
const QByteArray kSent = QStringLiteral("^XA^FDPeso: 12,5 kg Acém^FS^XZ\r\n").toUtf8();

// The message of a send that failed; empty when it did not fail.
QString failureOf(const std::function<void()>& send)
{
    // Only PrinterError is turned into a message; an exception of another type passes through to
    // the caller.
    try {
        send();
    } catch (const PrinterError& error) {
        return error.message();
    }
    return {};
}

} // namespace

// Text sent to a printer port: files and devices rewritten from the start, the default print
// queue, raw network printers.
class PrinterPortTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;

    // The folder lives as long as the test object, so files stay for later tests. That is why
    // tests use different names.
    QString path(const QString& name) const { return m_folder.filePath(name); }

private Q_SLOTS:
    void text_replaces_what_a_file_held()
    {
        // The old content is much longer than the new text, so any remainder would show if the
        // file were not cut.
        test::writeFile(path("label.prn"), QByteArray(500, 'x'));
        labels::EnviarTextoImpressora(kText, path("label.prn"));
        QCOMPARE(test::fileBytes(path("label.prn")), kSent);
    }

    void text_reaches_the_mapped_device_data()
    {
        QTest::addColumn<QString>("porta");
        QTest::newRow("LPT1") << "LPT1";
        QTest::newRow("com2 in lower case") << "com2";
        QTest::newRow("PRN is a device for text") << "PRN";
        QTest::newRow("blanks around the name") << "  LPT1 ";
    }
    void text_reaches_the_mapped_device()
    {
        QFETCH(QString, porta);
        const QString device = path(QStringLiteral("device-%1").arg(QTest::currentDataTag()));
        // The map holds the trimmed name while the send gets the port with its blanks, so the send
        // has to trim. The device name comes from the row's tag, giving each row its own file.
        const test::ScopedPortMap map(QStringLiteral("%1=%2").arg(porta.trimmed(), device));
        labels::EnviarTextoImpressora(kText, porta);
        QCOMPARE(test::fileBytes(device), kSent);
    }

    void text_reaches_a_pseudo_terminal()
    {
        // A device is opened without waiting for a modem line.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        // The slave side cannot be opened until the master has granted and unlocked it.
        QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
        const QString slave = QString::fromLocal8Bit(::ptsname(master));
        const test::ScopedPortMap map(QStringLiteral("COM1=") + slave);
        labels::EnviarTextoImpressora(QStringLiteral("ABC"), QStringLiteral("COM1"));
        QByteArray read(64, '\0');
        const ssize_t n = ::read(master, read.data(), read.size());
        ::close(master);
        QVERIFY(n > 0);
        // Only the start is compared, because a terminal may translate the line end on its way to
        // the master.
        QVERIFY2(read.left(n).startsWith("ABC"), read.left(n).constData());
    }

    void text_reaches_the_default_queue()
    {
        // Must be constructed before the send, since it points the print command at its own
        // script, and puts the earlier setting back at the end of the test.
        test::FakePrintQueue queue;
        labels::EnviarTextoImpressora(kText, QStringLiteral("TSPRN"));
        QCOMPARE(queue.printed(), kSent);
    }

    void text_reaches_a_network_printer()
    {
        test::NetworkPrinter printer;
        QVERIFY(printer.listening());
        // The printer's sockets are served by this thread's event loop. A blocking send made here
        // would keep the printer from accepting or reading.
        QVERIFY(test::runWhileServing([&] { labels::EnviarTextoImpressora(kText, printer.port()); }));
        // The job file may appear a little after the send has returned, so the count is polled
        // before the job is read.
        QTRY_COMPARE(printer.jobs().size(), 1);
        QCOMPARE(printer.job(0), kSent);
    }

    void blank_text_touches_nothing()
    {
        test::writeFile(path("kept.prn"), "earlier job");
        // Blanks and line ends alone count as no text. The existing file must not be emptied, nor
        // a new one created.
        labels::EnviarTextoImpressora(QStringLiteral(" \r\n "), path("kept.prn"));
        labels::EnviarTextoImpressora(QString(), path("never.prn"));
        QCOMPARE(test::fileBytes(path("kept.prn")), QByteArray("earlier job"));
        QVERIFY(!QFile::exists(path("never.prn")));
    }

    void unusable_port_raises_data()
    {
        QTest::addColumn<QString>("porta");
        QTest::addColumn<bool>("queueFails");
        QTest::newRow("LPT9 without a device") << "LPT9" << false;
        QTest::newRow("file in a missing folder") << path("missing/label.prn") << false;
        // closedPort() takes a free port and closes it again, so the connection should find no
        // listener.
        QTest::newRow("network printer not listening")
            << QStringLiteral("tcp://127.0.0.1:%1").arg(test::closedPort()) << false;
        QTest::newRow("default queue refuses the job") << "TSPRN" << true;
    }
    void unusable_port_raises()
    {
        QFETCH(QString, porta);
        QFETCH(bool, queueFails);
        test::FakePrintQueue queue;
        // The script ends with code 1, so the queue takes the job but reports failure.
        if (queueFails)
            queue.failWith(1);
        // The message repeats the port exactly as given, be it a name, a path or a tcp address.
        QCOMPARE(failureOf([&] { labels::EnviarTextoImpressora(kText, porta); }),
                 QStringLiteral("Problemas ao abrir conexão com a porta ") + porta + QStringLiteral(" da impressora !"));
    }

    void layout_lines_end_in_crlf()
    {
        test::writeFile(path("layout.prn"), QByteArray(300, 'x'));
        labels::writeLayoutLines(path("layout.prn"), {QStringLiteral("^XA"), QString(), QStringLiteral("^XZ")});
        // The empty string in the middle still produces its own CR LF.
        QCOMPARE(test::fileBytes(path("layout.prn")), QByteArray("^XA\r\n\r\n^XZ\r\n"));
    }

    void layout_lines_reach_a_network_printer()
    {
        test::NetworkPrinter printer;
        // Both lines must arrive as one job, not one connection per line.
        QVERIFY(test::runWhileServing([&] { labels::writeLayoutLines(printer.port(), {"^XA", "^XZ"}); }));
        QTRY_COMPARE(printer.jobs().size(), 1);
        QCOMPARE(printer.job(0), QByteArray("^XA\r\n^XZ\r\n"));
    }

    void layout_lines_to_a_missing_port_raise()
    {
        QCOMPARE(failureOf([] { labels::writeLayoutLines(QStringLiteral("LPT3"), {QStringLiteral("^XA")}); }),
                 QStringLiteral("Problemas ao abrir conexão com a porta LPT3 da impressora !"));
    }

    // A port name is a name: nothing in it runs as a command.
    void port_name_is_never_a_command()
    {
        const QString previous = QDir::currentPath();
        // The names are relative, so each of them becomes a file in the current folder. Moving
        // into the temporary folder keeps those files, and any pwned file, in one place.
        QVERIFY(QDir::setCurrent(m_folder.path()));
        test::FakePrintQueue queue;
        const QStringList names{QStringLiteral("a;touch pwned1"), QStringLiteral("$(touch pwned2)"),
                                QStringLiteral("|touch pwned3"), QStringLiteral("`touch pwned4`")};
        for (const QString& name : names)
            labels::EnviarTextoImpressora(QStringLiteral("x"), name);
        // Restored before the checks, because a failing QVERIFY returns at once and would leave
        // the process in the temporary folder.
        QDir::setCurrent(previous);
        for (const QString& name : names)
            QVERIFY2(QFile::exists(path(name)), qPrintable(name));
        // Had a shell read any of the names, its touch would have created one of these files.
        for (int i = 1; i <= 4; ++i)
            QVERIFY(!QFile::exists(path(QStringLiteral("pwned%1").arg(i))));
    }

    void printer_answers_data()
    {
        QTest::addColumn<QString>("porta");
        QTest::addColumn<bool>("answers");
        QTest::newRow("existing file") << path("answers.prn") << true;
        // The port counts as usable although the file does not exist yet, and printer_answers
        // checks that asking did not create it.
        QTest::newRow("new file in a folder") << path("new.prn") << true;
        QTest::newRow("file in a missing folder") << path("missing/x.prn") << false;
        QTest::newRow("LPT9 without a device") << "LPT9" << false;
        QTest::newRow("network printer not listening")
            << QStringLiteral("tcp://127.0.0.1:%1").arg(test::closedPort()) << false;
        QTest::newRow("default queue") << "TSPRN" << true;
    }
    void printer_answers()
    {
        QFETCH(QString, porta);
        QFETCH(bool, answers);
        test::FakePrintQueue queue;
        test::writeFile(path("answers.prn"), "earlier job");
        QString why;
        QCOMPARE(labels::printerAnswers(porta, &why), answers);
        // A reason is given exactly when the answer is no.
        QCOMPARE(why.isEmpty(), answers);
        // Asking must neither empty the file nor write to it.
        QCOMPARE(test::fileBytes(path("answers.prn")), QByteArray("earlier job"));
        QVERIFY(!QFile::exists(path("new.prn")));
    }

    void listening_network_printer_answers()
    {
        test::NetworkPrinter printer;
        bool answered = false;
        // The flag is set on the other thread and read only after runWhileServing has waited for
        // that thread to end.
        QVERIFY(test::runWhileServing([&] { answered = labels::printerAnswers(printer.port()); }));
        QVERIFY(answered);
    }

    void missing_queue_program_does_not_answer()
    {
        test::FakePrintQueue queue;
        // This has to follow the constructor of queue, which sets the same variable. Its
        // destructor then restores the value from before the test.
        qputenv("KORVA_LP_COMMAND", path("no-such-lp").toUtf8());
        QString why;
        QVERIFY(!labels::printerAnswers(QStringLiteral("TSPRN"), &why));
        QCOMPARE(why, QStringLiteral("Problemas ao abrir conexão com a porta TSPRN da impressora !"));
    }

    // A ZPL printer's host status, asked on a network port and on a serial device: each state read
    // back as the printer sent it; a printer that does not answer gives no status.
    void host_status_is_read_on_network_and_serial_ports_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("fault");
        // Five states on two kinds of port give ten rows, tagged for example "network paper out".
        for (const char* port : {"network", "serial"}) {
            QTest::addRow("%s ready", port) << port << "ready" << "";
            QTest::addRow("%s paper out", port) << port << "paper out" << "está sem etiquetas";
            QTest::addRow("%s head open", port) << port << "head open" << "está com a cabeça de impressão aberta";
            QTest::addRow("%s paused", port) << port << "pause" << "está em pausa";
            // No status comes back in this case, so the empty fault text is never compared.
            QTest::addRow("%s silent", port) << port << "silent" << "";
        }
    }
    void host_status_is_read_on_network_and_serial_ports()
    {
        QFETCH(QString, port);
        QFETCH(QString, state);
        QFETCH(QString, fault);
        const bool silent = state == u"silent";
        devices::ZplHostStatus printerState;
        std::optional<devices::ZplHostStatus> asked;
        if (port == u"network") {
            test::NetworkPrinter printer;
            QVERIFY(printer.listening());
            if (!silent)
                printer.apply(state);
            QVERIFY(labels::canAskHostStatus(printer.port()));
            // Silent: the printer's events are not served while it is asked.
            if (silent)
                asked = labels::askHostStatus(printer.port());
            else
                QVERIFY(test::runWhileServing([&] { asked = labels::askHostStatus(printer.port()); }));
        } else {
            devices::PtyPair pty;
            QVERIFY(pty.isValid());
            devices::PrinterSink states(m_folder.path());
            // This sink is not told to listen; it only turns the name of a state into the status
            // that the reply is built from.
            states.apply(silent ? QStringLiteral("ready") : state);
            // The notifier fires from this thread's event loop, which runs while runWhileServing
            // waits. It plays the printer's side of the serial line and replies only when the
            // bytes read contain the status request.
            QSocketNotifier request(pty.masterFd(), QSocketNotifier::Read);
            QObject::connect(&request, &QSocketNotifier::activated, [&] {
                if (!silent && pty.read(0).contains(devices::kHostStatusRequest))
                    pty.write(devices::zplHostStatusReply(states.status()));
            });
            QVERIFY(labels::canAskHostStatus(pty.slavePath()));
            QVERIFY(test::runWhileServing([&] { asked = labels::askHostStatus(pty.slavePath()); }));
        }
        // An empty optional means that no answer came, which is expected for the silent rows and
        // for no others.
        QCOMPARE(asked.has_value(), !silent);
        if (asked)
            QCOMPARE(devices::zplFaultText(*asked), fault);
    }

    void status_is_not_asked_of_files_and_the_queue()
    {
        QVERIFY(!labels::canAskHostStatus(path("label.prn")));
        QVERIFY(!labels::canAskHostStatus(QStringLiteral("TSPRN")));
        // Being a device is not enough: /dev/null can be written to but would never reply.
        QVERIFY(!labels::canAskHostStatus(QStringLiteral("/dev/null")));
    }
};

KORVA_TEST(PrinterPortTest)
#include "printer_port_test.moc"
