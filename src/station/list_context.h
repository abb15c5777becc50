#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace korva::station {

// A row of a query: column name in upper case -> value.
using Row = QVariantMap;

// What the station reads of the production entry list that opened it, for its whole life: the
// current line row, the company parameters row, the process row, the current order row (which the
// station moves to the order it works on), the production date and the workstation fields.
class ListContext {
public:
    virtual ~ListContext() = default;

    virtual Row line() const = 0;       // Q_Linha's current row
    virtual Row parametros() const = 0; // Q_Parametros of the line's company
    virtual Row processo() const = 0;   // Q_Processo's current row (empty without stages)
    virtual Row currentRow() const = 0; // Q_PesagemDesossa's current row
    // Moves the order rows to the order; false when the order is not listed.
    virtual bool setCurrentOrder(double idOrdemProducao) = 0;
    virtual QDate data() const = 0;     // production date
    virtual QString nomeTerminal() const = 0;
    virtual QString aliasTerminal() const = 0;
    virtual int localProducao() const = 0; // 0: every place of production

    // Conveniences over the rows.
    int codigoEmpresa() const { return line().value(QStringLiteral("CODIGO_EMPRESA")).toInt(); }
    double idLinhaProducao() const { return line().value(QStringLiteral("ID_LINHA_PRODUCAO")).toDouble(); }
    QVariant order(const char* column) const { return currentRow().value(QString::fromLatin1(column)); }
    QString orderText(const char* column) const { return order(column).toString(); }
    double idOrdemProducao() const { return order("ID_ORDEM_PRODUCAO").toDouble(); }
    double idTabelaPcp() const { return order("ID_TABELA_PCP").toDouble(); }
    int parametro(const char* column) const { return parametros().value(QString::fromLatin1(column)).toInt(); }
    QVariant lineValue(const char* column) const { return line().value(QString::fromLatin1(column)); }
};

} // namespace korva::station
