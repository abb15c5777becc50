// korva-host: the stand-in for the host ERP application. Logs in, leaves the connection
// parameters for the module, loads the module library and calls its three entry points in order.
#include "db/connection_settings.h"
#include "db/db_error.h"
#include "db/private_cluster.h"
#include "host_session.h"
#include "login_dialog.h"
#include "module_library.h"
#include "platform/operator_interaction.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

using korva::db::DbError;

namespace {

// What one run of the host needs. parseOptions() fills it, and logIn() replaces the login part
// with the dialog's values at each interactive attempt.
struct Options {
    korva::db::ConnectionSettings server;
    HostSession::Login login;
    // False only when --user and a password were both given; logIn() then tries once and shows no
    // dialog.
    bool interactive = true;
    bool modal = true;
    QString library;
};

// A command line or setting that cannot be used: the reason, told before anything starts.
struct OptionError {
    QString reason;
};

// Accepts a whole number from "from" to "to", both included, and otherwise throws an OptionError
// that quotes the text. With the limits 1 and 3, " 2 " gives 2, while "0", "4", "2x" and an empty
// text are refused.
int wholeNumber(const QString& option, const QString& text, int from, int to, const QString& expected)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < from || value > to)
        throw OptionError{QStringLiteral("%1 \"%2\" is not valid: %3.").arg(option, text, expected)};
    return value;
}

korva::db::ConnectionSettings serverFrom(const QString& url)
{
    // An empty URL selects the private cluster. Both error types that can arise here become an
    // OptionError, so main() ends with status 2 before any login is tried.
    try {
        if (!url.isEmpty())
            return korva::db::ConnectionSettings::fromUrl(url);
        return korva::db::PrivateCluster(korva::db::PrivateCluster::defaultVarDir(QStringLiteral(KORVA_SOURCE_DIR)))
            .adminSettings();
    } catch (const DbError& error) {
        throw OptionError{error.message()};
    } catch (const korva::db::ClusterError& error) {
        throw OptionError{QString::fromLocal8Bit(error.what())};
    }
}

// KORVA_PASSWORD, taken out of the environment so that nothing the host loads or starts can
// read it there. Its bytes are wiped where the process's start environment holds them, which
// /proc/PID/environ shows to whoever may read it; unsetting the variable alone leaves them there.
std::optional<QString> takePasswordFromEnvironment()
{
    char* raw = std::getenv("KORVA_PASSWORD");
    // No value means the variable is unset. A variable that is set but empty still counts as a
    // password, an empty one.
    if (raw == nullptr)
        return std::nullopt;
    // raw points at the environment's own bytes, so the copy has to be made before they are wiped.
    const QString password = QString::fromLocal8Bit(raw);
    explicit_bzero(raw, std::strlen(raw));
    // After the wipe the variable would still exist with an empty value; this removes the name as
    // well.
    qunsetenv("KORVA_PASSWORD");
    return password;
}

