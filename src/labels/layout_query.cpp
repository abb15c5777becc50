/*
 * Turns a layout's stored statement and field definitions into one SQL statement, and its result
 * into text lines. prepareLayout reads the statement, runs it for no rows to learn its columns,
 * and builds a select list from the fields; layoutLines wraps the statement in that list, binds
 * the parameters and joins each row's columns into lines. LayoutCache keeps prepared layouts
 * between labels. Because the server does the formatting, texts, masks and column names are quoted
 * before they enter the SQL.
 */
#include "labels/layout_query.h"

#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"

#include <QSqlRecord>

#include <algorithm>
#include <iterator>

namespace korva::labels {
namespace {

// PostgreSQL type oids of the columns a layout prints.
constexpr int kBpchar = 1042, kChar = 18, kDate = 1082, kFloat4 = 700, kFloat8 = 701, kInt2 = 21,
              kInt4 = 23, kInt8 = 20, kName = 19, kNumeric = 1700, kText = 25, kTimestamp = 1114,
              kTimestampTz = 1184, kVarchar = 1043;

// An SQL string constant: a quote inside the text is doubled, so D'AGUA becomes 'D''AGUA'.
QString literal(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// A quoted name is matched with exact case, so callers must pass the column's name as the server
// reported it, not the spelling in the layout.
QString identifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// The width of a fixed-width field, as a number the statement can carry.
QString width(const CampoLayout& campo)
{
    bool ok = false;
    const int n = campo.tamanho.toInt(&ok);
    if (campo.tamanho.isNull() || !ok)
        throw db::DbError(QStringLiteral("O campo %1 do Layout de Etiqueta não tem tamanho informado.")
                              .arg(campo.nome.isEmpty() ? campo.conteudo : campo.nome));
    // Writes the parsed number, not the stored text, so nothing but an integer reaches the
    // statement.
    return QString::number(n);
}

QChar swappedSeparator(QChar c)
{
    if (c == u'.')
        return u',';
    if (c == u',')
        return u'.';
    return c;
}

// A number mask whose decimal (D) and group (G) elements print a comma and a point, whatever the
// server's locale: D and G become the mask's "." and "," and the two characters are swapped in
// the result. The quoted text of such a mask is written with its points and commas swapped
// beforehand, so that it prints as written. A mask without D and G prints its "." and "," as written.
QString numberText(const QString& column, const QString& formato)
{
    // For example 999G990D00 becomes 999,990.00; TO_CHAR prints 1234.5 as 1,234.50 with leading
    // blanks, and TRANSLATE turns that into 1.234,50. D and G inside double quotes are plain text
    // and stay.
    QString mask;
    bool national = false;
    bool quoted = false;
    for (const QChar c : formato) {
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && (c == u'D' || c == u'd')) {
            mask += u'.';
            national = true;
        } else if (!quoted && (c == u'G' || c == u'g')) {
            mask += u',';
            national = true;
        } else {
            mask += c;
        }
    }
    if (!national)
        return QStringLiteral("TO_CHAR(%1, %2)").arg(column, literal(mask));
    quoted = false;
    // TRANSLATE will also swap the characters of quoted text, so they are swapped once here and
    // come out as the layout has them: "No." goes in as "No," and prints "No.".
    for (QChar& c : mask) {
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            c = swappedSeparator(c);
    }
    return QStringLiteral("TRANSLATE(TO_CHAR(%1, %2), '.,', ',.')").arg(column, literal(mask));
}

// Finds the column by name without regard to case or outer blanks. The reference leads into
// `columns`, which must outlive its use.
const LayoutColumn& columnOf(const CampoLayout& campo, const LayoutColumns& columns)
{
    const auto found = columns.constFind(campo.conteudo.trimmed().toUpper());
    if (found == columns.constEnd())
        throw db::DbError(QStringLiteral("Campo \"%1\" não encontrado.").arg(campo.conteudo));
    return *found;
}

bool isVariable(const CampoLayout& campo) { return campo.tipo == u'V'; }

// The value of a variable field as text, or empty when its column is not printed.
QString variableText(const CampoLayout& campo, const LayoutColumn& column)
{
    const QString col = identifier(column.name);
    switch (column.kind) {
    case ColumnKind::Number:
        return numberText(col, campo.formato);
    case ColumnKind::DateTime:
        return QStringLiteral("TO_CHAR(%1, %2)").arg(col, literal(campo.formato));
    case ColumnKind::String:
        return col;
    case ColumnKind::Other:
        break;
    }
    return {};
}

// A fixed-width field keeps its width also when its value is null.
QString padded(const QString& text, const CampoLayout& campo)
{
    // RPAD also cuts: with width 4, "AB" gets two blanks and "ABCDE" becomes "ABCD". Without
    // COALESCE a null would stay null and the fields after it would move left.
    return QStringLiteral("RPAD(COALESCE(%1, ''), %2)").arg(text, width(campo));
}

QString aliased(const QString& expression, const QString& alias, bool first)
{
    return (first ? QStringLiteral("SELECT ") : QStringLiteral("\n, ")) + expression + QStringLiteral(" AS ") + alias;
}

// Fields of the same record share an alias on purpose: rowLines joins neighbouring columns with
// equal names into one line.
QString alias(const CampoLayout& campo) { return u'X' + QString::number(campo.ordemRegistro); }

} // namespace

// The type ids are PostgreSQL's, as its Qt driver reports them. A type not listed becomes Other,
// and variable fields on such a column are left out of the select list.
ColumnKind columnKindOf(const QSqlField& field)
{
    switch (field.typeID()) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return ColumnKind::Number;
    case kDate:
    case kTimestamp:
    case kTimestampTz:
        return ColumnKind::DateTime;
    case kText:
    case kVarchar:
    case kBpchar:
    case kChar:
    case kName:
        return ColumnKind::String;
    default:
        return ColumnKind::Other;
    }
}

