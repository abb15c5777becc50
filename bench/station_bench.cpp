// Latency of the weighing station on the demo plant: opening the station for an order, and the
// time from a scale frame with a new stable weight to the net display showing the new net.
// Runs in a private PostgreSQL cluster of its own (made with `korva db reset` in a fresh
// KORVA_VAR folder and removed at the end) and against a scale on a loopback TCP port.
#include "bench_cluster.h"
#include "db/databases.h"
#include "db/private_cluster.h"
#include "db/query.h"
#include "devices/weight_acquisition.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "scripted_operator.h"
#include "station/controls.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"
#include "tcp_scale.h"
#include "test_database.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace korva;

namespace {

constexpr int kWaitMs = 10000;

struct Options {
    int openings = 20;
    int loads = 50;
    double order = 2;
};

// Runs the event loop until `done` holds or the time runs out; says whether it held.
bool waitFor(const std::function<bool()>& done, int timeoutMs = kWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake; // never sleep past the deadline
    wake.start(50);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double msSince(const QElapsedTimer& clock, qint64 startNs) { return double(clock.nsecsElapsed() - startNs) / 1e6; }

QLabel* label(QWidget* form, const QString& name) { return form->findChild<QLabel*>(name); }

// Database and workstation as the tests prepare them: the demo workstation DESOSSA01, its scale
// on the loopback port, no barcode reader, the line's default entry by scale.
class DemoPlant {
public:
    explicit DemoPlant(quint16 scalePort)
    {
        qputenv("ClientName", "DESOSSA01");
        m_database.connectAdmin(QStringLiteral("bench-admin"));
        db::bindDatabase(QString::fromLatin1(db::kDataBase), m_database.connectOperator(QStringLiteral("bench-main")));
        db::Query(QStringLiteral("SELECT korva.set_nls_parameters()")).exec();
        db::Query(QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")).exec();
        db::Query(admin(), QStringLiteral("UPDATE korva_pcp.parametro_balanca_item SET ip = '127.0.0.1', ip_porta = :porta "
                                          "WHERE id_parametro_balanca_item = 1"))
            .bind(QStringLiteral("porta"), scalePort)
            .exec();
        db::Query(admin(), QStringLiteral("UPDATE korva_pcp.parametro_balanca SET porta_leitor = NULL, tipo_leitor = 'L'")).exec();
        db::Query(admin(), QStringLiteral("UPDATE korva_pcp.linha_producao SET forma_entrada_padrao = 'B' "
                                          "WHERE id_linha_producao = 1"))
            .exec();
    }
    ~DemoPlant()
    {
        db::unbindDatabase(QString::fromLatin1(db::kDataBase));
        db::closeConnection(QStringLiteral("bench-main"));
        db::closeConnection(QStringLiteral("bench-admin"));
    }

private:
    static QSqlDatabase admin() { return QSqlDatabase::database(QStringLiteral("bench-admin")); }

    test::TestDatabase m_database;
};

// One opening: the station built over the list and shown, until its opening sequence has run.
struct Opening {
    std::unique_ptr<station::TF_PesagemDesossaDetalhe> station;
    double constructMs = 0;
    double showMs = 0;
    double cpuMs = 0; // of this process, threads together; the server's work is not in it
};

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

Opening openStation(entry_list::StationListContext& context)
{
    const double cpuStart = processCpuMs();
    QElapsedTimer clock;
    clock.start();
    Opening opening;
    opening.station = std::make_unique<station::TF_PesagemDesossaDetalhe>(context);
    const qint64 built = clock.nsecsElapsed();
    opening.station->show();
    if (!opening.station->opened() && !waitFor([&] { return opening.station->opened(); })) {
        opening.station.reset();
        return opening;
    }
    opening.constructMs = double(built) / 1e6;
    opening.showMs = msSince(clock, built);
    opening.cpuMs = processCpuMs() - cpuStart;
    return opening;
}

void closeStation(Opening& opening)
{
    if (!opening.station)
        return;
    opening.station->B_Sair->click();
    opening.station.reset();
    QCoreApplication::processEvents(); // let the released sockets go
}

struct Samples {
    QString name;
    std::vector<double> ms;
    int missed = 0;
};

// Nearest-rank percentile of sorted values.
double percentile(const std::vector<double>& sorted, double p)
{
    const auto rank = std::max<std::size_t>(1, std::size_t(std::ceil(p / 100.0 * double(sorted.size()))));
    return sorted[std::min(rank, sorted.size()) - 1];
}

void printTable(const std::vector<Samples>& rows)
{
    std::printf("%-40s %5s %9s %9s %9s %9s %7s\n", "measure", "n", "min ms", "median ms", "p95 ms", "max ms", "missed");
    for (const Samples& row : rows) {
        std::vector<double> sorted = row.ms;
        std::sort(sorted.begin(), sorted.end());
        if (sorted.empty()) {
            std::printf("%-40s %5d %9s %9s %9s %9s %7d\n", qPrintable(row.name), 0, "-", "-", "-", "-", row.missed);
            continue;
        }
        std::printf("%-40s %5zu %9.2f %9.2f %9.2f %9.2f %7d\n", qPrintable(row.name), sorted.size(), sorted.front(),
                    percentile(sorted, 50), percentile(sorted, 95), sorted.back(), row.missed);
    }
}

std::vector<Samples> benchOpening(entry_list::StationListContext& context, int count)
{
    Samples cold{QStringLiteral("opening, first (cold): construct + show"), {}, 0};
    Samples construct{QStringLiteral("opening: construct"), {}, 0};
    Samples show{QStringLiteral("opening: show until opened()"), {}, 0};
    Samples total{QStringLiteral("opening: construct + show"), {}, 0};
    Samples cpu{QStringLiteral("opening: CPU time of the process"), {}, 0};
    for (int i = 0; i <= count; ++i) {
        Opening opening = openStation(context);
        Samples& into = i == 0 ? cold : total;
        if (!opening.station) {
            ++into.missed;
            continue;
        }
        into.ms.push_back(opening.constructMs + opening.showMs);
        if (i > 0) {
            construct.ms.push_back(opening.constructMs);
            show.ms.push_back(opening.showMs);
            cpu.ms.push_back(opening.cpuMs);
        }
        closeStation(opening);
    }
    return {cold, construct, show, total, cpu};
}

// Records when a label is painted with a given text.
class PaintWatch : public QObject {
public:
    PaintWatch(QLabel* label, const QElapsedTimer& clock) : m_label(label), m_clock(clock) { label->installEventFilter(this); }
    void expect(const QString& text)
    {
        m_text = text;
        m_paintedNs.reset();
    }
    std::optional<qint64> paintedNs() const { return m_paintedNs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::Paint && !m_paintedNs && m_label->text() == m_text)
            m_paintedNs = m_clock.nsecsElapsed();
        return false;
    }

private:
    QLabel* m_label;
    const QElapsedTimer& m_clock;
    QString m_text;
    std::optional<qint64> m_paintedNs;
};

// The scale's cadence while the net display is timed: one frame every 40 ms, each written and
// flushed to the station's socket at once, so that every frame reaches the station alone. Notes
// when the first frame of a new load is written.
class FrameCadence : public QObject {
public:
    FrameCadence(test::TcpScale& scale, const QElapsedTimer& clock) : m_scale(scale), m_clock(clock)
    {
        m_scale.ticker.stop();
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { send(); });
        m_timer.start(40);
    }
    ~FrameCadence() override { m_scale.ticker.start(); }

    void load(double kg)
    {
        m_scale.simulator.apply(QStringLiteral("load %1 0").arg(kg, 0, 'f', 3)); // stable from the next frame
        m_writtenNs.reset();
    }
    std::optional<qint64> writtenNs() const { return m_writtenNs; }

private:
    void send()
    {
        const QByteArray frame = m_scale.simulator.nextFrame();
        const qint64 now = m_clock.nsecsElapsed();
        for (QTcpSocket* socket : std::as_const(m_scale.clients))
            if (socket->state() == QAbstractSocket::ConnectedState) {
                socket->write(frame);
                socket->flush();
            }
        if (!m_writtenNs)
            m_writtenNs = now;
    }

    test::TcpScale& m_scale;
    const QElapsedTimer& m_clock;
    QTimer m_timer;
    std::optional<qint64> m_writtenNs = 0;
};

// Puts new loads on the scale and times each from its first stable frame to the net display.
std::vector<Samples> benchNetDisplay(entry_list::StationListContext& context, test::TcpScale& scale, int count)
{
    // The station repaints the weights as it sets them: the paint is when the operator sees the
    // new net; the event loop sees the new text once the whole batch of events is handled.
    Samples painted{QStringLiteral("frame -> new net painted"), {}, 0};
    Samples text{QStringLiteral("frame -> new net, event batch done"), {}, 0};
    Opening opening = openStation(context);
    if (!opening.station) {
        std::fprintf(stderr, "the station did not open\n");
        return {painted, text};
    }
    station::TF_PesagemDesossaDetalhe& form = *opening.station;
    auto* reading = form.findChild<QPushButton*>(station::ctl::SpeedButton10);
    if (!waitFor([&] { return scale.connected() == 1 && reading->isEnabled(); })) {
        std::fprintf(stderr, "the station did not connect to the scale\n");
        closeStation(opening);
        return {painted, text};
    }
    reading->click(); // weighing on
    QLabel* net = label(&form, station::ctl::Label22);
    const double tare = std::abs(label(&form, station::ctl::Label19)->text().toDouble());
    QElapsedTimer clock;
    clock.start();
    PaintWatch watch(net, clock);
    FrameCadence cadence(scale, clock);
    for (int i = 0; i <= count; ++i) { // the first load warms up and is not counted
        const double gross = 10.0 + (i % 2) * 5.0 + i * 0.125;
        const QString expected = devices::formatWeight(gross - tare);
        watch.expect(expected);
        cadence.load(gross);
        const bool shown = waitFor([&] { return net->text() == expected; });
        const qint64 shownNs = clock.nsecsElapsed();
        const bool drawn = shown && waitFor([&] { return watch.paintedNs().has_value(); }, 2000);
        if (i > 0) {
            const qint64 written = cadence.writtenNs().value_or(shownNs);
            shown ? text.ms.push_back(double(shownNs - written) / 1e6) : void(++text.missed);
            drawn ? painted.ms.push_back(double(*watch.paintedNs() - written) / 1e6) : void(++painted.missed);
        }
        waitFor([] { return false; }, 100); // a few frames of the steady weight between loads
    }
    closeStation(opening);
    return {painted, text};
}

Options parseOptions(const QApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Weighing station latency on the demo plant."));
    parser.addHelpOption();
    const QCommandLineOption openings(QStringLiteral("openings"), QStringLiteral("Timed openings (default 20)."),
                                      QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption loads(QStringLiteral("loads"), QStringLiteral("Timed scale loads (default 50)."),
                                   QStringLiteral("N"), QStringLiteral("50"));
    const QCommandLineOption order(QStringLiteral("order"), QStringLiteral("Production order of the demo plant (default 2)."),
                                   QStringLiteral("ID"), QStringLiteral("2"));
    parser.addOptions({openings, loads, order});
    parser.process(app);
    return {std::max(1, parser.value(openings).toInt()), std::max(1, parser.value(loads).toInt()),
            parser.value(order).toDouble()};
}

int run(const Options& options)
{
    test::TcpScale scale;
    DemoPlant plant(scale.server.serverPort());
    test::ScriptedOperator op;
    entry_list::ProductionEntryList list;
    list.open();
    list.search(QDate::currentDate(), {});
    if (!list.setCurrentOrder(options.order)) {
        std::fprintf(stderr, "order %g is not on the demo plant's list for today\n", options.order);
        return 1;
    }
    entry_list::StationListContext context(list);

    std::vector<Samples> rows = benchOpening(context, options.openings);
    const std::vector<Samples> net = benchNetDisplay(context, scale, options.loads);
    rows.insert(rows.end(), net.begin(), net.end());

    std::printf("\nWeighing station, demo plant, order %g (QPA %s): %d openings and %d loads after one warm-up each\n",
                options.order, qPrintable(QGuiApplication::platformName()), options.openings, options.loads);
    printTable(rows);
    if (!op.texts().isEmpty())
        std::printf("\nmessages to the operator during the run: %s\n", qPrintable(op.texts().join(QStringLiteral(" | "))));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // The offscreen platform warns at every maximised window; that says nothing about the station.
    static const QtMessageHandler defaultHandler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.contains(QStringLiteral("does not support propagateSizeHints")))
            defaultHandler(type, context, text);
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options options = parseOptions(app);
    BenchCluster cluster;
    if (!cluster.up()) {
        std::fprintf(stderr, "the private cluster could not be made (korva db reset failed)\n");
        return 1;
    }
    try {
        return run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_station: %s\n", error.what());
        return 1;
    }
}
