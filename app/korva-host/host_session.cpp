/*
 * Opens and tears down the one database connection the host keeps under a fixed name. open()
 * connects as the person logging in, checks the company and that person's permission in it,
 * prepares the server session, then records the handle and the parameter rows. A DbError at any of
 * these steps leaves the session closed and goes on to the caller.
 */
#include "host_session.h"

#include "db/db_error.h"
#include "db/query.h"
#include "host/host_handle.h"

#include <QRegularExpression>

using korva::db::DbError;
using korva::db::Query;

namespace {

QString connectionName() { return QString::fromLatin1(korva::host::kHostConnectionPrefix); }

// The server tells these in its own language: English or Portuguese are recognised.
bool isMissingDatabase(const QString& reason)
{
    // Built once and kept. The text database "x" does not exist matches whatever the name is; role
    // "x" does not exist does not match here and is left to isAuthenticationFailure().
    static const QRegularExpression missing(
        QStringLiteral(R"((database ".*" does not exist)|(banco de dados ".*" não existe))"));
    return missing.match(reason).hasMatch();
}

bool isAuthenticationFailure(const QString& reason)
{
    static const QRegularExpression refused(QStringLiteral(
        R"((password authentication failed)|(role ".*" does not exist)|(no password supplied)|)"
        R"((autenticação do tipo password falhou)|(role ".*" não existe)|(nenhuma senha))"));
    return refused.match(reason).hasMatch();
}

} // namespace

HostSession::HostSession(korva::db::ConnectionSettings server) : m_server(std::move(server)) {}

HostSession::~HostSession() { close(); }

void HostSession::open(const Login& login)
{
    // The connection name is fixed, so a session left by an earlier open() must be gone before the
    // name is used again.
    close();
    if (login.user.isEmpty())
        throw DbError(QStringLiteral("Informe o usuário."));
    // The credentials go into this copy, so m_server stays as the constructor got it and the next
    // attempt starts from the same settings.
    korva::db::ConnectionSettings settings = m_server;
    settings.user = login.user;
    settings.password = login.password;
    try {
        m_connection = korva::db::openConnection(settings, connectionName());
    } catch (const DbError& error) {
        // The server tells a missing database only to a login it accepted.
        if (isMissingDatabase(error.message()))
            throw DbError(QStringLiteral("O banco de dados \"%1\" não existe no servidor.").arg(settings.database));
        if (isAuthenticationFailure(error.message()))
            throw DbError(QStringLiteral("Usuário ou senha inválidos."));
        throw DbError(QStringLiteral("Não foi possível conectar ao banco de dados: %1").arg(error.message()));
    }
    try {
        Query company(m_connection, QStringLiteral("SELECT 1 FROM korva_fis.empresa WHERE codigo_empresa = :empresa"));
        company.bind(QStringLiteral("empresa"), login.company);
        if (!company.next())
            throw DbError(QStringLiteral("Empresa %1 não cadastrada.").arg(login.company));
        // session_user is the role the server authenticated, so the permission is looked up for
        // the real login and not for the typed text.
        Query permission(m_connection, QStringLiteral("SELECT 1 FROM korva.permissao_empresa_usuario "
                                                      "WHERE usuario = session_user AND codigo_empresa = :empresa"));
        permission.bind(QStringLiteral("empresa"), login.company);
        if (!permission.next())
            throw DbError(QStringLiteral("O usuário %1 não tem permissão na empresa %2.").arg(login.user).arg(login.company));
        Query(m_connection, QStringLiteral("SELECT korva.limpa_sessoes_encerradas()")).exec();
        Query(m_connection, QStringLiteral("SELECT korva.set_nls_parameters()")).exec();
        Query setCompany(m_connection, QStringLiteral("SELECT korva.pkg_korva__set_empresa(:empresa)"));
        setCompany.bind(QStringLiteral("empresa"), login.company);
        setCompany.exec();
        // A backend's process id stands for this connection only while it stays open, so the
        // handle is of use no longer than the session.
        m_handle = Query(m_connection, QStringLiteral("SELECT pg_backend_pid()")).scalar().toInt();
        leaveParametersForTheLibrary(login);
    } catch (const DbError&) {
        // Unwinding has already destroyed the queries above, so none still uses the connection
        // when close() removes it.
        close();
        throw;
    }
}

void HostSession::leaveParametersForTheLibrary(const Login& login)
{
    const QList<QPair<QString, QString>> parameters{
        {QStringLiteral("LANGUAGE"), QString::number(login.language)},
        {QStringLiteral("DEFAULT COMPANY"), QString::number(login.company)},
        {QStringLiteral("SERVER NAME"), m_server.host},
        {QStringLiteral("DATABASE NAME"), m_server.database},
        {QStringLiteral("USER NAME"), login.user},
    };
    // Rows are numbered in list order: *BDE*LANGUAGE gets 1, *BDE*DEFAULT COMPANY gets 2, and
    // *BDE*USER NAME, the last, gets 5.
    int order = 1;
    for (const auto& [key, value] : parameters) {
        Query(m_connection, QStringLiteral("INSERT INTO korva.korva_session (name, n_value, c_value) "
                                           "VALUES (:name, :ordem, :valor)"))
            .bind(QStringLiteral("name"), QStringLiteral("*BDE*") + key)
            .bind(QStringLiteral("ordem"), order++)
            .bind(QStringLiteral("valor"), value)
            .exec();
    }
}

void HostSession::close()
{
    // A second close, such as the destructor's after an explicit one, ends here.
    if (!m_connection.isValid())
        return;
    // Qt wants no QSqlDatabase copy alive when a connection is removed by name, so the member lets
    // go first.
    m_connection = QSqlDatabase();
    korva::db::closeConnection(connectionName());
    m_handle = 0;
}
