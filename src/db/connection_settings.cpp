#include "db/connection_settings.h"

#include "db/db_error.h"
#include "db/session_timeouts.h"

#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>

namespace korva::db {

namespace {

// The part of a URL that can be shown: everything after the user information, so that a
// password never reaches a message.
QString shownPart(const QString& url) { return url.section(u'@', -1); }

[[noreturn]] void refuse(const QString& url, const QString& why)
{
    throw DbError(QStringLiteral("Endereço de banco de dados inválido: \"%1\" (%2).").arg(shownPart(url), why));
}

int portFrom(const QString& url, const QString& text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        refuse(url, QStringLiteral("porta \"%1\" não é um número de 1 a 65535").arg(text));
    return port;
}

// "host", "host:port", "[ipv6]" or "[ipv6]:port" into settings.
void readHostAndPort(const QString& url, const QString& authority, ConnectionSettings& settings)
{
    QString host = authority;
    QString port;
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0)
            refuse(url, QStringLiteral("falta \"]\" no endereço IPv6"));
        host = authority.mid(1, close - 1);
        const QString after = authority.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(u':'))
            refuse(url, QStringLiteral("texto depois do endereço IPv6"));
        port = after.mid(1);
        if (after.startsWith(u':') && port.isEmpty())
            refuse(url, QStringLiteral("porta vazia"));
    } else {
        const qsizetype portAt = authority.lastIndexOf(u':');
        if (portAt >= 0) {
            host = authority.left(portAt);
            port = authority.mid(portAt + 1);
            if (host.contains(u':'))
                refuse(url, QStringLiteral("um endereço IPv6 vai entre colchetes: [::1]"));
            if (port.isEmpty())
                refuse(url, QStringLiteral("porta vazia"));
        }
    }
    settings.host = QUrl::fromPercentEncoding(host.toUtf8());
    if (!port.isEmpty())
        settings.port = portFrom(url, port);
}

void readUserInfo(const QString& userInfo, ConnectionSettings& settings)
{
    const qsizetype colon = userInfo.indexOf(u':');
    settings.user = QUrl::fromPercentEncoding(userInfo.left(colon).toUtf8());
    if (colon >= 0)
        settings.password = QUrl::fromPercentEncoding(userInfo.mid(colon + 1).toUtf8());
}

// Parameters that would change how the connection is made (sslmode and the like) are refused
// rather than ignored, so that nobody believes a setting is in force when it is not.
void readParameters(const QString& url, const QString& query, ConnectionSettings& settings)
{
    const QUrlQuery params(query);
    for (const auto& [key, value] : params.queryItems(QUrl::FullyDecoded)) {
        if (key == u"host")
            settings.host = value;
        else if (key == u"port")
            settings.port = portFrom(url, value);
        else if (key == u"user")
            settings.user = value;
        else if (key == u"dbname")
            settings.database = value;
        else
            refuse(url, QStringLiteral("parâmetro \"%1\" não suportado; aceitos: host, port, user, dbname").arg(key));
    }
}

} // namespace

ConnectionSettings ConnectionSettings::fromUrl(const QString& url)
{
    static const QString schemes[] = {QStringLiteral("postgresql://"), QStringLiteral("postgres://")};
    QString rest;
    for (const auto& scheme : schemes) {
        if (url.startsWith(scheme))
            rest = url.mid(scheme.size());
    }
    if (rest.isNull())
        refuse(url, QStringLiteral("esperado postgresql://..."));

    ConnectionSettings settings;
    const qsizetype queryAt = rest.indexOf(u'?');
    const QString query = queryAt >= 0 ? rest.mid(queryAt + 1) : QString();
    rest = queryAt >= 0 ? rest.left(queryAt) : rest;

    const qsizetype slash = rest.indexOf(u'/');
    QString authority = slash >= 0 ? rest.left(slash) : rest;
    settings.database = slash >= 0 ? QUrl::fromPercentEncoding(rest.mid(slash + 1).toUtf8()) : QString();

    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        readUserInfo(authority.left(at), settings);
        authority = authority.mid(at + 1);
    }
    readHostAndPort(url, authority, settings);
    readParameters(url, query, settings);
    return settings;
}

QString ConnectionSettings::toUrl() const
{
    QString url = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        url += QString::fromUtf8(QUrl::toPercentEncoding(user)) + u'@';
    const bool socketDir = host.startsWith(u'/');
    if (!socketDir)
        url += host.contains(u':') ? u'[' + host + u']' : host;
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
    connection.setConnectOptions(connectTimeoutOption());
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
