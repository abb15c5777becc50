/*
 * Runs one simulated device, a scale, a reader or a printer, in place of real hardware. The
 * command line is checked before a port or pseudo-terminal is opened, and from then on the event
 * loop does the work. Script and standard input lines come through a SimLineFeeder into the
 * device's handler; the scale and the reader send their bytes through a Wire, while the printer
 * takes its jobs through a PrinterSink. Wrong usage ends with code 2, a channel or script that
 * cannot be opened with code 1.
 */
#include "sim.h"

#include "devices/printer_sink.h"
#include "devices/pty_pair.h"
#include "devices/scale_simulator.h"
#include "labels/preview/zpl_preview.h"
#include "labels/preview/zpl_raster.h"
#include "sim_line_feeder.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <memory>

using namespace korva::devices;

namespace {

// Text stays in the stream's buffer until it is flushed or the program ends, so a line another
// program waits for, such as the port number, needs the flush that follows it.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

const char* kUsage =
    "usage: korva sim scale  (--tcp PORT | --pty) [--model generic|toledo|lider|digitron|prix]\n"
    "                        [--interval MS] [--script FILE] [--stable-char C] [--unstable-char C]\n"
    "                        [--command CODE]\n"
    "       korva sim reader --pty [--start TEXT] [--stop TEXT] [--script FILE]\n"
    "       korva sim printer [--port 9100] [--dir DIR] [--png [--dpi 203|300|600]]\n"
    "TCP simulators listen on 127.0.0.1 (port 0: any free port); each prints where it listens.\n"
    "Scale commands (script or stdin): load KG [FRAMES], remove, settle FRAMES, noise KG,\n"
    "garbage [FRAMES], pause, resume, wait MS, quit. Reader: each line is a barcode.\n"
    "Printer: each job is stored as job-NNNN.prn; with --png a ZPL job is also drawn as job-NNNN.png\n"
    "(a preview in a stand-in font, not a certified rendering); other jobs are not drawn.\n"
    "It answers ~HS with its state; commands (stdin): paper out, ribbon out, head open, pause,\n"
    "buffer full, ready. Jobs taken while it is not ready are stored once it is ready again.\n";

// The options each simulator takes.
const QHash<QString, QStringList>& deviceOptions()
{
    // misfit refuses an option that is not in the device's list, so a new option has to be added
    // both here and to the parser in runSim. Missing here, it is refused for the device; missing
    // there, the parse itself fails.
    static const QHash<QString, QStringList> options{
        {QStringLiteral("scale"),
         {QStringLiteral("tcp"), QStringLiteral("pty"), QStringLiteral("model"), QStringLiteral("interval"),
          QStringLiteral("script"), QStringLiteral("stable-char"), QStringLiteral("unstable-char"),
          QStringLiteral("command")}},
        {QStringLiteral("reader"),
         {QStringLiteral("pty"), QStringLiteral("start"), QStringLiteral("stop"), QStringLiteral("script")}},
        {QStringLiteral("printer"),
         {QStringLiteral("port"), QStringLiteral("dir"), QStringLiteral("png"), QStringLiteral("dpi")}},
    };
    return options;
}

int usageError(const QString& reason)
{
    err() << "korva sim: " << reason << "\n\n" << kUsage;
    err().flush();
    return 2;
}

// Why the command line does not fit the device; empty when it does.
QString misfit(const QString& device, const QCommandLineParser& options)
{
    // optionNames lists just the options typed on the command line, in that order. Defaults do not
    // count: a scale passes although --port has the default 9100, but "scale --dpi 300" is refused
    // for --dpi.
    for (const QString& name : options.optionNames()) {
        if (!deviceOptions().value(device).contains(name))
            return QStringLiteral("the %1 simulator has no option --%2").arg(device, name);
    }
    // The range is checked here because the later cast to quint16 would wrap silently: 70000 would
    // become 4464. A negative or non-numeric text fails toUInt; 0 passes and lets the system
    // choose the port. An option not given is not judged, since --tcp has no default and its empty
    // value would fail.
    for (const QString& name : {QStringLiteral("tcp"), QStringLiteral("port")}) {
        bool ok = false;
        const uint port = options.value(name).toUInt(&ok);
        if (options.isSet(name) && (!ok || port > 65535))
            return QStringLiteral("--%1 needs a port number from 0 to 65535").arg(name);
    }
    bool ok = false;
    // toUInt gives 0 for a text it cannot read, so this one comparison refuses 0, -5 and "abc"
    // alike.
    if (options.isSet(QStringLiteral("interval")) && options.value(QStringLiteral("interval")).toUInt(&ok) == 0)
        return QStringLiteral("--interval needs a number of milliseconds");
    const QString dpi = options.value(QStringLiteral("dpi"));
    if (options.isSet(QStringLiteral("dpi")) && dpi != u"203" && dpi != u"300" && dpi != u"600")
        return QStringLiteral("--dpi takes 203, 300 or 600");
    if (options.positionalArguments().size() > 1)
        return QStringLiteral("unexpected argument \"%1\"").arg(options.positionalArguments().at(1));
    return QString();
}

// Where the simulated device writes and what it hears back.
class Wire : public QObject {
public:
    // May be left unset, as the reader does: received bytes are then dropped. It can be set after
    // the channel is open, because bytes are delivered from the event loop, which starts later.
    std::function<void(const QByteArray&)> onReceived;

