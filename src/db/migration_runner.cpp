/*
 * Reads SQL files and runs them on one connection, either as migrations recorded in a history
 * table or as plain scripts. apply() takes the session lock, makes sure the history table exists,
 * reads it, and then commits each new migration together with its history row. runScripts() uses
 * the same statement runner but neither takes the lock nor touches the history, and commits once
 * at the end.
 */
#include "db/migration_runner.h"

#include "db/db_error.h"
#include "db/query.h"
#include "db/sql_script.h"
#include "db/transaction.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>

namespace korva::db {
namespace {

// The session lock that makes migration runs on one database take turns; any constant works as
// long as every run uses the same one.
constexpr qint64 kMigrationLock = 0x6b6f7276614d6967; // "korvaMig"

// Holds the migration lock of the connection's session while it lives.
class MigrationLock {
public:
    // Waits until no other session holds the lock. It belongs to the session and not to a
    // transaction, so it outlasts the commit of each migration.
    explicit MigrationLock(const QSqlDatabase& connection) : m_connection(connection)
    {
        Query(m_connection, QStringLiteral("SELECT pg_advisory_lock(:key)"))
            .bind(QStringLiteral("key"), kMigrationLock)
            .exec();
    }
    ~MigrationLock()
    {
        // The destructor also runs while an error is unwinding, when a second exception leaving it
        // would end the program.
        try {
            Query(m_connection, QStringLiteral("SELECT pg_advisory_unlock(:key)"))
                .bind(QStringLiteral("key"), kMigrationLock)
                .exec();
        } catch (const DbError&) {
            // A lost session has released its locks already.
        }
    }
    // A copy would release the lock a second time.
    MigrationLock(const MigrationLock&) = delete;
    MigrationLock& operator=(const MigrationLock&) = delete;

private:
    QSqlDatabase m_connection;
};

} // namespace

QList<ScriptFile> readScripts(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        throw DbError(QStringLiteral("Pasta de scripts não encontrada: %1").arg(folder));
    QList<ScriptFile> scripts;
    // Names sort as text, so the zero padding matters: "0002_b.sql" comes before "0010_a.sql".
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("Não foi possível ler %1: %2").arg(file.fileName(), file.errorString()));
        scripts.append({name, file.readAll()});
    }
    return scripts;
}

MigrationRunner::MigrationRunner(const QSqlDatabase& connection) : m_connection(connection) {}

QString MigrationRunner::checksum(const QByteArray& text)
{
    // The hash covers the raw bytes, so even a changed line ending or comment counts as an altered
    // migration.
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

void MigrationRunner::ensureHistoryTable()
{
    // to_regclass gives NULL for a table that does not exist, where naming the table directly
    // would raise an error.
    Query exists(m_connection, QStringLiteral("SELECT to_regclass('public.schema_migrations') IS NOT NULL"));
    if (exists.scalar().toBool())
        return;
    Query(m_connection, QStringLiteral("CREATE TABLE public.schema_migrations ("
                                       " name text PRIMARY KEY,"
                                       " checksum text NOT NULL,"
                                       " applied_at timestamptz NOT NULL DEFAULT now())"))
        .exec();
}

QStringList MigrationRunner::applied() const
{
    QStringList names;
    Query query(m_connection, QStringLiteral("SELECT name FROM public.schema_migrations ORDER BY name"));
    while (query.next())
        names << query.value(0).toString();
    return names;
}

// The list is taken in the order given. If the third of five migrations throws, the first two stay
// applied and recorded, and the next run skips them and goes on at the third.
QStringList MigrationRunner::apply(const QList<ScriptFile>& migrations,
                                   const std::function<void(const QString&)>& progress)
{
    // "0001_init.sql" passes; "1_init.sql" and "0001_Init.sql" do not.
    static const QRegularExpression numbered(QStringLiteral(R"(^\d{4}_[a-z0-9_]+\.sql$)"));
    // Another run may be applying the same migrations: the history is read only after it ended.
    const MigrationLock lock(m_connection);
    // Done under the lock, so two first runs cannot both find the table absent and try to create
    // it.
    ensureHistoryTable();

    QHash<QString, QString> recorded;
    Query history(m_connection, QStringLiteral("SELECT name, checksum FROM public.schema_migrations"));
    while (history.next())
        recorded.insert(history.value(0).toString(), history.value(1).toString());

    QStringList appliedNow;
    for (const ScriptFile& migration : migrations) {
        if (!numbered.match(migration.name).hasMatch())
            throw DbError(QStringLiteral("Nome de migração inválido: %1 (esperado NNNN_nome.sql).")
                              .arg(migration.name));
        const QString sum = checksum(migration.text);
        if (recorded.contains(migration.name)) {
            if (recorded.value(migration.name) != sum)
                throw DbError(QStringLiteral("A migração %1 já aplicada foi alterada depois de aplicada "
                                             "(checksum diferente). Crie uma nova migração em vez de "
                                             "alterar uma já aplicada.")
                                  .arg(migration.name));
            continue;
        }
        // Called before the work starts, so the last name reported is the one that failed if an
        // error follows. Migrations already recorded are not reported.
        if (progress)
            progress(migration.name);
        Transaction transaction(m_connection);
        runStatements(migration);
        // The history row shares the migration's transaction: a schema change and its record
        // become visible together or not at all.
        Query(m_connection, QStringLiteral("INSERT INTO public.schema_migrations (name, checksum) "
                                           "VALUES (:name, :checksum)"))
            .bind(QStringLiteral("name"), migration.name)
            .bind(QStringLiteral("checksum"), sum)
            .exec();
        transaction.commit();
        appliedNow << migration.name;
    }
    return appliedNow;
}

void MigrationRunner::runScripts(const QList<ScriptFile>& scripts)
{
    // The commit is reached only after the last script, so an error in a later one leaves nothing
    // committed from the earlier ones.
    Transaction transaction(m_connection);
    for (const ScriptFile& script : scripts)
        runStatements(script);
    transaction.commit();
}

void MigrationRunner::runStatements(const ScriptFile& script)
{
    const QStringList statements = splitSqlScript(QString::fromUtf8(script.text));
    for (int i = 0; i < statements.size(); ++i) {
        // exec() with a text sends it without preparing it, so a colon in the script is not read
        // as a placeholder.
        QSqlQuery query(m_connection);
        if (!query.exec(statements[i])) {
            const QString firstLine = statements[i].section(u'\n', 0, 0).left(80);
            // Statements are counted from 1. The SQL and the server's message go in through one
            // arg() call, so a "%4" inside the SQL is not replaced.
            throw DbError(QStringLiteral("%1, comando %2 (%3): %4")
                              .arg(script.name)
                              .arg(i + 1)
                              .arg(firstLine, query.lastError().databaseText().trimmed()));
        }
    }
}

} // namespace korva::db
