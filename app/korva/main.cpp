// korva: the command-line tool of plant IT and developers.
#include "command_arguments.h"
#include "db/connection_settings.h"
#include "db/db_error.h"
#include "db/migration_runner.h"
#include "db/private_cluster.h"
#include "db/standby_cluster.h"
#include "label.h"
#include "shift.h"
#include "sim.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QTextStream>
#include <QUuid>

#include <cstdio>
#include <functional>
#include <memory>

using korva::db::ClusterError;
using korva::db::ConnectionSettings;
using korva::db::DbError;
using korva::db::PrivateCluster;
using korva::db::StandbyCluster;

namespace {

// Status 2 stands for a wrong command line. main() returns 1 for cluster and database errors, and
// status() returns 3 when the deciding server is not serving.
constexpr int kUsageExit = 2;

// One stream shared by the functions here, so their buffered text keeps its order. Results go here
// and errors to err(), which lets a script capture them apart.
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

const char* const kUsage =
    "usage: korva COMMAND ...\n"
    "\n"
    "  db    the private PostgreSQL cluster, migrations and data sets (korva db --help)\n"
    "  sim   device simulators for commissioning, training and tests (korva sim --help)\n"
    "  shift a scripted shift of several stations on one database, checked at the end (korva shift --help)\n"
    "  label a label's preview as a PNG, drawn from its ZPL (korva label --help)\n";

// One `korva db` command: what it takes and what it does.
struct DbCommand {
    // Compared exactly with the first word after db.
    QString name;
    QString synopsis;
    // Written in lower case without a full stop and possibly over several lines: dbUsage() indents
    // it as a list entry, and commandUsage() makes a sentence of it.
    QString brief;
    // Full sentences printed as they stand in the command's own help, and left out when empty.
    QString more;
    // The options the command accepts, each with a value; CommandArguments refuses others.
    QStringList valueOptions;
    // An exact count: both fewer and more words are refused before run is called.
    int positionalCount;
    // Returns the exit status. A ClusterError or DbError may leave it, since main() reports those.
    std::function<int(const CommandArguments&)> run;
};

// Makes a new object for the default folder at each call, so callers share what is on disk and not
// an object in memory.
PrivateCluster privateCluster()
{
    return PrivateCluster(PrivateCluster::defaultVarDir(QStringLiteral(KORVA_SOURCE_DIR)));
}

ConnectionSettings targetSettings(const CommandArguments& args)
{
    // With --url the private cluster is not looked at, so it need not exist or run.
    if (args.has(QStringLiteral("--url")))
        return ConnectionSettings::fromUrl(args.value(QStringLiteral("--url")));
    const PrivateCluster cluster = privateCluster();
    // Asked first, so the operator is told what to start instead of getting a connection error.
    if (!cluster.isRunning())
        throw ClusterError(QStringLiteral("The private cluster is not running: start it with `korva db up`, "
                                          "or give --url URL."));
    return cluster.adminSettings();
}

// Opens a connection for this one call and passes it to fn. fn must not keep a copy of it, because
// the connection is closed by name as soon as fn has returned.
template <typename Fn>
void withConnection(const ConnectionSettings& settings, Fn&& fn)
{
    // A fresh name per call keeps connections apart, even when one command opens several in turn,
    // as reset() does.
    const QString name = QStringLiteral("korva-cli-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        // The inner block destroys this object before closeConnection() runs, because Qt wants no
        // copy left when a connection is removed. It stands outside the try so that it lives on
        // for fn.
        QSqlDatabase connection;
        // Only the opening is wrapped. Errors thrown by fn keep their own type and are not
        // reported as a failure to connect.
        try {
            connection = korva::db::openConnection(settings, name);
        } catch (const DbError& error) {
            throw ClusterError(QStringLiteral("Cannot connect to %1: %2").arg(settings.toUrl(), error.message()));
        }
        fn(connection);
    }
    korva::db::closeConnection(name);
}

void migrate(const ConnectionSettings& settings)
{
    withConnection(settings, [](const QSqlDatabase& connection) {
        korva::db::MigrationRunner runner(connection);
        // The path starting with :/ is a Qt resource, so the scripts are built into the program
        // and a new one needs a rebuild. The callback names each script as progress; an empty
        // result means nothing was pending.
        const auto applied = runner.apply(korva::db::readScripts(QStringLiteral(":/db/migrations")),
                                          [](const QString& name) { out() << "applying " << name << Qt::endl; });
        if (applied.isEmpty())
            out() << "migrations: up to date" << Qt::endl;
    });
}

void seed(const ConnectionSettings& settings, const QString& name)
{
    const QDir seeds(QStringLiteral(":/db/seed"));
    // The folder names are the list of data sets, so adding a folder to the resources is enough to
    // make a new one known.
    const QStringList known = seeds.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Refused before a connection is made, and the message lists the valid names.
    if (!known.contains(name))
        throw ClusterError(QStringLiteral("Unknown data set \"%1\" (known: %2).").arg(name, known.join(u", ")));
    const auto scripts = korva::db::readScripts(seeds.filePath(name));
    withConnection(settings, [&](const QSqlDatabase& connection) {
        korva::db::MigrationRunner(connection).runScripts(scripts);
        out() << "seeded " << name << Qt::endl;
    });
}

// Its URL, naming its standby too while it has one.
QString clusterUrl(const PrivateCluster& cluster)
{
    const StandbyCluster standby(cluster);
    return (standby.exists() ? standby.adminSettings() : cluster.adminSettings()).toUrl();
}

// The private cluster, running, with the korva database; tells where it lives when that is not
// where one would look first.
PrivateCluster startedCluster()
{
    // The note goes to the error stream, apart from the output a script may read.
    const PrivateCluster::Location location = PrivateCluster::locate(QStringLiteral(KORVA_SOURCE_DIR));
    if (!location.note.isEmpty())
        err() << "korva: " << location.note << Qt::endl;
    PrivateCluster cluster(location.folder);
    StandbyCluster standby(cluster);
    // Asked before initialize() and start(), so a refusal thrown here leaves the old primary
    // unstarted.
    standby.refuseOldPrimary();
    cluster.initialize();
    cluster.start();
    standby.start(); // the primary waits for it at every commit
    return cluster;
}

int up(const CommandArguments&)
{
    // The steps build on each other: a running server, then the database, then its migrations. The
    // URL is printed last, once all of them have succeeded.
    PrivateCluster cluster = startedCluster();
    cluster.createDatabase(QString::fromLatin1(PrivateCluster::kDatabase));
    migrate(cluster.adminSettings());
    out() << clusterUrl(cluster) << Qt::endl;
    return 0;
}

int reset(const CommandArguments&)
{
    PrivateCluster cluster = startedCluster();
    // The existing database and its data are lost here. The new one starts empty, so the
    // migrations run from the first one, and only then do the tables exist that the demo data
    // fills.
    cluster.dropDatabase(QString::fromLatin1(PrivateCluster::kDatabase));
    cluster.createDatabase(QString::fromLatin1(PrivateCluster::kDatabase));
    migrate(cluster.adminSettings());
    seed(cluster.adminSettings(), QStringLiteral("demo"));
    out() << clusterUrl(cluster) << Qt::endl;
    return 0;
}

int down(const CommandArguments&)
{
    StandbyCluster standby(privateCluster());
    // The primary goes first because it waits for the standby at each commit; without the standby
    // a commit still under way could hang. The message below appears only when both have stopped.
    try {
        privateCluster().stop();
    } catch (const ClusterError&) {
        standby.stop(); // a primary that does not stop leaves no standby behind
        throw;
    }
    standby.stop();
    out() << "stopped" << Qt::endl;
    return 0;
}

int status(const CommandArguments&)
{
    const StandbyCluster standby(privateCluster());
    if (standby.exists()) {
        out() << standby.statusText() << Qt::flush;
        // The server that takes writes decides the status. A promoted standby that serves gives 0
        // even with the old primary down, while a standby not yet promoted gives 3 when the
        // primary is down. The const reference keeps a temporary object alive to the end of the
        // block.
        const PrivateCluster& writable = standby.isPromoted() ? standby.cluster() : privateCluster();
        return writable.status().serving ? 0 : 3;
    }
    const PrivateCluster::Status status = privateCluster().status();
    out() << status.text << Qt::endl;
    return status.serving ? 0 : 3;
}

int makeStandby(const CommandArguments&)
{
    StandbyCluster standby(privateCluster());
    standby.create();
    out() << standby.statusText() << standby.adminSettings().toUrl() << Qt::endl;
    return 0;
}

int promote(const CommandArguments&)
{
    StandbyCluster standby(privateCluster());
    standby.promote();
    out() << "promoted: " << standby.cluster().status().text << Qt::endl;
    return 0;
}

// The one table behind the db commands. runDb() finds and parses a command by its entry, and
// dbUsage() lists the entries in this order, so a new command needs only a new entry.
const QList<DbCommand>& dbCommands()
{
    static const QList<DbCommand> commands{
        {QStringLiteral("up"), QStringLiteral("up"),
         QStringLiteral("create the private cluster and the korva database if missing, start it,\n"
                        "apply pending migrations and print the connection string"),
         QStringLiteral("A cluster whose configuration is not korva's is not started."), {}, 0, up},
        {QStringLiteral("down"), QStringLiteral("down"), QStringLiteral("stop the private cluster"), QString(), {}, 0,
         down},
        {QStringLiteral("status"), QStringLiteral("status"),
         QStringLiteral("tell whether the private cluster exists, is korva's and runs;\n"
                        "with a standby: both servers and the replication's lag"),
         QStringLiteral("Exit status 0 only when the server that takes writes runs with korva's configuration."), {},
         0, status},
        {QStringLiteral("standby"), QStringLiteral("standby"),
         QStringLiteral("make a synchronous streaming standby of the running private cluster\n"
                        "in its standby/ folder, start it and print the URL naming both servers"),
         QStringLiteral("From then on the primary acknowledges a commit only once the standby has it: the\n"
                        "standby must run whenever the primary does (korva db up starts both)."),
         {}, 0, makeStandby},
        {QStringLiteral("promote"), QStringLiteral("promote"),
         QStringLiteral("promote the standby to primary (after the primary is lost)"),
         QStringLiteral("The old primary is not started again beside it."), {}, 0, promote},
        {QStringLiteral("dir"), QStringLiteral("dir"), QStringLiteral("print the folder of the private cluster"),
         QString(), {}, 0,
         [](const CommandArguments&) {
             // Prints the path without asking whether a cluster exists there.
             out() << privateCluster().varDir() << Qt::endl;
             return 0;
         }},
        {QStringLiteral("url"), QStringLiteral("url"),
         QStringLiteral("print the connection string of the private cluster (naming both\n"
                        "servers while it has a standby)"),
         QString(), {}, 0,
         [](const CommandArguments&) {
             out() << clusterUrl(privateCluster()) << Qt::endl;
             return 0;
         }},
        {QStringLiteral("migrate"), QStringLiteral("migrate [--url URL]"),
         QStringLiteral("apply pending migrations (to the private cluster or to --url)"),
         QStringLiteral("Runs on one database take turns."), {QStringLiteral("--url")}, 0,
         [](const CommandArguments& args) {
             migrate(targetSettings(args));
             return 0;
         }},
        {QStringLiteral("seed"), QStringLiteral("seed NAME [--url URL]"),
         QStringLiteral("load a data set (demo) into the database (private cluster or --url)"), QString(),
         {QStringLiteral("--url")}, 1,
         [](const CommandArguments& args) {
             // at(0) is always there, because the count of 1 in this entry was enforced before run
             // was called.
             seed(targetSettings(args), args.positional().at(0));
             return 0;
         }},
        {QStringLiteral("reset"), QStringLiteral("reset"),
         QStringLiteral("drop the korva database and make it anew with migrations and the demo plant"), QString(), {},
         0, reset},
    };
    return commands;
}

QString indented(const QString& text, int width)
{
    // Only the lines after the first are indented, as the caller places the first one itself. With
    // a width of 2, a second line gets two spaces in front.
    return QString(text).replace(u'\n', u'\n' + QString(width, u' '));
}

QString dbUsage()
{
    QStringList synopses;
    QString briefs;
    for (const DbCommand& command : dbCommands()) {
        synopses << command.synopsis;
        // The name is padded to 9 columns after two spaces, so the text starts at column 11, the
        // width given to indented(). The two numbers must change together: "up" is followed by
        // seven spaces.
        briefs += QStringLiteral("  %1%2\n").arg(command.name, -9).arg(indented(command.brief, 11));
    }
    return QStringLiteral("usage: korva db %1\n\n%2\n"
                          "The private cluster lives in $KORVA_VAR when it is set, else in var/ of the checkout,\n"
                          "or, when the postgres account cannot reach that (run as root with the checkout in a\n"
                          "private folder), in a folder of the checkout's own under /var/tmp (korva db dir).\n"
                          "korva db COMMAND --help tells about one command.\n")
        .arg(synopses.join(QStringLiteral(" | ")), briefs);
}

QString commandUsage(const DbCommand& command)
{
    // Turns "stop the private cluster" into "Stop the private cluster."
    const QString sentence = command.brief.left(1).toUpper() + command.brief.mid(1) + u'.';
    QString usage = QStringLiteral("usage: korva db %1\n\n%2\n").arg(command.synopsis, sentence);
    if (!command.more.isEmpty())
        usage += command.more + u'\n';
    return usage;
}

int usageError(const QString& command, const QString& reason, const QString& usage)
{
    err() << command << ": " << reason << "\n\n" << usage;
    // The text ends without Qt::endl, so it is flushed here to appear at once.
    err().flush();
    return kUsageExit;
}

int runDb(const QStringList& args)
{
    if (args.isEmpty())
        return usageError(QStringLiteral("korva db"), QStringLiteral("which command?"), dbUsage());
    // Looks at the first word only; help after a command name belongs to that command and is
    // answered in the loop.
    if (CommandArguments::asksForHelp(args.mid(0, 1))) {
        out() << dbUsage();
        return 0;
    }
    for (const DbCommand& command : dbCommands()) {
        if (command.name != args.at(0))
            continue;
        const QString usage = commandUsage(command);
        const QStringList words = args.mid(1);
        // Answered before the words are parsed, so korva db seed --help works although NAME is
        // missing.
        if (CommandArguments::asksForHelp(words)) {
            out() << usage;
            return 0;
        }
        try {
            // Parsing and running share this try, so a UsageError from either shows this command's
            // usage. Other errors go on to main().
            return command.run(CommandArguments(words, command.valueOptions, command.positionalCount));
        } catch (const UsageError& error) {
            return usageError(QStringLiteral("korva db ") + command.name, error.reason(), usage);
        }
    }
    return usageError(QStringLiteral("korva db"), QStringLiteral("unknown command \"%1\"").arg(args.at(0)), dbUsage());
}

// Commands that draw label previews: drawing text needs a GUI application, which runs without a
// display unless told otherwise.
bool drawsLabels(int argc, char* argv[])
{
    // Reads argv directly, because Qt's own argument list needs an application object and this
    // decides which kind to create.
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    // value(0) gives an empty string when there are no words, so a bare korva passes through
    // without an index error.
    return words.value(0) == u"label" || (words.value(0) == u"sim" && words.contains(QStringLiteral("--png")));
}

// argc is taken by reference because the Qt application keeps referring to it; main()'s own
// variable lives long enough for that.
std::unique_ptr<QCoreApplication> application(int& argc, char* argv[])
{
    if (!drawsLabels(argc, argv))
        return std::make_unique<QCoreApplication>(argc, argv);
    // Has to be set before the application is built, which reads it to choose its platform plugin.
    // A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int main(int argc, char* argv[])
{
    const std::unique_ptr<QCoreApplication> instance = application(argc, argv);
    QCoreApplication& app = *instance;
    // Drops the program name, so args.at(0) is the command. Each command below gets the words
    // after its own name.
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.isEmpty())
            return usageError(QStringLiteral("korva"), QStringLiteral("which command?"),
                              QString::fromLatin1(kUsage));
        if (args.at(0) == u"db")
            return runDb(args.mid(1));
        if (args.at(0) == u"sim")
            return runSim(app, args.mid(1));
        if (args.at(0) == u"shift")
            return runShift(app, args.mid(1));
        if (args.at(0) == u"label")
            return runLabel(args.mid(1));
        if (CommandArguments::asksForHelp(args.mid(0, 1))) {
            out() << kUsage;
            return 0;
        }
        return usageError(QStringLiteral("korva"), QStringLiteral("unknown command \"%1\"").arg(args.at(0)),
                          QString::fromLatin1(kUsage));
    } catch (const ClusterError& error) {
        // Both handlers only print the reason and then fall through to the final return of 1.
        err() << "korva: " << QString::fromLocal8Bit(error.what()) << Qt::endl;
    } catch (const DbError& error) {
        err() << "korva: " << error.message() << Qt::endl;
    }
    return 1;
}
