#include "shift_station.h"
#include "shift_plan.h"

#include "db/connection_settings.h"
#include "db/databases.h"
#include "db/query.h"
#include "devices/printer_sink.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "returns/return_weighing.h"
#include "returns/weighing_reversal.h"
#include "services/exception_handler.h"
#include "shift_operator.h"
#include "station/controls.h"
#include "station/headless_screen.h"
#include "station/reversal.h"
#include "station/scale_side.h"
#include "station/station_core.h"
#include "station/station_operations.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <sys/resource.h>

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
    static const QStringList labels{QStringLiteral("99999999"), QString::fromLatin1(ShiftPlan::kBlockedBox),
                                    QString::fromLatin1(ShiftPlan::kExpiredBox), QStringLiteral("1234567"),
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
    int weighings = 0;       // rows the recorded confirms wrote: a hook writes one per piece, a pallet one per box
    int labels = 0;          // label jobs the recorded weighings sent: one per confirm, one per pallet box
    int hooks = 0;           // recorded hooks of several pieces
    int hookPieces = 0;
    int palletReads = 0;
    int palletWeighings = 0; // boxes of a pallet consumed by its reading
    int reversals = 0;       // weighings reversed
    int reversalsRefused = 0; // reversals the station refused (a return of the box, ...)
    int reconsumed = 0;      // boxes a reversal opened, consumed again
    int returns = 0;         // raw-material returns recorded
    int returnsRefused = 0;
};

