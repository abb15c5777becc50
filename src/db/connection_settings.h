#pragma once

#include <QSqlDatabase>
#include <QString>

namespace korva::db {

// Where and as whom to connect. Read from a libpq-style URL
// "postgresql://USER@HOST:PORT/DBNAME" (an IPv6 host in brackets: [::1]) or
// "postgresql://USER@/DBNAME?host=/socket/dir&port=5432"; a password given in the URL is kept
// but never printed by toUrl(). fromUrl throws DbError, without the password, for an address it
// cannot read whole: a bad port, an open bracket, a parameter other than host, port, user, dbname.
struct ConnectionSettings {
    QString database;
    QString host;
    int port = 5432;
    QString user;
    QString password;

    static ConnectionSettings fromUrl(const QString& url);
    QString toUrl() const;
};

// Opens a new Qt connection under connectionName; throws DbError with the server's reason.
QSqlDatabase openConnection(const ConnectionSettings& settings, const QString& connectionName);

// Closes and removes a Qt connection opened by openConnection.
void closeConnection(const QString& connectionName);

} // namespace korva::db
