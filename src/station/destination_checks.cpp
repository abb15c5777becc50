/*
 * Decides whether the box or carcass just read may be weighed on the current production order.
 * abrirLoteEntrada() looks the box up and keeps its row and number; the checks then compare that
 * row, the carcass ids in StationState and the order's data with what the order's destination
 * markets demand. The three recusa helpers show the message, set v_erro and forget the box, so a
 * check must take what it needs from the row before refusing. SelecionarOrdemPorCarcaca() works
 * the other way round and looks for the order that fits the carcass.
 */
#include "station/destination_checks.h"

#include "db/query.h"
#include "platform/operator_interaction.h"
#include "services/mensagens.h"
#include "services/server_utilities.h"
#include "station/controls.h"
#include "station/label_values.h"
#include "station/query_rows.h"
#include "station/station_core.h"

#include <QDate>
#include <QStringList>

namespace korva::station {

using db::Query;
using namespace valores;

namespace {

// The newest free lot entry with the box number in a warehouse of the company.
const QString kLoteEntradaSql = QStringLiteral(R"(SELECT /*PRG #5107*/ L.*, P.TIPO_CLASSIFICACAO, P.CODIGO_PRODUTO,
       P.DESCRICAO AS DESC_PRODUTO, P.APURACAO_QUANTIDADE_EXPEDIDA, P.FORMA_MOVIMENTACAO, P.MOVIMENTACAO_PRODUCAO,
       CASE WHEN P.APURACAO_QUANTIDADE_EXPEDIDA = 1 THEN L.QUANTIDADE ELSE 1 END AS QUANTIDADE_ETIQUETA,
       COALESCE(L.BLOQUEADO, 0) AS BLOQUEADO_ETIQUETA,
       COALESCE(L.DATA_VALIDADE < CURRENT_DATE, false) AS VALIDADE_VENCIDA,
       CASE WHEN IRP.SEQUENCIAL_PRODUTO_ORIGEM IS NOT NULL THEN 1 ELSE 0 END AS PRODUTO_COMPOSTO,
       (SELECT MAX(Q.ID_QUARTEIO) FROM KORVA_PCP.QUARTEIO Q WHERE Q.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA) AS ID_QUARTEIO,
       COALESCE(PA.DESMONTAR_AUTOMATICO, 0) AS DESMONTAR_AUTOMATICO, IRP.ID_RECEPCAO_PRODUTO
  FROM KORVA_PCP.LOTE_ENTRADA L
  JOIN KORVA_MAT.ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO
  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
  LEFT JOIN KORVA_VEN.ITEM_RECEPCAO_PRODUTO IRP ON IRP.ID_ITEM_RECEPCAO_PRODUTO = L.ID_ITEM_RECEPCAO_PRODUTO
  LEFT JOIN KORVA_PCP.PALLET PA ON PA.ID_PALLET = L.ID_PALLET
 WHERE L.NUMERO_CAIXA = CAST(:NUMERO_CAIXA AS varchar)
   AND A.CODIGO_EMPRESA = CAST(:CODIGO_EMPRESA AS numeric)
   AND L.CANCELADO = 0
   AND L.EXPEDIDO = 0
   AND L.ID_ITEM_PEDIDO_LOTE IS NULL
 ORDER BY L.EXPEDIDO, L.ID_LOTE_ENTRADA DESC
 LIMIT 1)");

// One row over the destination markets of the sales orders of the order's table items.
const QString kVerificaDestinoSql = QStringLiteral(R"(SELECT /*PRG #5107*/
       COALESCE(MAX(D.DATA_ABATE), 0) AS DATA_ABATE, COALESCE(MAX(D.PH), 0) AS PH,
       COALESCE(MAX(D.TEMPO_MATURACAO), 0) AS TEMPO_MATURACAO, COALESCE(MAX(D.CLASSIFICADO_ABATE), 0) AS CLASSIFICADO_ABATE,
       COALESCE(MAX(D.IMPRIME_ETIQUETA), 0) AS IMPRIME_ETIQUETA, COALESCE(MAX(D.EXIGENCIA_CRONOLOGIA), 0) AS EXIGENCIA_CRONOLOGIA,
       COALESCE(MAX(LE.ATIVO), 0) AS ATIVO,
       COALESCE(MAX(O.DATA_ABATE), DATE '1900-01-01') AS DATA_ABATE_OP,
       MAX(D.LAYOUT_ETIQUETA) AS LAYOUT,
       COALESCE(MAX(D.QUANTIDADE_TEMPO), 0) AS QTDE_TEMPO_MATURACAO,
       COALESCE(MAX(CASE D.MODELO_RASTREABILIDADE WHEN 'S' THEN 3 WHEN 'B' THEN 2 WHEN 'N' THEN 1 END), 0) AS MODELO_RASTREABILIDADE,
       COALESCE(MAX(CASE WHEN D.EXIGENCIA_CRONOLOGIA = 1 THEN COALESCE(D.MES_MINIMO_CRONOLOGIA, 0) ELSE 0 END), 0) AS MES_MININO_CRONOLOGIA,
       COALESCE(MIN(CASE WHEN D.EXIGENCIA_CRONOLOGIA = 1 THEN COALESCE(D.MES_MAXIMO_CRONOLOGIA, 99) ELSE 99 END), 99) AS MES_MAXIMO_CRONOLOGIA,
       COALESCE(MAX(CASE WHEN D.PH = 1 THEN COALESCE(D.MINIMO_PH, 0) ELSE 0 END), 0) AS MINIMO_PH,
       COALESCE(MIN(CASE WHEN D.PH = 1 THEN COALESCE(D.MAXIMO_PH, 99) ELSE 99 END), 99) AS MAXIMO_PH,
       COALESCE(MAX(CASE WHEN D.PH = 1 THEN COALESCE(D.MINIMO_PH_MATURADO, 0) ELSE 0 END), 0) AS MINIMO_PH_MATURADO,
       COALESCE(MIN(CASE WHEN D.PH = 1 THEN COALESCE(D.MAXIMO_PH_MATURADO, 99) ELSE 99 END), 99) AS MAXIMO_PH_MATURADO,
       COUNT(D.ID_DESTINO_ABATE) AS ORDEM_EXPORTACAO
  FROM KORVA_PCP.ORDEM_PRODUCAO OP
  JOIN KORVA_PCP.ITEM_TABELA_PCP IT ON IT.ID_TABELA_PCP = OP.ID_TABELA_PCP
  JOIN KORVA_VEN.ORDEM_VENDA O ON O.ID_ORDEM_VENDA = IT.ID_ORDEM_VENDA
  JOIN KORVA_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = O.ID_DESTINO_ABATE
  LEFT JOIN KORVA_VEN.LAYOUT_EXP LE ON LE.ID_LAYOUT_EXP = D.LAYOUT_ETIQUETA
 WHERE OP.ID_ORDEM_PRODUCAO = CAST(:ID_ORDEM_PRODUCAO AS numeric))");

// The slaughter record of the carcass weighing, else that of the box's quartering, with the
// carcass origin: the box's, the side's final one, the slaughter lot's, the traced receipt's.
const QString kRegistroAbateSql = QStringLiteral(R"(SELECT /*PRG #5107*/ R.ID_REGISTRO_ABATE, R.ID_LOTE_ABATE, R.DATA_ABATE,
       R.SEQUENCIA_ABATE, R.ID_ESPECIE, R.ID_TIPIFICACAO, R.ID_QUALIDADE, R.ID_CARCACA_PESAGEM,
       R.RESULTADO_CLASSIFICACAO, R.CLASSIFICACAO_CHILE_A, R.CLASSIFICACAO_CHILE_B,
       COALESCE(B.PROCEDENCIA,
                CASE WHEN CAST(:BANDA AS varchar) = 'B' THEN R.PROCEDENCIA_FINAL_B ELSE R.PROCEDENCIA_FINAL END,
                LA.ID_DESTINO_ABATE,
                CASE WHEN C.RAMO = 2 THEN RIR.ID_DESTINO_ABATE END) AS ID_DESTINO_PROCEDENCIA,
       LA.NUMERO_LOTE, LA.SEQUENCIA, to_char(R.SEQUENCIA_ABATE, '0000') AS LOTE_ETIQUETA,
       COALESCE(R.DIA::varchar, R.BRINCO) AS DIA,
       COALESCE(I.MESES_INICIO, 0) AS IDADE_MINIMA, COALESCE(I.MESES_FIM, 0) AS IDADE_MAXIMA
  FROM (SELECT 1 AS RAMO, R1.ID_REGISTRO_ABATE FROM KORVA_PEC.REGISTRO_ABATE R1
         WHERE CAST(:ID_CARCACA_PESAGEM AS numeric) > 0 AND R1.ID_CARCACA_PESAGEM = CAST(:ID_CARCACA_PESAGEM AS numeric)
        UNION ALL
        SELECT 2, Q.ID_REGISTRO_ABATE FROM KORVA_PCP.QUARTEIO Q
         WHERE Q.ID_LOTE_ENTRADA = CAST(:ID_LOTE_ENTRADA AS numeric) AND Q.ID_REGISTRO_ABATE IS NOT NULL
           AND Q.DATA_ESTORNO IS NULL) C
  JOIN KORVA_PEC.REGISTRO_ABATE R ON R.ID_REGISTRO_ABATE = C.ID_REGISTRO_ABATE
  LEFT JOIN KORVA_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = R.ID_LOTE_ABATE
  LEFT JOIN KORVA_PEC.IDADE I ON I.ID_IDADE = R.ID_IDADE
  LEFT JOIN KORVA_PCP.LOTE_ENTRADA B ON B.ID_LOTE_ENTRADA = CAST(:ID_LOTE_ENTRADA AS numeric)
  LEFT JOIN KORVA_PCP.RECEPCAO_ITEM_RASTREADO RIR ON RIR.ID_ITEM_RECEPCAO_PRODUTO = B.ID_ITEM_RECEPCAO_PRODUTO
 ORDER BY C.RAMO
 LIMIT 1)");

// The carcass of a box through its quartering.
const QString kCarcacaDoQuarteioSql = QStringLiteral(R"(SELECT /*PRG #5107*/ q.id_registro_abate, r.id_carcaca_pesagem
  FROM KORVA_PCP.LOTE_ENTRADA l
  JOIN KORVA_PCP.QUARTEIO q ON q.id_lote_entrada = l.id_lote_entrada
  JOIN KORVA_PEC.REGISTRO_ABATE r ON r.id_registro_abate = q.id_registro_abate
 WHERE l.numero_caixa = CAST(:NUMERO_CAIXA AS varchar)
 ORDER BY q.id_quarteio
 LIMIT 1)");

// Origin permissions of the order's markets (or the domestic ones for items without a sales order).
const QString kProcedenciaDestinoSql = QStringLiteral(R"(SELECT /*PRG #5107*/ PO.SIGLA AS SIGLA_PROCEDENCIA,
       PO.DESCRICAO AS DESCRICAO_PROCEDENCIA, M.SIGLA AS SIGLA_MERCADO, M.DESCRICAO AS DESCRICAO_MERCADO,
       DP.PERMITIR, DP.EXIGE_CLASSIFICACAO_CHILE, DP.ID_DESTINO_PROCEDENCIA, DP.ID_DESTINO_ABATE
  FROM KORVA_PEC.DESTINO_ABATE_PROCEDENCIA DP
  JOIN KORVA_PEC.DESTINO_ABATE PO ON PO.ID_DESTINO_ABATE = DP.ID_DESTINO_PROCEDENCIA
  JOIN KORVA_PEC.DESTINO_ABATE M ON M.ID_DESTINO_ABATE = DP.ID_DESTINO_ABATE
 WHERE DP.ID_DESTINO_PROCEDENCIA = CAST(:ID_DESTINO_PROCEDENCIA AS numeric)
   AND (DP.ID_DESTINO_ABATE IN (SELECT OV.ID_DESTINO_ABATE
                                  FROM KORVA_PCP.ORDEM_PRODUCAO OP
                                  JOIN KORVA_PCP.ITEM_TABELA_PCP IT ON IT.ID_TABELA_PCP = OP.ID_TABELA_PCP
                                  JOIN KORVA_VEN.ORDEM_VENDA OV ON OV.ID_ORDEM_VENDA = IT.ID_ORDEM_VENDA
                                 WHERE OP.ID_ORDEM_PRODUCAO = CAST(:ID_ORDEM_PRODUCAO AS numeric))
        OR (M.MERCADO_INTERNO = 1 AND M.TIPO_DESTINO = 'D'
            AND EXISTS (SELECT 1 FROM KORVA_PCP.ORDEM_PRODUCAO OP
                          JOIN KORVA_PCP.ITEM_TABELA_PCP IT ON IT.ID_TABELA_PCP = OP.ID_TABELA_PCP
                         WHERE OP.ID_ORDEM_PRODUCAO = CAST(:ID_ORDEM_PRODUCAO AS numeric) AND IT.ID_ORDEM_VENDA IS NULL)))
 ORDER BY DP.ID_DESTINO_ABATE)");

// Splits the permitted classifications at each semicolon and returns a row when one part equals
// the given one. The comparison is exact: "X;Y" permits X and Y, while "X; Y" yields a second part
// with a leading space that Y does not match.
const QString kClassificacaoChileSql = QStringLiteral(R"(SELECT /*PRG #5107*/ C.CLASSIFICACAO
  FROM KORVA_PEC.DESTINO_ABATE_PROCEDENCIA DP
 CROSS JOIN LATERAL regexp_split_to_table(COALESCE(DP.CLASSIFICACOES_PERMITIDAS, ''), ';') AS C(CLASSIFICACAO)
 WHERE DP.ID_DESTINO_PROCEDENCIA = CAST(:ID_DESTINO_PROCEDENCIA AS numeric)
   AND DP.ID_DESTINO_ABATE = CAST(:ID_DESTINO_ABATE AS numeric)
   AND C.CLASSIFICACAO = CAST(:CLASSIFICACAO AS varchar))");

// The carcass's cold-room readings, then the values of the traced receipt of its quartering box.
const QString kVerificaPhSql = QStringLiteral(R"(SELECT /*PRG #5107*/ CAMARA, RESULTADO_CLASSIFICACAO, HORAS, MATURACAO, VALOR_PH FROM (
SELECT 1 AS ORIGEM, H.DATA_FECHAMENTO AS ORDEM, C.NUMERO_CAMARA || '-' || C.DESCRICAO AS CAMARA,
       H.RESULTADO_CLASSIFICACAO,
       KORVA.HORAS(KORVA.DIFERENCA_DATA_HORA(H.DATA_FECHAMENTO, H.DATA_ABERTURA)) AS HORAS,
       H.MATURACAO, HI.VALOR_PH
  FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM HI
  JOIN KORVA_PEC.HISTORICO_ABERTURA_CAMARA H ON H.ID_HISTORICO_ABERTURA_CAMARA = HI.ID_HISTORICO_ABERTURA_CAMARA
  JOIN KORVA_MAT.CAMARA C ON C.ID_CAMARA = H.ID_CAMARA
 WHERE HI.ID_REGISTRO_ABATE = CAST(:ID_REGISTRO_ABATE AS numeric)
UNION ALL
SELECT 2, NULL, NULL, NULL, CAST(RIR.MATURACAO_SANITARIA AS integer),
       CASE WHEN RIR.MATURACAO_SANITARIA IS NOT NULL THEN 1 ELSE 0 END, RIR.VALOR_PH
  FROM KORVA_PCP.QUARTEIO Q
  JOIN KORVA_PCP.LOTE_ENTRADA L ON L.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA
  JOIN KORVA_PCP.RECEPCAO_ITEM_RASTREADO RIR ON RIR.ID_ITEM_RECEPCAO_PRODUTO = L.ID_ITEM_RECEPCAO_PRODUTO
 WHERE Q.ID_REGISTRO_ABATE = CAST(:ID_REGISTRO_ABATE AS numeric)
) LEITURAS ORDER BY ORIGEM, ORDEM)");

// Reasons found on the carcass (whole or side) that disqualify it for the order's markets or the domestic ones.
const QString kVerificaDesclassificacaoSql = QStringLiteral(R"(SELECT /*PRG #5107*/ M.SIGLA AS SIGLA_MERCADO, MA.DESCRICAO AS MOTIVO
  FROM KORVA_PEC.HISTORICO_ANOMALIA HA
  JOIN KORVA_PEC.DESTINO_ABATE_MOTIVO DM ON DM.ID_MOTIVO_ANOMALIA = HA.ID_MOTIVO_ANOMALIA AND DM.DESCLASSIFICA = 1
  JOIN KORVA_PEC.DESTINO_ABATE M ON M.ID_DESTINO_ABATE = DM.ID_DESTINO_ABATE
  JOIN KORVA_PEC.MOTIVO_ANOMALIA MA ON MA.ID_MOTIVO_ANOMALIA = HA.ID_MOTIVO_ANOMALIA
 WHERE HA.ID_REGISTRO_ABATE = CAST(:ID_REGISTRO_ABATE AS numeric)
   AND HA.BANDA IN ('AB', CAST(:BANDA AS varchar))
   AND (M.ID_DESTINO_ABATE IN (SELECT OV.ID_DESTINO_ABATE
                                 FROM KORVA_PCP.ORDEM_PRODUCAO OP
                                 JOIN KORVA_PCP.ITEM_TABELA_PCP IT ON IT.ID_TABELA_PCP = OP.ID_TABELA_PCP
                                 JOIN KORVA_VEN.ORDEM_VENDA OV ON OV.ID_ORDEM_VENDA = IT.ID_ORDEM_VENDA
                                WHERE OP.ID_ORDEM_PRODUCAO = CAST(:ID_ORDEM_PRODUCAO AS numeric))
        OR (M.MERCADO_INTERNO = 1 AND M.TIPO_DESTINO = 'D'))
 ORDER BY M.ID_DESTINO_ABATE, HA.ID_HISTORICO_ANOMALIA)");

// Rows without a receipt are left out, so an empty result means that the order is not tied to a
// receipt. ValidarRecepcaoMateriaPrima() relies on this to accept any product for such an order.
const QString kRecepcoesDaOrdemSql = QStringLiteral(R"( SELECT /*PRG #5107*/ lmp.id_recepcao_produto, lmp.sif
  FROM KORVA_PCP.ORDEM_PRODUCAO lmp
  JOIN KORVA_PCP.TABELA_PCP op ON op.id_tabela_pcp = lmp.id_tabela_pcp
 WHERE lmp.id_recepcao_produto IS NOT NULL
   AND lmp.id_ordem_producao = CAST(:ID_ORDEM_PRODUCAO AS numeric)
   AND op.id_tabela_pcp = CAST(:ID_TABELA_PCP AS numeric)
 ORDER BY lmp.id_recepcao_produto)");

// A product counts as received when a receipt holds either its material or the product itself. The
// receipts are those listed in CLAUSULA_IN under key 3, so that list must be filled before this
// query runs.
const QString kProdutoRecepcionadoSql = QStringLiteral(R"(SELECT /*PRG #5107*/ 1
  FROM KORVA_VEN.PRODUTO P
 WHERE P.CODIGO_PRODUTO = CAST(:CODIGO_PRODUTO AS numeric)
   AND (EXISTS (SELECT 1 FROM KORVA_VEN.ITEM_RECEPCAO_MATERIAL IM
                 WHERE IM.CODIGO_MATERIAL = P.CODIGO_MATERIAL
                   AND IM.ID_RECEPCAO_PRODUTO IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 3))
        OR EXISTS (SELECT 1 FROM KORVA_VEN.ITEM_RECEPCAO_PRODUTO IP
                    WHERE IP.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
                      AND IP.ID_RECEPCAO_PRODUTO IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 3)))
 LIMIT 1)");

