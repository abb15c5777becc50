#include "host/data_module_library.h"

#include "db/connection_settings.h"
#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"
#include "host/host_handle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace korva::host {

using db::DbError;
using db::Query;

void LibraryDatabase::setParams(const QStringList& params) { m_params = params; }

QString LibraryDatabase::paramValue(const QString& key) const
{
    for (const QString& line : m_params) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals >= 0 && line.left(equals).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1);
    }
    return {};
}

void LibraryDatabase::adopt(qint32 handle)
{
    const QString name = hostConnectionName(handle);
    QSqlDatabase connection = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false) : QSqlDatabase();
    if (!connection.isValid() || !connection.isOpen())
        throw DbError(QStringLiteral("O handle %1 não corresponde a uma conexão aberta do aplicativo.").arg(handle));
    Query backend(connection, QStringLiteral("SELECT pg_backend_pid()"));
    if (backend.scalar().toInt() != handle)
        throw DbError(QStringLiteral("O handle %1 pertence a outra sessão do banco de dados.").arg(handle));
    m_connection = connection;
    db::bindDatabase(databaseName(), m_connection);
}

void LibraryDatabase::release()
{
    db::unbindDatabase(databaseName());
    m_connection = QSqlDatabase();
}

bool LibraryDatabase::isBound() const { return db::isBound(databaseName()); }

TDataModule_Library::TDataModule_Library(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1.setParams({QStringLiteral("NET PROTOCOL=TNS"), QStringLiteral("OPEN MODE=READ/WRITE"),
                         QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"), QStringLiteral("DEFAULT COMPANY=1"),
                         QStringLiteral("SERVER NAME="), QStringLiteral("USER NAME=")});
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library()
{
    if (m_componentTranslator)
        QCoreApplication::removeTranslator(m_componentTranslator.get());
    closeOwnConnection();
    Database1.release();
}

void TDataModule_Library::DataModuleCreate()
{
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kComponentTranslationFile));
    if (!QFileInfo::exists(path))
        return;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(path))
        return;
    QCoreApplication::installTranslator(translator.get());
    m_componentTranslator = std::move(translator);
}

void TDataModule_Library::SetEmpresa(double codigo)
{
    Query query(QStringLiteral("SELECT KORVA.PKG_KORVA__SET_EMPRESA(:empresa)"));
    query.bind(QStringLiteral("empresa"), codigo);
    query.exec();
}

void TDataModule_Library::openOwnConnection(const QString& url, const QString& password)
{
    closeOwnConnection();
    Database1.release();
    db::ConnectionSettings settings = db::ConnectionSettings::fromUrl(url);
    settings.password = password;
    const QString name = QStringLiteral("korva_library_") + QUuid::createUuid().toString(QUuid::Id128);
    QSqlDatabase connection = db::openConnection(settings, name);
    m_ownConnectionName = name;
    db::bindDatabase(Database1.databaseName(), connection);
    try {
        Database1AfterConnect();
    } catch (const DbError&) {
        closeOwnConnection();
        throw;
    }
}

void TDataModule_Library::Database1AfterConnect()
{
    // Membership in korva_user is the server's grant; PostgreSQL roles carry no password of
    // their own to enable them.
    Query(QStringLiteral("SET ROLE KORVA_USER")).exec();
    Query(QStringLiteral("SELECT KORVA.SET_NLS_PARAMETERS()")).exec();
    bool ok = false;
    double company = Database1.paramValue(QStringLiteral("DEFAULT COMPANY")).trimmed().toDouble(&ok);
    SetEmpresa(ok ? company : 1);
}

void TDataModule_Library::closeOwnConnection()
{
    if (m_ownConnectionName.isEmpty())
        return;
    db::unbindDatabase(Database1.databaseName());
    db::closeConnection(m_ownConnectionName);
    m_ownConnectionName.clear();
}

} // namespace korva::host
