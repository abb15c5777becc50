#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace korva::labels {

// Label layouts of the field-list kind: a data statement stored with the layout (LAYOUT_EXP.SQL)
// and records of fields (LAYOUT_EXP_REGISTRO, LAYOUT_EXP_CAMPO) that say what each output line
// holds. The fields become a SELECT list wrapped around the data statement; each result row gives
// one line per record.

// Values offered to a layout's statement, by parameter name (":LOTE" is offered as "LOTE").
using LayoutParameters = QList<QPair<QString, QVariant>>;

// One row of the field list (Q_Campos).
struct CampoLayout {
    int ordemRegistro = 0; // ORDEM of the record: the output column is named "X" + ordemRegistro
    int fixo = 0;          // 1: fixed-width record, every field padded to its width
    QString tipo;          // "V": a column of the statement named by conteudo; "U": the same, hex text
    QString formato;       // the mask of a number or date-time column
    QVariant tamanho;      // the width of a fixed-width field
    QString conteudo;      // the fixed text, or the column's name
    QString nome;
    int eliminaEspacoVazio = 0; // label generator: 1 trims the field instead of padding it
};

// What a column of the data statement is, as far as the field list is concerned.
enum class ColumnKind { Other, Number, DateTime, String };

ColumnKind columnKindOf(const QSqlField& field);

// The columns of a data statement by upper-case name: their names as the statement gives them and
// their kinds.
struct LayoutColumn {
    QString name;
    ColumnKind kind = ColumnKind::Other;
};
using LayoutColumns = QHash<QString, LayoutColumn>;
LayoutColumns layoutColumnsOf(const QSqlRecord& record);

// The expression one field adds to the SELECT list under construction: starting with "SELECT "
// when `first`, with ", " otherwise; empty when the field's column is of a kind the layout does
// not print. Constants are SQL string literals, column names quoted identifiers. Throws
// db::DbError when the field names a column the statement does not have.
QString AdicionarCampoLayout(const CampoLayout& campo, const LayoutColumns& columns, bool first);

// The same for the label generator's layouts: fields of kind "U" (hex text decoded on output)
// are aliased "X" + ordem + "UNICODE", and eliminaEspacoVazio trims instead of padding.
QString AdicionarCampoLayoutGerador(const CampoLayout& campo, const LayoutColumns& columns, bool first);

// The statement the layout's fields select from the data statement (a layout without fields
// selects one null column "LINHA" per row).
QString wrapLayoutStatement(const QString& selectList, const QString& statement);

// The parameters a statement names (":NAME" outside string literals; "::" casts are not
// parameters), spelled as written, each once, in order of appearance.
QStringList declaredParameters(const QString& sql);

// The output lines of one result row: consecutive columns whose names agree up to the first
// underscore form one line, trimmed of leading and trailing blanks.
QStringList rowLines(const QStringList& columnNames, const QVariantList& values);

// The field list of a layout, in record and field order.
QList<CampoLayout> camposDoLayout(const QSqlDatabase& connection, double idLayoutExp);

// Binds to a statement the offered parameters it names; throws db::DbError naming the first
// parameter the statement names and nobody offers.
struct BoundParameter {
    QString placeholder; // as the statement spells it
    QVariant value;
};
QList<BoundParameter> bindingsFor(const QString& sql, const LayoutParameters& parameters, double idLayoutExp);

// The columns of a data statement, from running it for no rows.
LayoutColumns statementColumns(const QSqlDatabase& connection, const QString& statement,
                               const QList<BoundParameter>& bindings);

// The whole result of a field list wrapped around its data statement, read before anything else
// runs on the connection.
struct LayoutResult {
    QStringList names;
    QList<QVariantList> rows;
};
LayoutResult runWrapped(const QSqlDatabase& connection, const QString& selectList, const QString& statement,
                        const QList<BoundParameter>& bindings);

// The connection behind a name: a bound database name ("Data_Base") or a Qt connection name.
QSqlDatabase layoutConnection(const QString& connectionName);

// Runs the layout's statement with its parameters and returns the label's lines. Throws
// db::DbError with the server's message on any failure.
QStringList layoutLines(const QString& connectionName, double idLayoutExp, const LayoutParameters& parameters);

// A layout read once: its data statement and the field list wrapped around it. Running it is one
// statement.
struct PreparedLayout {
    double idLayoutExp = 0;
    QString statement;
    QString selectList;
};

// Reads the layout's statement, its result's columns and its fields (three statements).
PreparedLayout prepareLayout(const QSqlDatabase& connection, double idLayoutExp, const LayoutParameters& parameters);

// The label's lines of a layout read before.
QStringList layoutLines(const QSqlDatabase& connection, const PreparedLayout& layout,
                        const LayoutParameters& parameters);

// Layouts kept by whoever prints many labels of few layouts; cleared when what they were read for
// changes, so that an edited layout is read again.
class LayoutCache {
public:
    QStringList lines(const QString& connectionName, double idLayoutExp, const LayoutParameters& parameters);
    void clear() { m_layouts.clear(); }

private:
    QList<PreparedLayout> m_layouts;
};

} // namespace korva::labels