// The password written by the caller to an open file descriptor (its first line), the way a
// script hands it over without it showing in any environment or command line.
QString readPasswordFromDescriptor(const QString& text)
{
    bool ok = false;
    const int fd = text.trimmed().toInt(&ok);
    if (!ok || fd < 0)
        throw OptionError{QStringLiteral("--password-fd \"%1\" is not valid: give an open file descriptor number.").arg(text)};
    // AutoCloseHandle closes the caller's descriptor when source goes out of scope, so it is no
    // longer open when the module is loaded.
    QFile source;
    if (!source.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw OptionError{QStringLiteral("--password-fd %1 cannot be read: %2.").arg(fd).arg(source.errorString())};
    QByteArray line = source.readLine();
    // readLine() keeps the line break, which is not part of the password: the bytes "abc" and a
    // newline give abc.
    if (line.endsWith('\n'))
        line.chop(1);
    const QString password = QString::fromUtf8(line);
    // Clears the raw bytes once they are converted; the returned QString still carries the
    // password.
    line.fill('\0');
    return password;
}

// Combines the command line with the environment. The password argument is what KORVA_PASSWORD
// held, if it was set; --password-fd replaces it.
Options parseOptions(const QApplication& app, std::optional<QString> password)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Host of the production entry module. Without --user and a password (KORVA_PASSWORD or --password-fd) it "
        "shows the login."));
    parser.addHelpOption();
    const QCommandLineOption url({QStringLiteral("url")},
                                 QStringLiteral("Database (postgresql://...). Default: $KORVA_DB_URL, else the "
                                                "private cluster of the checkout."),
                                 QStringLiteral("url"));
    const QCommandLineOption user({QStringLiteral("user")}, QStringLiteral("Database user (skips the login when "
                                                                           "KORVA_PASSWORD is set)."),
                                  QStringLiteral("name"));
    const QCommandLineOption company({QStringLiteral("company")}, QStringLiteral("Company code (default 1)."),
                                     QStringLiteral("code"), QStringLiteral("1"));
    const QCommandLineOption language({QStringLiteral("language")},
                                      QStringLiteral("1 Portuguese, 2 Spanish, 3 English (default 1)."),
                                      QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption library({QStringLiteral("library")}, QStringLiteral("Path of the module library."),
                                     QStringLiteral("path"));
    const QCommandLineOption modeless({QStringLiteral("modeless")}, QStringLiteral("Open the module modelessly."));
    const QCommandLineOption passwordFd({QStringLiteral("password-fd")},
                                        QStringLiteral("Read the password from this open file descriptor (its first "
                                                       "line) instead of KORVA_PASSWORD."),
                                        QStringLiteral("n"));
    parser.addOptions({url, user, company, language, library, modeless, passwordFd});
    // process() prints the help or an unknown-option error itself and ends the program, so the
    // code below sees known options only.
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        throw OptionError{QStringLiteral("Unexpected argument \"%1\".").arg(parser.positionalArguments().first())};

    Options options;
    // --url comes before KORVA_DB_URL. A blank --url is refused below instead of quietly choosing
    // the private cluster, whereas an unset or empty variable does choose it.
    const QString dbUrl = parser.isSet(url) ? parser.value(url) : qEnvironmentVariable("KORVA_DB_URL");
    if (parser.isSet(url) && dbUrl.trimmed().isEmpty())
        throw OptionError{QStringLiteral("--url is empty.")};
    options.server = serverFrom(dbUrl);
    if (parser.isSet(user) && parser.value(user).trimmed().isEmpty())
        throw OptionError{QStringLiteral("--user is empty: give the name of a database user.")};
    // The name comes from --user, then KORVA_LOGIN_USER, then the fixed default. The last two only
    // prefill the dialog, because skipping it depends on --user itself.
    options.login.user = parser.isSet(user) ? parser.value(user).trimmed() : qEnvironmentVariable("KORVA_LOGIN_USER");
    if (options.login.user.isEmpty())
        options.login.user = QStringLiteral("operador");
    options.login.company = wholeNumber(QStringLiteral("--company"), parser.value(company), 1, 999999,
                                        QStringLiteral("a company code is a whole number from 1 to 999999"));
    options.login.language = wholeNumber(QStringLiteral("--language"), parser.value(language), 1, 3,
                                         QStringLiteral("1 (Portuguese), 2 (Spanish) or 3 (English)"));
    if (parser.isSet(passwordFd))
        password = readPasswordFromDescriptor(parser.value(passwordFd));
    // With --user op1 and KORVA_PASSWORD set the login is tried directly. With
    // KORVA_LOGIN_USER=op1 and the same password the dialog still appears, and that password is
    // not used.
    options.interactive = !(parser.isSet(user) && password.has_value());
    if (!options.interactive)
        options.login.password = *password;
    options.modal = !parser.isSet(modeless);
    options.library = parser.isSet(library) ? parser.value(library)
                                            : QCoreApplication::applicationDirPath() + QStringLiteral("/libkorva_desossa.so");
    return options;
}

// Asks until the login works or the operator gives up.
bool logIn(HostSession& session, Options& options)
{
    // One attempt only, as nobody is there to correct the input; main() turns the false result
    // into status 1.
    if (!options.interactive) {
        try {
            session.open(options.login);
            return true;
        } catch (const DbError& error) {
            qCritical("korva-host: %s", qPrintable(error.message()));
            return false;
        }
    }
    LoginDialog dialog;
    dialog.setUser(options.login.user);
    dialog.setCompany(options.login.company);
    dialog.setLanguage(options.login.language);
    while (dialog.exec() == QDialog::Accepted) {
        // The values must stay in the order of the fields of HostSession::Login: user, password,
        // company, language.
        options.login = {dialog.user(), dialog.password(), dialog.company(), dialog.language()};
        try {
            session.open(options.login);
            return true;
        } catch (const DbError& error) {
            // Accepting has already hidden the dialog. This sets the message, and the loop's next
            // exec() shows the dialog again.
            dialog.showFailure(error.message());
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korva-host"));
    QApplication::setApplicationDisplayName(QStringLiteral("KORVA"));
    // Taken before the options are parsed, so the variable is gone even when parsing ends the
    // program.
    const std::optional<QString> password = takePasswordFromEnvironment();
    Options options;
    try {
        options = parseOptions(app, password);
    } catch (const OptionError& error) {
        std::fprintf(stderr, "korva-host: %s\nkorva-host --help tells the options.\n", qPrintable(error.reason));
        return 2;
    }

    // Declared before the module and so destroyed after it: the connection behind the handle is
    // still open while the library shuts down.
    HostSession session(options.server);
    // Closing the dialog without logging in is a normal end with status 0; a refused login without
    // a dialog gives 1, which a script can test.
    if (!logIn(session, options))
        return options.interactive ? 0 : 1;

    ModuleLibrary module(options.library);
    try {
        // load() has to come first because it resolves the functions called next, and DBSync()
        // hands over the session's handle before the module's window is asked for.
        module.load();
        module.DBSync(session.handle());
        module.Ex_F_PesagemDesossa(options.modal);
        // A modeless call relies on the event loop run here; LibExit() waits until that loop has
        // ended.
        if (!options.modal)
            app.exec();
        module.LibExit();
    } catch (const std::exception& error) {
        korva::platform::operatorInteraction().error(QString::fromUtf8(error.what()), QStringLiteral("KORVA"));
        return 1;
    }
    return 0;
}
