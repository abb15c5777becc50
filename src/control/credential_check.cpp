#include "control/credential_check.h"

#include "db/connection_settings.h"
#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"

#include <QUuid>

namespace korva::control {

QString roleNameFor(const QString& typedUser)
{
    const QString name = typedUser.trimmed();
    return name == name.toUpper() ? name.toLower() : name;
}

bool credentialsAccepted(const QString& user, const QString& password, const QString& databaseName)
{
    if (user.trimmed().isEmpty())
        return false;
    const QSqlDatabase main = db::database(databaseName);
    db::ConnectionSettings settings;
    settings.database = main.databaseName();
    settings.host = main.hostName();
    settings.port = main.port() > 0 ? main.port() : 5432;
    settings.user = roleNameFor(user);
    settings.password = password;

    const QString connectionName = QStringLiteral("Database_Login-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        db::openConnection(settings, connectionName);
    } catch (const db::DbError&) {
        return false;
    }
    db::closeConnection(connectionName);
    return true;
}

qint64 userCode(const QString& user, const QString& databaseName)
{
    db::Query query(QStringLiteral("SELECT USER_ID FROM PUBLIC.ALL_USERS WHERE USERNAME = :USUARIO"), databaseName);
    query.bind(QStringLiteral("USUARIO"), roleNameFor(user));
    return query.next() ? query.value(0).toLongLong() : 0;
}

} // namespace korva::control