// Returns a row when the box came out of a quartering that knows its slaughter record.
// ValidarDataAbateLote() then leaves the box's own slaughter date alone.
const QString kQuarteioComRegistroSql = QStringLiteral(R"( select /*PRG #5107*/ 1 existe
  from KORVA_PCP.QUARTEIO q
  join KORVA_PCP.LOTE_ENTRADA l on l.id_lote_entrada = q.id_lote_entrada
 where q.id_registro_abate is not null
   and l.numero_caixa = CAST(:NUMERO_CAIXA AS varchar)
 limit 1)");

// Tells whether the domestic market demands equal slaughter dates, for orders without a
// destination market. If several rows qualify, the lowest id speaks for them.
const QString kDataAbateMercadoInternoSql = QStringLiteral(R"( select /*PRG #5107*/ d.data_abate
  from KORVA_PEC.DESTINO_ABATE d
 where d.mercado_interno = 1 and d.tipo_destino = 'D'
 order by d.id_destino_abate
 limit 1)");

const QString kOrigemProcedenciaSql = QStringLiteral(
    "SELECT /*PRG #5107*/ TRIM(SIGLA) FROM KORVA_PEC.DESTINO_ABATE WHERE ID_DESTINO_ABATE = CAST(:ID AS numeric)");

// Finds the order of the list's date and the given product that has the carcass's slaughter lot
// assigned. With CONTROLA_PRODUCAO_TERMINAL at 0 the terminal is ignored; otherwise the order must
// also be assigned to this terminal. The lowest order id wins when several fit. The product is
// joined loosely, so an order is still found when its product row is missing.
const QString kOrdemPorCarcacaSql = QStringLiteral(R"(SELECT /*PRG #5107*/ ordp.id_ordem_producao, pr.codigo_produto
  FROM KORVA_PCP.ORDEM_PRODUCAO_LOTE opl
  JOIN KORVA_PCP.ORDEM_PRODUCAO ordp ON ordp.id_ordem_producao = opl.id_ordem_producao
  JOIN KORVA_PEC.REGISTRO_ABATE ra ON ra.id_lote_abate = opl.id_lote_abate
  LEFT JOIN KORVA_VEN.PRODUTO pr ON pr.sequencial_produto = ordp.sequencial_produto
 WHERE ra.id_registro_abate = CAST(:ID_REGISTRO_ABATE AS numeric)
   AND ordp.sequencial_produto = CAST(:SEQUENCIAL_PRODUTO AS numeric)
   AND ordp.data = CAST(:DATA AS date)
   AND (CAST(:CONTROLA_PRODUCAO_TERMINAL AS integer) = 0
        OR EXISTS (SELECT 1 FROM KORVA_PCP.ORDEM_PRODUCAO_TERMINAL t
                     JOIN KORVA_PCP.PARAMETRO_BALANCA pb ON pb.id_parametro_balanca = t.id_parametro_balanca
                    WHERE t.id_ordem_producao = ordp.id_ordem_producao AND pb.estacao = CAST(:NOME_TERMINAL AS varchar)))
 ORDER BY ordp.id_ordem_producao
 LIMIT 1)");

