/*
 * Lists the started production orders of the line and day, follows the chosen order, and shows its
 * totals and weighings. cmbOrdemProducaoClick moves the shared list to the order; AtualizaGrids
 * then reads the totals for it, decides which total panels apply and reopens the weighing grid.
 * abrirPesagens starts the grid at the newest weighing and lerMaisPesagens extends it, both
 * through lerPaginaPesagens, which continues from the last row in m_pesagens and records in
 * m_maisPesagens whether older rows remain. The totals and the weighings take their order from
 * m_list, so it must be moved before they are read.
 */
#include "station/station_core.h"

#include "db/query.h"
#include "station/controls.h"
#include "station/query_rows.h"

namespace korva::station {

using db::Query;

namespace {

// The nesting lets each level filter or rewrite what the level below computed. The innermost reads
// the table's situation and its history code; the middle one turns 'Iniciada' into 'Programada'
// unless the code is A or E, a null code counting as X; the outer one keeps only 'Iniciada'. A
// table reported as started with a null history code is therefore not listed. ID_PROCESSO 0
// accepts every process, and the workstation's own list of orders is consulted only when
// CONTROLA_PRODUCAO_TERMINAL is 1.
const QString kOrdemProducaoSql = QStringLiteral(R"(SELECT /*PRG #5107*/ * FROM (
SELECT S.*,
       CASE WHEN S.D_SITUACAO_TABELA_PCP = 'Iniciada' AND COALESCE(S.SITUACAO_HISTORICO, 'X') NOT IN ('A', 'E')
            THEN 'Programada' ELSE S.D_SITUACAO_TABELA_PCP END AS SITUACAO_TABELA_PCP
  FROM (
SELECT SUBSTR('OP: ' || ORDP.ID_TABELA_PCP || ' - ' ||
              CASE WHEN PR.CODIGO_PRODUTO IS NULL THEN T.DESCRICAO
                   ELSE ' Produto: ' || PR.CODIGO_PRODUTO || ' - ' || COALESCE(PR.DESCRICAO, T.DESCRICAO) END, 1, 200) AS DESCRICAO_OP,
       ORDP.ID_TABELA_PCP, ORDP.ID_ORDEM_PRODUCAO, PR.SEQUENCIAL_PRODUTO, PR.CODIGO_PRODUTO,
       ORDP.CODIGO_UNIDADE_MEDIDA, PR.FORMA_MOVIMENTACAO,
       SUBSTR(KORVA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP__SITUACAO_TABELA_PCP(T.ID_TABELA_PCP), 1, 30) AS D_SITUACAO_TABELA_PCP,
       SUBSTR(KORVA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP__SITUACAO_HISTORICO(T.ID_TABELA_PCP), 1, 1) AS SITUACAO_HISTORICO,
       ORDP.ID_RECEPCAO_PRODUTO, ORDP.IGNORA_LEITURA_ETIQUETA, ORDP.ID_RECEPCAO_ITEM_RASTREADO
  FROM KORVA_PCP.ORDEM_PRODUCAO ORDP
  JOIN KORVA_PCP.TABELA_PCP T ON T.ID_TABELA_PCP = ORDP.ID_TABELA_PCP
  JOIN KORVA_PCP.LINHA_PRODUCAO L ON L.ID_LINHA_PRODUCAO = T.ID_LINHA_PRODUCAO
  JOIN KORVA_PCP.PARAMETROS PA ON PA.CODIGO_EMPRESA = L.CODIGO_EMPRESA
  LEFT JOIN KORVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = ORDP.SEQUENCIAL_PRODUTO
 WHERE (L.TIPO_PROCESSO <> 'T' OR T.OPERACAO = 'R')
   AND T.ID_LINHA_PRODUCAO = CAST(:ID_LINHA_PRODUCAO AS numeric)
   AND ORDP.DATA = CAST(:DATA AS date)
   AND COALESCE(ORDP.ID_PROCESSO, 0) = CASE WHEN CAST(:ID_PROCESSO AS numeric) = 0 THEN COALESCE(ORDP.ID_PROCESSO, 0)
                                            ELSE CAST(:ID_PROCESSO AS numeric) END
   AND (CAST(:CONTROLA_PRODUCAO_TERMINAL AS integer) <> 1
        OR EXISTS (SELECT 1 FROM KORVA_PCP.ORDEM_PRODUCAO_TERMINAL OPT
                     JOIN KORVA_PCP.PARAMETRO_BALANCA PB ON PB.ID_PARAMETRO_BALANCA = OPT.ID_PARAMETRO_BALANCA
                    WHERE OPT.ID_ORDEM_PRODUCAO = ORDP.ID_ORDEM_PRODUCAO AND PB.ESTACAO = :NOME_TERMINAL))
) S ) Q
 WHERE Q.SITUACAO_TABELA_PCP = 'Iniciada'
 ORDER BY Q.ID_ORDEM_PRODUCAO)");

// Per order line: what is ordered in kilograms and in pieces, and what was registered. The orders
// are those of the station's production table and of the day's planned tables, each reached by
// an index; what each registered is its row of the totals the database keeps as weighings are
// written (0071), so no weighing is read.
const QString kTotalSql = QStringLiteral(R"(WITH TABELAS AS (
SELECT /*PRG #5107*/ CAST(:ID_TABELA_PCP AS numeric) AS ID_TABELA_PCP
 UNION
SELECT T.ID_TABELA_PCP FROM KORVA_PCP.TABELA_PCP T
 WHERE T.ORIGEM = 'P' AND T.DATA_PROGRAMACAO = CAST(:DATA_PRODUCAO AS date)),
ORD_SEM_REG AS (
SELECT O.ID_ORDEM_PRODUCAO, O.ID_TABELA_PCP, T.ORIGEM, T.DATA_PROGRAMACAO, PR.CODIGO_PRODUTO,
       L.PERMITIR_SUBST_MP_ENT_PROD,
       UPPER(COALESCE(O.CODIGO_UNIDADE_MEDIDA, 'UN')) AS UNIDADE, COALESCE(O.QUANTIDADE, 0) AS QUANTIDADE,
       ROUND(CASE COALESCE(O.CODIGO_UNIDADE_MEDIDA, 'UN') WHEN 'KG' THEN COALESCE(O.QUANTIDADE, 0)
                  ELSE COALESCE(O.QUANTIDADE, 0) * COALESCE(PR.PESO_BRUTO, 1) END, 3) AS PESO_PRODUZIR,
       ROUND(CASE COALESCE(O.CODIGO_UNIDADE_MEDIDA, 'UN') WHEN 'KG' THEN COALESCE(O.QUANTIDADE, 0) / COALESCE(NULLIF(PR.PESO_BRUTO, 0), 1)
                  ELSE COALESCE(O.QUANTIDADE, 0) END, 3) AS QTDE_PRODUZIR
  FROM TABELAS TB
  JOIN KORVA_PCP.TABELA_PCP T ON T.ID_TABELA_PCP = TB.ID_TABELA_PCP
  JOIN KORVA_PCP.ORDEM_PRODUCAO O ON O.ID_TABELA_PCP = T.ID_TABELA_PCP
  JOIN KORVA_PCP.LINHA_PRODUCAO L ON L.ID_LINHA_PRODUCAO = T.ID_LINHA_PRODUCAO
  LEFT JOIN KORVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO),
ORD AS (
SELECT O.*, COALESCE(REG.QTDE_REG, 0) AS QTDE_REG, COALESCE(REG.PESO_REG, 0) AS PESO_REG
  FROM ORD_SEM_REG O
  LEFT JOIN KORVA_PEC.TOTAL_ORDEM_PESAGEM REG ON REG.ID_ORDEM_PRODUCAO = O.ID_ORDEM_PRODUCAO),
OP AS (
SELECT * FROM ORD WHERE ID_TABELA_PCP = CAST(:ID_TABELA_PCP AS numeric) AND ORIGEM <> 'I' AND QTDE_PRODUZIR > 0),
PROD AS (
SELECT UNIDADE, QTDE_REG, PESO_REG,
       CASE WHEN ORIGEM = 'I' THEN QUANTIDADE ELSE PESO_PRODUZIR END AS PESO_PRODUZIR,
       CASE WHEN ORIGEM = 'I' THEN 0 ELSE QTDE_PRODUZIR END AS QTDE_PRODUZIR
  FROM ORD
 WHERE ID_TABELA_PCP = CAST(:ID_TABELA_PCP AS numeric)
   AND ((PERMITIR_SUBST_MP_ENT_PROD = 0 AND CODIGO_PRODUTO = CAST(NULLIF(:CODIGO_PRODUTO, '') AS numeric))
        OR (PERMITIR_SUBST_MP_ENT_PROD = 1
            AND (COALESCE(CAST(NULLIF(:CODIGO_PRODUTO_PRINCIPAL, '') AS numeric), 0) = 0
                 OR CODIGO_PRODUTO = CAST(NULLIF(:CODIGO_PRODUTO_PRINCIPAL, '') AS numeric))))),
PROD_KEPT AS (SELECT * FROM PROD WHERE PESO_PRODUZIR > 0),
DIA AS (
SELECT * FROM ORD WHERE ORIGEM = 'P' AND DATA_PROGRAMACAO = CAST(:DATA_PRODUCAO AS date)
                    AND COALESCE(:TIPO_LINHA, ' ') <> 'I' AND PESO_PRODUZIR > 0)
SELECT (SELECT COALESCE(SUM(QTDE_REG), 0) FROM DIA) AS QTDE_REG_DIA,
       (SELECT COALESCE(SUM(PESO_REG), 0) FROM DIA) AS PESO_REG_DIA,
       (SELECT COALESCE(SUM(QTDE_PRODUZIR - QTDE_REG), 0) FROM DIA) AS QTDE_REST_DIA,
       (SELECT COALESCE(SUM(PESO_PRODUZIR - PESO_REG), 0) FROM DIA) AS PESO_REST_DIA,
       (SELECT COALESCE(SUM(QTDE_REG), 0) FROM OP) AS QTDE_REG_OP,
       (SELECT COALESCE(SUM(PESO_REG), 0) FROM OP) AS PESO_REG_OP,
       (SELECT COALESCE(SUM(QTDE_PRODUZIR - QTDE_REG), 0) FROM OP) AS QTDE_REST_OP,
       (SELECT COALESCE(SUM(PESO_PRODUZIR - PESO_REG), 0) FROM OP) AS PESO_REST_OP,
       (SELECT COALESCE(SUM(QTDE_REG), 0) FROM PROD_KEPT) AS QTDE_REG_PRODUTO,
       (SELECT COALESCE(SUM(PESO_REG), 0) FROM PROD_KEPT) AS PESO_REG_PRODUTO,
       (SELECT COALESCE(SUM(QTDE_PRODUZIR - QTDE_REG), 0) FROM PROD_KEPT) AS QTDE_REST_PRODUTO,
       (SELECT COALESCE(SUM(PESO_PRODUZIR - PESO_REG), 0) FROM PROD_KEPT) AS PESO_REST_PRODUTO,
       (SELECT MAX(UNIDADE) FROM PROD_KEPT) AS UNIDADE_REGISTRADA_PRODUTO,
       (SELECT COALESCE(SUM(PESO_PRODUZIR), 0) - COALESCE(SUM(PESO_REG), 0) FROM PROD_KEPT) AS RESTANTES)");

