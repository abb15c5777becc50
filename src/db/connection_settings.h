#pragma once

#include <QSqlDatabase>
#include <QList>
#include <QString>

namespace korva::db {

// One server of a connection: a host name, an address or a socket folder, and its port.
struct ServerAddress {
    QString host;
    int port = 5432;
    bool operator==(const ServerAddress&) const = default;
};

// Where and as whom to connect. Read from a libpq-style URL
// "postgresql://USER@HOST:PORT/DBNAME" (an IPv6 host in brackets: [::1]) or
// "postgresql://USER@/DBNAME?host=/socket/dir&port=5432"; a password given in the URL is kept
// but never printed by toUrl(). fromUrl throws DbError, without the password, for an address it
// cannot read whole: a bad port, an open bracket, a parameter other than host, port, user, dbname
// and target_session_attrs.
//
// Several servers, as libpq takes them ("postgresql://USER@H1:P1,H2:P2/DB", or
// "?host=/dir1,/dir2&port=P1,P2"), are tried in order at every connection; the session goes to
// the first that takes writes (target_session_attrs read-write, the default with several servers;
// "primary" is accepted too). So after a failover the module finds whichever server is the
// primary now, and never settles on a standby.
struct ConnectionSettings {
    QString database;
    QString host; // the first server
    int port = 5432;
    QList<ServerAddress> moreServers; // tried after the first, in order
    QString user;
    QString password;
    QString targetSessionAttrs; // empty: any server; "read-write" or "primary"

    QList<ServerAddress> servers() const;
    void setServers(const QList<ServerAddress>& servers);

    static ConnectionSettings fromUrl(const QString& url);
    QString toUrl() const;
};

// The libpq connection options that name the servers beyond what QSqlDatabase's host and port
// hold (the port list and the session kind asked for); empty for one server of any kind.
QString serverListOptions(const ConnectionSettings& settings);

// Opens a new Qt connection under connectionName; throws DbError with the server's reason.
QSqlDatabase openConnection(const ConnectionSettings& settings, const QString& connectionName);

// Closes and removes a Qt connection opened by openConnection.
void closeConnection(const QString& connectionName);

} // namespace korva::db
