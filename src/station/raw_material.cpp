/*
 * Connects raw material to production orders. One part reads two flags of the order line and sets
 * the station to label reader, scale or both. Others find the active hook-rail table of the
 * company or the started order matching a box's product, take it over when it is unambiguous and
 * refuse when several match. The last part offers the product's stock as labels and passes the
 * chosen one on as if it had been read. Results go into the shared state and the screen fields,
 * and product validation follows once the product field is filled.
 */
#include "station/station_core.h"

#include "db/query.h"
#include "platform/operator_interaction.h"
#include "services/mensagens.h"
#include "station/controls.h"
#include "station/label_values.h"
#include "station/query_rows.h"

#include <QStringList>

namespace korva::station {

using db::Query;

namespace {

// If the product has several lines in the table, the one with the lowest id supplies the flags.
const QString kFlagsDaOrdemSql = QStringLiteral(R"(SELECT /*PRG #5107*/ O.IGNORA_PESAGEM_CONFERENCIA, O.IGNORA_LEITURA_ETIQUETA
  FROM KORVA_PCP.ORDEM_PRODUCAO O
  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO
 WHERE O.ID_TABELA_PCP = CAST(:ID_TABELA_PCP AS numeric)
   AND P.CODIGO_PRODUTO = CAST(:CODIGO_PRODUTO AS numeric)
 ORDER BY O.ID_ORDEM_PRODUCAO
 LIMIT 1)");

// The newest hook-rail table of the company with an open production period.
const QString kOrdemTendalSql = QStringLiteral(R"(SELECT /*PRG #5107*/ MAX(T.ID_TABELA_PCP)
  FROM KORVA_PCP.TABELA_PCP T
 WHERE T.CODIGO_EMPRESA = CAST(:CODIGO_EMPRESA AS numeric)
   AND T.ORIGEM = 'T'
   AND EXISTS (SELECT 1 FROM KORVA_PCP.HISTORICO_HORAS_TABELA_PCP H
                WHERE H.ID_TABELA_PCP = T.ID_TABELA_PCP
                  AND H.SITUACAO = 'A'
                  AND H.DATA_FIM IS NULL))");

// The started order lines of the line and day whose product is the box's.
const QString kOrdemMateriaPrimaSql = QStringLiteral(R"(SELECT /*PRG #5107*/ * FROM (
SELECT 'O.P: ' || T.ID_TABELA_PCP || ' - ' || T.DESCRICAO || ', Matéria-Prima: ' || PR.DESCRICAO AS TEXTO,
       T.ID_TABELA_PCP, O.ID_ORDEM_PRODUCAO, PR.CODIGO_PRODUTO,
       CASE WHEN SUBSTR(KORVA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP__SITUACAO_TABELA_PCP(T.ID_TABELA_PCP), 1, 30) = 'Iniciada'
             AND COALESCE(SUBSTR(KORVA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP__SITUACAO_HISTORICO(T.ID_TABELA_PCP), 1, 1), 'X')
                 NOT IN ('A', 'E')
            THEN 'Programada'
            ELSE SUBSTR(KORVA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP__SITUACAO_TABELA_PCP(T.ID_TABELA_PCP), 1, 30)
       END AS SITUACAO_TABELA_PCP
  FROM KORVA_PCP.ORDEM_PRODUCAO O
  JOIN KORVA_PCP.TABELA_PCP T ON T.ID_TABELA_PCP = O.ID_TABELA_PCP
  JOIN KORVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO
 WHERE T.ID_LINHA_PRODUCAO = CAST(:ID_LINHA_PRODUCAO AS numeric)
   AND O.DATA = CAST(:DATA AS date)
   AND PR.CODIGO_PRODUTO = CAST(:CODIGO_PRODUTO AS numeric)
) Q
 WHERE Q.SITUACAO_TABELA_PCP = 'Iniciada'
 ORDER BY Q.ID_ORDEM_PRODUCAO)");

// The product's boxes still in stock, free and not weighed, per production table and per receipt.
const QString kLotesDoProdutoSql = QStringLiteral(R"(SELECT /*PRG #5107*/ * FROM (
SELECT LE.ID_TABELA_PCP AS "OP/RP", LE.DATA_PRODUCAO AS "Data Produção",
       TO_CHAR(SUM(LE.PESO), 'FM999G999D000') AS "Peso",
       'OP' || LPAD(LE.ID_TABELA_PCP::text, 9, '0') || LPAD(P.CODIGO_PRODUTO::text, 8, '0') AS "Etiqueta"
  FROM KORVA_PCP.LOTE_ENTRADA LE
  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = LE.SEQUENCIAL_PRODUTO
 WHERE P.CODIGO_PRODUTO = CAST(:CODIGO_PRODUTO AS numeric)
   AND LE.ID_TABELA_PCP IS NOT NULL
   AND LE.CANCELADO = 0
   AND LE.EXPEDIDO = 0
   AND LE.ID_ITEM_PEDIDO_LOTE IS NULL
   AND NOT EXISTS (SELECT 1 FROM KORVA_PEC.PESAGEM_DESOSSA PD WHERE PD.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA)
 GROUP BY LE.ID_TABELA_PCP, LE.DATA_PRODUCAO, P.CODIGO_PRODUTO
UNION ALL
SELECT I.ID_RECEPCAO_PRODUTO, LE.DATA_PRODUCAO,
       TO_CHAR(SUM(LE.PESO), 'FM999G999D000'),
       'RP' || LPAD(I.ID_RECEPCAO_PRODUTO::text, 9, '0') || LPAD(P.CODIGO_PRODUTO::text, 8, '0')
  FROM KORVA_PCP.LOTE_ENTRADA LE
  JOIN KORVA_VEN.ITEM_RECEPCAO_PRODUTO I ON I.ID_ITEM_RECEPCAO_PRODUTO = LE.ID_ITEM_RECEPCAO_PRODUTO
  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = LE.SEQUENCIAL_PRODUTO
 WHERE P.CODIGO_PRODUTO = CAST(:CODIGO_PRODUTO AS numeric)
   AND LE.CANCELADO = 0
   AND LE.EXPEDIDO = 0
   AND LE.ID_ITEM_PEDIDO_LOTE IS NULL
   AND NOT EXISTS (SELECT 1 FROM KORVA_PEC.PESAGEM_DESOSSA PD WHERE PD.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA)
 GROUP BY I.ID_RECEPCAO_PRODUTO, LE.DATA_PRODUCAO, P.CODIGO_PRODUTO
) LOTES
 ORDER BY 1, 2)");

} // namespace