    // Accepts any number of clients, and each gets the frames sent while it is connected. All
    // clients feed the same onReceived, so the answer to one client's request goes to the others
    // as well.
    bool openTcp(quint16 port)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = m_server.nextPendingConnection()) {
                m_clients.append(client);
                connect(client, &QTcpSocket::readyRead, this, [this, client] {
                    if (onReceived)
                        onReceived(client->readAll());
                });
                connect(client, &QTcpSocket::disconnected, this, [this, client] {
                    // Off the list first, so that send no longer writes to the socket. deleteLater
                    // instead of delete, because the socket is still emitting the signal that runs
                    // this.
                    m_clients.removeAll(client);
                    client->deleteLater();
                });
            }
        });
        if (!m_server.listen(QHostAddress::LocalHost, port)) {
            err() << "korva sim: cannot listen on port " << port << ": " << m_server.errorString() << "\n";
            return false;
        }
        out() << "listening on tcp port " << m_server.serverPort() << "\n";
        out().flush();
        return true;
    }

    bool openPty()
    {
        m_pty = std::make_unique<PtyPair>();
        if (!m_pty->isValid()) {
            err() << "korva sim: no pseudo-terminal available\n";
            return false;
        }
        // The notifier watches a descriptor taken from m_pty. It is declared after m_pty, so it is
        // destroyed first and does not outlive the pair.
        m_notifier = std::make_unique<QSocketNotifier>(m_pty->masterFd(), QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
            const QByteArray bytes = m_pty->read(0);
            if (onReceived && !bytes.isEmpty())
                onReceived(bytes);
        });
        out() << m_pty->slavePath() << "\n";
        out().flush();
        return true;
    }

    void send(const QByteArray& bytes)
    {
        // With no client connected and no pseudo-terminal the bytes are dropped, not queued: a
        // client that connects later starts with the next frame.
        if (bytes.isEmpty())
            return;
        if (m_pty)
            m_pty->write(bytes);
        for (QTcpSocket* client : std::as_const(m_clients))
            client->write(bytes);
    }

private:
    QTcpServer m_server;
    QList<QTcpSocket*> m_clients;
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

bool openWire(Wire& wire, const QCommandLineParser& options)
{
    if (options.isSet(QStringLiteral("tcp")))
        return wire.openTcp(quint16(options.value(QStringLiteral("tcp")).toUInt()));
    return wire.openPty();
}

char charOption(const QCommandLineParser& options, const QString& name, char fallback)
{
    const QString value = options.value(name);
    return value.isEmpty() ? fallback : value.at(0).toLatin1();
}

