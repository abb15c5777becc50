#include "shift_station.h"

#include "db/connection_settings.h"
#include "db/databases.h"
#include "db/query.h"
#include "devices/printer_sink.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "services/exception_handler.h"
#include "shift_operator.h"
#include "station/controls.h"
#include "station/scale_side.h"
#include "station/station_core.h"
#include "station/station_operations.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

using namespace korva;
using namespace korva::station;

namespace {

constexpr int kLine = 1;
constexpr int kBoxOrder = 1;                      // the demo order whose raw material the boxes are
constexpr auto kScaleProduct = "1001";            // the order's product, weighed without a box
constexpr auto kConnection = "shift-station";

// Labels the station must refuse without recording anything: unknown, blocked, no barcode layout
// for its length, too long to be a label.
const QStringList& badLabels()
{
    static const QStringList labels{QStringLiteral("99999999"), QStringLiteral("00000003"), QStringLiteral("1234567"),
                                    QString(400, u'9')};
    return labels;
}

struct Counts {
    int steps = 0;
    int confirms = 0;        // confirms run (by the operator or by a box read in mode "Leitor")
    int recorded = 0;        // of them, recorded
    int boxReads = 0;
    int boxesRefused = 0;    // box labels refused at reading (taken by another station, ...)
    int badLabels = 0;
    int badLabelsAccepted = 0;
    int consumedElsewhere = 0; // confirms refused because another station took the box meanwhile
    int messages = 0;
    int recordedByMode[4] = {0, 0, 0, 0}; // by EntryMode
};

void print(const QString& line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

QString summary(const char* kind, int station, const Counts& c, int jobs)
{
    return QStringLiteral("%1 station=%2 steps=%3 confirms=%4 recorded=%5 box_reads=%6 boxes_refused=%7 "
                          "bad_labels=%8 bad_labels_accepted=%9 consumed_elsewhere=%10 messages=%11 jobs=%12 "
                          "recorded_scale=%13 recorded_reader=%14 recorded_reader_scale=%15")
        .arg(QString::fromLatin1(kind))
        .arg(station)
        .arg(c.steps)
        .arg(c.confirms)
        .arg(c.recorded)
        .arg(c.boxReads)
        .arg(c.boxesRefused)
        .arg(c.badLabels)
        .arg(c.badLabelsAccepted)
        .arg(c.consumedElsewhere)
        .arg(c.messages)
        .arg(jobs)
        .arg(c.recordedByMode[ModoBalanca])
        .arg(c.recordedByMode[ModoLeitor])
        .arg(c.recordedByMode[ModoLeitorBalanca]);
}

class ShiftStation {
public:
    ShiftStation(const ShiftStationOptions& options)
        : m_options(options), m_random(options.seed * 7919u + quint32(options.station)), m_printer(options.jobsFolder),
          m_core{m_context, m_view, m_scales, m_operations}
    {
        m_scales.parametrosFixos.balancaComunicacao = QStringLiteral("I");
        m_scales.parametrosFixos.balancaIP = QStringLiteral("127.0.0.1");
        m_scales.parametrosFixos.PortaComunicacaoLeitor = QStringLiteral("COM1");
        m_scales.parametrosFixos.TipoLeitor = QStringLiteral("S");
        QObject::connect(&m_printer, &devices::PrinterSink::jobStored, [this] { ++m_jobs; });
    }

    bool open()
    {
        if (!m_printer.listen(QHostAddress::LocalHost, 0))
            return false;
        m_list.open();
        m_operations.attach(m_core);
        for (int i = 0; i < m_list.linhas().size(); ++i)
            if (m_list.linhas()[i].value(QStringLiteral("ID_LINHA_PRODUCAO")).toInt() == kLine)
                m_list.selectLinha(i);
        m_list.search(QDate::currentDate(), {});
        if (!m_list.setCurrentOrder(kBoxOrder))
            return false;
        m_core.FormCreate();
        m_core.FormShow();
        m_core.state().portaImpressora = QStringLiteral("tcp://127.0.0.1:%1").arg(m_printer.port());
        m_operator.take();
        return true;
    }

    void run()
    {
        const QDeadlineTimer end(qint64(m_options.minutes * 60000));
        QElapsedTimer sinceProgress;
        sinceProgress.start();
        QElapsedTimer shiftClock;
        shiftClock.start();
        while (!end.hasExpired()) {
            waitForPace(shiftClock, end);
            if (end.hasExpired())
                break;
            // As a station's key and button handlers are: what a step throws is told, and the
            // station goes on (a server gone for a while, ...).
            if (!services::runGuarded(nullptr, [this] { step(); }))
                m_told << m_operator.take();
            keepMessages();
            QCoreApplication::processEvents();
            if (sinceProgress.elapsed() >= 500) {
                print(summary("progress", m_options.station, m_counts, m_jobs));
                sinceProgress.restart();
            }
        }
        // The labels of the last weighings may still be on their way to the printer.
        const QDeadlineTimer drain(10000);
        while (m_jobs < m_counts.recorded && !drain.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        print(summary("result", m_options.station, m_counts, m_jobs));
        print(QStringLiteral("samples confirm ") + joined(m_confirmMs));
        print(QStringLiteral("samples scan ") + joined(m_scanMs));
        for (const QString& text : std::as_const(m_distinct))
            print(QStringLiteral("told %1").arg(text.simplified().left(160)));
    }

private:
    // At an operator's pace, step n starts n / rate seconds into the shift.
    void waitForPace(const QElapsedTimer& shiftClock, const QDeadlineTimer& end)
    {
        if (m_options.rate <= 0)
            return;
        const qint64 due = qint64(double(m_counts.steps) * 1000.0 / m_options.rate);
        while (shiftClock.elapsed() < due && !end.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, int(std::min<qint64>(50, due - shiftClock.elapsed())));
    }

    static QString joined(const std::vector<double>& ms)
    {
        QStringList texts;
        texts.reserve(qsizetype(ms.size()));
        for (double value : ms)
            texts << QString::number(value, 'f', 2);
        return texts.join(u',');
    }

    // A label handed to the reading, timed up to the station's answer (for a box in "Leitor" the
    // answer is its recorded weighing).
    void read(const QString& label)
    {
        QElapsedTimer clock;
        clock.start();
        m_operations.LerCodigoBarraAcumulado(label);
        m_scanMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }

    void step()
    {
        ++m_counts.steps;
        const int dice = int(m_random.bounded(100));
        if (dice < 40)
            readBox(ModoLeitor);
        else if (dice < 55)
            readBox(ModoLeitorBalanca); // line 1 asks for a traceability label: the confirm is refused
        else if (dice < 80)
            weighOnScale();
        else
            readBadLabel();
    }

    // The next box of the station's lane: the stations of a lane race for the same boxes.
    QString nextBox()
    {
        const int lane = m_options.station % m_options.lanes;
        const int perLane = std::max(1, m_options.boxCount / m_options.lanes);
        const qint64 index = (qint64(lane) * perLane + m_nextInLane++) % std::max(1, m_options.boxCount);
        return QStringLiteral("%1").arg(m_options.firstBox + index, 8, 10, QLatin1Char('0'));
    }

    void readBox(EntryMode mode)
    {
        m_core.setModo(mode);
        m_operator.take();
        m_view.setVisible(ctl::lblPesoConfirmado, false);
        ++m_counts.boxReads;
        if (mode == ModoLeitor)
            traceBegin();
        read(nextBox());
        if (mode == ModoLeitor) {
            // An accepted box is confirmed by the reading itself, at the box's weight.
            const QStringList told = m_operator.take();
            traceEnd(recorded(told));
            if (recorded(told)) {
                ++m_counts.confirms;
                ++m_counts.recorded;
                ++m_counts.recordedByMode[ModoLeitor];
            } else if (told.isEmpty()) {
                ++m_counts.boxesRefused;
            } else {
                countRefusal(told);
            }
            m_told << told;
            return;
        }
        const QStringList told = m_operator.take();
        m_told << told;
        if (!told.isEmpty()) {
            ++m_counts.boxesRefused;
            return;
        }
        confirm(mode, 78.0 + double(m_random.bounded(4000)) / 1000.0);
    }

    void weighOnScale()
    {
        m_core.setModo(ModoBalanca);
        m_view.setVisible(ctl::Panel_Etiqueta, false);
        m_view.setText(ctl::Edit3, QString::fromLatin1(kScaleProduct));
        m_operator.take();
        confirm(ModoBalanca, 70.0 + double(m_random.bounded(15000)) / 1000.0);
    }

    void confirm(EntryMode mode, double weight)
    {
        m_view.setVisible(ctl::lblPesoConfirmado, false);
        m_core.state().Peso_Gravar = weight;
        m_core.state().Nova_Pesagem = true;
        m_view.setEnabled(ctl::B_Confirma, true);
        ++m_counts.confirms;
        traceBegin();
        QElapsedTimer clock;
        clock.start();
        m_core.later().B_ConfirmaClick();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        const QStringList told = m_operator.take();
        traceEnd(recorded(told));
        if (recorded(told)) {
            m_confirmMs.push_back(ms);
            ++m_counts.recorded;
            ++m_counts.recordedByMode[mode];
        } else
            countRefusal(told);
        m_told << told;
    }

    // Lines a caller uses to time faults against the confirms (a kill, a server restart).
    void traceBegin() const
    {
        if (m_options.traceConfirms)
            print(QStringLiteral("confirm begins"));
    }
    void traceEnd(bool recorded) const
    {
        if (m_options.traceConfirms)
            print(QStringLiteral("confirm ends recorded=%1").arg(recorded ? 1 : 0));
    }

    // "Peso Confirmado!" shown and no error told: the weighing's transaction committed.
    bool recorded(const QStringList& told) const
    {
        return m_view.visible(ctl::lblPesoConfirmado) && !told.join(u'\n').contains(QStringLiteral(".:: Erro ::."));
    }

    void countRefusal(const QStringList& told)
    {
        if (told.join(u'\n').contains(QStringLiteral("consumida por outra pesagem")))
            ++m_counts.consumedElsewhere;
    }

    void readBadLabel()
    {
        m_core.setModo(m_random.bounded(2) ? ModoLeitor : ModoLeitorBalanca);
        m_operator.take();
        m_view.setVisible(ctl::lblPesoConfirmado, false);
        ++m_counts.badLabels;
        read(badLabels().at(int(m_random.bounded(badLabels().size()))));
        const QStringList told = m_operator.take();
        if (told.isEmpty() || m_view.visible(ctl::lblPesoConfirmado))
            ++m_counts.badLabelsAccepted;
        m_told << told;
    }

    // Messages are kept once per text, so the report stays short.
    void keepMessages()
    {
        for (const QString& text : std::exchange(m_told, {})) {
            ++m_counts.messages;
            if (!m_distinct.contains(text))
                m_distinct << text;
        }
    }

    ShiftStationOptions m_options;
    QRandomGenerator m_random;
    ShiftOperator m_operator;
    devices::PrinterSink m_printer;
    entry_list::ProductionEntryList m_list;
    entry_list::StationListContext m_context{m_list};
    ControlRecorder m_view;
    ParametersOnlyScaleSide m_scales;
    StationOperations m_operations;
    StationCore m_core;
    Counts m_counts;
    int m_jobs = 0;
    qint64 m_nextInLane = 0;
    QStringList m_told;
    QStringList m_distinct;
    std::vector<double> m_confirmMs; // recorded confirms pressed by the operator
    std::vector<double> m_scanMs;    // every label read
};

// The station's session acts as the demo plant's operator, as a station does for the operator
// logged in at its workstation (the shift connects as the cluster's administrator).
void actAsOperator(const QSqlDatabase& connection)
{
    db::Query(connection, QStringLiteral("SET SESSION AUTHORIZATION operador")).exec();
    db::Query(connection, QStringLiteral("SELECT korva.set_nls_parameters()")).exec();
    db::Query(connection, QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")).exec();
}

// What escapes a step reaches the operator as an error, as the host's error screen shows it.
void tellEscapedErrors()
{
    services::setApplicationExceptionHandler([](QObject*, const QString& message) {
        platform::Message error;
        error.kind = platform::MessageKind::Error;
        error.title = QStringLiteral(".:: Erro ::.");
        error.text = message;
        platform::operatorInteraction().show(error);
    });
}

int work(const ShiftStationOptions& options)
{
    tellEscapedErrors();
    ShiftStation station(options);
    if (!station.open()) {
        std::fprintf(stderr, "korva shift: station %d could not open the demo line's order\n", options.station);
        return 1;
    }
    station.run();
    return 0;
}

} // namespace

int runShiftStation(const ShiftStationOptions& options)
{
    std::string url;
    if (!std::getline(std::cin, url)) {
        std::fprintf(stderr, "korva shift: the station expects the database address on its standard input\n");
        return 2;
    }
    const QString name = QString::fromLatin1(kConnection);
    int code = 1;
    try {
        QSqlDatabase connection = db::openConnection(db::ConnectionSettings::fromUrl(QString::fromStdString(url)), name);
        url.assign(url.size(), '\0');
        actAsOperator(connection);
        db::bindDatabase(QString::fromLatin1(db::kDataBase), connection, actAsOperator);
        qputenv("ClientName", "DESOSSA01");
        code = work(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "korva shift: station %d: %s\n", options.station, error.what());
    }
    db::unbindDatabase(QString::fromLatin1(db::kDataBase));
    db::closeConnection(name);
    return code;
}
