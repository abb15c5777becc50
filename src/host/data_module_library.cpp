/*
 * Gives the library its database session under one fixed name, either by adopting a connection the
 * host already opened or by opening one of its own. Both ways bind the name together with a
 * callback that prepares the session again after a reconnect. The callbacks capture the objects
 * here, so the name must be unbound before those objects go, which the destructor does. The
 * parameter list supplies the default company used in that preparation.
 */
#include "host/data_module_library.h"

#include "db/connection_settings.h"
#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"
#include "db/session_timeouts.h"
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
    // The first matching line wins and the value runs from the first equals sign to the end, so
    // "KEY=a=b" gives "a=b". A missing key and an empty value both give an empty string.
    for (const QString& line : m_params) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals >= 0 && line.left(equals).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1);
    }
    return {};
}

namespace {

qint32 backendPid(const QSqlDatabase& connection)
{
    try {
        return Query(connection, QStringLiteral("SELECT pg_backend_pid()")).scalar().toInt();
    } catch (const DbError&) {
        // Zero stands for "no answer"; adopt refuses a zero handle, so a failed query cannot match
        // one.
        return 0;
    }
}

} // namespace

void LibraryDatabase::adopt(qint32 handle)
{
    const QString prefix = QString::fromLatin1(kHostConnectionPrefix);
    for (const QString& name : QSqlDatabase::connectionNames()) {
        if (!name.startsWith(prefix))
            continue;
        const QSqlDatabase connection = QSqlDatabase::database(name, false);
        // Closed connections and a zero handle are ruled out before a query is sent. Nothing
        // changes until a match is found, so a failed adopt leaves the earlier binding as it was.
        if (connection.isOpen() && handle != 0 && backendPid(connection) == handle) {
            m_connection = connection;
            db::applyStatementTimeout(m_connection);
            db::bindDatabase(databaseName(), m_connection,
                             [this](const QSqlDatabase& reopened) { restoreHostSession(reopened); });
            return;
        }
    }
    throw DbError(QStringLiteral("O handle %1 não corresponde a uma sessão aberta do aplicativo.").arg(handle));
}

double LibraryDatabase::defaultCompany() const
{
    bool ok = false;
    const double company = paramValue(QStringLiteral("DEFAULT COMPANY")).trimmed().toDouble(&ok);
    // "DEFAULT COMPANY=12" gives 12; a missing, empty or non-numeric value gives 1.
    return ok ? company : 1;
}

void LibraryDatabase::restoreHostSession(const QSqlDatabase& connection) const
{
    db::applyStatementTimeout(connection);
    // These run on the connection handed in, not through the bound name. The company comes from
    // the parameters, so one chosen later through SetEmpresa is not restored.
    Query(connection, QStringLiteral("SELECT KORVA.SET_NLS_PARAMETERS()")).exec();
    Query(connection, QStringLiteral("SELECT KORVA.PKG_KORVA__SET_EMPRESA(:empresa)"))
        .bind(QStringLiteral("empresa"), defaultCompany())
        .exec();
}

void LibraryDatabase::release()
{
    db::unbindDatabase(databaseName());
    // Drops the library's copy too, as Qt counts a connection as in use while copies of it exist.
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
    // Needed for an adopted session, where closeOwnConnection finds no name and returns without
    // unbinding.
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
    // Kept only once loaded and installed, so componentTranslationActive() is true just when the
    // translator is in use.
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
    // The random part gives each opening its own name, so it cannot replace another registered
    // connection.
    const QString name = QStringLiteral("korva_library_") + QUuid::createUuid().toString(QUuid::Id128);
    QSqlDatabase connection = db::openConnection(settings, name);
    // Recorded only after the opening succeeds and before the session is prepared, so the catch
    // below can find and close the connection.
    m_ownConnectionName = name;
    db::bindDatabase(Database1.databaseName(), connection, [this](const QSqlDatabase&) { Database1AfterConnect(); });
    try {
        // Must follow the binding, because the queries inside name no connection and rely on the
        // bound one.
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
    db::applyStatementTimeout(db::database(Database1.databaseName()));
    Query(QStringLiteral("SELECT KORVA.SET_NLS_PARAMETERS()")).exec();
    SetEmpresa(Database1.defaultCompany());
}

void TDataModule_Library::closeOwnConnection()
{
    if (m_ownConnectionName.isEmpty())
        return;
    // Unbinding first keeps queries from reaching a connection that is being closed.
    db::unbindDatabase(Database1.databaseName());
    db::closeConnection(m_ownConnectionName);
    m_ownConnectionName.clear();
}

} // namespace korva::host
