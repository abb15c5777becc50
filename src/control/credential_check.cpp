#include "control/credential_check.h"

#include "db/databases.h"
#include "db/query.h"

#include <QSqlDatabase>
#include <QUuid>

namespace korva::control {
namespace {

// Where the main connection is: the credentials are tried against the same server and database
// (with several servers, the same list and the same kind of server).
struct LoginTarget {
    QString database;
    QString host;
    int port = -1;
    QString serverOptions;
};

LoginTarget loginTargetOf(const QString& databaseName)
{
    const QSqlDatabase main = db::database(databaseName);
    return {main.databaseName(), main.hostName(), main.port(), main.connectOptions()};
}

// libpq looks for a password in PGPASSWORD and in a password file only when none is given; the
// file is switched off here, and an empty password never gets this far.
constexpr auto kLoginOptions = "passfile=/dev/null;connect_timeout=15";

// Whether the server lets the role in with this password; connection errors count as refusal.
bool serverAdmits(const LoginTarget& target, const QString& role, const QString& password)
{
    const QString connectionName =
        QStringLiteral("Database_Login-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool admitted = false;
    {
        QSqlDatabase login = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        login.setDatabaseName(target.database);
        login.setHostName(target.host);
        login.setPort(target.port);
        login.setUserName(role);
        login.setPassword(password);
        // The later of two same options wins: ours come last.
        const QString options = target.serverOptions.isEmpty() ? QString() : target.serverOptions + u';';
        login.setConnectOptions(options + QString::fromLatin1(kLoginOptions));
        admitted = login.open();
        login.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return admitted;
}

// A password nobody can have typed.
QString decoyPassword()
{
    return QUuid::createUuid().toString(QUuid::Id128) + QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

QString roleNameFor(const QString& typedUser)
{
    const QString name = typedUser.trimmed();
    return name == name.toUpper() ? name.toLower() : name;
}

// The server may admit a role without asking for its password (trust, or peer for the account
// the station runs under). Such a login proves nothing about the typed password, so the same
// role is tried once more with a decoy: only a server that refuses the decoy has checked it.
bool credentialsAccepted(const QString& user, const QString& password, const QString& databaseName)
{
    if (user.trimmed().isEmpty() || password.isEmpty())
        return false;
    const LoginTarget target = loginTargetOf(databaseName);
    const QString role = roleNameFor(user);
    return serverAdmits(target, role, password) && !serverAdmits(target, role, decoyPassword());
}

qint64 userCode(const QString& user, const QString& databaseName)
{
    db::Query query(QStringLiteral("SELECT USER_ID FROM PUBLIC.ALL_USERS WHERE USERNAME = :USUARIO"), databaseName);
    query.bind(QStringLiteral("USUARIO"), roleNameFor(user));
    return query.next() ? query.value(0).toLongLong() : 0;
}

} // namespace korva::control
