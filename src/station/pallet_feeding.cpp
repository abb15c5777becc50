/*
 * Turns one scanned label into the boxes it stands for and either consumes them at once or loads
 * them for a single weighing. A pallet label first goes through the hook-rail load; when that
 * declines and the mode allows it, the boxes are fed one by one through the box label reading
 * inside a transaction. A grouped-by-lot label fills its own set and may switch the selected
 * production order. The steps communicate through the shared StationState: CodBarra carries the
 * label in, v_erro carries a refusal out, and Pesando is raised once a set is loaded.
 */
#include "station/pallet_feeding.h"

#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"
#include "db/transaction.h"
#include "platform/operator_interaction.h"
#include "services/mensagens.h"
#include "station/controls.h"
#include "station/destination_checks.h"
#include "station/label_reading.h"
#include "station/label_values.h"
#include "station/query_rows.h"
#include "station/station_core.h"

namespace korva::station {

using db::Query;
using valores::texto;

namespace {

// The pallet's boxes that no weighing consumed yet, by product code; whether each product's
// material belongs to the order's family (always, without yield control).
const QString kPalletSql = QStringLiteral(R"(SELECT /*PRG #5107*/ LE.NUMERO_CAIXA, LE.ID_PALLET, LE.ID_LOTE_ENTRADA,
       P.CODIGO_PRODUTO, LE.PESO, SUM(LE.PESO) OVER () AS PESO_TOTAL,
       CASE WHEN COALESCE(C.UTILIZA_RENDIMENTO, 0) = 0 THEN 1
            WHEN EXISTS (SELECT 1 FROM KORVA_PCP.FAMILIA_MATERIA_PRIMA F
                          WHERE F.ID_FAMILIA = CAST(:ID_FAMILIA AS numeric)
                            AND F.CODIGO_MATERIAL = P.CODIGO_MATERIAL) THEN 1 END AS EXISTE_PRODUTO_RENDIMENTO
  FROM KORVA_PCP.LOTE_ENTRADA LE
  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = LE.SEQUENCIAL_PRODUTO
  LEFT JOIN KORVA.CONFIG_KORVA C ON TRUE
 WHERE LE.ID_PALLET = CAST(:ID_PALLET AS numeric)
   AND NOT EXISTS (SELECT 1 FROM KORVA_PEC.PESAGEM_DESOSSA PD WHERE PD.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA)
 ORDER BY P.CODIGO_PRODUTO, LE.ID_LOTE_ENTRADA)");

// Counts the pallet's boxes whose product line has origin 'T'. alimentarPalletTendal compares it
// with the number of pending boxes: 10 pending and a count of 10 is a hook-rail pallet, while one
// box from another line gives 9 and the pallet is not loaded as such.
const QString kValidaPalletTendalSql = QStringLiteral(R"(SELECT /*PRG #5107*/ COUNT(1) AS QTDE
  FROM KORVA_PCP.LOTE_ENTRADA LE
  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = LE.SEQUENCIAL_PRODUTO
  JOIN KORVA_VEN.LINHA LI ON LI.SEQUENCIAL_LINHA = P.SEQUENCIAL_LINHA
 WHERE LE.ID_PALLET = CAST(:ID_PALLET AS numeric) AND LI.ORIGEM = 'T')");

// Only the branch whose kind equals :TIPO returns rows, so one statement serves both label kinds.
// A trace id of 0 makes the column compare with itself, which switches that filter off. With boxes
// of 10 and 15 on one pallet and 20 on another, PESO_TOTAL_PALLET is 25, 25 and 20, and PESO_TOTAL
// is 45 on all three rows.
const QString kPalletAgrupadoSql = QStringLiteral(R"(SELECT /*PRG #5107*/ X.*,
       SUM(X.PESO) OVER (PARTITION BY X.ID_PALLET) AS PESO_TOTAL_PALLET, SUM(X.PESO) OVER () AS PESO_TOTAL
  FROM (SELECT 'OP' AS TIPO, LE.NUMERO_CAIXA, LE.DATA_PRODUCAO, COALESCE(LE.ID_PALLET, 0) AS ID_PALLET,
               LE.ID_LOTE_ENTRADA, P.CODIGO_PRODUTO, LE.PESO
          FROM KORVA_PCP.LOTE_ENTRADA LE
          JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = LE.SEQUENCIAL_PRODUTO
         WHERE CAST(:TIPO AS varchar) = 'OP' AND LE.ID_TABELA_PCP = CAST(:ID_CHAVE AS numeric)
           AND P.CODIGO_PRODUTO = CAST(:CODIGO_PRODUTO AS numeric)
           AND LE.EXPEDIDO = 0 AND LE.CANCELADO = 0
           AND COALESCE(LE.ID_RASTREIO_ORIGEM, 0) = CASE WHEN CAST(:ID_RASTREIO_ORIGEM AS numeric) = 0
                   THEN COALESCE(LE.ID_RASTREIO_ORIGEM, 0) ELSE CAST(:ID_RASTREIO_ORIGEM AS numeric) END
        UNION ALL
        SELECT 'RP', LE.NUMERO_CAIXA, LE.DATA_PRODUCAO, I.ID_RECEPCAO_PRODUTO, LE.ID_LOTE_ENTRADA,
               P.CODIGO_PRODUTO, LE.PESO
          FROM KORVA_PCP.LOTE_ENTRADA LE
          JOIN KORVA_VEN.ITEM_RECEPCAO_PRODUTO I ON I.ID_ITEM_RECEPCAO_PRODUTO = LE.ID_ITEM_RECEPCAO_PRODUTO
          JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = LE.SEQUENCIAL_PRODUTO
         WHERE CAST(:TIPO AS varchar) = 'RP' AND I.ID_RECEPCAO_PRODUTO = CAST(:ID_CHAVE AS numeric)
           AND P.CODIGO_PRODUTO = CAST(:CODIGO_PRODUTO AS numeric)
           AND LE.EXPEDIDO = 0 AND LE.CANCELADO = 0
           AND COALESCE(LE.ID_RASTREIO_ORIGEM, 0) = CASE WHEN CAST(:ID_RASTREIO_ORIGEM AS numeric) = 0
                   THEN COALESCE(LE.ID_RASTREIO_ORIGEM, 0) ELSE CAST(:ID_RASTREIO_ORIGEM AS numeric) END) X
 ORDER BY X.DATA_PRODUCAO, X.ID_PALLET, X.ID_LOTE_ENTRADA)");

// Finds the order of a PCP table, product and date. The terminal must be assigned to the order
// only when CONTROLA_PRODUCAO_TERMINAL is non-zero; null counts as zero and lets the order of any
// terminal through.
const QString kOrdemDoLoteSql = QStringLiteral(R"(SELECT /*PRG #5107*/ OP.ID_ORDEM_PRODUCAO
  FROM KORVA_PCP.ORDEM_PRODUCAO OP
 WHERE OP.ID_TABELA_PCP = CAST(:ID_TABELA_PCP AS numeric)
   AND OP.SEQUENCIAL_PRODUTO = CAST(:SEQUENCIAL_PRODUTO AS numeric)
   AND OP.DATA = CAST(:DATA_DESOSSA AS date)
   AND (COALESCE(CAST(:CONTROLA_PRODUCAO_TERMINAL AS numeric), 0) = 0
        OR EXISTS (SELECT 1 FROM KORVA_PCP.ORDEM_PRODUCAO_TERMINAL T
                     JOIN KORVA_PCP.PARAMETRO_BALANCA B ON B.ID_PARAMETRO_BALANCA = T.ID_PARAMETRO_BALANCA
                    WHERE T.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO AND B.ESTACAO = CAST(:TERMINAL AS varchar))))");

const QString kCaixaConsumidaSql = QStringLiteral(
    "SELECT /*PRG #5107*/ CANCELADO FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = CAST(:ID_LOTE_ENTRADA AS numeric)");

// A consumed box is recognised by CANCELADO = 1 on its lot entry. leituraPalletComum asks this
// after each box, because a box can stay unconsumed without v_erro being raised.
bool caixaConsumida(const QVariant& idLoteEntrada)
{
    return Query(kCaixaConsumidaSql).bind(QStringLiteral("ID_LOTE_ENTRADA"), idLoteEntrada).scalar().toInt() == 1;
}

const QString kDesmontarPalletSql =
    QStringLiteral("SELECT /*PRG #5107*/ korva_pcp.pkg_pallet__desmontar_pallet(CAST(:ID_PALLET AS numeric), 1)");

// A label's number part: digits only, else the conversion fails as the label's own error.
double numeroDoRotulo(const QString& parte)
{
    // The conversion is decimal, so leading zeros are harmless: "00012" gives 12. An empty part
    // fails as well, which stops a truncated label before any query runs with it.
    bool ok = false;
    const qlonglong valor = parte.trimmed().toLongLong(&ok);
    if (!ok)
        throw db::DbError(QStringLiteral("'%1' is not a valid integer value").arg(parte));
    // Ids travel as double throughout this class; whole numbers up to 2^53 keep their exact value,
    // so comparing ids with == works within that range.
    return double(valor);
}

// Serves the rows of both the pallet and the grouped query. kPalletSql selects no
// PESO_TOTAL_PALLET, so that field has a meaning only in the grouped set.
CaixaDoConjunto caixaDaLinha(const Row& r)
{
    CaixaDoConjunto c;
    c.CODIGO_PRODUTO = texto(r.value(QStringLiteral("CODIGO_PRODUTO")));
    c.CODBAR_ETIQUETA = r.value(QStringLiteral("NUMERO_CAIXA")).toString();
    c.PESO_LOTE_ENTRADA = r.value(QStringLiteral("PESO")).toDouble();
    c.PESO_TOTAL = r.value(QStringLiteral("PESO_TOTAL")).toDouble();
    c.ID_ETIQUETA = r.value(QStringLiteral("ID_LOTE_ENTRADA")).toDouble();
    c.ID_PALLET = r.value(QStringLiteral("ID_PALLET")).toDouble();
    c.PESO_TOTAL_PALLET = r.value(QStringLiteral("PESO_TOTAL_PALLET")).toDouble();
    return c;
}

// The text tells the operator that the process was cancelled, so call this only after the rollback
// has been done.
void mostraErro(const std::exception& erro)
{
    const auto* dbErro = dynamic_cast<const db::DbError*>(&erro);
    const QString texto = dbErro ? dbErro->message() : QString::fromUtf8(erro.what());
    platform::operatorInteraction().error(
        texto + QStringLiteral("\nProblemas ao confirmar processo. Processo cancelado!"), QStringLiteral(".:: Erro ::."));
}

} // namespace

// Only references are kept: the three collaborators must outlive this object.
PalletFeeding::PalletFeeding(StationCore& core, DestinationChecks& destino, LabelReading& leitura)
    : m_core(core), m_destino(destino), m_leitura(leitura)
{
}

void PalletFeeding::desmontarPallet(double idPallet)
{
    Query(kDesmontarPalletSql).bind(QStringLiteral("ID_PALLET"), idPallet).exec();
}

// Empties the typed label and its copy in CodBarra together, so the two cannot disagree on the
// next reading. The field is enabled before canFocus is asked, since the answer may depend on it.
void PalletFeeding::reiniciaEntrada()
{
    ControlView& v = m_core.view();
    v.setEnabled(ctl::Edit6, true);
    v.setText(ctl::Edit6, QString());
    m_core.state().CodBarra.clear();
    if (v.canFocus(ctl::Edit6))
        v.focus(ctl::Edit6);
}

// Tries the hook-rail load first and falls back to the ordinary pallet reading only when that
// returns false. ValidandoPallet goes up before the load, which already runs the product check
// through Edit3Exit.
void PalletFeeding::lerEtiquetaPallet()
{
    StationState& s = m_core.state();
    // The order chosen before the pallet: the hook-rail load below may select another.
    const double ordemAnterior = m_core.list().idOrdemProducao();
    s.ValidandoPallet = true;
    s.vLendoPalletTendal = alimentarPalletTendal();
    s.vLendoPallet = true;
    // The load raises an error on a label without a number, so a CodBarra that is empty here was
    // cleared during the load and holds no pallet id to go on with.
    if (s.vLendoPalletTendal || s.CodBarra.isEmpty())
        return;
    // Stock control version 1 demands reader mode right here. Other versions go on, and for
    // version 2 leituraPalletComum tests the mode again after each box's product has been checked.
    if (m_core.modo() == ModoLeitor || s.versaoControleEstoque != 1) {
        leituraPalletComum(ordemAnterior);
        return;
    }
    m_core.TocarSom(1);
    services::ExibirMensagem(QStringLiteral("É Necessário informar a Forma de Entrada Leitor para a leitura de Pallet! "), 20);
    reiniciaEntrada();
}

// Grouped labels need the reader-and-scale mode because their boxes share one weighing. In another
// mode the input is reset and vLendoPalletAgrupadoPorLote keeps its previous value.
void PalletFeeding::lerEtiquetaAgrupadaPorLote()
{
    StationState& s = m_core.state();
    if (m_core.modo() == ModoLeitorBalanca) {
        s.vLendoPalletAgrupadoPorLote = alimentarPalletAgrupadoPorLote();
        return;
    }
    m_core.TocarSom(1);
    services::ExibirMensagem(QStringLiteral("É Necessário informar a Forma de Entrada Leitor e Balança para a leitura de "
                                            "Produtos Agrupados por Lote! "),
                             20);
    reiniciaEntrada();
}

// The combo index is the position in m_core.ordens(), so the two must stay in the same order: id
// 30 in 10, 30, 40 selects index 1. An id not in the list leaves the index alone, but the order is
// still made current and the click handler still runs.
void PalletFeeding::selecionaOrdem(double idOrdemProducao)
{
    const QList<Row>& ordens = m_core.ordens();
    for (int i = 0; i < ordens.size(); ++i)
        if (ordens[i].value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble() == idOrdemProducao)
            m_core.view().setIndex(ctl::cmbOrdemProducao, i);
    m_core.list().setCurrentOrder(idOrdemProducao);
    m_core.cmbOrdemProducaoClick(idOrdemProducao);
}

// Every pending box of the pallet read as its own label, in one transaction: a refused box or an
// error rolls the whole pallet back; otherwise the pallet is dismantled and committed.
void PalletFeeding::leituraPalletComum(double ordemAnterior)
{
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    ListContext& list = m_core.list();
    // Drops the leading "P": "P1234" becomes "1234". It is taken now because CodBarra is
    // overwritten with each box number further down.
    const QString idTexto = s.CodBarra.trimmed().mid(1);

    Query pallet(kPalletSql);
    pallet.bind(QStringLiteral("ID_PALLET"), numeroDoRotulo(idTexto)).bind(QStringLiteral("ID_FAMILIA"), list.order("ID_FAMILIA"));
    const QList<Row> caixas = fetchRows(pallet);

    QStringList foraDaFamilia;
    // Checks the products of the whole pallet before the transaction opens, so a refusal here has
    // nothing to undo.
    for (const Row& caixa : caixas) {
        v.setText(ctl::Edit3, texto(caixa.value(QStringLiteral("CODIGO_PRODUTO"))));
        m_destino.Edit3Exit();
        if (m_core.modo() != ModoLeitor && s.versaoControleEstoque == 2) {
            m_core.TocarSom(1);
            services::ExibirMensagem(QStringLiteral("É Necessário Informar Ignorar Pesagem na Matéria-Prima da O.P, para a "
                                                    "leitura de Pallet! "),
                                     20);
            reiniciaEntrada();
            s.v_erro = true;
            // v_erro carries this refusal past the loop: unless a product outside the family was
            // already found, the v_erro test after the transaction opens ends the reading and
            // refreshes the screen.
            break;
        }
        const QString codigo = texto(caixa.value(QStringLiteral("CODIGO_PRODUTO")));
        // The query sorts by product code, so comparing with the last entry is enough to list each
        // product once: 10, 10, 20 gives "10, 20". Changing that ORDER BY would bring repeats into
        // the message.
        if (caixa.value(QStringLiteral("EXISTE_PRODUTO_RENDIMENTO")).toInt() != 1
            && (foraDaFamilia.isEmpty() || foraDaFamilia.last() != codigo))
            foraDaFamilia << codigo;
    }
    if (!foraDaFamilia.isEmpty()) {
        m_core.TocarSom(1);
        services::ExibirMensagem(QStringLiteral("O(s) Produto(s) ") + foraDaFamilia.join(QStringLiteral(", "))
                                     + QStringLiteral(" não pertence à Família ") + list.orderText("DESC_FAMILIA"),
                                 27);
        reiniciaEntrada();
        selecionaOrdem(ordemAnterior);
        s.ValidandoPallet = false;
        return;
    }
    s.ValidandoPallet = false;
    // The query returns only boxes no weighing has consumed, so this covers an unknown pallet as
    // well as one whose boxes are all used. The code after it relies on at least one box.
    if (caixas.isEmpty()) {
        m_core.TocarSom(1);
        services::ExibirMensagem(QStringLiteral("Não foi encontrado o Pallet ") + idTexto
                                     + QStringLiteral(", verifique se o mesmo foi desmontado!"),
                                 16);
        reiniciaEntrada();
        return;
    }

    db::Transaction transacao(db::database());
    // Stays false until the commit at the end, so a rolled back pallet is not reported as
    // recorded.
    m_leitura.gancheiraGravada = false;
    s.lendo_pallet = true;
    // Lowers lendo_pallet on each way out, the early returns and exceptions included. Being
    // declared after transacao, it is destroyed before it.
    struct FimLeitura {
        StationState& s;
        ~FimLeitura() { s.lendo_pallet = false; }
    } fim{s};
    if (s.v_erro) {
        transacao.rollback();
        m_core.AtualizaGrids();
        m_core.LimpaDados();
        return;
    }
    try {
        for (const Row& caixa : caixas) {
            // Puts the box in place as if its own label had been scanned: CodBarra, the field and
            // the lot entry id must all be set before LerEtiquetaCaixa runs.
            s.CodBarra = caixa.value(QStringLiteral("NUMERO_CAIXA")).toString();
            v.setText(ctl::Edit6, s.CodBarra);
            s.id_lote_entrada = caixa.value(QStringLiteral("ID_LOTE_ENTRADA")).toDouble();
            m_leitura.LerEtiquetaCaixa();
            // A box the confirm left in stock (refused, printer not answering, not armed) keeps
            // the whole pallet in stock.
            if (!s.v_erro && !caixaConsumida(caixa.value(QStringLiteral("ID_LOTE_ENTRADA"))))
                s.v_erro = true;
            // One refused box ends the reading: if the second of three is refused, the first is
            // rolled back and the third is never read. The break also skips the clearing below, so
            // the refused number is still in CodBarra when the rollback runs.
            if (s.v_erro)
                break;
            s.CodBarra.clear();
            v.setText(ctl::Edit6, QString());
        }
        if (!s.v_erro)
            desmontarPallet(caixas.first().value(QStringLiteral("ID_PALLET")).toDouble());
    } catch (const std::exception& erro) {
        // Rolls back before the message is shown, so the transaction is not held open while the
        // operator reads it.
        transacao.rollback();
        mostraErro(erro);
        s.v_erro = true;
        m_core.AtualizaGrids();
        m_core.LimpaDados();
        return;
    }
    if (s.v_erro) {
        transacao.rollback();
        m_core.AtualizaGrids();
        m_core.LimpaDados();
    } else {
        transacao.commit();
        m_leitura.gancheiraGravada = true;
    }
}

// Returns true only when a hook-rail set was loaded; false covers both an ordinary pallet and a
// refusal, which v_erro tells apart. The product field and the lot entry are updated in either
// case, before the label and mode are tested.
bool PalletFeeding::alimentarPalletTendal()
{
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    ListContext& list = m_core.list();
    const QString etiqueta = s.CodBarra.trimmed();

    Query pallet(kPalletSql);
    pallet.bind(QStringLiteral("ID_PALLET"), numeroDoRotulo(etiqueta.mid(1)))
        .bind(QStringLiteral("ID_FAMILIA"), list.order("ID_FAMILIA"));
    const QList<Row> caixas = fetchRows(pallet);
    if (!caixas.isEmpty()) {
        v.setText(ctl::Edit3, texto(caixas.first().value(QStringLiteral("CODIGO_PRODUTO"))));
        m_destino.abrirLoteEntrada(caixas.first().value(QStringLiteral("NUMERO_CAIXA")).toString());
    } else {
        v.setText(ctl::Edit3, QString());
        m_destino.fecharLoteEntrada();
    }
    // Runs after the product and the lot entry have been set or cleared together, so the check
    // sees both from the same box. The mode is read only afterwards.
    m_destino.Edit3Exit();
    if (!etiqueta.startsWith(u'P') || m_core.modo() != ModoLeitorBalanca)
        return false;

    cdsPalletTendal.clear();
    if (caixas.isEmpty()) {
        recusaConjunto(QStringLiteral("Pallet não Encontrado!"));
        return false;
    }
    Query valida(kValidaPalletTendalSql);
    valida.bind(QStringLiteral("ID_PALLET"), caixas.first().value(QStringLiteral("ID_PALLET")));
    if (valida.scalar().toInt() != caixas.size())
        return false;
    // From here the first box's number replaces the pallet label. This must wait until the load is
    // certain, because leituraPalletComum takes the pallet id from CodBarra when this method
    // returns false.
    s.CodBarra = caixas.first().value(QStringLiteral("NUMERO_CAIXA")).toString().trimmed();
    // Each row goes in ahead of the current one: the set ends in the reverse of the query's order.
    for (const Row& caixa : caixas)
        cdsPalletTendal.prepend(caixaDaLinha(caixa));
    s.Pesando = true;
    return true;
}

// Refuses a set without clearing the input, unlike reiniciaEntrada. erroUSB is raised only with
// CheckBox2 ticked, a reader mode active and a keyboard-type reader; v_erro is raised in all
// cases.
void PalletFeeding::recusaConjunto(const QString& mensagem)
{
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    services::ExibirMensagem(mensagem, 20);
    const int modo = m_core.modo();
    if (v.checked(ctl::CheckBox2) && (modo == ModoLeitor || modo == ModoLeitorBalanca) && m_core.tipoLeitorTeclado())
        s.erroUSB = true;
    m_core.TocarSom(1);
    s.v_erro = true;
}

bool PalletFeeding::alimentarPalletAgrupadoPorLote()
{
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    ListContext& list = m_core.list();
    const QString etiqueta = s.CodBarra.trimmed();
    // The label has fixed positions: 2 characters of kind, 9 of key, 8 of product.
    // "OP00000123400005678" gives kind OP, key 1234 and product 5678. A part that is not a number
    // raises an error before the query.
    const QString tipo = etiqueta.left(2);
    const double chave = numeroDoRotulo(etiqueta.mid(2, 9));
    const double produto = numeroDoRotulo(etiqueta.mid(11, 8));
    // Stays 0, meaning no trace filter, when the selected order is not in the list or has no
    // tracked receipt item. It comes from the order selected before this label, as the switch
    // below happens later.
    double rastreio = 0;
    for (const Row& ordem : m_core.ordens())
        if (ordem.value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble() == list.idOrdemProducao())
            rastreio = ordem.value(QStringLiteral("ID_RECEPCAO_ITEM_RASTREADO")).toDouble();

    Query query(kPalletAgrupadoSql);
    query.bind(QStringLiteral("TIPO"), tipo)
        .bind(QStringLiteral("ID_CHAVE"), chave)
        .bind(QStringLiteral("CODIGO_PRODUTO"), produto)
        .bind(QStringLiteral("ID_RASTREIO_ORIGEM"), rastreio);
    const QList<Row> caixas = fetchRows(query);
    if (!caixas.isEmpty()) {
        v.setText(ctl::Edit3, texto(caixas.first().value(QStringLiteral("CODIGO_PRODUTO"))));
        // The opened lot entry supplies SEQUENCIAL_PRODUTO, which the grouped query does not
        // select and the order lookup needs.
        const Row& caixa = m_destino.abrirLoteEntrada(caixas.first().value(QStringLiteral("NUMERO_CAIXA")).toString());
        if (!caixa.isEmpty()) {
            Query ordem(kOrdemDoLoteSql);
            ordem.bind(QStringLiteral("ID_TABELA_PCP"), chave)
                .bind(QStringLiteral("SEQUENCIAL_PRODUTO"), caixa.value(QStringLiteral("SEQUENCIAL_PRODUTO")))
                .bind(QStringLiteral("DATA_DESOSSA"), list.data())
                .bind(QStringLiteral("TERMINAL"), list.nomeTerminal())
                .bind(QStringLiteral("CONTROLA_PRODUCAO_TERMINAL"), list.parametro("CONTROLA_PRODUCAO_TERMINAL"));
            const Row encontrada = fetchRow(ordem);
            if (!encontrada.isEmpty() && !s.ValidandoPallet) {
                const double id = encontrada.value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble();
                const QList<Row>& ordens = m_core.ordens();
                // The order is switched only if it is among those on screen; otherwise the current
                // one stays. Unlike selecionaOrdem, this does not run the combo's click handler,
                // so the PCP table caption is updated here.
                for (int i = 0; i < ordens.size(); ++i)
                    if (ordens[i].value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble() == id) {
                        list.setCurrentOrder(id);
                        v.setIndex(ctl::cmbOrdemProducao, i);
                        v.setCaption(ctl::lblTabelaPcp, texto(ordens[i].value(QStringLiteral("ID_TABELA_PCP"))));
                    }
            }
        }
    } else {
        v.setText(ctl::Edit3, QString());
        m_destino.fecharLoteEntrada();
    }
    m_destino.Edit3Exit();

    // Tares left from an earlier weighing are reset before the new set is weighed, and the
    // displayed tare and net weight follow when either field is visible.
    v.setValue(ctl::NumEdit1, 0);
    v.setValue(ctl::edtTaraGancheira, 0);
    if (v.visible(ctl::NumEdit1) || v.visible(ctl::edtTaraGancheira)) {
        m_core.mostraTara();
        m_core.mostraLiquido();
    }
    if (!(etiqueta.startsWith(QStringLiteral("OP")) || etiqueta.startsWith(QStringLiteral("RP")))
        || m_core.modo() != ModoLeitorBalanca)
        return false;

    s.vTipoEtqAgrupadaPorLote = tipo;
    cdsPalletAgrupadoPorLote.clear();
    if (caixas.isEmpty()) {
        recusaConjunto(QStringLiteral("Pallet não Encontrado!"));
        return false;
    }
    // The window sum repeats the same total on each row, so the first row is enough. A total of
    // zero or less leaves no weight to share out.
    if (caixas.first().value(QStringLiteral("PESO_TOTAL")).toDouble() <= 0) {
        recusaConjunto(QStringLiteral("Não Existe(m) mais Etiqueta(s) para ser(em) lida(s) nesta O.P. Por favor verifique!"));
        return false;
    }
    // Appending keeps the query's order, oldest production date first, whereas the hook-rail set
    // ends up reversed.
    for (const Row& caixa : caixas)
        cdsPalletAgrupadoPorLote.append(caixaDaLinha(caixa));
    s.Pesando = true;
    return true;
}

} // namespace korva::station