// Turns the side as read into the letter the queries compare with: "1" becomes "A", "2" becomes
// "B". Anything else passes unchanged, so a side that is already a letter, or an empty one, can go
// through here too.
QString letraDoLado(const QString& lado)
{
    if (lado == u"1")
        return QStringLiteral("A");
    if (lado == u"2")
        return QStringLiteral("B");
    return lado;
}

// The weighing goes to the order that takes the carcass's slaughter lot; the operator is told when
// that is not the order on the screen, since the weighing would otherwise move without a word.
void passaParaOrdemDaCarcaca(StationCore& core, double idOrdem)
{
    ListContext& list = core.list();
    // Read before setCurrentOrder() replaces it, since the comparison further down needs the order
    // that was on the screen.
    const double anterior = list.idOrdemProducao();
    const QList<Row>& ordens = core.ordens();
    // An order that is not among the loaded ones matches nothing here, and then the current order,
    // the combo and the caption all stay as they were.
    for (int i = 0; i < ordens.size(); ++i) {
        if (ordens[i].value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble() != idOrdem)
            continue;
        const QString tabela = texto(ordens[i].value(QStringLiteral("ID_TABELA_PCP")));
        list.setCurrentOrder(idOrdem);
        // The position in core.ordens() is used as the combo index, so the combo must list the
        // orders in that same sequence. Filtering or sorting one without the other would show a
        // different order from the one being weighed on.
        core.view().setIndex(ctl::cmbOrdemProducao, i);
        core.view().setCaption(ctl::lblTabelaPcp, tabela);
        // With 501 on the screen, a carcass of order 502 brings the message; a carcass of 501 sets
        // the same order again silently.
        if (idOrdem != anterior)
            platform::operatorInteraction().information(
                QStringLiteral("A carcaça lida pertence ao lote de abate da OP ") + tabela
                + QStringLiteral(". A pesagem será feita nesta Ordem de Produção!"));
    }
}

} // namespace

DestinationChecks::DestinationChecks(StationCore& core) : m_core(core) {}

// ---- the box read