// The movement form in the state must already be that of the new product; aceitaProduto stores it
// before calling. Two answers decide the mode: labels and weight give ModoLeitorBalanca, labels
// alone ModoLeitor, and no labels ModoBalanca.
void StationCore::DefineFormaEntradaProduto()
{
    Query flags(kFlagsDaOrdemSql);
    flags.bind(QStringLiteral("ID_TABELA_PCP"), m_list.idTabelaPcp())
        .bind(QStringLiteral("CODIGO_PRODUTO"), valores::codigoNumerico(m_view.text(ctl::Edit3)));
    const Row linha = fetchRow(flags);
    // Without an order line the row is empty and both flags read as zero, which is not 1. The
    // default is therefore reading labels and checking the weight, except for movement form S,
    // which never reads labels.
    const bool leEtiquetas = linha.value(QStringLiteral("IGNORA_LEITURA_ETIQUETA")).toInt() != 1
                             && m_state.vFormaMovimentacao != u"S";
    // Matters only when labels are read. Without labels the scale mode is chosen even if the order
    // ignores the weight check, as the scale is then the only input left.
    const bool conferePeso = linha.value(QStringLiteral("IGNORA_PESAGEM_CONFERENCIA")).toInt() != 1;
    // With this protocol the check box keeps its state in the two single-input modes; the combined
    // mode does not look at the protocol.
    const bool prix = m_scales.parametros().protocoloBalancaPrix == 1;
    const bool automaticaVisivel = m_view.visible(ctl::CheckBox1);

    if (leEtiquetas && conferePeso) {
        setModo(ModoLeitorBalanca);
        m_view.setVisible(ctl::B_ConfLeitor, true);
        m_view.setCaption(ctl::lblAguardandoPesagem, QStringLiteral("Aguardando Pesagem"));
        // Only unlocks the box. Whether it is checked stays as it was, which may be the value
        // forced by an earlier product.
        if (automaticaVisivel)
            m_view.setEnabled(ctl::CheckBox1, true);
    } else if (leEtiquetas) {
        setModo(ModoLeitor);
        m_view.setVisible(ctl::B_ConfLeitor, true);
        m_view.setCaption(ctl::lblAguardandoPesagem, QString());
        if (automaticaVisivel && !prix) {
            // Checked and locked, so the operator cannot turn it off while labels are the only
            // input. The scale mode also checks it but leaves it open to change.
            m_view.setChecked(ctl::CheckBox1, true);
            m_view.setEnabled(ctl::CheckBox1, false);
        }
    } else {
        setModo(ModoBalanca);
        m_view.setVisible(ctl::B_ConfLeitor, false);
        m_view.setCaption(ctl::lblAguardandoPesagem, QString());
        if (automaticaVisivel && !prix) {
            m_view.setEnabled(ctl::CheckBox1, true);
            m_view.setChecked(ctl::CheckBox1, true);
        }
    }
}

