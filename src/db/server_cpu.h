#pragma once

#include <QSqlDatabase>

namespace korva::db {

// CPU seconds (user and system) of a local PostgreSQL server, read from /proc: its postmaster, the
// processes it runs now and those it reaped; and of the backend serving the connection it was
// made with. Not available when the server is not on this machine.
class ServerCpu {
public:
    explicit ServerCpu(const QSqlDatabase& connection);
    bool available() const { return m_postmaster > 0; }
    double seconds() const;
    double backendSeconds() const;

private:
    long m_backend = 0;
    long m_postmaster = 0;
};

} // namespace korva::db
