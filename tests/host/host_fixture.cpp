/*
 * Opens an operator session on a test database, keeps its server process id and plays the host: it
 * can bind the session as the library's database and leave parameter rows in it.
 */
#include "host_fixture.h"

#include "db/query.h"

namespace korva::test {

namespace {
QString hostConnectionName() { return QString::fromLatin1(host::kHostConnectionPrefix) + QStringLiteral("_test"); }
} // namespace

HostSession::HostSession() : m_database(std::make_unique<TestDatabase>())
{
    m_connection = m_database->connectOperator(hostConnectionName());
    m_pid = db::Query(m_connection, QStringLiteral("SELECT pg_backend_pid()")).scalar().toInt();
}

HostSession::~HostSession()
{
    // Qt wants no handle left on a connection that is being removed, so the binding and the member
    // go first; the database goes last, once its session is closed.
    db::unbindDatabase(QString::fromLatin1(db::kDataBase));
    m_connection = QSqlDatabase();
    db::closeConnection(hostConnectionName());
    m_database.reset();
}

void HostSession::bindAsDataBase() { db::bindDatabase(QString::fromLatin1(db::kDataBase), m_connection); }

void HostSession::leaveParameter(const QString& key, const QString& value, int order)
{
    db::Query(m_connection, QStringLiteral("INSERT INTO korva.korva_session (name, n_value, c_value) "
                                           "VALUES (:name, :ordem, :valor)"))
        .bind(QStringLiteral("name"), QStringLiteral("*BDE*") + key)
        .bind(QStringLiteral("ordem"), order)
        .bind(QStringLiteral("valor"), value)
        .exec();
}

} // namespace korva::test
