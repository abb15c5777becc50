/*
 * Turns a PostgreSQL URL into connection settings and back, and opens and closes Qt connections
 * from them. fromUrl cuts the text into query, database, user information and server list, then
 * lets the query parameters override what the address said. Malformed input raises a DbError
 * instead of being guessed at. The first server lives in host and port and the others in
 * moreServers; servers() and setServers() join and split the two, so that the rest can work on one
 * list.
 */
#include "db/connection_settings.h"

#include "db/db_error.h"
#include "db/query.h"
#include "db/session_timeouts.h"

#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace korva::db {

namespace {

// The part of a URL that can be shown: everything after the user information, so that a
// password never reaches a message.
QString shownPart(const QString& url) { return url.section(u'@', -1); }

[[noreturn]] void refuse(const QString& url, const QString& why)
{
    // The two-argument arg() fills both places in one pass, so a percent sequence inside the URL,
    // such as %20, is not taken for a placeholder.
    throw DbError(QStringLiteral("Endereço de banco de dados inválido: \"%1\" (%2).").arg(shownPart(url), why));
}

int portFrom(const QString& url, const QString& text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    // Text that is no number, or too large for an int, leaves ok false; 0 and 65536 are numbers
    // but fall outside the range.
    if (!ok || port < 1 || port > 65535)
        refuse(url, QStringLiteral("porta \"%1\" não é um número de 1 a 65535").arg(text));
    return port;
}

// "host", "host:port", "[ipv6]" or "[ipv6]:port"; an empty text is the default server.
ServerAddress serverFrom(const QString& url, const QString& authority)
{
    ServerAddress server;
    QString host = authority;
    QString port;
    if (authority.startsWith(u'[')) {
        // "[::1]:5433" has its bracket at 4, so the host is the 3 characters "::1", the remainder
        // is ":5433" and the port "5433". "[::1]" leaves an empty remainder and no port, while
        // "[::1]:" is refused for its empty port.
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
        // The last colon splits "db1:5433" into "db1" and "5433". For a bare "::1" it leaves ":"
        // as the host, and the colon still in it shows that the brackets are missing.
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
    // Decoded only after the split, so an encoded colon or slash belongs to the host: "%2Ftmp"
    // becomes the folder "/tmp". Without a port the server keeps the default of ServerAddress.
    server.host = QUrl::fromPercentEncoding(host.toUtf8());
    if (!port.isEmpty())
        server.port = portFrom(url, port);
    return server;
}

// One server, or several separated by commas, none of them left empty.
QList<ServerAddress> serversFrom(const QString& url, const QString& authority)
{
    const QStringList parts = authority.split(u',');
    QList<ServerAddress> servers;
    for (const QString& part : parts) {
        // Splitting an empty authority still gives one empty part, which is allowed and stands for
        // the default server; an empty part is refused just in a list, as in "db1,,db2".
        if (parts.size() > 1 && part.isEmpty())
            refuse(url, QStringLiteral("servidor vazio na lista de servidores"));
        servers << serverFrom(url, part);
    }
    return servers;
}

void readUserInfo(const QString& userInfo, ConnectionSettings& settings)
{
    // The first colon ends the name, so a password may contain more of them. Without a colon,
    // left(-1) returns the whole text as the name and the password stays unset. Decoding after the
    // split keeps an encoded colon inside the name.
    const qsizetype colon = userInfo.indexOf(u':');
    settings.user = QUrl::fromPercentEncoding(userInfo.left(colon).toUtf8());
    if (colon >= 0)
        settings.password = QUrl::fromPercentEncoding(userInfo.mid(colon + 1).toUtf8());
}

// The module writes: a URL may only ask for a server that takes writes.
QString sessionKindFrom(const QString& url, const QString& value)
{
    if (value != u"read-write" && value != u"primary")
        refuse(url, QStringLiteral("target_session_attrs \"%1\" não suportado; aceitos: read-write, primary").arg(value));
    return value;
}

// host and port parameters replace the servers of the address; one port serves every server.
void applyServerParameters(const QString& url, const QStringList& hosts, const QStringList& ports,
                           QList<ServerAddress>& servers)
{
    if (!hosts.isEmpty()) {
        QList<ServerAddress> named;
        for (qsizetype i = 0; i < hosts.size(); ++i) {
            if (hosts.size() > 1 && hosts.at(i).isEmpty())
                refuse(url, QStringLiteral("servidor vazio na lista de servidores"));
            // Ports of the address carry over to the named hosts. With "x:5433,y:5434" and
            // host=b,c, b gets 5433 and c gets 5434; with the single "x:5433" both get 5433. When
            // the counts differ and the address has several servers, no pairing is possible and
            // each gets 5432.
            const int port = servers.size() == hosts.size() ? servers.at(i).port
                             : servers.size() == 1          ? servers.first().port
                                                            : 5432;
            named << ServerAddress{hosts.at(i), port};
        }
        servers = named;
    }
    if (ports.isEmpty())
        return;
    // Checked after the hosts were replaced, so the ports are counted against the final list:
    // port=5433 serves three servers, port=5433,5434 is refused for three.
    if (ports.size() != 1 && ports.size() != servers.size())
        refuse(url, QStringLiteral("%1 portas para %2 servidores").arg(ports.size()).arg(servers.size()));
    for (qsizetype i = 0; i < servers.size(); ++i)
        servers[i].port = portFrom(url, ports.at(ports.size() == 1 ? 0 : i));
}

// Parameters that would change how the connection is made (sslmode and the like) are refused
// rather than ignored, so that nobody believes a setting is in force when it is not.
void readParameters(const QString& url, const QString& query, ConnectionSettings& settings,
                    QList<ServerAddress>& servers)
{
    const QUrlQuery params(query);
    QStringList hosts;
    QStringList ports;
    // Hosts and ports are gathered first and applied after the loop, so their order in the URL
    // does not matter. A repeated key keeps its last value, and user and dbname override those of
    // the address.
    for (const auto& [key, value] : params.queryItems(QUrl::FullyDecoded)) {
        if (key == u"host")
            hosts = value.split(u',');
        else if (key == u"port")
            ports = value.split(u',');
        else if (key == u"user")
            settings.user = value;
        else if (key == u"dbname")
            settings.database = value;
        else if (key == u"target_session_attrs")
            settings.targetSessionAttrs = sessionKindFrom(url, value);
        else
            refuse(url, QStringLiteral("parâmetro \"%1\" não suportado; aceitos: host, port, user, dbname, "
                                       "target_session_attrs")
                            .arg(key));
    }
    applyServerParameters(url, hosts, ports, servers);
}

// Restores the brackets that serverFrom removed; without them the colons of an IPv6 address could
// not be told from the one before the port.
QString hostText(const ServerAddress& server)
{
    return server.host.contains(u':') ? u'[' + server.host + u']' : server.host;
}

// libpq takes a host that starts with a slash as the folder of a Unix socket.
bool isSocketFolder(const ServerAddress& server) { return server.host.startsWith(u'/'); }

} // namespace

QList<ServerAddress> ConnectionSettings::servers() const
{
    return QList<ServerAddress>{ServerAddress{host, port}} + moreServers;
}

void ConnectionSettings::setServers(const QList<ServerAddress>& servers)
{
    // value(0) gives a default ServerAddress for an empty list, so this resets host and port
    // instead of failing.
    host = servers.value(0).host;
    port = servers.value(0).port;
    moreServers = servers.mid(1);
}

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
    // The query is cut off first, because its values may hold slashes: in "db1?host=/tmp" the
    // slash must not start a database name.
    const qsizetype queryAt = rest.indexOf(u'?');
    const QString query = queryAt >= 0 ? rest.mid(queryAt + 1) : QString();
    rest = queryAt >= 0 ? rest.left(queryAt) : rest;