const Row& DestinationChecks::abrirLoteEntrada(const QString& numeroCaixa)
{
    // The number is kept before the lookup and even when nothing is found, so that
    // reabrirLoteEntrada() can repeat the same search later.
    m_numeroCaixa = numeroCaixa;
    // A null character cannot travel as a text value; no box number holds one.
    if (numeroCaixa.contains(QChar(u'\0'))) {
        m_loteEntrada.clear();
        return m_loteEntrada;
    }
    // The query itself drops cancelled and shipped boxes and those already tied to an order item
    // lot, so an empty row covers both an unknown number and a box that is no longer free.
    Query query(kLoteEntradaSql);
    query.bind(QStringLiteral("NUMERO_CAIXA"), numeroCaixa)
        .bind(QStringLiteral("CODIGO_EMPRESA"), m_core.list().codigoEmpresa());
    m_loteEntrada = fetchRow(query);
    // An empty row is how the rest of the class recognises that there is no box. Inserting the two
    // values without this test would make a missing box look like a found one.
    if (!m_loteEntrada.isEmpty()) {
        // L.* already delivers raw QUANTIDADE and BLOQUEADO columns, so the computed values come
        // under other names and replace them here. A box with quantity 12 keeps 12 when
        // APURACAO_QUANTIDADE_EXPEDIDA is 1 and counts as 1 otherwise; a null BLOQUEADO becomes 0.
        m_loteEntrada.insert(QStringLiteral("QUANTIDADE"), m_loteEntrada.value(QStringLiteral("QUANTIDADE_ETIQUETA")));
        m_loteEntrada.insert(QStringLiteral("BLOQUEADO"), m_loteEntrada.value(QStringLiteral("BLOQUEADO_ETIQUETA")));
    }
    // The caller receives a reference to the member, not a snapshot: the next lookup or refusal
    // changes or empties what it sees.
    return m_loteEntrada;
}

// Reads the same box again so that changes made in the database since the first lookup show up. A
// box that has been consumed meanwhile comes back as an empty row. After esquecerLoteEntrada() the
// number is null, so nothing is queried and the empty row is returned.
const Row& DestinationChecks::reabrirLoteEntrada()
{
    if (m_numeroCaixa.isNull())
        return m_loteEntrada;
    return abrirLoteEntrada(m_numeroCaixa);
}

// Drops the row but keeps the number, so a later reabrirLoteEntrada() fetches the box again.
// esquecerLoteEntrada() is the one to use when the box must not return.
void DestinationChecks::fecharLoteEntrada()
{
    m_loteEntrada.clear();
}

// Every refusal of a label forgets its box: left in the lookup, the box would be taken by the
// next weighing (in "Manual", say) and consumed although it was refused.
void DestinationChecks::esquecerLoteEntrada()
{
    m_loteEntrada.clear();
    // Must be a null string, because reabrirLoteEntrada() tests isNull(); with the number left in
    // place it would bring the refused box back.
    m_numeroCaixa = QString();
}

// ---- destination of an order

Row DestinationChecks::Q_VerificaDestino(double idOrdemProducao) const
{
    // The query aggregates without grouping, so it yields one row even for an order without sales
    // orders, with the flags and ORDEM_EXPORTACAO at 0. With several markets the strictest limits
    // count: pH ranges of 5.4 to 6.0 and 5.5 to 5.9 give the highest minimum, 5.5, and the lowest
    // maximum, 5.9. One market with a requirement is enough to set its flag for the whole order.
    Query query(kVerificaDestinoSql);
    query.bind(QStringLiteral("ID_ORDEM_PRODUCAO"), idOrdemProducao);
    return fetchRow(query);
}

// Keeps the last order's row so that repeated questions about the same order cost one query. The
// order id is the sole key: a change to the markets in the database is not seen here until another
// order has been asked for in between. ValidarExigenciasDestino() calls Q_VerificaDestino()
// directly for that reason of freshness.
Row DestinationChecks::destinoOrdemAtual() const
{
    const double ordem = m_core.list().idOrdemProducao();
    if (!m_destinoLido || m_destinoLido->first != ordem)
        m_destinoLido = std::pair{ordem, Q_VerificaDestino(ordem)};
    return m_destinoLido->second;
}

bool DestinationChecks::imprimeEtiquetaDestino() const
{
    return destinoOrdemAtual().value(QStringLiteral("IMPRIME_ETIQUETA")).toInt() == 1;
}

// Gives 0 when no market of the order names a layout, since a null value converts to 0.
double DestinationChecks::layoutDestino() const
{
    return destinoOrdemAtual().value(QStringLiteral("LAYOUT")).toDouble();
}

// Returns an empty row when the current order is not among the loaded ones. Callers therefore read
// its values with a fallback taken from the list context.
Row DestinationChecks::ordemAtual() const
{
    const double id = m_core.list().idOrdemProducao();
    for (const Row& ordem : m_core.ordens())
        if (ordem.value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble() == id)
            return ordem;
    return {};
}

// ---- refusals

void DestinationChecks::regraErroLeitor()
{
    // Flags a reader error when three things hold together: CheckBox2 is ticked, the current mode
    // is a reading one and the reader type is "L". The flag is set here and not cleared, and
    // SelecionarOrdemPorCarcaca() skips its final refusal while it stands.
    if (m_core.view().checked(ctl::CheckBox2) && leitura(m_core.modo())
        && m_core.scales().parametros().TipoLeitor == u"L")
        m_core.state().erroUSB = true;
}

// Prepares the label field for the next attempt. CodBarra is cleared along with the text so that
// the refused code does not linger in the state.
void DestinationChecks::reiniciaEntradaDigitada()
{
    ControlView& v = m_core.view();
    v.setEnabled(ctl::Edit6, true);
    v.setText(ctl::Edit6, QString());
    m_core.state().CodBarra.clear();
    // canFocus() needs the control visible and enabled, which is why Edit6 is enabled first. On a
    // hidden field the focus stays where it is.
    if (v.canFocus(ctl::Edit6))
        v.focus(ctl::Edit6);
}

// The general refusal: optional sound, message in the panel or as a plain one, then the error
// marks. It returns nothing, so callers must return false themselves. erroEtqGancheira is set when
// a gancheira is being read and the caller asked for the mark.
void DestinationChecks::recusaPadrao(const QString& mensagem, int fonte, bool som, bool painel, bool marcaGancheira)
{
    if (som)
        m_core.TocarSom(1);
    if (painel)
        services::ExibirMensagemPainel(mensagem, fonte);
    else
        services::ExibirMensagem(mensagem, fonte);
    regraErroLeitor();
    StationState& s = m_core.state();
    if (s.lendo_gancheira && marcaGancheira)
        s.erroEtqGancheira = true;
    // The label field is reset here when CheckBox2 is ticked; otherwise its text and state are
    // left to the caller.
    if (m_core.view().checked(ctl::CheckBox2))
        reiniciaEntradaDigitada();
    s.v_erro = true;
    esquecerLoteEntrada();
}

// The refusal that also empties the entry, whether or not CheckBox2 is ticked, and calls
// LimpaDados(). It plays no sound and does not touch the reader or gancheira flags.
void DestinationChecks::recusaLimpando(const QString& mensagem, int fonte)
{
    services::ExibirMensagem(mensagem, fonte);
    ControlView& v = m_core.view();
    v.setText(ctl::Edit6, QString());
    m_core.state().CodBarra.clear();
    v.setEnabled(ctl::Edit6, true);
    m_core.LimpaDados();
    // A read-only product field was filled by the program and is emptied with the rest. An
    // editable one may hold what the operator typed, so this step leaves it alone.
    if (v.readOnly(ctl::Edit3))
        v.setText(ctl::Edit3, QString());
    m_core.state().v_erro = true;
    esquecerLoteEntrada();
}

// Refusal for the destination requirements. It returns false in every case so that a check can
// show the message and fail in a single return statement. Unlike recusaPadrao() it does not reset
// the label field.
bool DestinationChecks::recusaDestino(const QString& mensagem, int fonte, bool som, bool painel)
{
    if (som)
        m_core.TocarSom(1);
    if (painel)
        services::ExibirMensagemPainel(mensagem, fonte);
    else
        services::ExibirMensagem(mensagem, fonte);
    regraErroLeitor();
    m_core.state().v_erro = true;
    // Empties m_loteEntrada, so a caller holding a reference to that row finds it empty after this
    // call.
    esquecerLoteEntrada();
    return false;
}

// ---- receipt of the raw material