// The grid's pages, newest first. Each condition is written in only where it applies (the first
// page or the next ones, one place of production or all), so that every variant keeps one plan: an
// optional condition bound as a value would make the kept plan look dear and the server plan every
// call afresh. The page's size is written in for the same reason.
// The lookups' descriptions are subqueries of the rows shown, not joins: a kept plan may still be
// set aside for one made per call (an order whose weighings the statistics do not know yet), and
// five joins cost the planner more than the page costs to read.
const QString kPesagensSelectSql = QStringLiteral(R"(SELECT /*PRG #5107*/
       (SELECT E.DESCRICAO FROM KORVA_PEC.ESPECIE_GADO E WHERE E.ID_ESPECIE_GADO = P.ID_ESPECIE_GADO) AS ESPECIE,
       P.NUMERO, P.PESO,
       (SELECT TG.CODIGO FROM KORVA_PEC.TIPIFICACAO_GADO TG
         WHERE TG.ID_TIPIFICACAO_GADO = P.ID_TIPIFICACAO_GADO) AS SIGLA_TIPIFICACAO,
       (SELECT TG.DESCRICAO FROM KORVA_PEC.TIPIFICACAO_GADO TG
         WHERE TG.ID_TIPIFICACAO_GADO = P.ID_TIPIFICACAO_GADO) AS TIPIFICACAO,
       (SELECT QC.DESCRICAO FROM KORVA_PEC.QUALIDADE_CARCACA QC
         WHERE QC.ID_QUALIDADE_CARCACA = P.ID_QUALIDADE_CARCACA) AS QUALIDADE,
       P.ID_LOCAL_PRODUCAO, P.ID_PESAGEM_DESOSSA, P.ID_ORDEM_PRODUCAO, P.ID_ESPECIE_GADO, P.ID_TIPIFICACAO_GADO,
       P.ID_QUALIDADE_CARCACA, P.USUARIO,
       (SELECT PR.CODIGO_PRODUTO FROM KORVA_VEN.PRODUTO PR WHERE PR.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO) AS CODIGO_PRODUTO,
       (SELECT PR.DESCRICAO FROM KORVA_VEN.PRODUTO PR WHERE PR.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO) AS DESCRICAO_PRODUTO,
       P.ID_PARAMETRO_LOTE,
       (SELECT PL.NUMERO_LOTE FROM KORVA_PCP.PARAMETRO_LOTE PL WHERE PL.ID_PARAMETRO_LOTE = P.ID_PARAMETRO_LOTE) AS NUMERO_LOTE,
       P.DATA_MOVIMENTO,
       CASE COALESCE(P.FORMA_ENTRADA, 'B') WHEN 'B' THEN 'Balança' WHEN 'M' THEN 'Manual' WHEN 'L' THEN 'Leitor'
            WHEN 'A' THEN 'Leitor/Bal' END AS FORMA_ENTRADA,
       P.ETIQUETA_RASTREABILIDADE, P.ID_RECIPIENTE_INDUSTRIAL, P.PESO_RECIPIENTE, P.QTDE_VARA, P.TARA_TOTAL_VARA,
       P.TARA_BALANCIM
  FROM KORVA_PEC.PESAGEM_DESOSSA P
 WHERE P.ID_ORDEM_PRODUCAO = CAST(:ID_ORDEM_PRODUCAO AS numeric)
)");
// Weighings stored without a place count as place 0. This piece is left out when the station works
// for every place, so 0 is never bound here.
const QString kPesagensDoLocalSql =
    QStringLiteral("   AND COALESCE(P.ID_LOCAL_PRODUCAO, 0) = CAST(:ID_LOCAL_PRODUCAO AS numeric)\n");
