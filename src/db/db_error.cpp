/*
 * Turns a Qt SQL error into an exception carrying the main message, the statement's marker and the
 * SQLSTATE. fromSqlError shortens the text before the object is built, so what(), message() and
 * loggable() all start from the short form. loggable() masks further, for data errors only.
 */
#include "db/db_error.h"

#include <QRegularExpression>
#include <QSqlError>

namespace korva::db {
namespace {

// The first line of the fields libpq writes after the main message, in the server's languages.
bool startsDetailFields(const QString& line)
{
    static const QRegularExpression field(
        QStringLiteral(R"(^\s*(DETAIL|HINT|CONTEXT|QUERY|STATEMENT|LOCATION|LINE \d+|DETALHE|DICA|CONTEXTO|)"
                       R"(CONSULTA|COMANDO|LINHA \d+|DETALLE|SUGERENCIA|SENTENCIA|UBICACI.N|L.NEA \d+)\s*:)"));
    return field.match(line).hasMatch();
}

QString mainMessage(const QSqlError& error)
{
    QString text = error.databaseText();
    const QString code = error.nativeErrorCode();
    // With code 23505 the text ends in "(23505)": seven characters go, the code and its two
    // brackets.
    if (!code.isEmpty() && text.trimmed().endsWith(u'(' + code + u')')) // appended by the driver
        text = text.trimmed().chopped(code.size() + 2);
    QStringList kept;
    // Lines are kept up to the first detail field, so a main message of several lines survives
    // whole.
    for (const QString& line : text.split(u'\n')) {
        if (startsDetailFields(line))
            break;
        kept << line;
    }
    // libpq puts the severity before the server's message ("ERROR:  ..."): the operator reads
    // the message alone.
    static const QRegularExpression severity(QStringLiteral(R"(^\s*(ERROR|ERRO|FATAL|PANIC)\s*:\s*)"));
    QString message = kept.join(u'\n').remove(severity).trimmed();
    // Errors raised by the driver itself may have no server text; the driver's words, then Qt's
    // combined text, stand in.
    if (message.isEmpty())
        message = error.driverText().trimmed();
    if (message.isEmpty())
        message = error.text().trimmed();
    return message;
}

} // namespace

DbError::DbError(const QString& message, const QString& marker, const QString& sqlState)
    : std::runtime_error(message.toStdString()), m_message(message), m_marker(marker),
      m_sqlState(sqlState)
{
}

DbError DbError::fromSqlError(const QSqlError& error, const QString& marker)
{
    return DbError(mainMessage(error), marker, error.nativeErrorCode());
}

QString DbError::loggable() const
{
    QString message = m_message;
    // With 22P02, `invalid input syntax for type integer: "abc"` is logged as `[22P02] invalid
    // input syntax for type integer: "..."`.
    if (m_sqlState.startsWith(QLatin1String("22"))) {
        static const QRegularExpression quoted(QStringLiteral(R"("[^"]*")"));
        message.replace(quoted, QStringLiteral("\"...\""));
    }
    QStringList parts;
    if (!m_marker.isEmpty())
        parts << m_marker;
    if (!m_sqlState.isEmpty())
        parts << u'[' + m_sqlState + u']';
    parts << message;
    return parts.join(u' ');
}

} // namespace korva::db