void print(const QString& line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// The CPU this station process has used so far, user and system.
qint64 ownCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

QString summary(const char* kind, int station, const Counts& c, int jobs)
{
    return QStringLiteral("%1 station=%2 steps=%3 confirms=%4 recorded=%5 box_reads=%6 boxes_refused=%7 "
                          "bad_labels=%8 bad_labels_accepted=%9 consumed_elsewhere=%10 messages=%11 jobs=%12 "
                          "recorded_scale=%13 recorded_reader=%14 recorded_reader_scale=%15 recorded_manual=%16 "
                          "weighings=%17 labels=%18 hooks=%19 hook_pieces=%20 pallet_reads=%21 "
                          "pallet_weighings=%22 reversals=%23 reversals_refused=%24 returns=%25 returns_refused=%26 "
                          "reconsumed=%27 cpu_ms=%28")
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
        .arg(c.recordedByMode[ModoLeitorBalanca])
        .arg(c.recordedByMode[ModoManual])
        .arg(c.weighings)
        .arg(c.labels)
        .arg(c.hooks)
        .arg(c.hookPieces)
        .arg(c.palletReads)
        .arg(c.palletWeighings)
        .arg(c.reversals)
        .arg(c.reversalsRefused)
        .arg(c.returns)
        .arg(c.returnsRefused)
        .arg(c.reconsumed)
        .arg(ownCpuMs());
}

class ShiftStation {
public:
    ShiftStation(const ShiftStationOptions& options)
        : m_options(options), m_random(options.seed * 7919u + quint32(options.station)), m_printer(options.jobsFolder),
          m_core{m_context, m_view, m_scales, m_screen, m_operations}
    {
        m_screen.core = &m_core;
        m_palletStep = 2 + int(m_random.bounded(8));
        m_scales.parametrosFixos.balancaComunicacao = QStringLiteral("I");
        m_scales.parametrosFixos.balancaIP = QStringLiteral("127.0.0.1");
        m_scales.parametrosFixos.PortaComunicacaoLeitor = QStringLiteral("COM1");
        m_scales.parametrosFixos.TipoLeitor = QStringLiteral("S");
        QObject::connect(&m_printer, &devices::PrinterSink::jobStored, [this] { ++m_jobs; });
    }

    bool open()
    {
        if (m_options.printerPort.isEmpty() && !m_printer.listen(QHostAddress::LocalHost, 0))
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
        // The printer is set before the station opens: what its workstation left unprinted goes there.
        m_core.state().portaImpressora = m_options.printerPort.isEmpty()
                                             ? QStringLiteral("tcp://127.0.0.1:%1").arg(m_printer.port())
                                             : m_options.printerPort;
        m_core.FormShow();
        m_told << m_operator.take();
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
        const QDeadlineTimer drain(m_options.printerPort.isEmpty() ? 10000 : 0);
        while (m_jobs < m_counts.labels && !drain.hasExpired())
            runEventsFor(20);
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
        const qint64 wait = std::min(due - shiftClock.elapsed(), end.remainingTime());
        if (wait > 0)
            runEventsFor(int(wait));
    }

    // Handles the events that come (label jobs done, ...) for the given time, sleeping between
    // them. processEvents with a time limit would return at once when nothing is pending and spin.
    static void runEventsFor(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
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
        if (m_options.allOperations) {
            stepOfEveryKind();
            return;
        }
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

    // The mix with every operation: the pallet once, early in the shift; now and then a reversal
    // of one of the station's own box weighings (about one every 15 recorded confirms).
    void stepOfEveryKind()
    {
        if (m_options.pallet != 0 && m_counts.palletReads == 0 && m_counts.steps >= m_palletStep) {
            readPallet();
            return;
        }
        if (m_counts.recorded >= m_nextReversalAt && !m_consumed.isEmpty()) {
            m_nextReversalAt = m_counts.recorded + 8 + int(m_random.bounded(15));
            reverseOwnBox();
            return;
        }
        const int dice = int(m_random.bounded(100));
        if (dice < 34)
            readBox(ModoLeitor);
        else if (dice < 44)
            readBox(ModoLeitorBalanca);
        else if (dice < 62)
            weighOnScale();
        else if (dice < 70)
            weighTyped();
        else if (dice < 77)
            weighHook();
        else if (dice < 81 && !m_consumed.isEmpty())
            returnRawMaterial();
        else
            readBadLabel();
    }

    // The next box of the station's lane: the stations of a lane race for the same boxes.
    QString nextBox()
    {
        // A box a reversal opened again is read again: the stations may consume it once more.
        if (!m_reopened.isEmpty())
            return m_reopened.takeFirst();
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
        const bool reopened = !m_reopened.isEmpty();
        const QString box = nextBox();
        read(box);
        if (mode == ModoLeitor) {
            // An accepted box is confirmed by the reading itself, at the box's weight.
            const QStringList told = m_operator.take();
            traceEnd(recorded(told));
            if (recorded(told)) {
                ++m_counts.confirms;
                ++m_counts.recorded;
                ++m_counts.recordedByMode[ModoLeitor];
                ++m_counts.weighings;
                ++m_counts.labels;
                m_counts.reconsumed += reopened ? 1 : 0;
                m_consumed << box;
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

    // A weight typed in "Manual", as the operator keys it into the weight field.
    void weighTyped()
    {
        m_core.setModo(ModoManual);
        m_view.setVisible(ctl::Panel_Etiqueta, false);
        m_view.setText(ctl::Edit3, QString::fromLatin1(kScaleProduct));
        const double weight = 70.0 + double(m_random.bounded(15000)) / 1000.0;
        m_view.setValue(ctl::Edit2, weight);
        m_operator.take();
        confirm(ModoManual, weight);
    }

    // Several pieces hung on one hook, weighed together in "Balança": one weighing per piece, one
    // label for the hook.
    void weighHook()
    {
        m_core.setModo(ModoBalanca);
        m_view.setVisible(ctl::Panel_Etiqueta, false);
        m_view.setText(ctl::Edit3, QString::fromLatin1(kScaleProduct));
        const int pieces = 2 + int(m_random.bounded(3));
        m_view.setChecked(ctl::cbGancheira, true);
        m_core.cbGancheiraClick();
        m_view.setValue(ctl::SpinGancheira, pieces);
        m_operator.take();
        const bool hookRecorded = confirm(ModoBalanca, pieces * (20.0 + double(m_random.bounded(10000)) / 1000.0));
        m_view.setChecked(ctl::cbGancheira, false);
        m_core.cbGancheiraClick();
        if (!hookRecorded)
            return;
        ++m_counts.hooks;
        m_counts.hookPieces += pieces;
        m_counts.weighings += pieces - 1;
        // The pieces took the order's numbers one after the other under its lock; the last piece
        // has the last id this session drew.
        // currval is read first and bound: compared in the WHERE clause, a volatile call reads the
        // whole table.
        const QVariant lastId = db::Query(QStringLiteral("SELECT currval('korva_pec.sq_pesagem_desossa')")).scalar();
        db::Query last(QStringLiteral("SELECT id_ordem_producao, numero FROM korva_pec.pesagem_desossa "
                                      "WHERE id_pesagem_desossa = :id"));
        last.bind(QStringLiteral(":id"), lastId);
        last.exec();
        if (last.next())
            print(QStringLiteral("hook %1 %2 %3")
                      .arg(last.value(0).toLongLong())
                      .arg(last.value(1).toLongLong())
                      .arg(pieces));
    }

    // The station's pallet label read in "Leitor": every box of the pallet consumed in one
    // transaction and the pallet dismantled, or nothing.
    void readPallet()
    {
        ++m_counts.palletReads;
        m_core.setModo(ModoLeitor);
        m_operator.take();
        m_view.setVisible(ctl::lblPesoConfirmado, false);
        const int boxes = db::Query(QStringLiteral("SELECT count(*) FROM korva_pcp.lote_entrada "
                                                   "WHERE id_pallet = :pallet AND cancelado = 0"))
                              .bind(QStringLiteral(":pallet"), m_options.pallet)
                              .scalar()
                              .toInt();
        // Not among the timed reads: one pallet label stands for all its boxes' weighings.
        m_operations.LerCodigoBarraAcumulado(QStringLiteral("P%1").arg(m_options.pallet));
        m_told << m_operator.take();
        const bool dismantled = db::Query(QStringLiteral("SELECT count(*) FROM korva_pcp.pallet WHERE id_pallet = :pallet "
                                                         "AND data_desmontagem IS NOT NULL"))
                                    .bind(QStringLiteral(":pallet"), m_options.pallet)
                                    .scalar()
                                    .toInt()
                                > 0;
        if (!dismantled)
            return;
        m_counts.palletWeighings += boxes;
        m_counts.weighings += boxes;
        m_counts.labels += boxes;
    }

    // The weighing of a box, when the box is consumed; 0 when not.
    static qint64 weighingOfBox(const QString& box)
    {
        return db::Query(QStringLiteral("SELECT max(p.id_pesagem_desossa) FROM korva_pec.pesagem_desossa p "
                                        "JOIN korva_pcp.lote_entrada l ON l.id_lote_entrada = p.id_lote_entrada "
                                        "WHERE l.numero_caixa = :box AND l.cancelado = 1"))
            .bind(QStringLiteral(":box"), box)
            .scalar()
            .toLongLong();
    }

    // One of the station's own box weighings reversed as the reversal dialog does it: the box
    // label read into it, OK, and the station's reversal of the confirmed record.
    void reverseOwnBox()
    {
        const int at = int(m_random.bounded(int(m_consumed.size())));
        const QString box = m_consumed.at(at);
        const qint64 weighing = weighingOfBox(box);
        if (weighing == 0) {
            m_consumed.removeAt(at);
            return;
        }
        Reversal& reversal = m_operations.estorno();
        m_screen.dialogoEstorno = [this, &reversal, &box] {
            returns::WeighingReversal dialog(m_core.state().Etiqueta, m_context.idOrdemProducao(),
                                             m_context.codigoEmpresa());
            dialog.gancheiraDaCaixa = [](const QString& numero) { return Reversal::gancheiraDaCaixa(numero); };
            dialog.etiquetasGancheira = [](double id) { return Reversal::etiquetasGancheira(id); };
            dialog.estornarEtiquetas = [&reversal](TEtiqueta e) { reversal.estornarEtiquetas(e); };
            if (!dialog.receber(box) || !dialog.ok())
                dialog.cancelar();
        };
        m_operator.take();
        m_core.later().estornaEtiqueta();
        m_screen.dialogoEstorno = nullptr;
        m_told << m_operator.take();
        const bool gone = db::Query(QStringLiteral("SELECT count(*) FROM korva_pec.pesagem_desossa "
                                                   "WHERE id_pesagem_desossa = :id"))
                              .bind(QStringLiteral(":id"), weighing)
                              .scalar()
                              .toInt()
                          == 0;
        if (!gone) {
            ++m_counts.reversalsRefused;
            return;
        }
        ++m_counts.reversals;
        m_consumed.removeAt(at);
        m_reopened << box;
        print(QStringLiteral("reversed %1").arg(weighing));
    }

    // Part of one of the station's consumed boxes weighed back into stock on the return screen's
    // logic: the box label read, a stable reading, F5.
    void returnRawMaterial()
    {
        const QString box = m_consumed.at(int(m_random.bounded(int(m_consumed.size()))));
        returns::ReturnWeighing weighing(m_context);
        m_operator.take();
        weighing.abrePesagem();
        weighing.leEtiqueta(box, false);
        bool recorded = false;
        if (weighing.Pesando) {
            weighing.processaLeitura(0.5 + double(m_random.bounded(2500)) / 1000.0, true);
            weighing.confirma();
            recorded = weighing.lblMensagem.contains(QStringLiteral("Gravada com Sucesso"));
        }
        weighing.fechaPesagem();
        if (m_context.idOrdemProducao() != kBoxOrder)
            m_list.setCurrentOrder(kBoxOrder);
        m_told << m_operator.take();
        if (recorded)
            ++m_counts.returns;
        else
            ++m_counts.returnsRefused;
    }

    bool confirm(EntryMode mode, double weight)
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
        const bool done = recorded(told);
        if (done) {
            m_confirmMs.push_back(ms);
            ++m_counts.recorded;
            ++m_counts.recordedByMode[mode];
            ++m_counts.weighings;
            ++m_counts.labels;
        } else
            countRefusal(told);
        m_told << told;
        return done;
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
    HeadlessScreen m_screen;
    StationOperations m_operations;
    StationCore m_core;
    Counts m_counts;
    int m_jobs = 0;
    qint64 m_nextInLane = 0;
    QStringList m_consumed;   // boxes this station's weighings consumed, not reversed since
    QStringList m_reopened;   // boxes reopened by a reversal, to be read again
    int m_nextReversalAt = 8;
    int m_palletStep = 3;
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