// Answers whether weighing or reversing can go on, and keeps the table's id in the state for what
// follows. The operator is told about a failure here, so a caller only has to stop on false.
bool StationCore::LocalizaOrdemTendalAtiva()
{
    Query tendal(kOrdemTendalSql);
    tendal.bind(QStringLiteral("CODIGO_EMPRESA"), m_list.codigoEmpresa());
    const QVariant idTabela = tendal.scalar();
    // MAX over no rows still returns one row holding null, so the null test is what tells that no
    // table is active.
    if (!idTabela.isNull()) {
        m_state.id_tabela_pcp_tendal = idTabela.toDouble();
        return true;
    }
    TocarSom(1);
    services::ExibirMensagem(QStringLiteral("Não é possível iniciar/estornar a pesagem! \rNão existe Ordem de Produção "
                                            "Tendal ativa  para a empresa ")
                                 + QString::number(m_list.codigoEmpresa()) + QStringLiteral(" !"),
                             27);
    // Cleared so that the id found by an earlier call is not mistaken for an active table.
    m_state.id_tabela_pcp_tendal = 0;
    return false;
}

// Exactly one started order is taken over, several are refused, and none passes silently with the
// screen unchanged. With erroUSB set, several matches are also passed over without a message.
void StationCore::LocalizaOrdemMateriaPrima(double codigoProdutoCaixa)
{
    if (m_list.parametro("LOCALIZA_MATERIA_PRIMA_DESOSSA") != 1)
        return;
    // A table reported as started but whose history status is not A or E is relabelled as
    // programmed and filtered out. A null history status becomes X first, because NOT IN with null
    // would be neither true nor false and the table would stay listed as started.
    Query ordens(kOrdemMateriaPrimaSql);
    ordens.bind(QStringLiteral("ID_LINHA_PRODUCAO"), m_list.idLinhaProducao())
        .bind(QStringLiteral("DATA"), m_list.data())
        .bind(QStringLiteral("CODIGO_PRODUTO"), codigoProdutoCaixa);
    const QList<Row> linhas = fetchRows(ordens);
    if (linhas.size() == 1)
        assumeOrdemMateriaPrima(linhas.first());
    else if (linhas.size() > 1 && !m_state.erroUSB)
        recusaVariasOrdensMateriaPrima(linhas);
}

