/*
 * Fills ZPL templates with the rows of a layout's statement and sends them to a printer port. The
 * caller collects named, typed parameters in a list; modelosPreenchidos picks the template by
 * resolution, binds each placeholder of the statement to the parameter of that name and returns
 * one filled template per row. ImprimirEtiquetaZPL sends those texts in row order and records the
 * layout's use after each one. Problems with the layout or its parameters are thrown while
 * filling, before the first label is sent.
 */
#include "labels/etiqueta_zpl.h"

#include "db/db_error.h"
#include "db/query.h"
#include "labels/layout_query.h"
#include "labels/printer_port.h"
#include "platform/formats.h"
#include "services/server_utilities.h"
#include "services/text_utilities.h"

#include <QDateTime>
#include <QSqlRecord>
#include <optional>

namespace korva::labels {

// Returns the new item's index, for use with Get. Names are not checked for duplicates; GetParam
// finds the earliest one.
int TParametrosEtiquetaList::Add(const TParametrosEtiqueta& value)
{
    m_items.append(value);
    return int(m_items.size()) - 1;
}

int TParametrosEtiquetaList::Add(const QString& nome, const QVariant& valor, TipoDados tipoDados)
{
    return Add(TParametrosEtiqueta{nome, valor, tipoDados});
}

// The index must lie within 0 and Count() - 1. The pointer leads into the list's own storage, so a
// later Add may invalidate it.
PParametrosEtiqueta TParametrosEtiquetaList::Get(int index) { return &m_items[index]; }

const TParametrosEtiqueta* TParametrosEtiquetaList::Get(int index) const { return &m_items.at(index); }

const TParametrosEtiqueta* TParametrosEtiquetaList::GetParam(const QString& paramName) const
{
    const QString wanted = paramName.toUpper();
    for (const TParametrosEtiqueta& item : m_items) {
        if (item.nome.toUpper() == wanted)
            return &item;
    }
    return nullptr;
}

// A null gives an empty text, so its placeholder disappears from the label. Integers and texts
// take the default branch and print without the process's number format.
QString textoDoCampo(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return platform::Formats::dateTimeText(value.toDateTime());
    case QMetaType::QDate:
        return platform::Formats::dateText(value.toDate());
    case QMetaType::Double:
    case QMetaType::Float:
        return platform::Formats::numberText(value.toDouble());
    default:
        return value.toString();
    }
}

// The name a template writes for a column: PostgreSQL reports an unquoted name in lower case
// where the layouts' authors write it, as Oracle reports it, in upper case.
QString nomeNoModelo(const QString& columnName)
{
    // For example "peso_liquido" becomes "PESO_LIQUIDO", while a quoted alias such as "Lote" holds
    // a capital and stays as it is.
    return columnName == columnName.toLower() ? columnName.toUpper() : columnName;
}

QString preencherModelo(QString modelo, const QStringList& columnNames, const QVariantList& values)
{
    for (int i = 0; i < columnNames.size(); ++i) {
        const QString nome = nomeNoModelo(columnNames.at(i));
        const QString plain = QStringLiteral("<<") + nome + QStringLiteral(">>");
        // The exact name must occur once before every spelling is replaced: with the column PESO,
        // "<<PESO>> <<peso>>" has both filled, but a template holding only "<<peso>>" keeps it.
        if (modelo.contains(plain, Qt::CaseSensitive))
            modelo.replace(plain, textoDoCampo(values.value(i)), Qt::CaseInsensitive);
        const QString unicode = QStringLiteral("<<UNICODE ") + nome + QStringLiteral(">>");
        // The same test keeps the hex decoding to columns that the template asks for in this form.
        if (modelo.contains(unicode, Qt::CaseSensitive))
            modelo.replace(unicode, services::HexParaTexto(textoDoCampo(values.value(i)).toLocal8Bit()),
                           Qt::CaseInsensitive);
    }
    return modelo;
}

namespace {

// Fifteen significant digits print a whole id in full: 1234567 stays "1234567", where the default
// precision of six would give "1.23457e+06".
QString idText(double id) { return QString::number(id, 'g', 15); }

QString resolucaoDaEstacao(const QSqlDatabase& connection)
{
    db::Query query(connection, QStringLiteral(
        "SELECT /*PRG #8214*/ RESOLUCAO_IMPRESSORA_ZEBRA FROM KORVA_PCP.PARAMETRO_BALANCA\n"
        " WHERE CODIGO_EMPRESA = KORVA.PKG_KORVA__GET_EMPRESA() AND ESTACAO = :estacao"));
    query.bind(QStringLiteral("estacao"), services::Get_NomeEstacao());
    const QVariant resolucao = query.scalar();
    // A station with no recorded resolution is treated as "1", the 203 dpi template.
    return resolucao.isNull() ? QStringLiteral("1") : resolucao.toString().trimmed();
}

} // namespace

std::optional<QVariant> valorTipado(const TParametrosEtiqueta& parametro)
{
    const QVariant& valor = parametro.valor;
    auto convert = [&](QMetaType type) -> std::optional<QVariant> {
        if (valor.isNull())
            return QVariant(type);
        // QVariant::convert changes the object it is called on, so it works on a copy and the
        // caller's parameter stays intact. With the type Integer, the text "12" gives 12 and "abc"
        // gives nullopt.
        QVariant copy = valor;
        if (!copy.convert(type))
            return std::nullopt;
        return copy;
    };
    switch (parametro.tipoDados) {
    case TipoDados::String:
        return convert(QMetaType::fromType<QString>());
    case TipoDados::Integer:
        return convert(QMetaType::fromType<int>());
    case TipoDados::Float:
        return convert(QMetaType::fromType<double>());
    case TipoDados::DateTime:
        // A plain date bound as DateTime becomes midnight, or the first valid moment of that day.
        if (valor.metaType().id() == QMetaType::QDate)
            return QVariant(valor.toDate().startOfDay());
        return convert(QMetaType::fromType<QDateTime>());
    }
    // Reached when tipoDados holds a number outside the four named types; callers then report the
    // parameter as invalid.
    return std::nullopt;
}

