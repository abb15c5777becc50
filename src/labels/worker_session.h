#pragma once

#include <QString>
#include <QVariant>

namespace korva::labels {

// A database session of a worker thread's own, on the same server and database as a session of
// the user-interface thread, as the same user, role and company.

// What the worker's session copies, read on the thread that owns the source.
struct SessionSource {
    QString connectionName; // the Qt connection to copy
    QString role;           // the source's current role
    QVariant empresa;       // the source's current company

    // `databaseName`: a bound name ("Data_Base") or a Qt connection name. Throws db::DbError.
    static SessionSource of(const QString& databaseName);
};

// Opened and closed on the worker thread; its name is bound for the library's queries while it
// lives.
class WorkerSession {
public:
    explicit WorkerSession(const SessionSource& source); // throws db::DbError
    ~WorkerSession();
    WorkerSession(const WorkerSession&) = delete;
    WorkerSession& operator=(const WorkerSession&) = delete;

    QString name() const { return m_name; }

private:
    QString m_name;
};

} // namespace korva::labels