    const qsizetype slash = rest.indexOf(u'/');
    QString authority = slash >= 0 ? rest.left(slash) : rest;
    settings.database = slash >= 0 ? QUrl::fromPercentEncoding(rest.mid(slash + 1).toUtf8()) : QString();

    // The last @ is the separator, so one typed unencoded in the password stays part of it.
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        readUserInfo(authority.left(at), settings);
        authority = authority.mid(at + 1);
    }
    QList<ServerAddress> servers = serversFrom(url, authority);
    readParameters(url, query, settings, servers);
    settings.setServers(servers);
    // Without this, libpq would settle for the first server that answers, which could be a standby
    // that refuses writes. A value given in the URL is kept.
    if (servers.size() > 1 && settings.targetSessionAttrs.isEmpty())
        settings.targetSessionAttrs = QStringLiteral("read-write");
    return settings;
}

// The password is left out of the text, so settings read back from it need the password supplied
// again. Ports equal to 5432 and empty parameters are left out too.
QString ConnectionSettings::toUrl() const
{
    const QList<ServerAddress> all = servers();
    const bool inQuery = std::any_of(all.cbegin(), all.cend(), isSocketFolder);
    const bool portsShown = std::any_of(all.cbegin(), all.cend(), [](const ServerAddress& s) { return s.port != 5432; });
    QString url = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        url += QString::fromUtf8(QUrl::toPercentEncoding(user)) + u'@';
    QStringList authority;
    QStringList hosts;
    QStringList ports;
    for (const ServerAddress& server : all) {
        authority << hostText(server) + (server.port != 5432 ? u':' + QString::number(server.port) : QString());
        hosts << server.host;
        ports << QString::number(server.port);
    }
    if (!inQuery)
        url += authority.join(u',');
    url += u'/' + QString::fromUtf8(QUrl::toPercentEncoding(database));
    QStringList params;
    if (inQuery)
        params << QStringLiteral("host=") + hosts.join(u',');
    // Equal ports shrink to one, which applyServerParameters spreads over the servers again:
    // 5433,5433 is written as 5433, while 5432,5433 is written in full so that each port keeps its
    // host.
    if (inQuery && portsShown)
        params << QStringLiteral("port=") + (ports.size() > 1 && ports.count(ports.first()) == ports.size()
                                                   ? ports.first()
                                                   : ports.join(u','));
    if (!targetSessionAttrs.isEmpty())
        params << QStringLiteral("target_session_attrs=") + targetSessionAttrs;
    if (!params.isEmpty())
        url += u'?' + params.join(u'&');
    return url;
}