bool DestinationChecks::ValidarRecepcaoMateriaPrima(const QString& codigo_produto, double id_ordem_producao,
                                                    double id_tabela_pcp)
{
    Query recepcoes(kRecepcoesDaOrdemSql);
    recepcoes.bind(QStringLiteral("ID_ORDEM_PRODUCAO"), id_ordem_producao)
        .bind(QStringLiteral("ID_TABELA_PCP"), id_tabela_pcp);
    const QList<Row> linhas = fetchRows(recepcoes);
    // An order that is not tied to a receipt takes any product.
    if (linhas.isEmpty())
        return true;
    // Key 3 is emptied first because ids left from an earlier check would let in products of other
    // receipts. For receipts 71 and 72 the loop then stores both under the key and collects "71,
    // 72" for the message.
    services::ExcluiClausulaIn(3);
    QStringList ids;
    for (const Row& linha : linhas) {
        const QVariant id = linha.value(QStringLiteral("ID_RECEPCAO_PRODUTO"));
        services::InsereClausulaIn(3, id.toDouble());
        ids << texto(id);
    }
    Query recebido(kProdutoRecepcionadoSql);
    recebido.bind(QStringLiteral("CODIGO_PRODUTO"), codigoNumerico(codigo_produto));
    // The query selects a constant 1, so a null scalar means that no row was found, not that a
    // value is missing.
    if (!recebido.scalar().isNull())
        return true;
    // This refusal shows a message and nothing more: v_erro is not set and the box stays in the
    // lookup. The caller has to act on the false result.
    services::ExibirMensagem(QStringLiteral("Produto não permitido!\rO lote de matéria prima ")
                                 + texto(m_core.list().order("ID_ORDEM_PRODUCAO"))
                                 + QStringLiteral(" da Ordem de Produção ") + texto(m_core.list().order("ID_TABELA_PCP"))
                                 + QStringLiteral(" está relacionado à recepção [") + ids.join(QStringLiteral(", "))
                                 + QStringLiteral("] e este produto não foi recepcionado!"),
                             18);
    return false;
}

// ---- slaughter date

bool DestinationChecks::regraDataAbateAplica()
{
    // Decides whether slaughter dates must agree. Unless the parameter is 1 the rule holds for
    // every order. With it, an order that has destination markets follows their DATA_ABATE flag,
    // and an order without them follows the domestic market.
    if (m_core.parametrosProducao().value(QStringLiteral("DATA_ABATE_MERCADO_DESTINO")).toInt() != 1)
        return true;
    const Row destino = destinoOrdemAtual();
    // ORDEM_EXPORTACAO is a count of joined market rows, not a yes or no value, so it can be 3 as
    // well as 1. Hence the test against 0.
    if (destino.value(QStringLiteral("ORDEM_EXPORTACAO")).toInt() != 0)
        return destino.value(QStringLiteral("DATA_ABATE")).toInt() == 1;
    Query interno(kDataAbateMercadoInternoSql);
    const QList<Row> mercados = fetchRows(interno);
    // If no domestic market is registered the rule applies, the stricter of the two answers.
    return mercados.isEmpty() || mercados.first().value(QStringLiteral("DATA_ABATE")).toInt() == 1;
}

// Compares the slaughter date of the box with that of the order. Where either date is missing or
// invalid there is nothing to compare and the box is accepted.
bool DestinationChecks::ValidarDataAbateLote()
{
    const QVariant dataOrdem = m_core.list().order("DATA_ABATE");
    const QVariant dataCaixa = m_loteEntrada.value(QStringLiteral("DATA_ABATE"));
    if (dataOrdem.isNull() || !dataOrdem.toDate().isValid() || dataCaixa.isNull() || !dataCaixa.toDate().isValid())
        return true;
    Query quarteio(kQuarteioComRegistroSql);
    quarteio.bind(QStringLiteral("NUMERO_CAIXA"), m_loteEntrada.value(QStringLiteral("NUMERO_CAIXA")).toString());
    // The quartering is tested first, so for a quartered box the further queries of
    // regraDataAbateAplica() are not run. The date of such a box's carcass is compared in
    // validaDataAbateDestino() when the market demands it.
    if (!quarteio.scalar().isNull() || !regraDataAbateAplica())
        return true;
    // toDate() drops the time of day, so two moments on the same day count as equal.
    if (dataOrdem.toDate() == dataCaixa.toDate())
        return true;
    recusaPadrao(QStringLiteral("Data de Abate lido(") + data(dataCaixa)
                     + QStringLiteral(") diferente da Matéria-Prima Informada na OP!"),
                 15, true, true);
    return false;
}

// ---- destination requirements

Row DestinationChecks::registroAbate(double idCarcacaPesagem, const QVariant& idLoteEntrada, const QString& lado) const
{
    // Two ways lead to the record: the carcass weighing, used when its id is above 0, and the
    // quartering of the box; the weighing wins when both give a row. A null box id matches no
    // quartering. The origin is the first one present among the box's, the side's, the slaughter
    // lot's and, on the quartering way, the receipt's. A side other than "B" takes the origin of
    // the first side.
    Query query(kRegistroAbateSql);
    query.bind(QStringLiteral("ID_CARCACA_PESAGEM"), idCarcacaPesagem)
        .bind(QStringLiteral("ID_LOTE_ENTRADA"), idLoteEntrada)
        .bind(QStringLiteral("BANDA"), lado);
    return fetchRow(query);
}

// Runs the market requirements in a fixed sequence and stops at the first refusal: exemptions,
// carcass known, disqualified lot, origin, slaughter date, pH and maturation, disqualifying
// reasons, chronology. The sequence matters because the carcass ids found on the way are stored in
// StationState and read by the later checks.
bool DestinationChecks::ValidarExigenciasDestino(const QString& lado)
{
    StationState& s = m_core.state();
    const QString letra = letraDoLado(lado);
    const double idOrdem = m_core.list().idOrdemProducao();
    const Row destino = Q_VerificaDestino(idOrdem);
    // Reads the box again unless the station is in ModoLeitor and not reading a gancheira, where
    // the row just looked up is kept. This happens before the exemptions, so the lookup is
    // refreshed even when the method returns true right after.
    if (!(m_core.modo() == ModoLeitor && !s.lendo_gancheira))
        reabrirLoteEntrada();

    // Orders with OPERACAO "R" and products moved as "S" are exempt from all the market
    // requirements below.
    if (m_core.list().orderText("OPERACAO") == u"R" || s.vFormaMovimentacao == u"S")
        return true;
    // This is a reference to the member, which a refusal empties, so values of the box must be
    // read before recusaDestino() is called.
    const Row& caixa = m_loteEntrada;
    // A box from an order table item or a receipt item, without a quartering and with a number not
    // starting with "R", has no carcass to judge and is accepted. For example, number "12345" with
    // a receipt item and a null ID_QUARTEIO passes here, while "R12345" goes on to the checks.
    if (!caixa.isEmpty()
        && (!caixa.value(QStringLiteral("ID_ITEM_TABELA_PCP")).isNull()
            || !caixa.value(QStringLiteral("ID_ITEM_RECEPCAO_PRODUTO")).isNull())
        && !caixa.value(QStringLiteral("NUMERO_CAIXA")).toString().startsWith(u'R')
        && caixa.value(QStringLiteral("ID_QUARTEIO")).isNull())
        return true;

    // A requirement counts when its column is exactly 1; a null or absent column reads as 0 and
    // demands nothing.
    auto exige = [&destino](const char* coluna) { return destino.value(QString::fromLatin1(coluna)).toInt() == 1; };
    if (exige("DATA_ABATE") || exige("PH") || exige("TEMPO_MATURACAO") || exige("EXIGENCIA_CRONOLOGIA")) {
        // A carcass already known to the state takes precedence. The box's quartering is consulted
        // when there is none, and both ids are stored together so that the record lookup and the
        // pH and reason checks speak of the same carcass.
        if (s.id_registro_abate == 0 && !caixa.isEmpty()) {
            Query carcaca(kCarcacaDoQuarteioSql);
            carcaca.bind(QStringLiteral("NUMERO_CAIXA"), caixa.value(QStringLiteral("NUMERO_CAIXA")).toString());
            const Row linha = fetchRow(carcaca);
            if (!linha.isEmpty()) {
                s.id_registro_abate = linha.value(QStringLiteral("ID_REGISTRO_ABATE")).toDouble();
                s.id_carcaca_pesagem = linha.value(QStringLiteral("ID_CARCACA_PESAGEM")).toDouble();
            }
        }
        // The id is still 0 when there is no box or its number has no quartering with a slaughter
        // record. The four requirements tested above cannot be judged without a carcass, so the
        // label is refused rather than let through.
        if (s.id_registro_abate == 0)
            return recusaDestino(QStringLiteral("A etiqueta lida não foi gerada pela pesagem de Quarteio!\rNão é possível "
                                                "obter dados necessários para validação de exigências do destino "
                                                "informado nos Itens da Ordem de Venda desta O.P. !\rEsta etiqueta não "
                                                "pode ser lida nesta O.P.!"),
                                 16, true, true);
    }

    const QVariant idCaixa = caixa.isEmpty() ? QVariant() : caixa.value(QStringLiteral("ID_LOTE_ENTRADA"));
    const Row registro = registroAbate(s.id_carcaca_pesagem, idCaixa, letra);
    // Without a slaughter record neither the disqualified lot nor the origin can be judged, so
    // both steps are skipped. The slaughter date check below handles the empty record itself and
    // refuses it.
    if (!registro.isEmpty()) {
        // The returned text names the market the lot is disqualified for; an empty text means
        // there is no such market.
        const QString desclassificado = m_core.DesclassificacaoDestino(
            registro.value(QStringLiteral("ID_LOTE_ABATE")).toDouble(), idOrdem);
        if (!desclassificado.isEmpty())
            return recusaDestino(QStringLiteral("Operação não permitida!\rEsta carcaça pertence a um lote desclassificado "
                                                "para o Mercado de Destino ")
                                     + desclassificado + QStringLiteral("!"),
                                 18, false);
        if (!validaProcedenciaDestino(registro, letra))
            return false;
    }
    if (exige("DATA_ABATE") && !validaDataAbateDestino(destino, registro))
        return false;
    // One method serves both requirements because they are judged from the same readings.
    if ((exige("PH") || exige("TEMPO_MATURACAO")) && !validaPhMaturacao(destino))
        return false;
    // With habilitadoUE the reasons are checked even if no market of the order asks for it.
    if ((exige("CLASSIFICADO_ABATE") || s.habilitadoUE) && !validaDesclassificacao(letra))
        return false;
    if (exige("EXIGENCIA_CRONOLOGIA") && !validaCronologia(destino))
        return false;
    return true;
}

