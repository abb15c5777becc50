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

using korva::db::DbError;

namespace {

struct Options {
    korva::db::ConnectionSettings server;
    HostSession::Login login;
    bool interactive = true;
    bool modal = true;
    QString library;
};

Options parseOptions(const QApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Host of the production entry module. Without --user and KORVA_PASSWORD it shows the login."));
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
    parser.addOptions({url, user, company, language, library, modeless});
    parser.process(app);

    Options options;
    QString dbUrl = parser.value(url);
    if (dbUrl.isEmpty())
        dbUrl = qEnvironmentVariable("KORVA_DB_URL");
    if (dbUrl.isEmpty()) {
        const korva::db::PrivateCluster cluster(
            korva::db::PrivateCluster::defaultVarDir(QStringLiteral(KORVA_SOURCE_DIR)));
        options.server = cluster.adminSettings();
    } else {
        options.server = korva::db::ConnectionSettings::fromUrl(dbUrl);
    }
    options.login.user = parser.isSet(user) ? parser.value(user) : qEnvironmentVariable("KORVA_LOGIN_USER");
    if (options.login.user.isEmpty())
        options.login.user = QStringLiteral("operador");
    options.login.company = parser.value(company).toInt();
    options.login.language = parser.value(language).toInt();
    options.interactive = !(parser.isSet(user) && qEnvironmentVariableIsSet("KORVA_PASSWORD"));
    if (!options.interactive)
        options.login.password = qEnvironmentVariable("KORVA_PASSWORD");
    options.modal = !parser.isSet(modeless);
    options.library = parser.isSet(library) ? parser.value(library)
                                            : QCoreApplication::applicationDirPath() + QStringLiteral("/libkorva_desossa.so");
    return options;
}

// Asks until the login works or the operator gives up.
bool logIn(HostSession& session, Options& options)
{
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
        options.login = {dialog.user(), dialog.password(), dialog.company(), dialog.language()};
        try {
            session.open(options.login);
            return true;
        } catch (const DbError& error) {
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
    Options options = parseOptions(app);

    HostSession session(options.server);
    if (!logIn(session, options))
        return options.interactive ? 0 : 1;

    ModuleLibrary module(options.library);
    try {
        module.load();
        module.DBSync(session.handle());
        module.Ex_F_PesagemDesossa(options.modal);
        if (!options.modal)
            app.exec();
        module.LibExit();
    } catch (const std::exception& error) {
        korva::platform::operatorInteraction().error(QString::fromUtf8(error.what()), QStringLiteral("KORVA"));
        return 1;
    }
    return 0;
}
