/*
 * Wraps short SQL statements as plain functions that read the server's clock, user, company,
 * configuration and sequences, and that keep the rows of an IN-list table. Key values are bound as
 * parameters, while table and column names are spliced into the text, since SQL can't bind
 * identifiers. InsereClausulaIn picks the column and the text form by the value's type, and
 * ExcluiClausulaIn removes the rows again by the same key. Nothing is remembered here between
 * calls.
 */
#include "services/server_utilities.h"

#include "db/db_error.h"
#include "db/query.h"
#include "platform/formats.h"
#include "platform/workstation.h"

#include <QMetaType>

namespace korva::services {

using db::DbError;
using db::Query;

QDateTime Get_DataHoraServidor()
{
    // The moment of the statement: a transaction may stay open across many weighings.
    Query query(QStringLiteral("SELECT CAST(clock_timestamp() AS timestamp) AS \"Data\""));
    query.next();
    return query.value(QStringLiteral("Data")).toDateTime();
}

QString Get_Usuario()
{
    Query query(QStringLiteral("select session_user \"USER\""));
    query.next();
    return query.value(QStringLiteral("USER")).toString();
}

int Get_EmpresaAtual()
{
    Query query(QStringLiteral("select KORVA.PKG_KORVA__Get_Empresa() EMPRESA"));
    query.next();
    return query.value(QStringLiteral("EMPRESA")).toInt();
}

QString Get_NomeEmpresa(double codigoEmpresa)
{
    if (codigoEmpresa <= 0)
        return QStringLiteral("<Todas>");
    Query query(QStringLiteral("select RAZAO_SOCIAL NOME from KORVA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    query.bind(QStringLiteral("empresa"), codigoEmpresa);
    return query.next() ? query.value(QStringLiteral("NOME")).toString().toUpper() : QString();
}

std::optional<QImage> Get_Logotipo()
{
    try {
        Query query(QStringLiteral("SELECT LOGOTIPO FROM KORVA_FIS.EMPRESA\n"
                                   " WHERE CODIGO_EMPRESA = KORVA.PKG_KORVA__GET_EMPRESA()"));
        // No row, a NULL column, bytes that QImage can't decode and a database error all end as
        // nullopt, so a caller can't tell a company without a logo from a failed query.
        if (!query.next() || query.value(0).isNull())
            return std::nullopt;
        QImage image;
        if (!image.loadFromData(query.value(0).toByteArray()))
            return std::nullopt;
        return image;
    } catch (const DbError&) {
        return std::nullopt;
    }
}

QVariant Get_Valor(const QString& table, const QString& column, const QString& keyColumn,
                   const QString& condition, const QVariant& key)
{
    // This form of arg() fills all markers in one pass, so a "%2" inside a name isn't expanded
    // again. ":1" is not a marker and stays in the text for the bind below.
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :1").arg(column, table, keyColumn);
    // The parentheses keep an OR in the condition from bypassing the key test: "A = 1 OR B = 2"
    // becomes "AND (A = 1 OR B = 2)".
    if (!condition.isEmpty())
        sql += QStringLiteral("\nAND (%1)").arg(condition);
    Query query(sql);
    // The key goes out as text whatever its type, so 42 is bound as "42". A null key stays a null
    // of string type instead of becoming an empty string; "=" is not true for NULL, so no row
    // matches and the result is null.
    query.bind(QStringLiteral("1"), key.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(key.toString()));
    return query.next() ? query.value(0) : QVariant();
}

QVariant Get_ConfigKorva(const QString& column)
{
    // There is no WHERE, so the value comes from the first row returned; an empty table gives a
    // null QVariant.
    Query query(QStringLiteral("SELECT %1 FROM KORVA.CONFIG_KORVA").arg(column));
    return query.next() ? query.value(column) : QVariant();
}

double Get_Sequencia(const QString& sequence)
{
    const QString name = sequence.trimmed();
    try {
        // nextval takes the sequence name as an ordinary argument, so it can be bound. Each call
        // uses up a number, and a rollback doesn't give it back, so gaps can occur.
        Query query(QStringLiteral("SELECT nextval(:sequencia) SEQUENCIAL"));
        query.bind(QStringLiteral("sequencia"), name);
        query.next();
        return query.value(QStringLiteral("SEQUENCIAL")).toDouble();
    } catch (const DbError&) {
        throw DbError(QStringLiteral("Sequence %1 não existe!").arg(name));
    }
}

namespace {

// The IN-list column that receives a value of this type, or empty when the type is refused.
QString clausulaInColumn(const QVariant& value)
{
    // The text returned also closes the column list that InsereClausulaIn opens. For an int the
    // statement reads "( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS )". Types not listed, LongLong
    // and Bool among them, come back empty.
    switch (value.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::UChar:
        return QStringLiteral("NUMERO ) ");
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return QStringLiteral("DATA )");
    case QMetaType::QByteArray:
    case QMetaType::QString:
        return QStringLiteral("CARACTER ) ");
    default:
        return {};
    }
}

// Gives the text bound to :DADOS. The date forms are read by the to_timestamp pattern in
// InsereClausulaIn, so the two have to change together.
QString clausulaInText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return platform::Formats::dateText(value.toDate());
    case QMetaType::QDateTime:
        return platform::Formats::dateTimeText(value.toDateTime());
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::UChar:
        return QString::number(value.toInt());
    // Fifteen significant digits drop binary noise: 0.1 + 0.2 is written as 0.3. From 1e15 upwards
    // the text switches to exponent form, "1e+15".
    case QMetaType::Float:
    case QMetaType::Double:
        // Numbers travel in the server's notation so that the decimal part survives any locale.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

} // namespace

void InsereClausulaIn(qint32 chave, const QVariant& valor)
{
    // Null is tested before the type, because a null QVariant can still carry an accepted type
    // such as QString. Null values and refused types both end as an empty column and raise the
    // same error.
    const QString column = valor.isNull() ? QString() : clausulaInColumn(valor);
    if (column.isEmpty())
        throw DbError(QStringLiteral("Tipo de dado inválido!"));
    QString dados = QStringLiteral(":DADOS");
    // Dates travel as text and are converted on the server by a fixed pattern; the other types use
    // the bare placeholder.
    if (valor.typeId() == QMetaType::QDate || valor.typeId() == QMetaType::QDateTime)
        dados = QStringLiteral("to_timestamp(:DADOS, 'DD/MM/YYYY HH24:MI:SS')");
    Query query(QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , ") + column
                + QStringLiteral("VALUES ( :CHAVE , %1 )").arg(dados));
    query.bind(QStringLiteral("CHAVE"), chave);
    query.bind(QStringLiteral("DADOS"), clausulaInText(valor));
    query.exec();
}

void ExcluiClausulaIn(qint32 chave)
{
    Query query(QStringLiteral("DELETE FROM KORVA.CLAUSULA_IN WHERE CHAVE = :Chave"));
    query.bind(QStringLiteral("Chave"), chave);
    query.exec();
}

void AtualizaDataUtilizacaoLayout(const QString& databaseName, double idLayout)
{
    // The select is only the means of calling the server function; its result is not read.
    Query query(QStringLiteral(" select \n"
                               "   korva_ven.pkg_layout_exp__setar_data_utilizacao(:id_layout_exp) \n"
                               " "),
                databaseName);
    query.bind(QStringLiteral("id_layout_exp"), idLayout);
    query.exec();
}

QString SincronizaParametrosConexao()
{
    const QString prefix = QStringLiteral("*BDE*");
    // LIKE has no special meaning for "*", so the prefix is matched literally and only "%" is a
    // wildcard. A row named "*BDE*X" with C_VALUE "1" becomes the line "X=1", and n_value sets the
    // order of the lines.
    Query rows(QStringLiteral("select * from korva.korva_session where name like '*BDE*%' order by n_value"));
    QString lines;
    while (rows.next())
        lines += rows.value(QStringLiteral("NAME")).toString().remove(prefix) + u'='
                 + rows.value(QStringLiteral("C_VALUE")).toString() + u'\n';
    // Must run after the loop, since it removes the rows just read. If the read raises an error,
    // the delete is not reached.
    Query(QStringLiteral("delete from korva.korva_session where name like '*BDE*%'")).exec();
    return lines;
}

QString Get_NomeEstacao()
{
    // In a Windows remote desktop session, ClientName holds the name of the connecting machine;
    // when it is unset, an empty string is passed.
    return platform::stationName(qEnvironmentVariable("ClientName"), platform::computerName());
}

QString Get_PastaTemp() { return platform::temporaryFolder(); }

} // namespace korva::services