// Compares the pair in the same order as the ORDER BY, with the id settling equal numbers. After a
// last row (120, 9001) the next page may start at (120, 8999) or (119, 9500), but not at (120,
// 9002). Comparing NUMERO alone would skip the remaining rows that share the number 120.
const QString kPesagensAposSql = QStringLiteral(
    "   AND (P.NUMERO, P.ID_PESAGEM_DESOSSA) < (CAST(:APOS_NUMERO AS numeric), CAST(:APOS_ID AS numeric))\n");
// Asks for one row more than a page holds; its presence tells lerPaginaPesagens that older
// weighings exist, without a separate count. The descending order on both columns has to stay in
// step with the pair compared above.
const QString kPesagensOrdemSql = QStringLiteral(" ORDER BY P.NUMERO DESC, P.ID_PESAGEM_DESOSSA DESC\n LIMIT ") +
                                  QString::number(StationCore::kPesagensPorPagina + 1);

// The optional conditions go between the SELECT's WHERE and the ORDER BY, giving four possible
// texts. The caller must bind ID_LOCAL_PRODUCAO and the APOS values under the same two conditions
// it passes here.
QString paginaDePesagensSql(bool doLocal, bool apos)
{
    return kPesagensSelectSql + (doLocal ? kPesagensDoLocalSql : QString()) + (apos ? kPesagensAposSql : QString())
           + kPesagensOrdemSql;
}

