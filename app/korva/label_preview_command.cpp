/*
 * Draws the label of one recorded box as a PNG. runLabel() answers help and parses the words,
 * preview() checks the values, filledLabels() reads the label texts from the database, and the
 * raster code turns them into the image that is written. A UsageError ends with status 2 and the
 * usage, a DbError while reading ends with status 1, and a ClusterError passes on to the caller.
 */
#include "label.h"

#include "command_arguments.h"
#include "db/connection_settings.h"
#include "db/databases.h"
#include "db/db_error.h"
#include "db/private_cluster.h"
#include "db/query.h"
#include "labels/etiqueta_caixa.h"
#include "labels/preview/zpl_raster.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QTextStream>

using korva::db::ConnectionSettings;

namespace {

constexpr int kUsageExit = 2;
// A fixed name lets preview() close the connection after filledLabels() has thrown.
constexpr auto kConnection = "korva-label-preview";

const char* const kUsage =
    "usage: korva label preview --layout ID --box NUMBER [--dpi 203|300|600] -o FILE.png [--url URL]\n"
    "\n"
    "Draws the label that template layout ID prints for the recorded box NUMBER, filled as the\n"
    "station fills it, and writes it as a PNG of one pixel per printer dot (203 dpi by default).\n"
    "The database is the private cluster's, or --url URL; a password goes in PGPASSWORD or\n"
    "~/.pgpass, never in the URL. Nothing is written to the database. Text is drawn in a stand-in\n"
    "font: a preview, not a certified rendering.\n";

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

// A command line that reads but cannot run: told with the usage.
int usageError(const QString& reason, const char* command = "korva label preview")
{
    err() << command << ": " << reason << "\n\n" << kUsage;
    err().flush();
    return kUsageExit;
}

int failure(const QString& reason)
{
    err() << "korva label preview: " << reason << Qt::endl;
    return 1;
}

// The printer resolution of a dpi, as the scale parameters number it.
QString resolutionOf(int dpi) { return dpi == 600 ? QStringLiteral("3") : dpi == 300 ? QStringLiteral("2") : QStringLiteral("1"); }

ConnectionSettings settingsFor(const CommandArguments& args)
{
    if (args.has(QStringLiteral("--url"))) {
        // A command line can be seen in the process list, so a password inside the URL is refused
        // once parsing has separated it.
        const ConnectionSettings settings = ConnectionSettings::fromUrl(args.value(QStringLiteral("--url")));
        if (!settings.password.isEmpty())
            throw UsageError(QStringLiteral("give the password in PGPASSWORD or ~/.pgpass, not in --url"));
        return settings;
    }
    const korva::db::PrivateCluster cluster(
        korva::db::PrivateCluster::locate(QStringLiteral(KORVA_SOURCE_DIR)).folder);
    if (!cluster.isRunning())
        throw korva::db::ClusterError(QStringLiteral("The private cluster is not running: start it with `korva db up`, "
                                                     "or give --url URL."));
    return cluster.adminSettings();
}

// Why the output file cannot be written; empty when it can.
QString unwritable(const QString& path)
{
    // The absolute path gives a bare name a folder to check: label.png is tested against the
    // current folder.
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("cannot write %1: the folder %2 does not exist").arg(path, folder.filePath());
    if (file.isDir())
        return QStringLiteral("cannot write %1: it is a folder").arg(path);
    // Overwriting needs write permission on the file itself, while creating it needs that
    // permission on the folder.
    if (file.exists() ? !file.isWritable() : !folder.isWritable())
        return QStringLiteral("cannot write %1: permission denied").arg(path);
    return {};
}

// The layout's graphics and its filled labels for the box, read in a session that changes nothing.
QStringList filledLabels(const ConnectionSettings& settings, double layout, const QString& box, int dpi)
{
    const QString name = QString::fromLatin1(kConnection);
    const QString bound = QString::fromLatin1(korva::db::kDataBase);
    // Declared outside the block below because it outlives it. The end of that block destroys the
    // queries, the binding and the connection object, in the order closeConnection() needs before
    // it removes the name.
    QStringList labels;
    {
        const QSqlDatabase connection = korva::db::openConnection(settings, name);
        // Comes first, so the server refuses ordinary table writes in the transactions that
        // follow, including those of the functions called below.
        korva::db::Query(connection, QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")).exec();
        korva::db::Query(connection, QStringLiteral("SELECT korva.set_nls_parameters()")).exec();
        korva::db::bindDatabase(bound, connection);
        // Undoes the binding on each way out of the block, exceptions included. Being declared
        // after the connection, it is destroyed before it.
        struct Unbind {
            QString name;
            ~Unbind() { korva::db::unbindDatabase(name); }
        } unbind{bound};
        const std::optional<korva::labels::TEtiqueta> etiqueta = korva::labels::etiquetaDaCaixa(box, layout, bound);
        if (!etiqueta)
            throw korva::db::DbError(QStringLiteral("no box numbered %1").arg(box));
        // The company comes from the box itself, and 1 is used when the box has none. It is made
        // current before the layout's texts are read.
        korva::db::Query(connection, QStringLiteral("SELECT korva.pkg_korva__set_empresa(:empresa)"))
            .bind(QStringLiteral("empresa"), etiqueta->codigoEmpresa.isNull() ? QVariant(1) : etiqueta->codigoEmpresa)
            .exec();
        // The printer holds the layout's graphics before it prints the label.
        labels = korva::labels::graficosDoLayout(layout, bound)
                 + korva::labels::etiquetasDoModelo(*etiqueta, resolutionOf(dpi), bound);
    }
    korva::db::closeConnection(name);
    return labels;
}

int preview(const CommandArguments& args)
{
    bool numeric = false;
    // A missing option gives an empty text, which fails the conversion just as letters do, so
    // numeric covers both cases.
    const double layout = args.value(QStringLiteral("--layout")).toDouble(&numeric);
    if (!args.has(QStringLiteral("--layout")) || !numeric || layout <= 0)
        return usageError(QStringLiteral("--layout needs a layout number"));
    const QString box = args.value(QStringLiteral("--box")).trimmed();
    if (box.isEmpty())
        return usageError(QStringLiteral("--box needs a box number"));
    // Text that is no number converts to 0, which the check below refuses along with other
    // unsupported values.
    const int dpi = args.has(QStringLiteral("--dpi")) ? args.value(QStringLiteral("--dpi")).toInt() : 203;
    if (dpi != 203 && dpi != 300 && dpi != 600)
        return usageError(QStringLiteral("--dpi takes 203, 300 or 600"));
    const QString output = args.value(QStringLiteral("-o"));
    if (output.isEmpty())
        return usageError(QStringLiteral("-o FILE.png is needed"));
    // Checked before the database is opened, so a wrong path is reported without waiting for the
    // queries.
    if (const QString why = unwritable(output); !why.isEmpty())
        return failure(why);

    QStringList labels;
    try {
        labels = filledLabels(settingsFor(args), layout, box, dpi);
    } catch (const korva::db::DbError& error) {
        // The exception skipped the close at the end of filledLabels(), whose own connection
        // object is gone by now.
        korva::db::closeConnection(QString::fromLatin1(kConnection));
        return failure(error.message());
    }
    // ^XA opens a label format in ZPL. Graphics without a label leave nothing to print, so at
    // least one text has to contain it.
    if (!std::any_of(labels.cbegin(), labels.cend(), [](const QString& text) { return text.contains(u"^XA"); }))
        return failure(QStringLiteral("the statement of layout %1 finds no row for box %2").arg(args.value("--layout"), box));

    // The texts are joined in list order, which keeps the graphics ahead of the labels that use
    // them.
    QByteArray job;
    for (const QString& label : std::as_const(labels))
        job += label.toUtf8() + "\r\n";
    const korva::labels::preview::LabelPreview drawn = korva::labels::preview::previewZpl(job, dpi);
    // Warnings do not stop the drawing. They go to the error stream, so standard output holds only
    // the result line.
    for (const QString& warning : drawn.warnings)
        err() << "korva label preview: warning: " << warning << Qt::endl;
    if (drawn.image.isNull())
        return failure(QStringLiteral("layout %1 holds no ZPL label at %2 dpi").arg(args.value("--layout")).arg(dpi));
    // The format is fixed here, so the file is a PNG whatever its extension says.
    QImageWriter writer(output, "png");
    if (!writer.write(drawn.image))
        return failure(QStringLiteral("cannot write %1: %2").arg(output, writer.errorString()));
    out() << "wrote " << output << " (" << drawn.image.width() << " x " << drawn.image.height() << " dots, " << dpi
          << " dpi)" << Qt::endl;
    return 0;
}

} // namespace

int runLabel(const QStringList& args)
{
    if (args.isEmpty())
        return usageError(QStringLiteral("which command?"), "korva label");
    // Only the first word counts here; help asked for after the command name is answered further
    // down.
    if (CommandArguments::asksForHelp(args.mid(0, 1))) {
        out() << kUsage;
        return 0;
    }
    if (args.at(0) != u"preview")
        return usageError(QStringLiteral("unknown command \"%1\"").arg(args.at(0)), "korva label");
    const QStringList words = args.mid(1);
    // Answered before the words are parsed, so help works even beside incomplete or unknown
    // options.
    if (CommandArguments::asksForHelp(words)) {
        out() << kUsage;
        return 0;
    }
    try {
        // The last argument allows no positional words, so a stray word is refused instead of
        // ignored.
        return preview(CommandArguments(words,
                                        {QStringLiteral("--layout"), QStringLiteral("--box"), QStringLiteral("--dpi"),
                                         QStringLiteral("-o"), QStringLiteral("--url")},
                                        0));
    } catch (const UsageError& error) {
        return usageError(error.reason());
    }
}