// Each row pairs the carcass's origin with one market, and every row must pass: if the first
// market permits the origin and the second does not, the carcass is refused at the second. Missing
// rows and a PERMITIR of 0 lead to refusal when habilitadoUE is set, while the Chile
// classification is tested in either case.
bool DestinationChecks::validaProcedenciaDestino(const Row& registro, const QString& lado)
{
    StationState& s = m_core.state();
    Query query(kProcedenciaDestinoSql);
    // A null origin matches no row, so it ends in the same branch as an origin without registered
    // permissions.
    query.bind(QStringLiteral("ID_DESTINO_PROCEDENCIA"), registro.value(QStringLiteral("ID_DESTINO_PROCEDENCIA")))
        .bind(QStringLiteral("ID_ORDEM_PRODUCAO"), m_core.list().idOrdemProducao());
    const QList<Row> permissoes = fetchRows(query);
    if (permissoes.isEmpty() && s.habilitadoUE) {
        // recusaDestino() has no step for this flag, unlike recusaPadrao(), so it is set by hand
        // before the refusal.
        if (s.lendo_gancheira)
            s.erroEtqGancheira = true;
        return recusaDestino(QStringLiteral("Não está parametrizado as procedências do Mercado Destino Informado nos "
                                            "Itens desta Ordem de Produção.\rAcesse o cadastro de \"Destino Abate\" e "
                                            "informe as procedências permitidas!!!"),
                             18, false);
    }
    for (const Row& p : permissoes) {
        if (p.value(QStringLiteral("PERMITIR")).toInt() == 0 && s.habilitadoUE)
            return recusaDestino(QStringLiteral("O Mercado Destino \"") + p.value(QStringLiteral("SIGLA_MERCADO")).toString()
                                     + QStringLiteral("\" - ") + p.value(QStringLiteral("DESCRICAO_MERCADO")).toString()
                                     + QStringLiteral(" da O.V. não permite carcaças habilitada para ") + u'"'
                                     + p.value(QStringLiteral("SIGLA_PROCEDENCIA")).toString() + QStringLiteral("\" - ")
                                     + p.value(QStringLiteral("DESCRICAO_PROCEDENCIA")).toString(),
                                 18, false);
        if (p.value(QStringLiteral("EXIGE_CLASSIFICACAO_CHILE")).toInt() == 1) {
            // "A" reads the classification of side A; any other value, an empty side included,
            // reads that of side B.
            const QString classificacao = registro
                                              .value(lado == u"A" ? QStringLiteral("CLASSIFICACAO_CHILE_A")
                                                                  : QStringLiteral("CLASSIFICACAO_CHILE_B"))
                                              .toString();
            Query chile(kClassificacaoChileSql);
            chile.bind(QStringLiteral("ID_DESTINO_PROCEDENCIA"), p.value(QStringLiteral("ID_DESTINO_PROCEDENCIA")))
                .bind(QStringLiteral("ID_DESTINO_ABATE"), p.value(QStringLiteral("ID_DESTINO_ABATE")))
                .bind(QStringLiteral("CLASSIFICACAO"), classificacao);
            // No row means that the classification is not among those this market permits for the
            // origin.
            if (chile.scalar().isNull())
                return recusaDestino(QStringLiteral("O Mercado Destino \"")
                                         + p.value(QStringLiteral("DESCRICAO_MERCADO")).toString()
                                         + QStringLiteral("\" da O.V. não permite a Classificação Chile \"") + classificacao
                                         + u'"',
                                     18, false);
        }
    }
    return true;
}

// The market demands that carcass and order share the slaughter date. An order without a valid
// date is refused first, with its own message telling the operator where to enter it.
bool DestinationChecks::validaDataAbateDestino(const Row& destino, const Row& registro)
{
    Q_UNUSED(destino);
    const QVariant dataOrdem = m_core.list().order("DATA_ABATE");
    if (dataOrdem.isNull() || !dataOrdem.toDate().isValid())
        return recusaDestino(QStringLiteral("Operação não Pemitida! É necessário informar a Data de Abate para a Ordem de "
                                            "Produção na Aba \"Lote Matéria-Prima\"."),
                             20, true);
    const QVariant dataRegistro = registro.value(QStringLiteral("DATA_ABATE"));
    // The order's date is valid at this point, so an empty record or one without a date cannot
    // equal it and is refused as well.
    if (registro.isEmpty() || dataRegistro.toDate() != dataOrdem.toDate())
        return recusaDestino(QStringLiteral("A data de abate da ordem de produção (") + data(dataOrdem) + QStringLiteral(") ")
                                 + QStringLiteral("não é a mesma do abate da carcaça (") + data(dataRegistro)
                                 + QStringLiteral("). ") + QStringLiteral("\r")
                                 + QStringLiteral("E o destino informado na Ordem de Venda exige que essas datas sejam "
                                                  "iguais.!"),
                             20, true);
    return true;
}