LayoutColumns layoutColumnsOf(const QSqlRecord& record)
{
    LayoutColumns columns;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        const QString key = field.name().toUpper();
        // When the statement returns a name twice, the first column gives the kind. The reported
        // spelling is kept beside the upper-case key because identifier needs it.
        if (!columns.contains(key))
            columns.insert(key, LayoutColumn{field.name(), columnKindOf(field)});
    }
    return columns;
}

// Returns one entry of the select list, or an empty text for a column that cannot be printed.
// `first` decides between SELECT and a comma, so it must stay true until an entry has really been
// added.
QString AdicionarCampoLayout(const CampoLayout& campo, const LayoutColumns& columns, bool first)
{
    const bool fixedWidth = campo.fixo == 1;
    QString value;
    if (!isVariable(campo)) {
        value = literal(campo.conteudo);
    } else {
        const LayoutColumn& column = columnOf(campo, columns);
        value = variableText(campo, column);
        if (value.isEmpty())
            return {};
        // TO_CHAR keeps a place for the sign and blanks for unused digits: 5 with the mask 990
        // gives three blanks and "5". Trimmed first, the number starts at the left edge and the
        // padding fills the width after it.
        if (fixedWidth && column.kind == ColumnKind::Number)
            value = QStringLiteral("TRIM(%1)").arg(value);
    }
    return aliased(fixedWidth ? padded(value, campo) : value, alias(campo), first);
}

// Differs from AdicionarCampoLayout in two ways: a field of type U is read from a column like a
// variable one and its alias ends in UNICODE, and a field may ask for its blanks to be removed.
QString AdicionarCampoLayoutGerador(const CampoLayout& campo, const LayoutColumns& columns, bool first)
{
    const bool fixedWidth = campo.fixo == 1;
    const bool unicode = campo.tipo == u'U';
    const bool trims = campo.eliminaEspacoVazio == 1;
    QString value;
    QString name = alias(campo);
    if (!isVariable(campo) && !unicode) {
        value = literal(campo.conteudo);
    } else {
        const LayoutColumn& column = columnOf(campo, columns);
        value = variableText(campo, column);
        if (value.isEmpty())
            return {};
        if (fixedWidth && !trims && column.kind == ColumnKind::Number)
            value = QStringLiteral("TRIM(%1)").arg(value);
        if (unicode)
            name += QStringLiteral("UNICODE");
    }
    // Trimming wins over fixed width: a field with both settings is trimmed and not padded, so its
    // width is not read and may be missing.
    if (trims)
        value = QStringLiteral("TRIM(%1)").arg(value);
    else if (fixedWidth)
        value = padded(value, campo);
    return aliased(value, name, first);
}

