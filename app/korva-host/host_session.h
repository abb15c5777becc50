#pragma once

#include "db/connection_settings.h"

#include <QSqlDatabase>
#include <QString>

// The host's own database session: logs in, makes the company current and leaves the connection
// parameters the library reads at DBSync. The password is used to connect and nothing else.
class HostSession {
public:
    struct Login {
        QString user;
        QString password;
        int company = 1;
        int language = 1;
    };

    explicit HostSession(korva::db::ConnectionSettings server);
    ~HostSession();

    // Throws DbError with a sentence for the operator when the login is refused.
    void open(const Login& login);
    void close();
    bool isOpen() const { return m_connection.isOpen(); }

    // The handle DBSync adopts: the server process id of this session.
    qint32 handle() const { return m_handle; }

private:
    void leaveParametersForTheLibrary(const Login& login);

    korva::db::ConnectionSettings m_server;
    QSqlDatabase m_connection;
    qint32 m_handle = 0;
};