// Judges pH and maturation from the readings of the carcass held in the state. A carcass without
// readings is refused before either requirement is looked at.
bool DestinationChecks::validaPhMaturacao(const Row& destino)
{
    StationState& s = m_core.state();
    Query query(kVerificaPhSql);
    query.bind(QStringLiteral("ID_REGISTRO_ABATE"), s.id_registro_abate);
    const QList<Row> leituras = fetchRows(query);
    if (leituras.isEmpty()) {
        // With no readings there is nothing that identifies the carcass for the operator, so its
        // slaughter date and sequence are fetched just for the message.
        Query registro(QStringLiteral("SELECT /*PRG #5107*/ DATA_ABATE, SEQUENCIA_ABATE FROM KORVA_PEC.REGISTRO_ABATE "
                                      "WHERE ID_REGISTRO_ABATE = CAST(:ID AS numeric)"));
        registro.bind(QStringLiteral("ID"), s.id_registro_abate);
        const Row r = fetchRow(registro);
        return recusaDestino(QStringLiteral("PH não informado para esta Carcaça!\rData Abate: ")
                                 + data(r.value(QStringLiteral("DATA_ABATE"))) + QStringLiteral("\r")
                                 + QStringLiteral("Sequência: ") + texto(r.value(QStringLiteral("SEQUENCIA_ABATE"))),
                             22, true);
    }
    // Cold-room readings come first, ordered by closing time, and those of a traced receipt
    // follow. This first row alone decides the classification, the matured state and the hours, so
    // the order of the query is part of the rule.
    const Row& primeira = leituras.first();
    auto valor = [&destino](const char* coluna) { return destino.value(QString::fromLatin1(coluna)).toDouble(); };
    if (destino.value(QStringLiteral("PH")).toInt() == 1) {
        // With habilitadoUE the measured values are held against the market's range; without it
        // the classification recorded for the cold room decides.
        if (s.habilitadoUE) {
            const bool maturado = primeira.value(QStringLiteral("MATURACAO")).toInt() == 1;
            // A matured carcass has limits of its own. The first reading selects the pair of
            // limits, which then applies to all the readings.
            const double minimo = maturado ? valor("MINIMO_PH_MATURADO") : valor("MINIMO_PH");
            const double maximo = maturado ? valor("MAXIMO_PH_MATURADO") : valor("MAXIMO_PH");
            for (const Row& l : leituras) {
                const double ph = l.value(QStringLiteral("VALOR_PH")).toDouble();
                // Both limits are allowed values. With a range of 5.4 to 5.9, readings of 5.8 and
                // 5.9 pass, while 5.8 and 6.1 are refused at the second. A null reading converts
                // to 0 and so fails any minimum above 0.
                if (ph < minimo || ph > maximo)
                    return recusaDestino(QStringLiteral("Esta carcaça não está classificada por PH!\rPH Carcaça = ")
                                             + texto(l.value(QStringLiteral("VALOR_PH"))) + QStringLiteral("\r")
                                             + QStringLiteral("PH Mercado Destino = ") + QString::number(minimo)
                                             + QStringLiteral(" a ") + QString::number(maximo),
                                         22, true);
            }
        } else {
            // The query turns the markets' models into numbers, S to 3, B to 2 and N to 1, and
            // keeps the highest. At 2 or 3 the carcass must be "EX"; at 1 just "NE" is refused; at
            // 0, no model given, the classification is not tested.
            const int modelo = destino.value(QStringLiteral("MODELO_RASTREABILIDADE")).toInt();
            const QString resultado = primeira.value(QStringLiteral("RESULTADO_CLASSIFICACAO")).toString();
            if (modelo >= 2 && resultado != u"EX")
                return recusaDestino(QStringLiteral("Esta carcaça não está classificada como \"EX\" - Exportável na "
                                                    "Digitação de PH. \rE o destino informado na Ordem de Venda exige "
                                                    "que o PH seja verificado.!!"),
                                     20, true, true);
            if (modelo == 1 && resultado == u"NE")
                return recusaDestino(QStringLiteral("Esta carcaça não está classificada como \"EX\" ou \"NR\" - Exportável "
                                                    "ou Não Exportável na Digitação de PH. \rE o destino informado na "
                                                    "Ordem de Venda exige que o PH seja verificado.!!"),
                                     20, true);
        }
    }
    // Maturation is tested separately from pH, so a market can demand one without the other. The
    // matured mark is looked at first, since the hours mean nothing for a room not marked as
    // matured.
    if (destino.value(QStringLiteral("TEMPO_MATURACAO")).toInt() == 1) {
        if (primeira.value(QStringLiteral("MATURACAO")).toInt() == 0)
            return recusaDestino(QStringLiteral("A Carcaça pertence a uma Câmara que NÃO está marcada como Maturada na "
                                                "Digitação de PH!!"),
                                 22, true);
        const double horas = primeira.value(QStringLiteral("HORAS")).toDouble();
        // The required time is the longest among the order's markets. If that is 24, a room closed
        // for 23 hours is refused and one closed for exactly 24 passes.
        if (horas < valor("QTDE_TEMPO_MATURACAO"))
            return recusaDestino(QStringLiteral("A quantidade de tempo de maturação - ")
                                     + texto(destino.value(QStringLiteral("QTDE_TEMPO_MATURACAO")))
                                     + QStringLiteral(" hora(s) -  é maior que o intervalo entre o fechamento e a "
                                                      "abertura da câmara (")
                                     + primeira.value(QStringLiteral("CAMARA")).toString() + QStringLiteral(") - ")
                                     + texto(primeira.value(QStringLiteral("HORAS"))) + QStringLiteral(" hora(s) -. ")
                                     + QStringLiteral("\r")
                                     + QStringLiteral("E o destino informado na Ordem de Venda exige que seja maior ou "
                                                      "igual.!!"),
                                 20, true);
    }
    return true;
}

// Looks for reasons that disqualify the carcass for the order's markets or for the domestic one.
// Reasons recorded for "AB" concern the whole carcass and count for either side; the others count
// for the given side alone.
bool DestinationChecks::validaDesclassificacao(const QString& lado)
{
    StationState& s = m_core.state();
    Query query(kVerificaDesclassificacaoSql);
    query.bind(QStringLiteral("ID_REGISTRO_ABATE"), s.id_registro_abate)
        .bind(QStringLiteral("BANDA"), lado)
        .bind(QStringLiteral("ID_ORDEM_PRODUCAO"), m_core.list().idOrdemProducao());
    const QList<Row> motivos = fetchRows(query);
    if (motivos.isEmpty())
        return true;
    QStringList textos;
    for (const Row& m : motivos)
        textos << m.value(QStringLiteral("MOTIVO")).toString();
    // The joined reasons are also kept in the state, where they outlast this call. They are
    // written when there is a refusal, so an accepted carcass leaves the earlier text in place.
    s.v_mensagens_motivos = textos.join(QStringLiteral(" , "));
    return recusaDestino(QStringLiteral("Operação não Permitida! Carcaça foi Desclassificada para o Mercado de Destino ")
                             + motivos.constLast().value(QStringLiteral("SIGLA_MERCADO")).toString()
                             + QStringLiteral("\r") + QStringLiteral("Motivo(s) :") + s.v_mensagens_motivos,
                         18, false);
}

// The carcass's age range in months must lie wholly within the market's. For a market range of 0
// to 30, a carcass of 20 to 30 passes and one of 24 to 36 is refused because 36 exceeds 30. The
// carcass's two limits come from StationState and must be set before this check runs.
bool DestinationChecks::validaCronologia(const Row& destino)
{
    const StationState& s = m_core.state();
    // Markets that demand no chronology enter the query as 0 and 99, so they do not narrow the
    // range set by the others.
    const double minimo = destino.value(QStringLiteral("MES_MININO_CRONOLOGIA")).toDouble();
    const double maximo = destino.value(QStringLiteral("MES_MAXIMO_CRONOLOGIA")).toDouble();
    if (minimo <= s.minimoMesesCronologia && maximo >= s.maximoMesesCronologia)
        return true;
    return recusaDestino(QStringLiteral("Esta carcaça possui uma cronologia(") + QString::number(s.minimoMesesCronologia)
                             + QStringLiteral(" - ") + QString::number(s.maximoMesesCronologia)
                             + QStringLiteral(") não válida para o Destino da Ordem de Venda ")
                             + QStringLiteral("que prevê Cronologia de \"") + QString::number(minimo)
                             + QStringLiteral(" à ") + QString::number(maximo) + QStringLiteral("\". ")
                             + QStringLiteral("\r")
                             + QStringLiteral("O destino informado na Ordem de Venda exige que a Cronologia seja válida!!"),
                         18, true, true);
}

// ---- permitted origins

