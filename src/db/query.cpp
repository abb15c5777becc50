#include "db/query.h"

#include "db/db_error.h"
#include "db/log.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>

namespace korva::db {
namespace {

DbError errorOf(const QSqlError& error, const QString& sql)
{
    QString message = error.databaseText().trimmed();
    if (message.isEmpty())
        message = error.driverText().trimmed();
    if (message.isEmpty())
        message = error.text().trimmed();
    const QString marker = Query::markerOf(sql);
    qCWarning(lcDb).noquote() << "statement failed" << marker << ":" << message;
    return DbError(message, marker, error.nativeErrorCode());
}

} // namespace

Query::Query(const QString& sql, const QString& databaseName) : m_query(database(databaseName))
{
    prepare(sql);
}

Query::Query(const QSqlDatabase& connection, const QString& sql) : m_query(connection)
{
    prepare(sql);
}

void Query::prepare(const QString& sql)
{
    m_sql = sql;
    m_query.setForwardOnly(true);
}

Query& Query::bind(const QString& name, const QVariant& value)
{
    m_bindings.append({name.startsWith(u':') ? name : u':' + name, value});
    return *this;
}

// The server prepares only plain DML; statements without values (DDL, SET, DO blocks) run as
// they are.
Query& Query::exec()
{
    bool ok = false;
    if (m_bindings.isEmpty()) {
        ok = m_query.exec(m_sql);
    } else {
        if (!m_query.prepare(m_sql))
            throw errorOf(m_query.lastError(), m_sql);
        for (const auto& [name, value] : std::as_const(m_bindings))
            m_query.bindValue(name, value);
        ok = m_query.exec();
    }
    if (!ok)
        throw errorOf(m_query.lastError(), m_sql);
    m_executed = true;
    return *this;
}

bool Query::next()
{
    if (!m_executed)
        exec();
    return m_query.next();
}

QVariant Query::value(const QString& column) const
{
    const QSqlRecord rec = m_query.record();
    for (int i = 0; i < rec.count(); ++i) {
        if (rec.fieldName(i).compare(column, Qt::CaseInsensitive) == 0)
            return m_query.value(i);
    }
    throw DbError(QStringLiteral("Campo \"%1\" não encontrado.").arg(column), markerOf(m_sql));
}

QVariant Query::value(int index) const { return m_query.value(index); }

QSqlRecord Query::record() const { return m_query.record(); }

int Query::rowsAffected() const { return m_query.numRowsAffected(); }

QVariant Query::scalar()
{
    if (!next())
        return {};
    return m_query.value(0);
}

QString Query::markerOf(const QString& sql)
{
    static const QRegularExpression marker(QStringLiteral(R"(/\*\s*PRG\s*#.*?\*/)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto match = marker.match(sql);
    return match.hasMatch() ? match.captured(0) : QString();
}

} // namespace korva::db