// A column that is missing or null reads as 0.
double number(const Row& row, const char* column) { return row.value(QString::fromLatin1(column)).toDouble(); }

} // namespace

// Fills m_ordens and the order combo from the same rows, so the two are replaced together. The
// process filter applies only to a line with production stages; other lines pass 0, which takes
// every process.
void StationCore::abrirOrdens()
{
    const bool etapas = m_list.lineValue("POSSUI_ETAPAS_PRODUCAO").toInt() == 1;
    const QVariant processo = etapas ? m_list.processo().value(QStringLiteral("ID_PROCESSO")) : QVariant(0);
    Query query(kOrdemProducaoSql);
    // A line with stages but no current process row yields a null id. It is bound as 0 because a
    // null would fall into the CASE's ELSE branch and compare with null, leaving the list empty.
    query.bind(QStringLiteral("ID_LINHA_PRODUCAO"), m_list.idLinhaProducao())
        .bind(QStringLiteral("DATA"), m_list.data())
        .bind(QStringLiteral("ID_PROCESSO"), processo.isNull() ? QVariant(0) : processo)
        .bind(QStringLiteral("CONTROLA_PRODUCAO_TERMINAL"), m_list.parametro("CONTROLA_PRODUCAO_TERMINAL"))
        .bind(QStringLiteral("NOME_TERMINAL"), m_list.nomeTerminal());
    m_ordens = fetchRows(query);
    m_view.setItems(ctl::cmbOrdemProducao, columnTexts(m_ordens, QStringLiteral("DESCRICAO_OP")));
}