// There are two ways of talking: a Prix scale stays silent until it is asked, the other models
// send a frame at each tick. Either way the frame comes from the one ScaleSimulator that the
// feeder's commands act on.
int runScale(QCoreApplication& app, const QCommandLineParser& options)
{
    const std::optional<ScaleModel> model = scaleModelFromName(options.value(QStringLiteral("model")));
    if (!model) {
        err() << "korva sim: unknown scale model " << options.value(QStringLiteral("model")) << "\n";
        return 2;
    }
    const StabilityChars chars{charOption(options, QStringLiteral("stable-char"), 'S'),
                               charOption(options, QStringLiteral("unstable-char"), 'M')};
    if (options.isSet(QStringLiteral("tcp")) == options.isSet(QStringLiteral("pty")))
        return usageError(QStringLiteral("the scale simulator needs either --tcp PORT or --pty"));
    ScaleSimulator scale(*model, chars);
    Wire wire;
    if (!openWire(wire, options))
        return 1;
    // The option is a decimal code, not a character: the default 5 is the byte 0x05.
    const char command = char(options.value(QStringLiteral("command")).toInt());
    wire.onReceived = [&](const QByteArray& bytes) {
        // The bytes are searched, not compared, so the command is found among others. One received
        // chunk gets one frame, however many command bytes it holds.
        if (*model == ScaleModel::Prix && bytes.contains(command))
            wire.send(scale.nextFrame());
    };
    QTimer ticker;
    if (*model != ScaleModel::Prix) {
        QObject::connect(&ticker, &QTimer::timeout, [&] { wire.send(scale.nextFrame()); });
        // 10 ms is the shortest tick: --interval 3 runs at 10, the default 200 as given.
        ticker.start(std::max(10, options.value(QStringLiteral("interval")).toInt()));
    }
    SimLineFeeder feeder([&](const QString& line) {
        const QString problem = scale.apply(line);
        if (!problem.isEmpty())
            err() << "korva sim: " << problem << "\n", err().flush();
    });
    if (options.isSet(QStringLiteral("script")) && !feeder.loadScript(options.value(QStringLiteral("script")))) {
        err() << "korva sim: cannot read " << options.value(QStringLiteral("script")) << "\n";
        return 1;
    }
    feeder.start();
    return app.exec();
}

int runReader(QCoreApplication& app, const QCommandLineParser& options)
{
    if (!options.isSet(QStringLiteral("pty")))
        return usageError(QStringLiteral("the reader simulator needs --pty"));
    Wire wire;
    if (!wire.openPty())
        return 1;
    const QByteArray start = unescapeBytes(options.value(QStringLiteral("start")));
    const QByteArray stop = unescapeBytes(options.value(QStringLiteral("stop")));
    // The feeder takes "wait" and "quit" lines for itself, so they cannot be sent as barcodes; the
    // other lines arrive trimmed.
    SimLineFeeder feeder([&](const QString& line) { wire.send(start + line.toLatin1() + stop); });
    if (options.isSet(QStringLiteral("script")) && !feeder.loadScript(options.value(QStringLiteral("script")))) {
        err() << "korva sim: cannot read " << options.value(QStringLiteral("script")) << "\n";
        return 1;
    }
    feeder.start();
    return app.exec();
}

// Draws a stored ZPL job next to it (job-0001.prn: job-0001.png); graphics downloads are kept for
// the jobs that recall them; other jobs are left undrawn.
void drawJob(const QString& path, int dpi, korva::labels::preview::StoredGraphics& memory)
{
    QFile file(path);
    const QByteArray job = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (!korva::labels::preview::looksLikeZpl(job)) {
        // A job with downloads but no label gives no image, yet it has to be parsed: parseZpl is
        // handed the memory in which a later job's recall looks for its graphics.
        if (job.contains("~DG")) {
            korva::labels::preview::parseZpl(job, &memory);
            out() << "job " << path << " holds graphics only: kept for the labels, nothing drawn\n";
        } else {
            out() << "job " << path << " is not ZPL: not drawn\n";
        }
        return;
    }
    const korva::labels::preview::LabelPreview drawn = korva::labels::preview::previewZpl(job, dpi, &memory);
    for (const QString& warning : drawn.warnings)
        err() << "korva sim: " << path << ": " << warning << "\n";
    const QFileInfo info(path);
    const QString png = info.dir().filePath(info.completeBaseName() + QStringLiteral(".png"));
    if (drawn.image.isNull() || !drawn.image.save(png, "PNG"))
        err() << "korva sim: " << png << " not written\n";
    else
        out() << "preview " << png << "\n";
    err().flush();
}

