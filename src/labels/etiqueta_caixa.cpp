/*
 * Rebuilds the label request of a recorded box from the database and fills its template without
 * printing. etiquetaDaCaixa gathers the box's data into a TEtiqueta; etiquetasDoModelo takes such
 * a request, checks that its layout is a template, collects the parameters its statement names and
 * leaves the filling to modelosPreenchidos. graficosDoLayout supplies the graphics files that
 * belong to the same layout. Each function works on the connection named by its caller.
 */
#include "labels/etiqueta_caixa.h"

#include "db/db_error.h"
#include "db/query.h"
#include "labels/etiqueta_zpl.h"
#include "labels/layout_query.h"
#include "labels/parametros_etiqueta.h"

namespace korva::labels {
namespace {

QVariant orNull(const QVariant& value) { return value.isNull() ? QVariant() : QVariant(value.toDouble()); }

// Only the date is kept: any time of day becomes the start of that day, and a null becomes an
// invalid QDateTime.
QDateTime dateTime(const QVariant& value) { return value.isNull() ? QDateTime() : value.toDate().startOfDay(); }

} // namespace

std::optional<TEtiqueta> etiquetaDaCaixa(const QString& numeroCaixa, double idLayout, const QString& databaseName)
{
    // The values below are read by position, so the order of this select list must match the
    // indexes 0 to 19. The product and the warehouse are inner joins: a box lacking either yields
    // no row and so nullopt. The production line and the lot may be absent.
    db::Query caixa(layoutConnection(databaseName), QStringLiteral(
        "SELECT l.id_lote_entrada, l.sequencial_produto, p.codigo_produto, l.quantidade, l.peso,\n"
        "       coalesce(l.tara_total, 0), coalesce(l.tara_caixa, 0), coalesce(l.tara_embalagem, 0),\n"
        "       l.data_producao, l.data_validade, l.data_impressa, pl.numero_lote, l.id_tabela_pcp,\n"
        "       l.id_item_tabela_pcp, l.id_pallet, l.id_gancheira, l.id_idioma, l.id_linha_producao,\n"
        "       coalesce(lp.codigo_empresa, a.codigo_empresa), lp.codigo_fabrica\n"
        "  FROM korva_pcp.lote_entrada l\n"
        "  JOIN korva_ven.produto p ON p.sequencial_produto = l.sequencial_produto\n"
        "  JOIN korva_mat.almoxarifado a ON a.codigo_almoxarifado = l.codigo_almoxarifado\n"
        "  LEFT JOIN korva_pcp.linha_producao lp ON lp.id_linha_producao = l.id_linha_producao\n"
        "  LEFT JOIN korva_pcp.parametro_lote pl ON pl.id_parametro_lote = l.id_parametro_lote\n"
        " WHERE l.numero_caixa = :numero_caixa\n"
        " ORDER BY l.cancelado, l.id_lote_entrada DESC LIMIT 1"));
    caixa.bind(QStringLiteral("numero_caixa"), numeroCaixa);
    if (!caixa.next())
        return std::nullopt;
    TEtiqueta e;
    e.numeroCaixa = numeroCaixa;
    e.idLoteEntrada = orNull(caixa.value(0));
    e.sequencialProduto = caixa.value(1).toDouble();
    e.codigoProduto = caixa.value(2).toString();
    e.qtdPC = caixa.value(3).toInt();
    e.pesoLiquido = caixa.value(4).toDouble();
    e.tara = caixa.value(5).toDouble();
    // The gross weight is computed, not read: 20.5 net with a tare of 1.2 gives 21.7. A null tare
    // already counts as 0 in the query.
    e.pesoBruto = e.pesoLiquido + e.tara;
    e.taraCaixa = caixa.value(6).toDouble();
    e.taraEmbalagem = caixa.value(7).toDouble();
    e.dataProducao = dateTime(caixa.value(8));
    e.dataValidade = dateTime(caixa.value(9));
    e.dataImpressa = dateTime(caixa.value(10));
    // A box without a lot gets 0 here, and so does one without a line in idLinhaProducao, unlike
    // the ids read through orNull.
    e.numeroLote = caixa.value(11).toDouble();
    e.idTabelaPcp = orNull(caixa.value(12));
    e.idItemTabelaPcp = orNull(caixa.value(13));
    e.idPallet = orNull(caixa.value(14));
    e.idGancheira = orNull(caixa.value(15));
    e.idIdioma = orNull(caixa.value(16));
    e.idLinhaProducao = caixa.value(17).toDouble();
    // The line's company comes first; the warehouse's is used when the box has no line or the line
    // names no company.
    e.codigoEmpresa = orNull(caixa.value(18));
    e.codigoFabricaCodBar = caixa.value(19).toString();
    e.idLayoutImpressao = idLayout;
    e.dataBaseName = databaseName;
    return e;
}

QStringList etiquetasDoModelo(const TEtiqueta& e, const QString& resolucao, const QString& databaseName)
{
    db::Query layout(layoutConnection(databaseName),
                     QStringLiteral("SELECT L.SQL, COALESCE(L.NOVO_LAYOUT, 0) FROM KORVA_VEN.LAYOUT_EXP L "
                                    "WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT"));
    layout.bind(QStringLiteral("ID_LAYOUT"), e.idLayoutImpressao);
    const QString id = QString::number(e.idLayoutImpressao, 'g', 15);
    if (!layout.next())
        throw db::DbError(QStringLiteral("Layout Etiqueta (%1) não localizado. Por favor verifique.").arg(id));
    // Checked here for a message of its own: modelosPreenchidos looks only for rows with
    // NOVO_LAYOUT = 1 and would report this layout as not found.
    if (layout.value(1).toInt() != 1)
        throw db::DbError(QStringLiteral("O Layout Etiqueta (%1) é uma lista de campos, não um modelo ZPL.").arg(id));
    const QString sqlFixa = e.sqlFixaImpressao.trimmed();
    // The parameters must be collected from the statement that will really run. modelosPreenchidos
    // makes the same choice from sqlFixa, where an empty text means the layout's own statement;
    // the trim above makes a blank one count as empty.
    const QString statement = sqlFixa.isEmpty() ? layout.value(0).toString() : sqlFixa;
    const TParametrosEtiquetaList parametros = parametrosDoCatalogo(e, statement, databaseName, UsoParametros::Modelo);
    return modelosPreenchidos(parametros, sqlFixa, resolucao, e.idLayoutImpressao, databaseName);
}

// The files come package by package, in the order of their ids within each; a layout without
// packages gives an empty list.
QStringList graficosDoLayout(double idLayout, const QString& databaseName)
{
    db::Query arquivos(layoutConnection(databaseName), QStringLiteral(
        "SELECT a.arquivo FROM korva_ven.layout_exp_grf g\n"
        "  JOIN korva_pcp.arquivos_grf a ON a.id_pacote_grf = g.id_pacote_grf\n"
        " WHERE g.id_layout_exp = :id_layout ORDER BY a.id_pacote_grf, a.id_arquivos_grf"));
    arquivos.bind(QStringLiteral("id_layout"), idLayout);
    QStringList graficos;
    while (arquivos.next())
        graficos << arquivos.value(0).toString();
    return graficos;
}

} // namespace korva::labels