void StationCore::cmbOrdemProducaoClick(double idOrdemProducao)
{
    // An order that is not listed leaves the current one in place, so the grids are not read
    // again. The steps below run either way and use whichever order is current.
    if (m_list.setCurrentOrder(idOrdemProducao))
        AtualizaGrids();
    // Refreshes numero_carcaca in the state, which the next line shows; the two cannot be swapped.
    AtualizaNumeroCarcaca();
    m_view.setValue(ctl::Edit1, m_state.numero_carcaca);
    if (m_state.versaoControleEstoque == 2) {
        // The product field is locked, and the label panel shown, only when all three hold: the
        // operation is not R, the movement form is not S, and the company does not reclassify
        // products on entry. One exception is enough to open the field and its search button for
        // typing.
        if (m_list.orderText("OPERACAO") != u"R" && m_list.orderText("FORMA_MOVIMENTACAO") != u"S"
            && m_list.parametro("RECLAS_PRODUTOS_ENTR_DESOSSA") != 1) {
            m_view.setText(ctl::Edit3, QString());
            m_view.setReadOnly(ctl::Edit3, true);
            m_view.setColour(ctl::Edit3, Colour::ButtonFace);
            m_view.setEnabled(ctl::SpeedButton1, false);
            m_view.setVisible(ctl::Panel_Etiqueta, true);
        } else {
            m_view.setReadOnly(ctl::Edit3, false);
            m_view.setColour(ctl::Edit3, Colour::Window);
            m_view.setEnabled(ctl::SpeedButton1, true);
            if (m_view.visible(ctl::CheckBox1))
                m_view.setChecked(ctl::CheckBox1, false);
        }
    } else {
        m_view.setText(ctl::Edit3, QString());
    }
    // An order without a movement form leaves the value already in the state.
    if (!m_list.orderText("FORMA_MOVIMENTACAO").isEmpty())
        m_state.vFormaMovimentacao = m_list.orderText("FORMA_MOVIMENTACAO");
}

// Reads the day, order and product totals in one statement. An order in KG for 500 with a gross
// weight of 20 per piece counts as 500 kg and 25 pieces; one for 10 in another unit counts as 200
// kg and 10 pieces. What remains is ordered minus registered, so 180 kg registered of those 200
// leaves 20, and going over the order gives a negative balance. A blank product code becomes null
// in the query instead of failing the conversion to a number.
Totals StationCore::lerTotais(double idTabelaPcp, const QString& codigoProduto, const QString& codigoProdutoPrincipal,
                              const QString& tipoLinha, const QDate& dataProducao)
{
    Query query(kTotalSql);
    query.bind(QStringLiteral("ID_TABELA_PCP"), idTabelaPcp)
        .bind(QStringLiteral("CODIGO_PRODUTO"), codigoProduto.trimmed())
        .bind(QStringLiteral("CODIGO_PRODUTO_PRINCIPAL"), codigoProdutoPrincipal.trimmed())
        .bind(QStringLiteral("TIPO_LINHA"), tipoLinha)
        .bind(QStringLiteral("DATA_PRODUCAO"), dataProducao);
    // The statement's last SELECT has no FROM and so gives exactly one row. Its sums fall back to
    // 0 when no order qualifies; only the unit can be null, and it then reads as an empty text.
    const Row row = fetchRow(query);
    Totals t;
    t.QTDE_REG_DIA = number(row, "QTDE_REG_DIA");
    t.PESO_REG_DIA = number(row, "PESO_REG_DIA");
    t.QTDE_REST_DIA = number(row, "QTDE_REST_DIA");
    t.PESO_REST_DIA = number(row, "PESO_REST_DIA");
    t.QTDE_REG_OP = number(row, "QTDE_REG_OP");
    t.PESO_REG_OP = number(row, "PESO_REG_OP");
    t.QTDE_REST_OP = number(row, "QTDE_REST_OP");
    t.PESO_REST_OP = number(row, "PESO_REST_OP");
    t.QTDE_REG_PRODUTO = number(row, "QTDE_REG_PRODUTO");
    t.PESO_REG_PRODUTO = number(row, "PESO_REG_PRODUTO");
    t.QTDE_REST_PRODUTO = number(row, "QTDE_REST_PRODUTO");
    t.PESO_REST_PRODUTO = number(row, "PESO_REST_PRODUTO");
    t.UNIDADE_REGISTRADA_PRODUTO = row.value(QStringLiteral("UNIDADE_REGISTRADA_PRODUTO")).toString();
    t.RESTANTES = number(row, "RESTANTES");
    return t;
}

