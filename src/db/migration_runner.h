#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace korva::db {

struct ScriptFile {
    QString name;    // "0001_schemas_and_roles.sql"
    QByteArray text;
};

// Reads the *.sql files of a folder (a path or a Qt resource folder) in name order.
QList<ScriptFile> readScripts(const QString& folder);

// Applies numbered migrations in order, each in its own transaction, recording name and checksum
// in public.schema_migrations. A recorded migration whose file has changed since is refused.
// Runs on one database take turns (a session advisory lock), so concurrent runs apply each
// migration once.
class MigrationRunner {
public:
    explicit MigrationRunner(const QSqlDatabase& connection);

    // Returns the names applied now; throws DbError naming the file and statement that failed.
    QStringList apply(const QList<ScriptFile>& migrations,
                      const std::function<void(const QString&)>& progress = {});

    QStringList applied() const;

    // Runs scripts (a data set) in order in one transaction, with the same statement-level
    // error reports.
    void runScripts(const QList<ScriptFile>& scripts);

    static QString checksum(const QByteArray& text);

private:
    void ensureHistoryTable();
    void runStatements(const ScriptFile& script);

    QSqlDatabase m_connection;
};

} // namespace korva::db
