#include "db/databases.h"

#include "db/db_error.h"

#include <QHash>
#include <QMutex>

namespace korva::db {
namespace {

QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, QSqlDatabase>& registry()
{
    static QHash<QString, QSqlDatabase> bound;
    return bound;
}

QString key(const QString& name) { return name.trimmed().toLower(); }

} // namespace

void bindDatabase(const QString& name, const QSqlDatabase& connection)
{
    QMutexLocker lock(&registryMutex());
    registry().insert(key(name), connection);
}

void unbindDatabase(const QString& name)
{
    QMutexLocker lock(&registryMutex());
    registry().remove(key(name));
}

bool isBound(const QString& name)
{
    QMutexLocker lock(&registryMutex());
    return registry().contains(key(name));
}

QSqlDatabase database(const QString& name)
{
    QSqlDatabase connection;
    {
        QMutexLocker lock(&registryMutex());
        const auto it = registry().constFind(key(name));
        if (it == registry().constEnd())
            throw DbError(QStringLiteral("Banco de dados \"%1\" não está conectado.").arg(name));
        connection = it.value();
    }
    if (!connection.isOpen())
        throw DbError(QStringLiteral("Banco de dados \"%1\" não está conectado.").arg(name));
    return connection;
}

} // namespace korva::db