namespace {

// The data statement as a subquery. It may end in a line comment: the closing parenthesis goes on
// a line of its own.
QString subquery(const QString& statement)
{
    QString inner = statement.trimmed();
    // A semicolon inside the parentheses would be a syntax error. The loop also handles several of
    // them with blanks between, as in "SELECT 1 ; ;".
    while (inner.endsWith(u';'))
        inner = inner.chopped(1).trimmed();
    return QStringLiteral("(\n") + inner + QStringLiteral("\n) AS LAYOUT_DADOS");
}

} // namespace

QString wrapLayoutStatement(const QString& selectList, const QString& statement)
{
    // A layout with no printable field still needs a valid statement; each row then yields one
    // empty line.
    const QString list = selectList.isEmpty() ? QStringLiteral("SELECT NULL AS LINHA") : selectList;
    return list + QStringLiteral("\n   FROM ") + subquery(statement);
}

// Lists the :NAME placeholders in order of first use, skipping quoted text and quoted identifiers.
// From "ID = :ID AND D = :D::date AND T = ':X'" it returns ID and D. Spellings that differ in case
// are listed separately, and bindingsFor gives both the same parameter.
QStringList declaredParameters(const QString& sql)
{
    QStringList names;
    QStringList upper;
    const qsizetype n = sql.size();
    bool inLiteral = false;
    bool inIdentifier = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        // A doubled quote inside a constant closes and reopens it at once, so the state after it
        // is right.
        if (c == u'\'' && !inIdentifier) {
            inLiteral = !inLiteral;
            continue;
        }
        if (c == u'"' && !inLiteral) {
            inIdentifier = !inIdentifier;
            continue;
        }
        if (inLiteral || inIdentifier || c != u':' || i + 1 >= n)
            continue;
        // The second colon of a cast such as ::date would otherwise look like the start of a
        // parameter.
        if (i > 0 && sql.at(i - 1) == u':')
            continue;
        const QChar start = sql.at(i + 1);
        if (!start.isLetter() && start != u'_')
            continue;
        qsizetype end = i + 1;
        while (end < n && (sql.at(end).isLetterOrNumber() || sql.at(end) == u'_'))
            ++end;
        const QString name = sql.mid(i + 1, end - i - 1);
        if (!names.contains(name))
            names << name;
        // Continues with the character right after the name, once the loop has added one.
        i = end - 1;
    }
    return names;
}

// Neighbouring columns whose names agree up to the first underscore form one line: x1, x1, x2
// holding "A", "B", "C" give "AB" and "C". Blanks at the ends of a finished line are removed,
// those between its columns stay.
QStringList rowLines(const QStringList& columnNames, const QVariantList& values)
{
    QStringList lines;
    QString line;
    // Starting from the first column's prefix avoids an empty line before the first group.
    QString previous = columnNames.isEmpty() ? QString() : columnNames.first().section(u'_', 0, 0);
    for (int i = 0; i < columnNames.size(); ++i) {
        const QString prefix = columnNames.at(i).section(u'_', 0, 0);
        if (prefix != previous) {
            lines << line.trimmed();
            line.clear();
            previous = prefix;
        }
        line += values.value(i).toString();
    }
    // The loop closes a line only when the prefix changes, so the last one is added here.
    if (!columnNames.isEmpty())
        lines << line.trimmed();
    return lines;
}