void StationCore::AtualizaGrids()
{
    // An empty product field falls back to the order's own product. On a line that allows
    // substitution the query filters by the order's product instead of the typed one, and takes
    // every product of the table when the order has none.
    const QString produto = m_view.text(ctl::Edit3).trimmed();
    const QString principal = m_list.orderText("CODIGO_PRODUTO");
    const QString origem = m_list.orderText("ORIGEM");
    m_totais = lerTotais(m_list.idTabelaPcp(), produto.isEmpty() ? principal : produto, principal, origem,
                         m_list.data());
    m_screen.informaParada(m_list.idTabelaPcp());
    // Every panel is shown again first because the previous order may have hidden some; the
    // branches below only hide.
    m_view.setVisible(ctl::pnlTotalDia, true);
    m_view.setVisible(ctl::pnlTotalOP, true);
    m_view.setVisible(ctl::pnlTotalProduto, true);
    m_view.setVisible(ctl::pnlQtdProduto, true);
    QString unidade = QStringLiteral("KG");
    if (origem == u"I") {
        m_view.setVisible(ctl::pnlTotalOP, false);
        m_view.setVisible(ctl::pnlTotalDia, false);
        m_view.setVisible(ctl::pnlQtdProduto, false);
        unidade = m_totais.UNIDADE_REGISTRADA_PRODUTO;
    } else if (origem != u"P") {
        // The day totals sum only tables of origin P, so they are hidden for an order of another
        // origin.
        m_view.setVisible(ctl::pnlTotalDia, false);
    }
    m_unidadeProduto = unidade;
    abrirPesagens();
    m_view.setCaption(ctl::lblTabelaPcp, m_list.orderText("ID_TABELA_PCP"));
}

void StationCore::abrirPesagens()
{
    // Must come before the read: lerPaginaPesagens continues after the last row it finds here, and
    // an empty list is what makes it start at the newest weighing.
    m_pesagens.clear();
    lerPaginaPesagens();
    // Selects the newest weighing, or -1 when the order has none. It is set before the screen is
    // told, so the screen finds the rows and the current position in agreement.
    pesagemAtual = m_pesagens.isEmpty() ? -1 : 0;
    m_screen.pesagensMudaram();
}

int StationCore::lerMaisPesagens()
{
    // Returns 0 without a query once the last page has been read, so the grid can call this each
    // time it reaches its end.
    if (!m_maisPesagens)
        return 0;
    // A page that cannot be read is not asked for again until the grid is opened again.
    m_maisPesagens = false;
    return lerPaginaPesagens();
}

// The grid shows the newest weighings first; an order of thousands is read a page at a time, the
// next page after the last weighing already read, so weighings recorded meanwhile shift nothing.
int StationCore::lerPaginaPesagens()
{
    // Points into m_pesagens, so it may be used only until the append below, which can move the
    // list's storage.
    const Row* ultima = m_pesagens.isEmpty() ? nullptr : &m_pesagens.constLast();
    const int local = m_list.localProducao();
    Query query(paginaDePesagensSql(local != 0, ultima != nullptr));
    query.bind(QStringLiteral("ID_ORDEM_PRODUCAO"), m_list.order("ID_ORDEM_PRODUCAO"));
    // Binds follow the conditions given to paginaDePesagensSql, so a value is bound only where its
    // placeholder was written in.
    if (local != 0)
        query.bind(QStringLiteral("ID_LOCAL_PRODUCAO"), local);
    if (ultima)
        query.bind(QStringLiteral("APOS_NUMERO"), ultima->value(QStringLiteral("NUMERO")))
            .bind(QStringLiteral("APOS_ID"), ultima->value(QStringLiteral("ID_PESAGEM_DESOSSA")));
    QList<Row> pagina = fetchRows(query);
    // With a page of 100 rows, 101 returned means more remain: the extra row is dropped and comes
    // back as the first of the next page. Exactly 100 means the end, so no empty page is requested
    // afterwards.
    m_maisPesagens = pagina.size() > kPesagensPorPagina;
    if (m_maisPesagens)
        pagina.removeLast();
    m_pesagens.append(pagina);
    // Counts the rows added by this call, after the extra one was dropped, not the length of the
    // whole list.
    return int(pagina.size());
}

} // namespace korva::station
