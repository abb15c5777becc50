#include "db/connection_settings.h"

#include "db/db_error.h"

#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>

namespace korva::db {

ConnectionSettings ConnectionSettings::fromUrl(const QString& url)
{
    static const QString schemes[] = {QStringLiteral("postgresql://"), QStringLiteral("postgres://")};
    QString rest;
    for (const auto& scheme : schemes) {
        if (url.startsWith(scheme))
            rest = url.mid(scheme.size());
    }
    if (rest.isNull())
        throw DbError(QStringLiteral("Endereço de banco de dados inválido: \"%1\" (esperado postgresql://...).")
                          .arg(url.section(u'@', -1)));

    ConnectionSettings settings;
    const qsizetype queryAt = rest.indexOf(u'?');
    const QString query = queryAt >= 0 ? rest.mid(queryAt + 1) : QString();
    rest = queryAt >= 0 ? rest.left(queryAt) : rest;

    const qsizetype slash = rest.indexOf(u'/');
    QString authority = slash >= 0 ? rest.left(slash) : rest;
    settings.database = slash >= 0 ? QUrl::fromPercentEncoding(rest.mid(slash + 1).toUtf8()) : QString();

    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        const QString userInfo = authority.left(at);
        authority = authority.mid(at + 1);
        const qsizetype colon = userInfo.indexOf(u':');
        settings.user = QUrl::fromPercentEncoding(userInfo.left(colon).toUtf8());
        if (colon >= 0)
            settings.password = QUrl::fromPercentEncoding(userInfo.mid(colon + 1).toUtf8());
    }
    const qsizetype portAt = authority.lastIndexOf(u':');
    if (portAt >= 0) {
        settings.port = authority.mid(portAt + 1).toInt();
        authority = authority.left(portAt);
    }
    settings.host = QUrl::fromPercentEncoding(authority.toUtf8());

    const QUrlQuery params(query);
    for (const auto& [key, value] : params.queryItems(QUrl::FullyDecoded)) {
        if (key == u"host")
            settings.host = value;
        else if (key == u"port")
            settings.port = value.toInt();
        else if (key == u"user")
            settings.user = value;
        else if (key == u"dbname")
            settings.database = value;
    }
    if (settings.port <= 0)
        settings.port = 5432;
    return settings;
}

QString ConnectionSettings::toUrl() const
{
    QString url = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        url += QString::fromUtf8(QUrl::toPercentEncoding(user)) + u'@';
    const bool socketDir = host.startsWith(u'/');
    if (!socketDir)
        url += host;
    if (port != 5432 && !socketDir)
        url += u':' + QString::number(port);
    url += u'/' + QString::fromUtf8(QUrl::toPercentEncoding(database));
    QStringList params;
    if (socketDir)
        params << QStringLiteral("host=") + host;
    if (port != 5432 && socketDir)
        params << QStringLiteral("port=") + QString::number(port);
    if (!params.isEmpty())
        url += u'?' + params.join(u'&');
    return url;
}

QSqlDatabase openConnection(const ConnectionSettings& settings, const QString& connectionName)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw DbError(QStringLiteral("O driver PostgreSQL do Qt (QPSQL) não está instalado "
                                     "(pacote Debian libqt6sql6-psql)."));
    QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    connection.setDatabaseName(settings.database);
    connection.setHostName(settings.host);
    connection.setPort(settings.port);
    connection.setUserName(settings.user);
    connection.setPassword(settings.password);
    if (!connection.open()) {
        const QString reason = connection.lastError().databaseText().trimmed().isEmpty()
                                   ? connection.lastError().text().trimmed()
                                   : connection.lastError().databaseText().trimmed();
        connection = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw DbError(reason, QString(), QStringLiteral("08001"));
    }
    return connection;
}

void closeConnection(const QString& connectionName)
{
    {
        QSqlDatabase connection = QSqlDatabase::database(connectionName, false);
        if (connection.isValid())
            connection.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace korva::db