QList<CampoLayout> camposDoLayout(const QSqlDatabase& connection, double idLayoutExp)
{
    // The order matters: a record's fields must stand together, or rowLines would split its line.
    // FIXO belongs to the record, so its fields are all fixed-width or all not.
    db::Query campos(connection, QStringLiteral(
        "SELECT /*PRG #8214*/ r.ORDEM AS ORDEM_REGISTRO, l.ID_LAYOUT_EXP_CAMPO, l.ID_LAYOUT_EXP_REGISTRO,\n"
        "       l.ORDEM, l.TIPO, l.FORMATO, l.TAMANHO, l.CONTEUDO, l.NOME, r.FIXO, l.ELIMINA_ESPACO_VAZIO\n"
        "  FROM KORVA_VEN.LAYOUT_EXP_CAMPO l\n"
        "  JOIN KORVA_VEN.LAYOUT_EXP_REGISTRO r ON r.ID_LAYOUT_EXP_REGISTRO = l.ID_LAYOUT_EXP_REGISTRO\n"
        " WHERE r.ID_LAYOUT_EXP = :id_layout_exp\n"
        " ORDER BY r.ORDEM, l.ORDEM"));
    campos.bind(QStringLiteral("id_layout_exp"), idLayoutExp);
    QList<CampoLayout> list;
    while (campos.next()) {
        CampoLayout campo;
        campo.ordemRegistro = campos.value(0).toInt();
        // Normalised because the type is later compared with a single capital letter.
        campo.tipo = campos.value(4).toString().trimmed().toUpper();
        campo.formato = campos.value(5).toString();
        campo.tamanho = campos.value(6);
        campo.conteudo = campos.value(7).toString();
        campo.nome = campos.value(8).toString();
        campo.fixo = campos.value(9).toInt();
        campo.eliminaEspacoVazio = campos.value(10).toInt();
        list << campo;
    }
    return list;
}

// Pairs each placeholder of the statement with the first offered parameter of that name, in any
// case. Offered parameters the statement does not use are dropped; a missing one stops the label
// with an error.
QList<BoundParameter> bindingsFor(const QString& sql, const LayoutParameters& parameters, double idLayoutExp)
{
    QList<BoundParameter> bindings;
    for (const QString& placeholder : declaredParameters(sql)) {
        const auto offered = std::find_if(parameters.cbegin(), parameters.cend(), [&](const auto& parameter) {
            return parameter.first.compare(placeholder, Qt::CaseInsensitive) == 0;
        });
        if (offered == parameters.cend())
            throw db::DbError(QStringLiteral("Parâmetro (%1) informado no SQL do Layout de Etiqueta (%2) não "
                                             "previsto na Rotina de Impressão")
                                  .arg(placeholder, QString::number(idLayoutExp, 'g', 15)));
        bindings << BoundParameter{placeholder, offered->second};
    }
    return bindings;
}

QSqlDatabase layoutConnection(const QString& connectionName)
{
    if (db::isBound(connectionName))
        return db::database(connectionName);
    // For a name that is not bound, the Qt connection is looked up without opening it; a closed or
    // unknown one is an error here, before any query runs.
    QSqlDatabase connection = QSqlDatabase::database(connectionName, false);
    if (!connection.isValid() || !connection.isOpen())
        throw db::DbError(QStringLiteral("A conexão %1 com o banco de dados não está aberta.").arg(connectionName));
    return connection;
}

namespace {

void bindAll(db::Query& query, const QList<BoundParameter>& bindings)
{
    for (const BoundParameter& binding : bindings)
        query.bind(binding.placeholder, binding.value);
}

QString layoutStatement(const QSqlDatabase& connection, double idLayoutExp)
{
    db::Query layout(connection, QStringLiteral(
        "SELECT /*PRG #8214*/ SQL FROM KORVA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = :id_layout_exp"));
    layout.bind(QStringLiteral("id_layout_exp"), idLayoutExp);
    const QString id = QString::number(idLayoutExp, 'g', 15);
    if (!layout.next())
        throw db::DbError(QStringLiteral("Layout Etiqueta (%1) não localizado. Por favor verifique.").arg(id));
    const QString statement = layout.value(0).toString();
    if (statement.trimmed().isEmpty())
        throw db::DbError(
            QStringLiteral("O campo Comando SQL do Layout Etiqueta (%1) está vazio. Por favor verifique.").arg(id));
    return statement;
}

} // namespace

