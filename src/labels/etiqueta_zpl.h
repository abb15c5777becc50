#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace korva::labels {

// Data types a label parameter is bound with, numbered as the label tables record them.
enum class TipoDados { String = 1, Integer = 3, Float = 6, DateTime = 11 };

// One named parameter for a label statement.
struct TParametrosEtiqueta {
    QString nome; // as the statement writes it; compared without regard to case
    QVariant valor;
    TipoDados tipoDados = TipoDados::String;
};
using PParametrosEtiqueta = TParametrosEtiqueta*;

// The ordered parameters handed to a label statement.
class TParametrosEtiquetaList {
public:
    int Add(const TParametrosEtiqueta& value);
    int Add(const QString& nome, const QVariant& valor, TipoDados tipoDados);
    PParametrosEtiqueta Get(int index);
    const TParametrosEtiqueta* Get(int index) const;
    // The first parameter of that name, any case; nullptr when absent.
    const TParametrosEtiqueta* GetParam(const QString& paramName) const;
    int Count() const { return int(m_items.size()); }

private:
    QList<TParametrosEtiqueta> m_items;
};

// The parameter's value converted to its data type (a null of that type when null); nullopt when
// it does not convert.
std::optional<QVariant> valorTipado(const TParametrosEtiqueta& parametro);

// "Atenção Problemas no parâmetro " + name + " com valor " + value + " e tipo de dados " + type
QString mensagemParametroInvalido(const TParametrosEtiqueta& parametro);

// A column's value as the label prints it: dates and numbers in the process's formats.
QString textoDoCampo(const QVariant& value);

// Replaces the placeholders "<<NAME>>" and "<<UNICODE NAME>>" of a template with the row's
// columns, in column order. A placeholder is looked for with the column's exact name (a name
// PostgreSQL reports in lower case, as an unquoted one, in upper case) and then replaced in any
// case; a UNICODE placeholder takes the column's hex digits decoded.
QString preencherModelo(QString modelo, const QStringList& columnNames, const QVariantList& values);

// The filled templates of a template layout (NOVO_LAYOUT = 1), one per row of its statement, at the
// printer resolution `resolucao` ("1" 203 dpi, "2" 300 dpi, "3" 600 dpi; empty: the station's).
// `sqlAlternativo` replaces the layout's statement when not empty. Reads only; throws db::DbError
// with the layout's messages.
QStringList modelosPreenchidos(const TParametrosEtiquetaList& parametros, const QString& sqlAlternativo,
                               const QString& resolucao, double idLayout,
                               const QString& databaseName = QStringLiteral("Data_Base"));

// Prints a template layout (NOVO_LAYOUT = 1): each row of its statement fills the template of the
// printer's resolution and is sent to the port. `sqlAlternativo` replaces the layout's statement
// when not empty; an empty `resolucao` is read from the station's scale parameters. Every query
// runs on `databaseName` (a bound name or a Qt connection name). Throws db::DbError with the
// layout's messages, or PrinterError; rows sent before a failure stay printed.
bool ImprimirEtiquetaZPL(const TParametrosEtiquetaList& parametros, const QString& porta,
                         const QString& sqlAlternativo, const QString& resolucao, double idLayout,
                         const QString& databaseName = QStringLiteral("Data_Base"));

} // namespace korva::labels
