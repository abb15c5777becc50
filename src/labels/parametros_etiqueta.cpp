/*
 * Builds the parameter list for one label by matching the names in a layout's statement against a
 * fixed catalogue. Each catalogue entry pairs a name and a type with a function that yields the
 * value, taken from the label request or queried on the given connection. The functions run only
 * for names the statement uses, so a layout that needs no queried value costs no query. The kind
 * of layout decides which entries are withheld and whether the request's additional parameters
 * follow.
 */
#include "labels/parametros_etiqueta.h"

#include "db/query.h"
#include "labels/layout_query.h"
#include "services/server_utilities.h"

#include <functional>

namespace korva::labels {
namespace {

// The type is handed to the list beside the value and converts nothing, so an entry's function has
// to yield something that fits its type.
struct Entrada {
    const char* nome;
    TipoDados tipo;
    std::function<QVariant()> valor;
};

// The production line's company wins over the one in the request. The request's company is used
// when the line id is 0, in which case no query runs, or when the query gives null.
QVariant empresaDaLinha(const TEtiqueta& e, const QSqlDatabase& connection)
{
    QVariant empresa;
    if (e.idLinhaProducao != 0)
        empresa = db::Query(connection, QStringLiteral("SELECT /*PRG #8214*/ CODIGO_EMPRESA FROM KORVA_PCP.LINHA_PRODUCAO "
                                                       "WHERE ID_LINHA_PRODUCAO = :linha"))
                      .bind(QStringLiteral("linha"), e.idLinhaProducao)
                      .scalar();
    return empresa.isNull() ? e.codigoEmpresa : empresa;
}

// Only the column is upper-cased in the comparison, so a row is found only if the station name
// arrives in upper case. The id is turned into text because the catalogue offers MAQUINA as a
// string; a null result becomes an empty text.
QVariant maquina(const QSqlDatabase& connection)
{
    return db::Query(connection, QStringLiteral("SELECT /*PRG #8214*/ ID_PARAMETRO_BALANCA FROM KORVA_PCP.PARAMETRO_BALANCA "
                                                "WHERE upper(ESTACAO) = :estacao"))
        .bind(QStringLiteral("estacao"), services::Get_NomeEstacao())
        .scalar()
        .toString();
}

QVariant empresaConectada(const QSqlDatabase& connection)
{
    return db::Query(connection, QStringLiteral("SELECT /*PRG #8214*/ KORVA.PKG_KORVA__GET_EMPRESA()")).scalar();
}

} // namespace

TParametrosEtiquetaList parametrosDoCatalogo(const TEtiqueta& e, const QString& statement, const QString& databaseName,
                                             UsoParametros uso)
{
    const QSqlDatabase connection = layoutConnection(databaseName);
    const bool modelo = uso == UsoParametros::Modelo;
    using T = TipoDados;
    // The functions capture the request, the connection and the flag by reference, so the
    // catalogue must not outlive this call. Some names share a source: PESO and PESO_LIQUIDO both
    // give the net weight, and CODIGO_EMPRESA and EMPRESA each run the company lookup when both
    // are named.
    const QList<Entrada> catalogo{
        {"ID_LOTE_ENTRADA", T::Float, [&] { return e.idLoteEntrada; }},
        {"NUMERO_CAIXA", T::String, [&] { return QVariant(e.numeroCaixa); }},
        {"ID_IDIOMA", T::Float, [&] { return e.idIdioma; }},
        {"MAQUINA", T::String, [&] { return maquina(connection); }},
        {"DATA_IMPRESSA", T::DateTime, [&] { return QVariant(e.dataImpressa); }},
        {"DATA_PRODUCAO", T::DateTime, [&] { return QVariant(e.dataProducao); }},
        {"DATA", T::DateTime, [&] { return QVariant(e.dataProducao); }},
        {"PESO", T::Float, [&] { return QVariant(e.pesoLiquido); }},
        {"NUMERO_LOTE", T::Float, [&] { return QVariant(e.numeroLote); }},
        {"DATA_VALIDADE", T::DateTime,
         [&] { return modelo ? QVariant(e.dataValidade) : QVariant(e.dataValidade.date()); }},
        {"QUANTIDADE", T::Float, [&] { return QVariant(double(e.qtdPC)); }},
        {"CODIGO_PRODUTO", T::String, [&] { return QVariant(e.codigoProduto); }},
        {"TARA_CAIXA", T::Float, [&] { return QVariant(e.taraCaixa); }},
        {"TARA_EMBALAGEM", T::Float, [&] { return QVariant(e.taraEmbalagem); }},
        {"PESO_BRUTO", T::Float, [&] { return QVariant(e.pesoBruto); }},
        {"PESO_LIQUIDO", T::Float, [&] { return QVariant(e.pesoLiquido); }},
        {"SEQUENCIAL_PRODUTO", T::Float, [&] { return QVariant(e.sequencialProduto); }},
        {"CODIGO_EMPRESA", T::Float, [&] { return empresaDaLinha(e, connection); }},
        {"EMPRESA", T::Float, [&] { return empresaDaLinha(e, connection); }},
        {"CLIENTE", T::Float, [&] { return e.codigoCliente; }},
        {"CODIGO_FABRICA", T::String, [&] { return QVariant(e.codigoFabricaCodBar); }},
        {"PRODUTO_SIMILAR", T::String, [&] { return e.codigoProdutoSimilar; }},
        {"SEQUENCIAL_PRODUTO_SIMILAR", T::Float, [&] { return e.sequencialProdutoSimilar; }},
        {"ID_CARCACA_PESAGEM", T::Float, [&] { return e.idCarcacaPesagem; }},
        {"CRACHA", T::String, [&] { return QVariant(e.cracha); }},
        {"DATA_ABATE", T::DateTime, [&] { return e.dataAbate; }},
        {"EMPRESA_CONECTADA", T::Float, [&] { return empresaConectada(connection); }},
        {"ID_PALLET", T::Float, [&] { return e.idPallet; }},
        {"ID_GANCHEIRA", T::Float, [&] { return e.idGancheira; }},
        {"BANDA", T::Integer, [&] { return QVariant(e.banda); }},
        {"RASTREABILIDADE", T::String, [&] { return QVariant(e.rastreabilidade); }},
        {"ID_TABELA_PCP", T::Float, [&] { return e.idTabelaPcp; }},
        {"ID_ITEM_TABELA_PCP", T::Float, [&] { return e.idItemTabelaPcp; }},
    };
    static const QStringList soModelo{QStringLiteral("DATA"), QStringLiteral("RASTREABILIDADE"),
                                      QStringLiteral("ID_TABELA_PCP"), QStringLiteral("ID_ITEM_TABELA_PCP")};
    QStringList declared;
    // Names come back as the statement spells them, while the catalogue is in upper case:
    // ":numero_lote" has to become "NUMERO_LOTE" to match.
    for (const QString& name : declaredParameters(statement))
        declared << name.toUpper();

    TParametrosEtiquetaList list;
    // The list follows the catalogue's order, not the statement's. A name the statement uses but
    // the catalogue lacks is passed over here without an error.
    for (const Entrada& entrada : catalogo) {
        const QString nome = QString::fromLatin1(entrada.nome);
        if (!declared.contains(nome) || (!modelo && soModelo.contains(nome)))
            continue;
        list.Add(nome, entrada.valor(), entrada.tipo);
    }
    if (modelo) {
        // These are added whether or not the statement names them, always as strings and after the
        // catalogue's entries.
        for (const auto& [nome, valor] : e.parametrosAdicionais)
            list.Add(nome, valor, TipoDados::String);
    }
    return list;
}

} // namespace korva::labels