LayoutColumns statementColumns(const QSqlDatabase& connection, const QString& statement,
                               const QList<BoundParameter>& bindings)
{
    // LIMIT 0 returns the result's shape without rows. The placeholders must still be bound, but
    // their values do not end up in the prepared layout.
    db::Query shape(connection, QStringLiteral("SELECT * FROM ") + subquery(statement) + QStringLiteral(" LIMIT 0"));
    bindAll(shape, bindings);
    shape.exec();
    return layoutColumnsOf(shape.record());
}

LayoutResult runWrapped(const QSqlDatabase& connection, const QString& selectList, const QString& statement,
                        const QList<BoundParameter>& bindings)
{
    db::Query query(connection, wrapLayoutStatement(selectList, statement));
    bindAll(query, bindings);
    query.exec();
    LayoutResult result;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        result.names << record.fieldName(i);
    // The rows are copied out whole, so the result no longer depends on the query once this
    // returns.
    while (query.next()) {
        QVariantList values;
        for (int i = 0; i < record.count(); ++i)
            values << query.value(i);
        result.rows << values;
    }
    return result;
}

PreparedLayout prepareLayout(const QSqlDatabase& connection, double idLayoutExp, const LayoutParameters& parameters)
{
    PreparedLayout layout;
    layout.idLayoutExp = idLayoutExp;
    layout.statement = layoutStatement(connection, idLayoutExp);
    // Only the result's columns are wanted here: their names and types.
    const LayoutColumns columns =
        statementColumns(connection, layout.statement, bindingsFor(layout.statement, parameters, idLayoutExp));
    // An unprintable field adds nothing, so the test for an empty list, not the field's position,
    // tells which entry opens with SELECT.
    for (const CampoLayout& campo : camposDoLayout(connection, idLayoutExp))
        layout.selectList += AdicionarCampoLayout(campo, columns, layout.selectList.isEmpty());
    return layout;
}

QStringList layoutLines(const QSqlDatabase& connection, const PreparedLayout& layout,
                        const LayoutParameters& parameters)
{
    // The parameters are matched anew for each run, which lets one prepared layout serve labels
    // with different values.
    const LayoutResult result = runWrapped(connection, layout.selectList, layout.statement,
                                           bindingsFor(layout.statement, parameters, layout.idLayoutExp));
    QStringList output;
    for (const QVariantList& values : result.rows)
        output << rowLines(result.names, values);
    return output;
}

QStringList layoutLines(const QString& connectionName, double idLayoutExp, const LayoutParameters& parameters)
{
    const QSqlDatabase connection = layoutConnection(connectionName);
    return layoutLines(connection, prepareLayout(connection, idLayoutExp, parameters), parameters);
}

// Reuses the layout prepared earlier for the same id, saving the reads of its definition and the
// query for its columns; only the wrapped statement runs again.
QStringList LayoutCache::lines(const QString& connectionName, double idLayoutExp, const LayoutParameters& parameters)
{
    const QSqlDatabase connection = layoutConnection(connectionName);
    auto kept = std::find_if(m_layouts.cbegin(), m_layouts.cend(),
                             [idLayoutExp](const PreparedLayout& layout) { return layout.idLayoutExp == idLayoutExp; });
    if (kept == m_layouts.cend()) {
        m_layouts << prepareLayout(connection, idLayoutExp, parameters);
        // Appending may move the list's storage, so the iterator is taken afresh.
        kept = std::prev(m_layouts.cend());
    }
    try {
        return layoutLines(connection, *kept, parameters);
    } catch (...) {
        // Perhaps edited since it was read: the next label reads it again.
        m_layouts.removeAt(kept - m_layouts.cbegin());
        throw;
    }
}

} // namespace korva::labels