bool DestinationChecks::ValidarProcedencia()
{
    // Mind the result: true means the origin was refused, false that the weighing may go on, the
    // reverse of ValidarExigenciasDestino() and ValidarDataAbateLote().
    const StationState& s = m_core.state();
    const QVariant idCaixa = m_loteEntrada.isEmpty() ? QVariant() : m_loteEntrada.value(QStringLiteral("ID_LOTE_ENTRADA"));
    // No side is passed, so the origin falls to that of the first side when the box has none of
    // its own.
    const Row registro = registroAbate(s.id_carcaca_pesagem, idCaixa, QString());
    Query linha(QStringLiteral("SELECT /*PRG #5107*/ ATIVAR_VALIDACAO_PROCEDENCIA FROM KORVA_PCP.LINHA_PRODUCAO "
                               "WHERE ID_LINHA_PRODUCAO = CAST(:ID_LINHA_PRODUCAO AS numeric)"));
    linha.bind(QStringLiteral("ID_LINHA_PRODUCAO"), m_core.list().idLinhaProducao());
    // The check is switched on for each production line; where it is off, or the line is not
    // found, no origin is refused.
    if (linha.scalar().toInt() != 1)
        return false;
    const double idOrdem = m_core.list().idOrdemProducao();
    const QVariant procedencia = registro.value(QStringLiteral("ID_DESTINO_PROCEDENCIA"));
    Query permitida(QStringLiteral("SELECT /*PRG #5107*/ 1 FROM KORVA_PCP.ORDEM_PRODUCAO_PROCEDENCIA "
                                   "WHERE ID_DESTINO_ABATE = CAST(:ID_DESTINO_ABATE AS numeric) "
                                   "AND ID_ORDEM_PRODUCAO = CAST(:ID_ORDEM_PRODUCAO AS numeric)"));
    // An unknown origin is null and matches no permission, so on a line with the check switched on
    // it is refused like a forbidden one.
    permitida.bind(QStringLiteral("ID_DESTINO_ABATE"), procedencia).bind(QStringLiteral("ID_ORDEM_PRODUCAO"), idOrdem);
    if (!permitida.scalar().isNull())
        return false;
    Query sigla(kOrigemProcedenciaSql);
    sigla.bind(QStringLiteral("ID"), procedencia);
    platform::operatorInteraction().error(
        QStringLiteral("Não é possível fazer a Entrada dessa MP, a procedência da mesma é \"") + sigla.scalar().toString()
        + QStringLiteral("\" e não está permitida para esta Ordem de Produção! ") + QStringLiteral("Procedências permitidas: (")
        + m_core.ProcedenciasPermitidas(idOrdem) + QStringLiteral(")!"));
    // Focus goes to the panel and the label field is enabled for the next reading. v_erro is not
    // set here, so the caller must go by the returned true.
    m_core.view().focus(ctl::Panel_Etiqueta);
    m_core.view().setEnabled(ctl::Edit6, true);
    esquecerLoteEntrada();
    return true;
}

// ---- order chosen from the carcass

void DestinationChecks::SelecionarOrdemPorCarcaca(double sequencial_produto, double id_registro_abate)
{
    // Moves the weighing to the order that takes the carcass's slaughter lot. It acts when the
    // order on the list has LOTE_ABATE_ETIQUETA set and the slaughter date rule applies; otherwise
    // it leaves the order and the fields as they are.
    ListContext& list = m_core.list();
    StationState& s = m_core.state();
    if (list.order("LOTE_ABATE_ETIQUETA").toInt() == 0 || !regraDataAbateAplica())
        return;
    Query registro(QStringLiteral(" select /*PRG #5107*/ r.data_abate, la.numero_lote::text numero_lote, "
                                  "la.sequencia::text sequencia from KORVA_PEC.REGISTRO_ABATE r "
                                  "left join KORVA_PEC.LOTE_ABATE la on la.id_lote_abate = r.id_lote_abate "
                                  "where r.id_registro_abate = CAST(:ID_REGISTRO_ABATE AS numeric)"));
    registro.bind(QStringLiteral("ID_REGISTRO_ABATE"), id_registro_abate);
    const Row r = fetchRow(registro);
    const QVariant dataRegistro = r.value(QStringLiteral("DATA_ABATE"));
    // The date is compared before the search, so a carcass of another day is refused on the
    // current order even if some other order would take it.
    if (dataRegistro.toDate() != list.order("DATA_ABATE").toDate()) {
        recusaPadrao(QStringLiteral("Data de Abate lido(") + data(dataRegistro)
                         + QStringLiteral(") diferente da Matéria-Prima Informada na OP!"),
                     15, true, true);
        return;
    }
    Query ordem(kOrdemPorCarcacaSql);
    ordem.bind(QStringLiteral("ID_REGISTRO_ABATE"), id_registro_abate)
        .bind(QStringLiteral("SEQUENCIAL_PRODUTO"), sequencial_produto)
        .bind(QStringLiteral("DATA"), list.data())
        .bind(QStringLiteral("CONTROLA_PRODUCAO_TERMINAL"), list.parametro("CONTROLA_PRODUCAO_TERMINAL"))
        .bind(QStringLiteral("NOME_TERMINAL"), list.nomeTerminal());
    const Row encontrada = fetchRow(ordem);
    if (!encontrada.isEmpty()) {
        const double idOrdem = encontrada.value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble();
        // While a pallet is being validated the order on the screen stays, but the product code is
        // still taken from the order found.
        if (!s.ValidandoPallet)
            passaParaOrdemDaCarcaca(m_core, idOrdem);
        // The product of the order found replaces the field, except when
        // RECLAS_PRODUTOS_ENTR_DESOSSA is not 0 and the field already holds a code, which is then
        // kept.
        if (list.parametro("RECLAS_PRODUTOS_ENTR_DESOSSA") == 0 || m_core.view().text(ctl::Edit3).isEmpty())
            m_core.view().setText(ctl::Edit3, texto(encontrada.value(QStringLiteral("CODIGO_PRODUTO"))));
        // The field was written by the program rather than left by the operator, so the exit step
        // is called directly. It must come after the order and the product are set.
        Edit3Exit();
        return;
    }
    // No order takes this slaughter lot. That is refused under versaoControleEstoque 2 and with no
    // reader error pending; otherwise the method ends without a message and the current order
    // stands.
    if (s.versaoControleEstoque == 2 && !s.erroUSB)
        recusaLimpando(QStringLiteral("O Lote (") + r.value(QStringLiteral("NUMERO_LOTE")).toString()
                           + QStringLiteral(") Sequência ( ") + r.value(QStringLiteral("SEQUENCIA")).toString()
                           + QStringLiteral(" ) deste Produto não está cadastrado na Matéria-Prima da OP ")
                           + texto(ordemAtual().value(QStringLiteral("ID_TABELA_PCP"), list.order("ID_TABELA_PCP")))
                           + QStringLiteral("! Verifique!"),
                       20);
}

// ---- inspection stamp

bool DestinationChecks::sifDivergente()
{
    // Returns true when the box bears another SIF than the order's raw material, which is a
    // refusal already shown to the operator.
    StationState& s = m_core.state();
    Query sif(QStringLiteral("SELECT /*PRG #5107*/ lmp.sif codigo_sif\n"
                             "  FROM KORVA_PCP.ORDEM_PRODUCAO lmp\n"
                             "  JOIN KORVA_PCP.TABELA_PCP op ON op.id_tabela_pcp = lmp.id_tabela_pcp\n"
                             " WHERE lmp.id_ordem_producao = CAST(:ID_ORDEM_PRODUCAO AS numeric)\n"
                             "   AND op.id_tabela_pcp = CAST(:ID_TABELA_PCP AS numeric)"));
    // The order is taken from the loaded ones, with the list's value as fallback when it is not
    // among them.
    sif.bind(QStringLiteral("ID_ORDEM_PRODUCAO"),
             ordemAtual().value(QStringLiteral("ID_ORDEM_PRODUCAO"), m_core.list().order("ID_ORDEM_PRODUCAO")))
        .bind(QStringLiteral("ID_TABELA_PCP"), m_core.list().order("ID_TABELA_PCP"));
    const QString sifLote = sif.scalar().toString();
    const QString sifCaixa = m_loteEntrada.value(QStringLiteral("CODIGO_SIF")).toString();
    // A conflict needs both codes: without a box, or with either code empty, there is none. The
    // codes are compared as text, so "0123" and "123" count as different.
    if (sifLote.isEmpty() || m_loteEntrada.isEmpty() || sifCaixa.isEmpty() || sifCaixa == sifLote)
        return false;
    services::ExibirMensagem(QStringLiteral("Não é permitido gravar o SIF ") + sifCaixa + QStringLiteral("!")
                                 + QStringLiteral("\r") + QStringLiteral("O lote de Matéria-Prima ")
                                 + texto(m_core.list().order("ID_ORDEM_PRODUCAO")) + QStringLiteral(", da Ordem de Produção ")
                                 + texto(m_core.list().order("ID_TABELA_PCP")) + QStringLiteral(" pertence ao SIF ")
                                 + sifLote + QStringLiteral("!"),
                             25);
    // Set here in every mode, whereas regraErroLeitor() sets it under its three conditions.
    s.erroUSB = true;
    m_core.TocarSom(1);
    s.v_erro = true;
    esquecerLoteEntrada();
    return true;
}

} // namespace korva::station