QString mensagemParametroInvalido(const TParametrosEtiqueta& parametro)
{
    return QStringLiteral("Atenção Problemas no parâmetro %1 com valor %2 e tipo de dados %3")
        .arg(parametro.nome, parametro.valor.toString())
        .arg(int(parametro.tipoDados));
}

QStringList modelosPreenchidos(const TParametrosEtiquetaList& parametros, const QString& sqlAlternativo,
                               const QString& resolucao, double idLayout, const QString& databaseName)
{
    const QSqlDatabase connection = layoutConnection(databaseName);
    const QString id = idText(idLayout);
    const QString chosen = resolucao.isEmpty() ? resolucaoDaEstacao(connection) : resolucao;

    db::Query layout(connection, QStringLiteral(
        "SELECT /*PRG #8214*/ L.SQL, L.LAYOUT_ETIQUETA, L.LAYOUT_ETIQUETA_300DPI, L.LAYOUT_ETIQUETA_600DPI\n"
        "  FROM KORVA_VEN.LAYOUT_EXP L WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT_EXP AND L.NOVO_LAYOUT = 1"));
    layout.bind(QStringLiteral("ID_LAYOUT_EXP"), idLayout);
    if (!layout.next())
        throw db::DbError(QStringLiteral("Layout Etiqueta (%1) não localizado. Por favor verifique.").arg(id));
    // The layout's own statement must be filled in even when sqlAlternativo will replace it.
    if (layout.value(0).toString().trimmed().isEmpty())
        throw db::DbError(
            QStringLiteral("O campo Comando SQL do Layout Etiqueta (%1) está vazio. Por favor verifique.").arg(id));
    const QStringList dpi{QStringLiteral("203"), QStringLiteral("300"), QStringLiteral("600")};
    // The number is both the template's position in the select list above and, less one, its entry
    // in dpi: "2" reads column 2, LAYOUT_ETIQUETA_300DPI, and an empty template is reported as 300
    // dpi.
    const int column = chosen == u"1" ? 1 : chosen == u"2" ? 2 : chosen == u"3" ? 3 : 0;
    const QString modelo = column == 0 ? QString() : layout.value(column).toString();
    if (column != 0 && modelo.trimmed().isEmpty())
        throw db::DbError(QStringLiteral("O campo Código ZPL %1 dpi do Layout Etiqueta (%2) está vazio. Por favor "
                                         "verifique.")
                              .arg(dpi.at(column - 1), id));

    const QString statement = sqlAlternativo.isEmpty() ? layout.value(0).toString() : sqlAlternativo;
    db::Query rows(connection, statement);
    // The statement decides what is needed: each placeholder must have a parameter, while
    // parameters it does not mention are ignored.
    for (const QString& placeholder : declaredParameters(statement)) {
        const TParametrosEtiqueta* parametro = parametros.GetParam(placeholder);
        if (!parametro)
            throw db::DbError(QStringLiteral("Parâmetro (%1) informado no SQL do Layout de Etiqueta (%2) não previsto "
                                             "na Rotina de Impressão")
                                  .arg(placeholder, id));
        const std::optional<QVariant> value = valorTipado(*parametro);
        if (!value)
            throw db::DbError(mensagemParametroInvalido(*parametro));
        rows.bind(placeholder, *value);
    }
    // Executed before the loop because the column names are taken from the result, also when it
    // has no rows; the list returned is then empty.
    rows.exec();
    const QSqlRecord record = rows.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    // Read whole before anything is sent: a forward-only result streams, and the next statement
    // would end it.
    QStringList etiquetas;
    while (rows.next()) {
        QVariantList values;
        for (int i = 0; i < record.count(); ++i)
            values << rows.value(i);
        etiquetas << preencherModelo(modelo, names, values);
    }
    return etiquetas;
}

bool ImprimirEtiquetaZPL(const TParametrosEtiquetaList& parametros, const QString& porta,
                         const QString& sqlAlternativo, const QString& resolucao, double idLayout,
                         const QString& databaseName)
{
    // Usage is recorded on the same connection the layout was read from.
    const QSqlDatabase connection = layoutConnection(databaseName);
    for (const QString& etiqueta : modelosPreenchidos(parametros, sqlAlternativo, resolucao, idLayout, databaseName)) {
        // Sending comes first, so a label the port refuses with an exception is not counted as a
        // use of the layout. The exception also ends the loop, leaving the later labels unsent.
        EnviarTextoImpressora(etiqueta, porta);
        db::Query(connection, QStringLiteral("SELECT /*PRG #8214*/ korva_ven.pkg_layout_exp__setar_data_utilizacao("
                                             ":id_layout_exp)"))
            .bind(QStringLiteral("id_layout_exp"), idLayout)
            .exec();
    }
    // There is no false result: failures leave as exceptions, and a statement without rows also
    // ends here.
    return true;
}

} // namespace korva::labels