int runPrinter(QCoreApplication& app, const QCommandLineParser& options)
{
    PrinterSink sink(options.value(QStringLiteral("dir")));
    const bool png = options.isSet(QStringLiteral("png"));
    const int dpi = options.value(QStringLiteral("dpi")).toInt();
    // Declared outside the slot so that it lasts from job to job; the slot keeps a reference to
    // it, valid for as long as app.exec runs below.
    korva::labels::preview::StoredGraphics memory; // what ~DG jobs leave in the printer
    QObject::connect(&sink, &PrinterSink::jobStored, [png, dpi, &memory](const QString& path, qint64 size) {
        out() << "job " << path << " (" << size << " bytes)\n";
        if (png)
            drawJob(path, dpi, memory);
        out().flush();
    });
    QObject::connect(&sink, &PrinterSink::jobHeld, [](int held) {
        out() << "job held until the printer is ready (" << held << " waiting)\n";
        out().flush();
    });
    if (!sink.listen(QHostAddress::LocalHost, quint16(options.value(QStringLiteral("port")).toUInt()))) {
        err() << "korva sim: cannot listen: " << sink.errorString() << "\n";
        return 1;
    }
    out() << "printer listening on tcp port " << sink.port() << ", jobs in " << sink.folder() << "\n";
    out().flush();
    SimLineFeeder feeder([&sink](const QString& line) {
        const QString problem = sink.apply(line);
        if (!problem.isEmpty())
            err() << "korva sim: " << problem << "\n", err().flush();
        else
            out() << "printer state: " << line.simplified().toLower() << "\n", out().flush();
    });
    feeder.start();
    return app.exec();
}

} // namespace

// The order of the steps matters: help first, then the parse, then the device, and misfit last,
// because it looks the device up in deviceOptions and relies on it being known.
int runSim(QCoreApplication& app, const QStringList& args)
{
    QCommandLineParser options;
    options.addPositionalArgument(QStringLiteral("device"), QStringLiteral("scale, reader or printer"));
    options.addOptions({
        {QStringLiteral("tcp"), QStringLiteral("Listen on this TCP port."), QStringLiteral("port")},
        {QStringLiteral("pty"), QStringLiteral("Speak on a pseudo-terminal (its path is printed).")},
        {QStringLiteral("model"), QStringLiteral("Scale model."), QStringLiteral("model"), QStringLiteral("generic")},
        {QStringLiteral("interval"), QStringLiteral("Milliseconds between frames."), QStringLiteral("ms"), QStringLiteral("200")},
        {QStringLiteral("script"), QStringLiteral("Commands to run first."), QStringLiteral("file")},
        {QStringLiteral("stable-char"), QStringLiteral("Stability character of a stable frame."), QStringLiteral("c")},
        {QStringLiteral("unstable-char"), QStringLiteral("Stability character of a moving frame."), QStringLiteral("c")},
        {QStringLiteral("command"), QStringLiteral("Read command code of the prix protocol."), QStringLiteral("code"), QStringLiteral("5")},
        {QStringLiteral("start"), QStringLiteral("Reader start string (\\r, \\n, \\xNN escapes)."), QStringLiteral("text")},
        {QStringLiteral("stop"), QStringLiteral("Reader stop string."), QStringLiteral("text"), QStringLiteral("\\r")},
        {QStringLiteral("port"), QStringLiteral("Printer TCP port."), QStringLiteral("port"), QStringLiteral("9100")},
        {QStringLiteral("dir"), QStringLiteral("Printer job folder."), QStringLiteral("dir"), QStringLiteral("var/printer")},
        {QStringLiteral("png"), QStringLiteral("Draw each ZPL job as a PNG next to it.")},
        {QStringLiteral("dpi"), QStringLiteral("Printer resolution of the drawings."), QStringLiteral("dpi"), QStringLiteral("203")},
    });
    // Looked for before parsing, since the parser has no help option and would refuse it as
    // unknown. It wins wherever it stands: "scale --help" prints the usage and returns 0.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        out() << kUsage;
        out().flush();
        return 0;
    }
    QStringList argv = args;
    // parse skips the first entry as the program's name; without this word the device would be
    // swallowed.
    argv.prepend(QStringLiteral("korva-sim"));
    if (!options.parse(argv))
        return usageError(options.errorText());
    const QString device = options.positionalArguments().value(0);
    if (device.isEmpty())
        return usageError(QStringLiteral("which device?"));
    if (!deviceOptions().contains(device))
        return usageError(QStringLiteral("unknown device \"%1\"").arg(device));
    const QString problem = misfit(device, options);
    if (!problem.isEmpty())
        return usageError(problem);
    if (device == QStringLiteral("scale"))
        return runScale(app, options);
    if (device == QStringLiteral("reader"))
        return runReader(app, options);
    return runPrinter(app, options);
}