void StationCore::assumeOrdemMateriaPrima(const Row& ordem)
{
    // Kept before the order is chosen, since that step may empty the field and the typed product
    // would be lost.
    const QString produtoDigitado = m_view.text(ctl::Edit3);
    // During pallet validation the order in use stays; only the product field is filled and
    // validated.
    if (!m_state.ValidandoPallet) {
        const double idOrdem = ordem.value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble();
        cmbOrdemProducaoClick(idOrdem);
        // The position is searched by order id, because the rows found by the query have no
        // relation to the positions in the combo box. An id not in the list leaves the selection
        // as it is.
        for (int i = 0; i < m_ordens.size(); ++i)
            if (m_ordens[i].value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble() == idOrdem)
                m_view.setIndex(ctl::cmbOrdemProducao, i);
        m_view.setCaption(ctl::lblTabelaPcp, ordem.value(QStringLiteral("ID_TABELA_PCP")).toString());
    }
    // Choosing the order may have cleared the field; a product typed for reclassification stays.
    if (m_list.parametro("RECLAS_PRODUTOS_ENTR_DESOSSA") == 0 || produtoDigitado.trimmed().isEmpty())
        m_view.setText(ctl::Edit3, ordem.value(QStringLiteral("CODIGO_PRODUTO")).toString());
    else
        m_view.setText(ctl::Edit3, produtoDigitado);
    // Runs last because it has to see the final content of the product field, whichever of the two
    // texts was put there.
    m_later.validaProduto();
}

// The message names each candidate order so that the operator can tell them apart. Everything read
// from the box is then discarded, and the label field is enabled for the next reading.
void StationCore::recusaVariasOrdensMateriaPrima(const QList<Row>& ordens)
{
    QStringList textos;
    for (const Row& ordem : ordens)
        textos << ordem.value(QStringLiteral("TEXTO")).toString();
    services::ExibirMensagem(QStringLiteral("Operação não Permitida! Existem mais de uma OP Ativa para a Matéria-Prima ")
                                 + textos.join(QStringLiteral(",\n")),
                             20);
    m_view.setText(ctl::Edit6, QString());
    m_state.CodBarra.clear();
    m_view.setEnabled(ctl::Edit6, true);
    LimpaDados();
    // A read-only field is emptied explicitly, since the operator has no way to correct it by
    // hand.
    if (m_view.readOnly(ctl::Edit3))
        m_view.setText(ctl::Edit3, QString());
    // Set as the last step, after LimpaDados, so that the clean-up cannot leave the refusal
    // unmarked.
    m_state.v_erro = true;
}

void StationCore::btnOpClick()
{
    const QString produto = m_view.text(ctl::Edit3).trimmed();
    if (produto.isEmpty()) {
        platform::operatorInteraction().warning(QStringLiteral("Atenção! É necessário informar o produto. "));
        return;
    }
    m_view.focus(ctl::Edit6);
    // The list is grouped by table or receipt and production date, not by box. Its label is a
    // two-letter prefix, nine digits and eight digits: table 1234 with product 567 gives
    // OP00000123400000567, and a receipt begins with RP instead.
    const QVariant etiqueta = m_screen.pesquisar(kLotesDoProdutoSql, {{QStringLiteral("CODIGO_PRODUTO"), valores::codigoNumerico(produto)}},
                                        4, 1, 1);
    // Without a choice nothing is read; the focus has already moved to the label field, ready for
    // a reader.
    if (etiqueta.isNull())
        return;
    m_view.setText(ctl::Edit6, etiqueta.toString());
    // The label goes through the barcode handling with the same text shown in the field, so a
    // chosen group and a read label follow one path.
    m_later.LerCodigoBarraAcumulado(etiqueta.toString());
}

} // namespace korva::station
