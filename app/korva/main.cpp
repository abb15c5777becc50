// korva: the command-line tool of plant IT and developers.
#include "db/connection_settings.h"
#include "db/db_error.h"
#include "db/migration_runner.h"
#include "db/private_cluster.h"
#include "sim.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <QUuid>

#include <cstdio>

using korva::db::ClusterError;
using korva::db::ConnectionSettings;
using korva::db::DbError;
using korva::db::PrivateCluster;

namespace {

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

int usage()
{
    err() << "usage: korva db up | down | status | url | migrate [--url URL] | seed NAME [--url URL] | reset\n"
             "       korva sim ...   (device simulators; korva sim --help)\n"
             "\n"
             "  up       create the private cluster and the korva database if missing, start it,\n"
             "           apply pending migrations and print the connection string\n"
             "  down     stop the private cluster\n"
             "  status   tell whether the private cluster exists and runs\n"
             "  url      print the connection string of the private cluster\n"
             "  migrate  apply pending migrations (to the private cluster or to --url)\n"
             "  seed     load a data set (demo) into the database (private cluster or --url)\n"
             "  reset    drop the korva database and make it anew with migrations and the demo plant\n"
             "\n"
             "The private cluster lives in var/ of the checkout, or in $KORVA_VAR.\n";
    return 2;
}

QString optionValue(const QStringList& args, const QString& name)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

PrivateCluster privateCluster()
{
    return PrivateCluster(PrivateCluster::defaultVarDir(QStringLiteral(KORVA_SOURCE_DIR)));
}

ConnectionSettings targetSettings(const QStringList& args)
{
    const QString url = optionValue(args, QStringLiteral("--url"));
    if (!url.isEmpty())
        return ConnectionSettings::fromUrl(url);
    const PrivateCluster cluster = privateCluster();
    if (!cluster.isRunning())
        throw ClusterError(QStringLiteral("The private cluster is not running: start it with `korva db up`, "
                                          "or give --url URL."));
    return cluster.adminSettings();
}

template <typename Fn>
void withConnection(const ConnectionSettings& settings, Fn&& fn)
{
    const QString name = QStringLiteral("korva-cli-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase connection;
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
        const auto applied = runner.apply(korva::db::readScripts(QStringLiteral(":/db/migrations")),
                                          [](const QString& name) { out() << "applying " << name << Qt::endl; });
        if (applied.isEmpty())
            out() << "migrations: up to date" << Qt::endl;
    });
}

void seed(const ConnectionSettings& settings, const QString& name)
{
    const QDir seeds(QStringLiteral(":/db/seed"));
    const QStringList known = seeds.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (!known.contains(name))
        throw ClusterError(QStringLiteral("Unknown data set \"%1\" (known: %2).").arg(name, known.join(u", ")));
    const auto scripts = korva::db::readScripts(seeds.filePath(name));
    withConnection(settings, [&](const QSqlDatabase& connection) {
        korva::db::MigrationRunner(connection).runScripts(scripts);
        out() << "seeded " << name << Qt::endl;
    });
}

void up()
{
    PrivateCluster cluster = privateCluster();
    cluster.initialize();
    cluster.start();
    cluster.createDatabase(QString::fromLatin1(PrivateCluster::kDatabase));
    migrate(cluster.adminSettings());
    out() << cluster.adminSettings().toUrl() << Qt::endl;
}

int runDb(const QStringList& args)
{
    const QString command = args.value(0);
    if (command == u"up") {
        up();
    } else if (command == u"down") {
        privateCluster().stop();
        out() << "stopped" << Qt::endl;
    } else if (command == u"status") {
        out() << privateCluster().statusText() << Qt::endl;
        return privateCluster().isRunning() ? 0 : 3;
    } else if (command == u"url") {
        out() << privateCluster().adminSettings().toUrl() << Qt::endl;
    } else if (command == u"migrate") {
        migrate(targetSettings(args));
    } else if (command == u"seed") {
        if (args.size() < 2 || args.at(1).startsWith(u"--"))
            return usage();
        seed(targetSettings(args), args.at(1));
    } else if (command == u"reset") {
        PrivateCluster cluster = privateCluster();
        cluster.initialize();
        cluster.start();
        cluster.dropDatabase(QString::fromLatin1(PrivateCluster::kDatabase));
        cluster.createDatabase(QString::fromLatin1(PrivateCluster::kDatabase));
        migrate(cluster.adminSettings());
        seed(cluster.adminSettings(), QStringLiteral("demo"));
        out() << cluster.adminSettings().toUrl() << Qt::endl;
    } else {
        return usage();
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.value(0) == u"db")
            return runDb(args.mid(1));
        if (args.value(0) == u"sim")
            return runSim(app, args.mid(1));
        return usage();
    } catch (const ClusterError& error) {
        err() << "korva: " << QString::fromLocal8Bit(error.what()) << Qt::endl;
    } catch (const DbError& error) {
        err() << "korva: " << error.message() << Qt::endl;
    }
    return 1;
}
