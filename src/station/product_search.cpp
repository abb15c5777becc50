/*
 * Decides which products may be used with the current order and expresses that as one SQL text.
 * The text is a union of branches picked by the stock-control version, the order's family and a
 * few parameters; the search dialog takes it with two columns and the product field's exit with
 * the full set. The bind values are derived from the finished text, so the two have to be produced
 * in that order. The remaining checks test one product code against the family, the table's
 * leftovers or the started tables, reading the same list context and state.
 */
#include "station/station_core.h"

#include "db/query.h"
#include "services/mensagens.h"
#include "station/controls.h"
#include "station/label_values.h"
#include "station/query_rows.h"

#include <QStringList>

namespace korva::station {

using db::Query;

namespace {

const QString kColunasPesquisa = QStringLiteral(R"(CODIGO_PRODUTO AS "Código", DESCRICAO AS "Descrição")");
// These names select from the union's columns, so each has to exist in kBranchColumns. Their lower
// case does no harm: fetchRows turns the names into upper case, which is how callers look them up.
const QString kColunasProduto = QStringLiteral("forma_movimentacao, sequencial_produto, descricao,  codigo_produto, "
                                               "tara_carretilha, tara_gancheira, apuracao_quantidade_expedida, tara_balancim ");

// Every branch lists the same product columns; only its condition differs.
const QString kBranchColumns = QStringLiteral(
    "SELECT P.FORMA_MOVIMENTACAO, P.SEQUENCIAL_PRODUTO, P.DESCRICAO, P.CODIGO_PRODUTO, P.TARA_CARRETILHA,\n"
    "       P.TARA_GANCHEIRA, P.APURACAO_QUANTIDADE_EXPEDIDA, P.TARA_BALANCIM\n"
    "  FROM KORVA_VEN.PRODUTO P\n");

// The order line's product and an order line of it in the table.
const QString kProdutoDaOrdem = QStringLiteral(
    "(SELECT OA.SEQUENCIAL_PRODUTO FROM KORVA_PCP.ORDEM_PRODUCAO OA\n"
    "                WHERE OA.ID_ORDEM_PRODUCAO = CAST(:ID_ORDEM_PRODUCAO AS numeric))");
// The condition refers to the outer product by the alias P, so it can only be used inside a text
// made by branch().
const QString kNaTabela = QStringLiteral(
    "EXISTS (SELECT 1 FROM KORVA_PCP.ORDEM_PRODUCAO O\n"
    "                WHERE O.ID_TABELA_PCP = CAST(:ID_TABELA_PCP AS numeric)\n"
    "                  AND O.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO)");
// Membership goes through the product's material, so a family admits all products of a listed
// material.
const QString kNaFamilia = QStringLiteral(
    "P.CODIGO_MATERIAL IN (SELECT FMP.CODIGO_MATERIAL FROM KORVA_PCP.FAMILIA_MATERIA_PRIMA FMP\n"
    "                          WHERE FMP.ID_FAMILIA = CAST(:ID_FAMILIA AS numeric))");

// The condition goes directly after WHERE and must not begin with AND. Sharing one column list
// keeps the branches compatible, as UNION needs the same number and types of columns on both
// sides.
QString branch(const QString& condition) { return kBranchColumns + QStringLiteral(" WHERE ") + condition; }

QString produtosDaTabela() { return branch(kNaTabela); }

// Yields at most the order line's own product, and only if the table given by ID_TABELA_PCP also
// has a line for it.
QString produtosDaOrdem()
{
    return branch(kNaTabela + QStringLiteral("\n   AND P.SEQUENCIAL_PRODUTO = ") + kProdutoDaOrdem);
}

QString produtosDaFamilia(bool somenteDaOrdem)
{
    // The family test always applies; somenteDaOrdem narrows the result further to the order
    // line's product. A product outside the family is then dropped even when it is the order's
    // own.
    QString condition = kNaFamilia;
    if (somenteDaOrdem)
        condition += QStringLiteral("\n   AND ") + kNaTabela + QStringLiteral("\n   AND P.SEQUENCIAL_PRODUTO = ")
                     + kProdutoDaOrdem;
    return branch(condition);
}

// Products with exactly one composition whose child has an order line in the table.
QString composicoes()
{
    // The count is taken over all compositions of the product, before looking at the table. A
    // product with two compositions is left out even if both children have order lines there.
    return branch(QStringLiteral(
        "P.ROMANEIO_COMPOSICAO = 0\n"
        "   AND (SELECT COUNT(*) FROM KORVA_VEN.COMPOSICAO C WHERE C.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO) = 1\n"
        "   AND EXISTS (SELECT 1 FROM KORVA_VEN.COMPOSICAO C\n"
        "                 JOIN KORVA_PCP.ORDEM_PRODUCAO O ON O.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO_FILHO\n"
        "                WHERE C.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO\n"
        "                  AND O.ID_TABELA_PCP = CAST(:ID_TABELA_PCP AS numeric))"));
}

// Substitute materials of the technical-sheet items (changeable in production) whose material is the
// order line's product, on the sheets of the table's items.
QString substitutos(bool daFamilia)
{
    // The path runs from the order's product to its material, to the sheet items using that
    // material, to their substitutes. If the order's product is of material 10 and a changeable
    // item for 10 has substitute 15, every product of material 15 is listed.
    QString condition = QStringLiteral(
        "P.CODIGO_MATERIAL IN (SELECT S.CODIGO_MATERIAL\n"
        "                        FROM KORVA_PCP.FICHA_TECNICA_ITEM_SUB S\n"
        "                        JOIN KORVA_PCP.FICHA_TECNICA_ITEM FI ON FI.ID_FICHA_TECNICA_ITEM = S.ID_FICHA_TECNICA_ITEM\n"
        "                        JOIN KORVA_PCP.FICHA_TECNICA FT ON FT.ID_FICHA_TECNICA = FI.ID_FICHA_TECNICA\n"
        "                        JOIN KORVA_PCP.ITEM_TABELA_PCP IT ON IT.SEQUENCIAL_PRODUTO = FT.SEQUENCIAL_PRODUTO\n"
        "                        JOIN KORVA_VEN.PRODUTO MP ON MP.CODIGO_MATERIAL = FI.CODIGO_MATERIAL\n"
        "                       WHERE FI.ALTERACAO_PRODUCAO = 1\n"
        "                         AND IT.ID_TABELA_PCP = CAST(:ID_TABELA_PCP AS numeric)\n"
        "                         AND MP.SEQUENCIAL_PRODUTO = ");
    // The text above ends in an equals sign and waits for this subquery; the text below closes the
    // parenthesis of the outer IN. The three pieces only form valid SQL in this order.
    condition += kProdutoDaOrdem;
    condition += QStringLiteral(
        "\n                         AND EXISTS (SELECT 1 FROM KORVA_PCP.ORDEM_PRODUCAO OM\n"
        "                                      WHERE OM.ID_TABELA_PCP = IT.ID_TABELA_PCP\n"
        "                                        AND OM.SEQUENCIAL_PRODUTO = MP.SEQUENCIAL_PRODUTO))");
    // Added outside the IN, so the family is tested on the substitute itself and not on the
    // material it replaces.
    if (daFamilia)
        condition += QStringLiteral("\n   AND ") + kNaFamilia;
    return branch(condition);
}

// A null family switches the family test off, which lets one statement serve both the plain lookup
// and the membership check. It has no movement form or TARA_BALANCIM, so its row cannot stand in
// for one of sqlBuscaProduto.
const QString kProdutoPorCodigoSql = QStringLiteral(R"(SELECT /*PRG #5107*/ P.SEQUENCIAL_PRODUTO, P.DESCRICAO, P.CODIGO_PRODUTO,
       P.TARA_CARRETILHA, P.TARA_GANCHEIRA, P.APURACAO_QUANTIDADE_EXPEDIDA
  FROM KORVA_VEN.PRODUTO P
 WHERE P.CODIGO_PRODUTO = CAST(:CODIGO_PRODUTO AS numeric)
   AND (CAST(:ID_FAMILIA AS numeric) IS NULL
        OR P.CODIGO_MATERIAL IN (SELECT FMP.CODIGO_MATERIAL FROM KORVA_PCP.FAMILIA_MATERIA_PRIMA FMP
                                  WHERE FMP.ID_FAMILIA = CAST(:ID_FAMILIA AS numeric))))");

// A table may hold several lines of one product; the ordering makes the lowest order id decide,
// instead of an arbitrary line.
const QString kSobraSql = QStringLiteral(R"(SELECT /*PRG #5107*/ O.SOBRA
  FROM KORVA_PCP.ORDEM_PRODUCAO O
  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO
 WHERE O.ID_TABELA_PCP = CAST(:ID_TABELA_PCP AS numeric)
   AND P.CODIGO_PRODUTO = CAST(:CODIGO_PRODUTO AS numeric)
 ORDER BY O.ID_ORDEM_PRODUCAO
 LIMIT 1)");

// When production control is not 1, an open table of the line and day is enough. When it is 1, the
// table must also be started and its history status be A or E.
const QString kTabelaIniciadaSql = QStringLiteral(R"(SELECT /*PRG #5107*/ COUNT(*)
  FROM KORVA_PCP.ORDEM_PRODUCAO OP
  JOIN KORVA_PCP.TABELA_PCP T ON T.ID_TABELA_PCP = OP.ID_TABELA_PCP
  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = OP.SEQUENCIAL_PRODUTO
 WHERE P.CODIGO_PRODUTO = CAST(:CODIGO_PRODUTO AS numeric)
   AND T.SITUACAO = 'A'
   AND T.ID_LINHA_PRODUCAO = CAST(:ID_LINHA_PRODUCAO AS numeric)
   AND OP.DATA = CAST(:DATA AS date)
   AND (CAST(:UTILIZA_CONTROLE_PRODUCAO AS integer) <> 1
        OR (KORVA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP__SITUACAO_TABELA_PCP(T.ID_TABELA_PCP) = 'Iniciada'
            AND KORVA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP__SITUACAO_HISTORICO(T.ID_TABELA_PCP) IN ('A', 'E'))))");

using valores::codigoNumerico;

} // namespace

// Null and zero both mean that the order has no family and come back as an invalid value, so
// callers need one test and can bind the result as null.
QVariant StationCore::familiaDaOrdem() const
{
    const QVariant familia = m_list.order("ID_FAMILIA");
    return familia.isNull() || familia.toDouble() == 0 ? QVariant() : QVariant(familia.toDouble());
}

bool StationCore::filtraPorFamilia() const
{
    return m_state.utiliza_rendimento == 1 && !familiaDaOrdem().isNull();
}

// Returns an empty text when no branch applies: not version 2, no family filter and no demand for
// the order's raw material. Callers must test for it; the field's exit then looks the product up
// by code, and the search button opens no dialog.
QString StationCore::sqlBuscaProduto(bool FiltroPesquisa)
{
    const bool versao1 = m_state.versaoControleEstoque == 1;
    // The setting counts in version 1 only. In other versions it adds no restriction to the family
    // branch and creates no branch of its own.
    const bool exigeMateriaPrima = versao1 && m_state.exigeMateriaPrimaOP == 1;
    const bool reclassifica = m_list.parametro("RECLAS_PRODUTOS_ENTR_DESOSSA") == 1;
    const bool substitui = m_list.lineValue("PERMITIR_SUBST_MP_ENT_PROD").toInt() == 1;

    QStringList ramos;
    // Version 2 is tested first and lists by table alone, so neither the family nor the
    // substitution parameter has an effect there.
    if (m_state.versaoControleEstoque == 2) {
        ramos << produtosDaTabela();
        if (reclassifica)
            ramos << composicoes();
    } else if (filtraPorFamilia()) {
        ramos << produtosDaFamilia(exigeMateriaPrima);
        if (reclassifica)
            ramos << composicoes();
        // Substitutes widen a list restricted to the order's product. Without that restriction the
        // family branch already covers every product substitutos(true) could add, since that also
        // demands the family.
        if (exigeMateriaPrima && substitui)
            ramos << substitutos(true);
    } else if (exigeMateriaPrima) {
        ramos << produtosDaOrdem();
        if (reclassifica)
            ramos << composicoes();
        if (substitui)
            ramos << substitutos(false);
    }
    if (ramos.isEmpty())
        return QString();
    // UNION already removes rows equal in all eight columns. DISTINCT matters for the search,
    // where products differing only in other columns may share code and description.
    return QStringLiteral("SELECT /*PRG #5107*/ DISTINCT ") + (FiltroPesquisa ? kColunasPesquisa : kColunasProduto)
           + QStringLiteral("\n  FROM(\n") + ramos.join(QStringLiteral("\n UNION\n")) + QStringLiteral("\n) TMP");
}

StationCore::Parametros StationCore::parametrosBuscaProduto(const QString& sql) const
{
    const Parametros todos{{QStringLiteral("ID_TABELA_PCP"), m_list.idTabelaPcp()},
                           {QStringLiteral("ID_ORDEM_PRODUCAO"), m_list.idOrdemProducao()},
                           {QStringLiteral("ID_FAMILIA"), familiaDaOrdem()}};
    Parametros usados;
    for (const auto& parametro : todos)
        if (sql.contains(u':' + parametro.first))
            usados << parametro;
    return usados;
}

void StationCore::SpeedButton1Click()
{
    const QString sql = sqlBuscaProduto(true);
    if (!sql.isEmpty()) {
        // Closing the dialog without a choice leaves the field as it was, and the code already
        // there goes through the steps below.
        const QVariant escolhido = m_screen.pesquisar(sql, parametrosBuscaProduto(sql), 1, 2, 3);
        if (!escolhido.isNull())
            m_view.setText(ctl::Edit3, escolhido.toString());
    }
    const QString codigo = m_view.text(ctl::Edit3).trimmed();
    if (codigo == u"0" || codigo.isEmpty())
        return;
    Query produto(kProdutoPorCodigoSql);
    // The family is bound only when the filter is active. If no row is found the description is
    // blanked, and the validation still runs.
    produto.bind(QStringLiteral("CODIGO_PRODUTO"), codigoNumerico(codigo))
        .bind(QStringLiteral("ID_FAMILIA"), filtraPorFamilia() ? familiaDaOrdem() : QVariant());
    const Row row = fetchRow(produto);
    m_view.setCaption(ctl::lblDescricaoProduto, row.value(QStringLiteral("DESCRICAO")).toString());
    m_later.validaProduto();
}

bool StationCore::ProdutoPertenceFamilia(const QString& codigo)
{
    // Outside version 1 every product passes. The leftover query runs only when the family filter
    // is off, and it takes its code from the product field.
    if (m_state.versaoControleEstoque != 1 || (!filtraPorFamilia() && ProdutoEhSobra()))
        return true;
    // Without a family on the order, or without a product, there is nothing to test.
    if (familiaDaOrdem().isNull() || codigo.trimmed().isEmpty())
        return true;
    // The family is known to be present here, so the statement's family test is active, even when
    // utiliza_rendimento has the search filter turned off.
    Query produto(kProdutoPorCodigoSql);
    produto.bind(QStringLiteral("CODIGO_PRODUTO"), codigoNumerico(codigo))
        .bind(QStringLiteral("ID_FAMILIA"), familiaDaOrdem());
    if (!fetchRows(produto).isEmpty())
        return true;
    services::ExibirMensagem(QStringLiteral("O Produto ") + codigo + QStringLiteral(" não pertence à Família ")
                                 + m_list.orderText("DESC_FAMILIA"),
                             27);
    return false;
}

bool StationCore::ProdutoEhSobra()
{
    const QVariant codigo = codigoNumerico(m_view.text(ctl::Edit3));
    if (codigo.isNull())
        return false;
    Query sobra(kSobraSql);
    sobra.bind(QStringLiteral("ID_TABELA_PCP"), m_list.idTabelaPcp()).bind(QStringLiteral("CODIGO_PRODUTO"), codigo);
    // A missing order line or a null flag counts as zero, so the product is then not a leftover.
    return sobra.scalar().toInt() == 1;
}

bool StationCore::ExisteTabelaIniciadaProduto()
{
    const QVariant codigo = codigoNumerico(m_view.text(ctl::Edit3));
    if (codigo.isNull())
        return false;
    Query tabela(kTabelaIniciadaSql);
    tabela.bind(QStringLiteral("CODIGO_PRODUTO"), codigo)
        .bind(QStringLiteral("ID_LINHA_PRODUCAO"), m_list.idLinhaProducao())
        .bind(QStringLiteral("DATA"), m_list.order("DATA"))
        .bind(QStringLiteral("UTILIZA_CONTROLE_PRODUCAO"), m_state.utiliza_controle_producao.toInt());
    // The date comes from the current order, not from the clock. Line, day and product must all
    // match for a table to be counted.
    return tabela.scalar().toInt() > 0;
}

} // namespace korva::station