// For servers on 5432 and 5433 with read-write the result is
// "port=5432,5433;target_session_attrs=read-write", in Qt's semicolon-separated form. A single
// server adds no port here, because openConnection sets it directly.
QString serverListOptions(const ConnectionSettings& settings)
{
    QStringList options;
    if (!settings.moreServers.isEmpty()) {
        QStringList ports;
        for (const ServerAddress& server : settings.servers())
            ports << QString::number(server.port);
        options << QStringLiteral("port=") + ports.join(u',');
    }
    if (!settings.targetSessionAttrs.isEmpty())
        options << QStringLiteral("target_session_attrs=") + settings.targetSessionAttrs;
    return options.join(u';');
}

QSqlDatabase openConnection(const ConnectionSettings& settings, const QString& connectionName)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw DbError(QStringLiteral("O driver PostgreSQL do Qt (QPSQL) não está instalado "
                                     "(pacote Debian libqt6sql6-psql)."));
    QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    connection.setDatabaseName(settings.database);
    QStringList hosts;
    for (const ServerAddress& server : settings.servers())
        hosts << server.host;
    // libpq pairs hosts and ports by position; both lists are built from servers(), so their order
    // agrees.
    connection.setHostName(hosts.join(u','));
    // With several servers the ports go as one list among the options.
    connection.setPort(settings.moreServers.isEmpty() ? settings.port : -1);
    connection.setUserName(settings.user);
    connection.setPassword(settings.password);
    const QString serverOptions = serverListOptions(settings);
    connection.setConnectOptions(connectTimeoutOption() + (serverOptions.isEmpty() ? QString() : u';' + serverOptions));
    if (!connection.open()) {
        // The server's own words are preferred, with Qt's combined text when there are none. The
        // reason must be read now, before the handle is dropped.
        const QString reason = connection.lastError().databaseText().trimmed().isEmpty()
                                   ? connection.lastError().text().trimmed()
                                   : connection.lastError().databaseText().trimmed();
        // Dropping the handle first matters: removeDatabase() warns and leaves users of the
        // connection broken while a QSqlDatabase still refers to it.
        connection = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw DbError(reason, QString(), QStringLiteral("08001"));
    }
    return connection;
}

void closeConnection(const QString& connectionName)
{
    {
        // The false argument keeps Qt from opening a closed connection just to close it. The inner
        // block ends the handle's life before removeDatabase() runs.
        QSqlDatabase connection = QSqlDatabase::database(connectionName, false);
        if (connection.isValid())
            connection.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    forgetStatements(connectionName);
}

} // namespace korva::db
