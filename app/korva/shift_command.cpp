/*
 * Runs a scripted shift in two roles of one executable, chosen in runShift by the --station-worker
 * option. The parent prepares the plan in the database, starts a child process per station,
 * follows what the children print, puts the plan back, and then reports figures and invariants. A
 * child turns its options into ShiftStationOptions and hands them to runShiftStation. The children
 * report in text lines on standard output, which readLines sorts into each Station; sum and
 * runStations work from those collected values. The order prepare, run, restore, check is fixed,
 * and the label folders must still exist when the checks read them.
 */
#include "shift.h"

#include "db/connection_settings.h"
#include "db/databases.h"
#include "db/db_error.h"
#include "db/private_cluster.h"
#include "db/server_cpu.h"
#include "shift_checks.h"
#include "shift_figures.h"
#include "shift_plan.h"
#include "shift_station.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

#include <cstdio>
#include <memory>
#include <unistd.h>

using korva::db::ConnectionSettings;

namespace {

// Printed for --help and after every usage error. The defaults named in the text are repeated by
// hand from the option table in runShift, so the two have to change together.
const char* const kUsage =
    "usage: korva shift [--stations N] [--minutes M] [--rate R] [--seed S] [--url URL] [--jobs DIR]\n"
    "\n"
    "A scripted shift: N stations (default 4), each a widget-free station core in a process of its\n"
    "own with its own session, on line 1 of the demo plant for M minutes (default 1, fractions\n"
    "allowed). Each weighs in a mix of entry modes: boxes read in \"Leitor\" (confirmed at the box's\n"
    "weight) and in \"Leitor e Balança\", weighings in \"Balança\", weights typed in \"Manual\",\n"
    "hooks of two to four pieces, and bad labels (unknown, blocked, expired, unreadable); it reads its own\n"
    "pallet once, now and then reverses one of its box weighings (the box is then read again) and\n"
    "returns raw material from a box it consumed. Weights are handed straight to the confirm, as a\n"
    "stable scale reading would; no scale or reader device is used. Stations two apart read the\n"
    "same boxes in the same order.\n"
    "Each station prints its labels to a raw printer of its own on a loopback port (jobs in DIR,\n"
    "else a temporary folder). With --rate R a station takes R steps a second (an operator's pace);\n"
    "without it, one step after the other.\n"
    "\n"
    "Before the shift, fresh boxes (numbers 8xxxxxxx, copies of demo box 00000001) and a pallet of\n"
    "three such boxes per station are added with an expired box (79999999) line 1 then refuses,\n"
    "and line 1 prints a label naming each weighing (order, number and id); the line's label and\n"
    "its refusal of expired boxes are put back after, and pallets no station read are removed.\n"
    "At the end the invariants are checked on the database and printed; the exit status is\n"
    "0 only when every one holds. The figures printed with them: the latency of the confirms the\n"
    "operator pressed and of the label reads (scan to answer), and the CPU the database server\n"
    "spent when it runs on this machine.\n"
    "\n"
    "The database is the private cluster (korva db up; korva db reset for the demo plant), or\n"
    "--url URL (an administrator of a database holding the demo plant). The stations act as the\n"
    "demo operator `operador`.\n";

// Kept apart from 1, which runStations returns when an invariant fails, so a caller can tell a
// mistyped command from a broken shift.
constexpr int kUsageExit = 2;

// One buffered stream for the whole process, built on first use. Text reaches standard output when
// the buffer is flushed, which Qt::endl does at the end of a report line.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Buffered like out(), so a message written without a line-ending Qt::endl needs an explicit flush
// to appear at once.
QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Returns the exit status so that a caller can report and leave in one statement.
int usageError(const QString& reason)
{
    err() << "korva shift: " << reason << "\n\n" << kUsage;
    err().flush();
    return kUsageExit;
}

// Settings of the administrator connection. With --url the private cluster is not looked at and
// need not run; without it a stopped cluster ends the command with a ClusterError, before anything
// in the database has been changed.
ConnectionSettings adminSettings(const QCommandLineParser& options)
{
    if (options.isSet(QStringLiteral("url")))
        return ConnectionSettings::fromUrl(options.value(QStringLiteral("url")));
    const auto location = korva::db::PrivateCluster::locate(QStringLiteral(KORVA_SOURCE_DIR));
    const korva::db::PrivateCluster cluster(location.folder);
    if (!cluster.isRunning())
        throw korva::db::ClusterError(QStringLiteral("The private cluster is not running: start it with `korva db up`, "
                                                     "or give --url URL."));
    return cluster.adminSettings();
}

// key=value words of a station's line.
QHash<QString, int> fields(const QString& line)
{
    // The leading word of the line, such as "progress", holds no equals sign and is passed over.
    // "progress steps=12 jobs=3" gives steps 12 and jobs 3; a value that is not a whole number
    // becomes 0, and a repeated key keeps its last value.
    QHash<QString, int> values;
    for (const QString& word : line.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype equals = word.indexOf(u'=');
        if (equals > 0)
            values.insert(word.left(equals), word.mid(equals + 1).toInt());
    }
    return values;
}

// One child process and what it has reported so far. The unique_ptr makes the struct movable but
// not copyable, so loops over stations have to take references.
struct Station {
    std::unique_ptr<QProcess> process;
    QString jobs;
    // Latest running totals; each progress line replaces the whole set, so a line must carry
    // totals and not increments.
    QHash<QString, int> progress;
    // Totals of the result line. Empty until that line arrives, which is how runStations
    // recognises a station that never got to its end.
    QHash<QString, int> result;
    QStringList told;
    // Bytes of a line whose end has not arrived yet, kept between calls of readLines.
    QByteArray pending;
    // Milliseconds per confirm; scanMs holds the same for label reads. Both are kept as single
    // samples because percentiles of several stations cannot be combined afterwards.
    std::vector<double> confirmMs;
    std::vector<double> scanMs;
    QList<qint64> reversed;
    QList<HookRecord> hooks;
};

// Takes whatever the child has written and handles the complete lines. It does not wait for
// output, so it can be called in each polling round and once more after the process has ended.
void readLines(Station& station)
{
    station.pending += station.process->readAllStandardOutput();
    qsizetype end;
    // A pipe may deliver half a line. With "hook 12 40 3\nprog" the hook is stored and "prog"
    // stays pending until its remainder comes. Cutting at the newline before decoding also keeps a
    // multi-byte UTF-8 character from being split.
    while ((end = station.pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(station.pending.left(end));
        station.pending.remove(0, end + 1);
        // Progress, result and samples lines replace what was there, while told, reversed and hook
        // lines add to a list. A line with another first word is ignored.
        if (line.startsWith(u"progress "))
            station.progress = fields(line);
        else if (line.startsWith(u"result "))
            station.progress = station.result = fields(line);
        else if (line.startsWith(u"told "))
            station.told << line.section(u' ', 1);
        else if (line.startsWith(u"samples confirm "))
            station.confirmMs = parseSamples(line.section(u' ', 2));
        else if (line.startsWith(u"samples scan "))
            station.scanMs = parseSamples(line.section(u' ', 2));
        else if (line.startsWith(u"reversed "))
            station.reversed << line.section(u' ', 1, 1).toLongLong();
        else if (line.startsWith(u"hook "))
            station.hooks << HookRecord{line.section(u' ', 1, 1).toLongLong(), line.section(u' ', 2, 2).toLongLong(),
                                        line.section(u' ', 3, 3).toInt()};
    }
}

// Adds one counter over the stations. A key a station did not send counts as 0, so a misspelt key
// shows up as a zero total and not as an error.
int sum(const std::vector<Station>& stations, const QString& key, bool final)
{
    int total = 0;
    for (const Station& station : stations)
        total += (final ? station.result : station.progress).value(key);
    return total;
}

// With final set the figures come from the result lines, so a station that ended without one adds
// nothing, even if it had sent progress before.
QString progressLine(const std::vector<Station>& stations, qint64 elapsedMs, bool final)
{
    // Each arg() call fills the lowest-numbered marker still open, so the calls must stay in the
    // order of the numbers %1 to %13.
    return QStringLiteral("shift %1 s: %2 steps, %3 confirms, %4 recorded, %5 box reads (%6 refused), "
                          "%7 bad labels, %8 label jobs; %9 manual, %10 hooks, %11 pallet weighings, %12 reversals, "
                          "%13 returns")
        .arg(elapsedMs / 1000)
        .arg(sum(stations, QStringLiteral("steps"), final))
        .arg(sum(stations, QStringLiteral("confirms"), final))
        .arg(sum(stations, QStringLiteral("recorded"), final))
        .arg(sum(stations, QStringLiteral("box_reads"), final))
        .arg(sum(stations, QStringLiteral("boxes_refused"), final))
        .arg(sum(stations, QStringLiteral("bad_labels"), final))
        .arg(sum(stations, QStringLiteral("jobs"), final))
        .arg(sum(stations, QStringLiteral("recorded_manual"), final))
        .arg(sum(stations, QStringLiteral("hooks"), final))
        .arg(sum(stations, QStringLiteral("pallet_weighings"), final))
        .arg(sum(stations, QStringLiteral("reversals"), final))
        .arg(sum(stations, QStringLiteral("returns"), final));
}

// Starts the children by running this same executable again with the hidden worker options. It
// does not wait for them; a child that fails to start is noticed later, by its missing result.
std::vector<Station> startStations(const QCommandLineParser& options, const ShiftPlan& plan, const QString& jobsRoot,
                                   const QString& url)
{
    const int count = options.value(QStringLiteral("stations")).toInt();
    // Sized once and filled in place, so the reference taken in the loop stays valid.
    std::vector<Station> stations(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Station& station = stations[std::size_t(i)];
        // Folder numbers start at 1 like the station numbers in the report: index 0 writes to
        // station-01, index 11 to station-12.
        station.jobs = QStringLiteral("%1/station-%2").arg(jobsRoot).arg(i + 1, 2, 10, QLatin1Char('0'));
        QDir().mkpath(station.jobs);
        station.process = std::make_unique<QProcess>();
        // The station's log (refused statements, ...) in a file beside its label jobs.
        station.process->setStandardErrorFile(station.jobs + QStringLiteral(".log"));
        // Minutes, rate and seed are passed on as the text the user gave, so parent and child
        // parse the same string. The lanes are half the stations, at least one: 4 stations give 2
        // lanes, 1 station gives 1. With firstPallet 7 and four pallets, index 2 is given pallet
        // 9; an index beyond the pallets gets 0.
        station.process->start(QCoreApplication::applicationFilePath(),
                               {QStringLiteral("shift"), QStringLiteral("--station-worker"), QString::number(i),
                                QStringLiteral("--minutes"), options.value(QStringLiteral("minutes")),
                                QStringLiteral("--rate"), options.value(QStringLiteral("rate")),
                                QStringLiteral("--seed"), options.value(QStringLiteral("seed")),
                                QStringLiteral("--jobs"), station.jobs,
                                QStringLiteral("--first-box"), QString::number(plan.firstBox),
                                QStringLiteral("--boxes"), QString::number(plan.boxCount),
                                QStringLiteral("--lanes"), QString::number(std::max(1, count / 2)),
                                QStringLiteral("--all-operations"), QStringLiteral("--pallet"),
                                QString::number(plan.pallets > i ? plan.firstPallet + i : 0)});
        // The address goes through the pipe, never the command line: it may hold a password.
        station.process->write(url.toUtf8() + '\n');
        // Closes the child's standard input once the address has been written, so the child sees
        // the end of input after that one line.
        station.process->closeWriteChannel();
    }
    return stations;
}

// A process that could not be started is also in the NotRunning state, so it counts as finished
// here and does not hold up the wait.
bool allFinished(const std::vector<Station>& stations)
{
    return std::all_of(stations.begin(), stations.end(),
                       [](const Station& s) { return s.process->state() == QProcess::NotRunning; });
}

// Waits for the stations, printing the progress line about once a second.
void follow(std::vector<Station>& stations, double minutes)
{
    // On a terminal the progress line is rewritten in place with a carriage return; in a
    // redirected log each one becomes a line of its own, and they are spaced wider.
    const bool terminal = isatty(fileno(stderr)) != 0;
    QElapsedTimer clock;
    clock.start();
    // No elapsed period equals -1, so the first round prints at once.
    qint64 lastPrinted = -1;
    // Three minutes beyond the shift's length are left for opening and finishing: a shift of 1
    // minute is given up after 240000 ms.
    const QDeadlineTimer limit(qint64(minutes * 60000) + 180000);
    while (!allFinished(stations) && !limit.hasExpired()) {
        for (Station& station : stations) {
            // The wait is what keeps this loop from spinning. Stations are waited for in turn, so
            // a quiet round of four takes up to 200 ms, and output of the others stays buffered
            // until their turn.
            station.process->waitForReadyRead(50);
            readLines(station);
        }
        // The number of the current period: whole seconds on a terminal, tens of seconds
        // elsewhere. At 25300 ms that is 25 or 2, and a line is printed only when the number
        // changes.
        const qint64 second = clock.elapsed() / (terminal ? 1000 : 10000);
        if (second != lastPrinted) {
            lastPrinted = second;
            err() << (terminal ? "\r" : "") << progressLine(stations, clock.elapsed(), false)
                  << (terminal ? "" : "\n");
            err().flush();
        }
    }
    // Reached when all have ended or the limit has passed. Stations still running are killed,
    // which leaves them without a normal exit, so runStations reports them as not finished.
    for (Station& station : stations) {
        if (station.process->state() != QProcess::NotRunning) {
            station.process->kill();
            station.process->waitForFinished(5000);
        }
        // A last read after the process has ended picks up lines written since the previous round,
        // the result line among them.
        readLines(station);
    }
    err() << (terminal ? "\r" : "") << progressLine(stations, clock.elapsed(), true) << "\n";
    err().flush();
}

// The parent's role, from checking the options to the exit status: 0 when everything holds, 1 when
// something does not, 2 for a usage error. Database and cluster errors pass to the caller as
// exceptions.
int runStations(const QCommandLineParser& options)
{
    const int stations = options.value(QStringLiteral("stations")).toInt();
    const double minutes = options.value(QStringLiteral("minutes")).toDouble();
    // Text that is not a number parses as 0 and is refused here as well.
    if (stations < 1 || stations > 64)
        return usageError(QStringLiteral("--stations takes 1 to 64"));
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // too.
    if (!(minutes > 0) || minutes > 600)
        return usageError(QStringLiteral("--minutes takes a number above 0, at most 600"));
    // Zero is a valid rate, meaning no pause, so the flag is needed to tell it from text that did
    // not parse.
    bool rateOk = false;
    const double rate = options.value(QStringLiteral("rate")).toDouble(&rateOk);
    if (!rateOk || rate < 0 || rate > 100)
        return usageError(QStringLiteral("--rate takes a number from 0 to 100"));
    const ConnectionSettings settings = adminSettings(options);
    // The children connect by address, so the cluster's settings are turned into one when the user
    // gave none.
    const QString url = options.isSet(QStringLiteral("url")) ? options.value(QStringLiteral("url")) : settings.toUrl();

    // Deleted with its contents when this function returns. Without --jobs the labels and logs are
    // therefore gone after the report; --jobs keeps them.
    QTemporaryDir temporary;
    const QString jobsRoot = options.isSet(QStringLiteral("jobs")) ? options.value(QStringLiteral("jobs")) : temporary.path();
    // A fresh connection name per run, so it cannot clash with another connection of this process.
    const QString name = QStringLiteral("korva-shift-") + QUuid::createUuid().toString(QUuid::Id128);
    int code = 1;
    {
        const QSqlDatabase admin = korva::db::openConnection(settings, name);
        // Asks for 600 boxes per station and minute, between 40 and 100000: 4 stations for 1
        // minute ask for 2400, one station for 0.05 minutes gets the minimum of 40. One pallet is
        // asked for per station.
        const ShiftPlan plan =
            ShiftPlan::prepare(admin, int(std::min(100000.0, std::max(40.0, stations * minutes * 600))), stations);
        out() << "shift: " << stations << " stations for " << minutes << " min, seed "
              << options.value(QStringLiteral("seed")) << "; boxes " << plan.firstBox << " to "
              << plan.firstBox + plan.boxCount - 1 << "; weights handed to the confirm (no scale device); labels and station logs in "
              << jobsRoot << Qt::endl;
        std::vector<Station> running;
        const korva::db::ServerCpu serverCpu(admin);
        // Read before the stations start, so the difference taken later leaves out the work of
        // preparing the plan.
        const double cpuBefore = serverCpu.seconds();
        QElapsedTimer shiftClock;
        shiftClock.start();
        // From prepare on, the line carries the shift's label and expiry rule. An error while
        // starting or following must put them back before it travels on.
        try {
            running = startStations(options, plan, jobsRoot, url);
            follow(running, minutes);
        } catch (...) {
            plan.restore(admin);
            throw;
        }
        // Done before the report and the checks, so an error in those no longer leaves the line
        // changed.
        plan.restore(admin);

        QStringList folders;
        ShiftReport report;
        bool stationsOk = true;
        for (std::size_t i = 0; i < running.size(); ++i) {
            const Station& station = running[i];
            folders << station.jobs;
            report.weighings += station.result.value(QStringLiteral("weighings"));
            report.returns += station.result.value(QStringLiteral("returns"));
            report.reversed << station.reversed;
            report.hooks << station.hooks;
            // Three conditions, because a station can exit without having sent its result, and a
            // killed one may have sent it already.
            const bool ended = !station.result.isEmpty() && station.process->exitStatus() == QProcess::NormalExit
                               && station.process->exitCode() == 0;
            stationsOk = stationsOk && ended;
            out() << "station " << i + 1 << ": "
                  << (ended ? QStringLiteral("%1 confirms, %2 recorded (%9 Balança, %10 Leitor, %11 Leitor e Balança, "
                                             "%12 Manual), %3 box reads (%4 refused, %5 taken by another station at the "
                                             "confirm), %6 bad labels (%7 accepted), %8 label jobs; %13 hooks (%14 pieces), "
                                             "%15 pallet weighings, %16 reversals (%17 refused), %18 returns (%19 refused)")
                                  .arg(station.result.value(QStringLiteral("confirms")))
                                  .arg(station.result.value(QStringLiteral("recorded")))
                                  .arg(station.result.value(QStringLiteral("box_reads")))
                                  .arg(station.result.value(QStringLiteral("boxes_refused")))
                                  .arg(station.result.value(QStringLiteral("consumed_elsewhere")))
                                  .arg(station.result.value(QStringLiteral("bad_labels")))
                                  .arg(station.result.value(QStringLiteral("bad_labels_accepted")))
                                  .arg(station.result.value(QStringLiteral("jobs")))
                                  .arg(station.result.value(QStringLiteral("recorded_scale")))
                                  .arg(station.result.value(QStringLiteral("recorded_reader")))
                                  .arg(station.result.value(QStringLiteral("recorded_reader_scale")))
                                  .arg(station.result.value(QStringLiteral("recorded_manual")))
                                  .arg(station.result.value(QStringLiteral("hooks")))
                                  .arg(station.result.value(QStringLiteral("hook_pieces")))
                                  .arg(station.result.value(QStringLiteral("pallet_weighings")))
                                  .arg(station.result.value(QStringLiteral("reversals")))
                                  .arg(station.result.value(QStringLiteral("reversals_refused")))
                                  .arg(station.result.value(QStringLiteral("returns")))
                                  .arg(station.result.value(QStringLiteral("returns_refused")))
                            : QStringLiteral("did not finish (exit code %1)").arg(station.process->exitCode()))
                  << Qt::endl;
        }
        // Time and CPU are both taken here, after restore, so the two cover nearly the same span.
        const double shiftSeconds = double(shiftClock.elapsed()) / 1000.0;
        const double cpuSpent = serverCpu.seconds() - cpuBefore;
        std::vector<double> confirmMs;
        std::vector<double> scanMs;
        // Percentiles are taken over the samples of all stations together; a busy station
        // therefore weighs more than a quiet one.
        for (const Station& station : running) {
            confirmMs.insert(confirmMs.end(), station.confirmMs.begin(), station.confirmMs.end());
            scanMs.insert(scanMs.end(), station.scanMs.begin(), station.scanMs.end());
        }
        out() << "figures:" << Qt::endl;
        out() << "  weighings: " << report.weighings << " written (" << sum(running, QStringLiteral("recorded_manual"), true)
              << " typed in Manual, " << sum(running, QStringLiteral("hook_pieces"), true) << " pieces of "
              << sum(running, QStringLiteral("hooks"), true) << " hooks, " << sum(running, QStringLiteral("pallet_weighings"), true)
              << " boxes of " << sum(running, QStringLiteral("pallet_reads"), true) << " pallet reads), "
              << report.reversed.size() << " reversed (" << sum(running, QStringLiteral("reversals_refused"), true)
              << " refused, " << sum(running, QStringLiteral("reconsumed"), true) << " of the boxes consumed again), "
              << report.returns << " raw-material returns ("
              << sum(running, QStringLiteral("returns_refused"), true) << " refused)" << Qt::endl;
        out() << "  confirm pressed -> recorded and label sent: " << latencyLine(confirmMs) << Qt::endl;
        out() << "  label read -> answer (a box in Leitor: its weighing recorded): " << latencyLine(scanMs) << Qt::endl;
        // 12 s of CPU in 60 s print as 20 % of one core; a server busy on several cores can go
        // above 100. The divisor is held at 1 second or more.
        if (serverCpu.available())
            out() << "  database server CPU: " << QString::number(cpuSpent, 'f', 1) << " s in "
                  << QString::number(shiftSeconds, 'f', 1) << " s ("
                  << QString::number(100.0 * cpuSpent / std::max(1.0, shiftSeconds), 'f', 0)
                  << " % of one core; this machine has " << sysconf(_SC_NPROCESSORS_ONLN) << ")" << Qt::endl;
        else
            out() << "  database server CPU: not measured (the server is not on this machine)" << Qt::endl;
        const qint64 steps = sum(running, QStringLiteral("steps"), true);
        // Needs a measured CPU time and at least one weighing to divide by: 12 s over 2400
        // weighings print as 5.00 ms.
        if (serverCpu.available() && report.weighings > 0)
            out() << "  database server CPU per weighing written: "
                  << QString::number(1000.0 * cpuSpent / double(report.weighings), 'f', 2) << " ms" << Qt::endl;
        if (steps > 0)
            out() << "  station CPU per step (all stations' CPU over their steps, opening included): "
                  << QString::number(double(sum(running, QStringLiteral("cpu_ms"), true)) / double(steps), 'f', 2)
                  << " ms" << Qt::endl;
        // Counts equal texts over the stations; the map also prints them in sorted order. The
        // count is a number of stations as long as a station sends each text only once.
        QMap<QString, int> told;
        for (const Station& station : running)
            for (const QString& text : station.told)
                ++told[text];
        out() << "what the stations told the operator (stations that saw it):" << Qt::endl;
        for (auto it = told.cbegin(); it != told.cend(); ++it)
            out() << "  " << it.value() << "  " << it.key() << Qt::endl;
        // The folders are read here, while the temporary directory still exists.
        const QList<ShiftCheck> checks = checkShift(admin, plan, report, readLabelJobs(folders));
        bool holds = stationsOk;
        int badAccepted = 0;
        for (const Station& station : running)
            badAccepted += station.result.value(QStringLiteral("bad_labels_accepted"));
        out() << "invariants:" << Qt::endl;
        out() << "  " << (stationsOk ? "ok  " : "FAIL") << "  every station ran to its end" << Qt::endl;
        out() << "  " << (badAccepted == 0 ? "ok  " : "FAIL") << "  no bad label accepted (" << badAccepted << ")"
              << Qt::endl;
        holds = holds && badAccepted == 0;
        // The loop goes on after a failed check, so one run shows each invariant that is broken.
        for (const ShiftCheck& check : checks) {
            out() << "  " << (check.holds ? "ok  " : "FAIL") << "  " << check.name << " (" << check.detail << ")"
                  << Qt::endl;
            holds = holds && check.holds;
        }
        out() << (holds ? "shift: every invariant holds" : "shift: INVARIANTS BROKEN") << Qt::endl;
        code = holds ? 0 : 1;
    }
    korva::db::closeConnection(name);
    return code;
}

// The child's role. Ranges were checked by the parent and are not checked again; only lanes is
// held at 1 or more. The database address is not among the options, since it comes on standard
// input.
int runWorker(const QCommandLineParser& options)
{
    ShiftStationOptions station;
    station.station = options.value(QStringLiteral("station-worker")).toInt();
    station.minutes = options.value(QStringLiteral("minutes")).toDouble();
    station.seed = options.value(QStringLiteral("seed")).toUInt();
    // In a child this is the station's own folder, while for the parent the same option names the
    // folder above them.
    station.jobsFolder = options.value(QStringLiteral("jobs"));
    station.firstBox = options.value(QStringLiteral("first-box")).toLongLong();
    station.boxCount = options.value(QStringLiteral("boxes")).toInt();
    station.lanes = std::max(1, options.value(QStringLiteral("lanes")).toInt());
    // This option and printer are not passed by startStations, so they take effect only when a
    // worker is started by hand.
    station.traceConfirms = options.isSet(QStringLiteral("trace-confirms"));
    station.rate = options.value(QStringLiteral("rate")).toDouble();
    station.allOperations = options.isSet(QStringLiteral("all-operations"));
    station.pallet = options.value(QStringLiteral("pallet")).toLongLong();
    station.printerPort = options.value(QStringLiteral("printer"));
    return runShiftStation(station);
}

} // namespace

// Expects the arguments after the command word, without a program name. Help is answered before
// parsing, so it works even beside options that would be refused.
int runShift(QCoreApplication&, const QStringList& args)
{
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        out() << kUsage;
        out().flush();
        return 0;
    }
    QCommandLineParser options;
    // The last string of an entry is its default, returned by value() when the option is absent.
    // The url and jobs options have none and are tested with isSet.
    options.addOptions({
        {QStringLiteral("stations"), QStringLiteral("Stations."), QStringLiteral("n"), QStringLiteral("4")},
        {QStringLiteral("minutes"), QStringLiteral("Length of the shift."), QStringLiteral("m"), QStringLiteral("1")},
        {QStringLiteral("rate"), QStringLiteral("Steps a second per station (0: no pause)."), QStringLiteral("r"),
         QStringLiteral("0")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the stations' choices."), QStringLiteral("s"), QStringLiteral("1")},
        {QStringLiteral("url"), QStringLiteral("Database."), QStringLiteral("url")},
        {QStringLiteral("jobs"), QStringLiteral("Folder of the label jobs."), QStringLiteral("dir")},
    });
    QCommandLineOption worker(QStringLiteral("station-worker"), QString(), QStringLiteral("i"));
    QCommandLineOption firstBox(QStringLiteral("first-box"), QString(), QStringLiteral("n"));
    QCommandLineOption boxes(QStringLiteral("boxes"), QString(), QStringLiteral("n"));
    QCommandLineOption lanes(QStringLiteral("lanes"), QString(), QStringLiteral("n"));
    QCommandLineOption traceConfirms(QStringLiteral("trace-confirms"), QString());
    QCommandLineOption allOperations(QStringLiteral("all-operations"), QString());
    QCommandLineOption pallet(QStringLiteral("pallet"), QString(), QStringLiteral("id"));
    QCommandLineOption printer(QStringLiteral("printer"), QString(), QStringLiteral("port"));
    for (QCommandLineOption* hidden :
         {&worker, &firstBox, &boxes, &lanes, &traceConfirms, &allOperations, &pallet, &printer}) {
        // The flag has to be set before addOption, because the parser keeps its own copy of the
        // option.
        hidden->setFlags(QCommandLineOption::HiddenFromHelp);
        options.addOption(*hidden);
    }
    QStringList argv = args;
    // The parser takes the first entry as the program's name and skips it; without this the first
    // real argument would be lost.
    argv.prepend(QStringLiteral("korva-shift"));
    if (!options.parse(argv))
        return usageError(options.errorText());
    if (!options.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected \"%1\"").arg(options.positionalArguments().constFirst()));
    bool numeric = false;
    // Parsed here only to test it; both roles pass this point. A negative number is refused as
    // well, since the seed is unsigned.
    options.value(QStringLiteral("seed")).toUInt(&numeric);
    if (!numeric)
        return usageError(QStringLiteral("--seed takes a whole number"));
    if (options.isSet(worker))
        return runWorker(options);
    return runStations(options);
}
