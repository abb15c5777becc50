/*
 * Records one scale weight against a set of boxes, in one of two ways. A hanging pallet has the
 * weight shared among its boxes in proportion; a set grouped by lot yields one matching box, or
 * enough boxes to be divided into the weighed box and a rest. Both ways load a box into the
 * station state, validate its label, fetch the product limits and a new id, and then record.
 * Failures travel through the shared v_erro flag or an exception, and either one rolls back the
 * transaction around the whole set.
 */
#include "station/set_confirms.h"

#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"
#include "db/transaction.h"
#include "platform/formats.h"
#include "platform/operator_interaction.h"
#include "services/mensagens.h"
#include "services/server_utilities.h"
#include "station/confirm.h"
#include "station/controls.h"
#include "station/label_reading.h"
#include "station/piece_recording.h"
#include "station/query_rows.h"
#include "station/station_core.h"

#include <cfenv>
#include <cmath>

namespace korva::station {

using db::Query;

namespace {

// The one-row subselect with a left join returns a row, and so an id, even when the product is
// unknown; its weight and sequence are then null. Each execution uses up a sequence number.
const QString kProdutoEIdSql = QStringLiteral(
    "SELECT /*PRG #5107*/ nextval('korva_pec.sq_pesagem_desossa') AS id_pesagem_desossa,\n"
    "       p.peso_bruto, p.sequencial_produto\n"
    "  FROM (SELECT 1) x LEFT JOIN korva_ven.produto p ON p.codigo_produto = CAST(:PRODUTO AS numeric)");

// The split templates: the lot entries listed under the IN-list key become the weighed box and
// the box of the rest.
const QString kDivideProducaoSql = QStringLiteral(
    "SELECT /*PRG #5107*/ korva_pcp.pkg_lote_entrada__dividir_caixas(\n"
    "    ARRAY(SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 43 /* ClausulaIN */),\n"
    "    CAST(:ID_NOVO AS numeric), CAST(:NOVO_PESO AS numeric))");
// Takes the same parameters as the production split. The key written in both texts has to equal
// kChaveCaixasDivididas, under which divide lists the boxes.
const QString kDivideRecepcaoSql = QStringLiteral(
    "SELECT /*PRG #5107*/ korva_ven.pkg_item_recepcao_produto__dividir_caixas(\n"
    "    ARRAY(SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 43 /* ClausulaIN */),\n"
    "    CAST(:ID_NOVO AS numeric), CAST(:NOVO_PESO AS numeric))");

// TIPO switches one half of the union on: OP finds the new box by its own id, RP by the reception
// item it belongs to.
const QString kNovaLoteEntradaSql = QStringLiteral(R"(SELECT /*PRG #5107*/ numero_caixa, id_lote_entrada
  FROM korva_pcp.lote_entrada
 WHERE id_lote_entrada = CAST(:ID_NOVO AS numeric) AND CAST(:TIPO AS varchar) = 'OP'
UNION ALL
SELECT numero_caixa, id_lote_entrada
  FROM korva_pcp.lote_entrada
 WHERE id_item_recepcao_produto = CAST(:ID_NOVO AS numeric) AND CAST(:TIPO AS varchar) = 'RP')");

// Rounds to three decimals, with ties going to the even digit: 0.0625 gives 0.062 and 0.1875 gives
// 0.188. nearbyint obeys the thread's rounding mode, so the mode is set for the call and then put
// back.
double gramas(long double valor)
{
    const int modo = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double g = std::nearbyint(valor * 1000.0L);
    std::fesetround(modo);
    return static_cast<double>(g / 1000.0L);
}

} // namespace

SetConfirms::SetConfirms(StationCore& core, PieceRecording& registros, LabelReading& leitura, PalletFeeding& pallets)
    : m_core(core), m_registros(registros), m_leitura(leitura), m_pallets(pallets)
{
}

// Shares a weight in proportion to the box weights, so that the rounded parts still add up to it.
// For 10 over three boxes of 1, the first two get 3.333 and the last gets 10 - 6.666 = 3.334. If
// the box weights total zero, the last box takes the whole weight; an empty list gives an empty
// result.
QList<double> SetConfirms::partilhas(double peso, const QList<double>& pesosDasCaixas)
{
    long double total = 0;
    for (double p : pesosDasCaixas)
        total += p;
    QList<double> resultado;
    long double repartido = 0;
    for (int i = 0; i < pesosDasCaixas.size(); ++i) {
        double parte = 0;
        // The last part is what remains and not a proportion, which absorbs the rounding of the
        // parts before it.
        if (i == pesosDasCaixas.size() - 1)
            parte = gramas(static_cast<long double>(peso) - repartido);
        else if (total > 0)
            parte = gramas(static_cast<long double>(peso) * pesosDasCaixas[i] / total);
        repartido += parte;
        resultado << parte;
    }
    return resultado;
}

// Chooses the boxes that cover a weight. A box of exactly that weight is taken alone; otherwise
// boxes are taken in list order until their sum reaches it. With boxes of 5, 7 and 4, a weight of
// 4 picks the third box whole, and a weight of 10 takes the first two, 12 in all, to be divided.
SetConfirms::Selecao SetConfirms::selecionar(const QList<CaixaDoConjunto>& caixas, double peso)
{
    Selecao selecao;
    // Compared after rounding to three decimals, so floating-point noise cannot hide a match.
    for (int i = 0; i < caixas.size(); ++i)
        if (gramas(caixas[i].PESO_LOTE_ENTRADA) == gramas(peso)) {
            selecao.inteira = i;
            return selecao;
        }
    long double soma = 0;
    long double pesoDoPallet = 0;
    for (const CaixaDoConjunto& caixa : caixas) {
        soma += caixa.PESO_LOTE_ENTRADA;
        selecao.ids << caixa.ID_ETIQUETA;
        if (caixa.ID_PALLET > 0) {
            // A pallet is complete once its boxes taken so far reach its total: with a total of
            // 12, the box of 5 leaves it open and the box of 7 closes it. The running weight
            // restarts only on completion, so this relies on the boxes of a pallet standing
            // together in the list.
            if (gramas(caixa.PESO_TOTAL_PALLET) <= gramas(pesoDoPallet + caixa.PESO_LOTE_ENTRADA)) {
                selecao.palletsCompletos << caixa.ID_PALLET;
                pesoDoPallet = 0;
            } else {
                pesoDoPallet += caixa.PESO_LOTE_ENTRADA;
            }
        }
        if (gramas(soma) >= gramas(peso))
            return selecao;
    }
    // All the boxes together are too light: the caller gets no ids and records nothing.
    return {};
}

// Reads the product code from Edit3 at the moment of the call; both callers run validarEtiqueta
// first. Besides the returned values it updates the mean and minimum weights in the station state.
SetConfirms::Produto SetConfirms::produtoEId()
{
    Query query(kProdutoEIdSql);
    query.bind(QStringLiteral("PRODUTO"), m_core.view().text(ctl::Edit3).trimmed().toDouble()).exec();
    const Row linha = fetchRow(query);
    const Row& parametros = m_core.parametrosProducao();
    StationState& s = m_core.state();
    Produto p;
    p.idPesagem = linha.value(QStringLiteral("ID_PESAGEM_DESOSSA")).toDouble();
    p.sequencialProduto = linha.value(QStringLiteral("SEQUENCIAL_PRODUTO")).toDouble();
    s.PesoMedioProduto = linha.value(QStringLiteral("PESO_BRUTO")).toDouble();
    // The minimum is a percentage of the mean, while the maximum is a percentage added to it. With
    // a mean of 20, limits of 90 and 10 give a range from 18 to 22.
    s.PesoMinimo = parametros.value(QStringLiteral("LIMITE_PESO_MINIMO")).toDouble() * s.PesoMedioProduto / 100;
    s.PesoMinimoBalanca = s.PesoMinimo;
    p.minimo = s.PesoMinimo;
    p.maximo = s.PesoMedioProduto
               + parametros.value(QStringLiteral("LIMITE_PESO_MAXIMO")).toDouble() * s.PesoMedioProduto / 100;
    return p;
}

// One box's weight recorded when the station is armed; false when nothing was recorded.
bool SetConfirms::registra(const Produto& produto, double peso, double idLoteEntrada)
{
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    const bool armada = s.Nova_Pesagem || v.checked(ctl::ChkPesagemManual);
    // This exit leaves v_erro alone, so callers must look at the returned value to notice that
    // nothing was recorded.
    if (!armada || !s.PermiteGravar || peso <= 0)
        return false;
    if (m_registros.gravarCaixaDoConjunto(produto.idPesagem, peso, produto.sequencialProduto, idLoteEntrada)
        == PieceRecording::Resultado::Recusada) {
        // A refusal has to raise the flag: it ends the pallet loop and makes either caller roll
        // back.
        s.v_erro = true;
        return false;
    }
    v.setVisible(ctl::lblPesoConfirmado, true);
    v.setVisible(ctl::pnlMensagem, false);
    m_core.screen().iniciarTimer1();
    return true;
}

void SetConfirms::mostraErro(const std::exception& erro)
{
    // A database error supplies its own message; other exceptions have their text read as UTF-8.
    const auto* dbErro = dynamic_cast<const db::DbError*>(&erro);
    const QString texto = dbErro ? dbErro->message() : QString::fromUtf8(erro.what());
    platform::operatorInteraction().error(
        texto + QStringLiteral("\nProblemas ao confirmar processo. Processo cancelado!"), QStringLiteral(".:: Erro ::."));
}

// Records a part of the weight for each box of the hanging pallet, all or none. The pallet is
// dismantled in the same transaction, and only after the last box was recorded. v_erro is not
// reset here, so a flag already raised on entry records nothing and ends in a rollback.
void SetConfirms::ConfirmarPalletTendal(const QString& etiqueta, double peso)
{
    Q_UNUSED(etiqueta);
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    // Working on a copy keeps the boxes and their shares aligned by index, whatever the calls in
    // the loop do to the shared list.
    const QList<CaixaDoConjunto> caixas = m_pallets.cdsPalletTendal;
    QList<double> pesos;
    for (const CaixaDoConjunto& caixa : caixas)
        pesos << caixa.PESO_LOTE_ENTRADA;
    const QList<double> partes = partilhas(peso, pesos);

    db::Transaction transacao(db::database());
    s.Pesando = false;
    bool falhou = false;
    int gravadas = 0;
    try {
        for (int i = 0; i < caixas.size() && !s.v_erro; ++i) {
            // The bar code, the field and the lot entry id must all be those of this box before
            // its label is validated.
            s.CodBarra = caixas[i].CODBAR_ETIQUETA;
            v.setText(ctl::Edit6, s.CodBarra);
            s.id_lote_entrada = caixas[i].ID_ETIQUETA;
            m_leitura.validarEtiqueta();
            if (s.v_erro)
                break;
            const Produto produto = produtoEId();
            const QString limite = Confirm::mensagemLimite(partes[i], produto.minimo, produto.maximo);
            // The limits apply only in the two scale modes; in other modes the share is recorded
            // without this check.
            const bool comLimites = m_core.modo() == ModoBalanca || m_core.modo() == ModoLeitorBalanca;
            if (comLimites && !limite.isEmpty()) {
                m_core.SpeedButton10Click(); // the weighing closes
                s.setMensagem(QStringLiteral("PESO INVÁLIDO - ID_PESAGEM: ") + platform::Formats::numberText(produto.idPesagem)
                              + QStringLiteral(" NÚMERO: ") + platform::Formats::numberText(s.numero_carcaca)
                              + QStringLiteral(" PESO: ") + platform::Formats::numberText(partes[i]) + QStringLiteral(" "));
                m_core.screen().mostrarMensagemPesagem(limite, 16);
                s.v_erro = true;
                break;
            }
            // registra refuses to record without this permission, so it is granted once the box
            // has passed the checks.
            s.PermiteGravar = true;
            if (registra(produto, partes[i], caixas[i].ID_ETIQUETA))
                ++gravadas;
        }
        // A pallet is consumed whole: a box left unrecorded keeps every box in stock.
        if (!s.v_erro && gravadas == caixas.size() && !caixas.isEmpty())
            PalletFeeding::desmontarPallet(caixas.first().ID_PALLET);
    } catch (const std::exception& erro) {
        // The rollback comes before the message, so the transaction is not held open while the
        // operator reads it. The flag prevents a second rollback further down.
        falhou = true;
        transacao.rollback();
        mostraErro(erro);
    }

    s.Nova_Pesagem = false;
    // The count matters as well as the flag, because registra can decline a box without raising an
    // error.
    const bool completo = !falhou && !s.v_erro && gravadas == caixas.size() && !caixas.isEmpty();
    if (completo) {
        transacao.commit();
    } else {
        if (!falhou)
            transacao.rollback();
        m_core.AtualizaGrids();
        m_core.LimpaCampos();
    }
    // From here on the cleanup is the same for success and failure: the reading ends and the set
    // is emptied, so the next label starts afresh.
    s.vLendoPalletTendal = false;
    m_pallets.cdsPalletTendal.clear();
    if (liberarResumoLeitura)
        liberarResumoLeitura();
    v.setText(ctl::Edit6, QString());
    s.CodBarra.clear();
    m_core.LimpaCampos();
    m_core.TestaNumeracaoPecas();
    s.Pesando = true;
}

// Has the database divide the listed boxes into a new box of the given weight and a rest, then
// loads the new box into the station state. It runs inside the caller's transaction, which also
// undoes the split if a later step fails.
bool SetConfirms::divide(const QString& tipo, const QList<double>& ids, double peso)
{
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    // Ids left under this key would be divided along with the chosen ones, so the list is emptied
    // before use and again after it.
    services::ExcluiClausulaIn(kChaveCaixasDivididas);
    for (double id : ids)
        services::InsereClausulaIn(kChaveCaixasDivididas, id);
    const bool recepcao = tipo == u"RP";
    // The id is drawn before the split so that the new box can be looked up by it afterwards.
    const double idNovo = Query(recepcao ? QStringLiteral("SELECT nextval('korva_ven.sq_item_recepcao_produto')")
                                         : QStringLiteral("SELECT nextval('korva_pcp.sq_lote_entrada')"))
                              .scalar()
                              .toDouble();
    // For a reception the new id names the item and not the lot entry; the lot entry id comes from
    // the lookup below.
    if (recepcao)
        s.id_item_recepcao_produto = idNovo;
    else
        s.id_lote_entrada = idNovo;
    Query(recepcao ? kDivideRecepcaoSql : kDivideProducaoSql)
        .bind(QStringLiteral("ID_NOVO"), idNovo)
        .bind(QStringLiteral("NOVO_PESO"), peso)
        .exec();
    services::ExcluiClausulaIn(kChaveCaixasDivididas);

    Query nova(kNovaLoteEntradaSql);
    nova.bind(QStringLiteral("ID_NOVO"), idNovo).bind(QStringLiteral("TIPO"), tipo);
    const Row caixa = fetchRow(nova);
    if (caixa.isEmpty()) {
        m_core.TocarSom(1);
        services::ExibirMensagemPainel(QStringLiteral("Falha na geração da nova pesagem!"), 20);
        s.Pesando = false;
        v.setEnabled(ctl::B_Confirma, false);
        // The caller ignores the returned value and tests this flag. For OP the lot entry id
        // already holds the new number and would pass its test for a positive id.
        s.v_erro = true;
        return false;
    }
    s.id_lote_entrada = caixa.value(QStringLiteral("ID_LOTE_ENTRADA")).toDouble();
    s.CodBarra = caixa.value(QStringLiteral("NUMERO_CAIXA")).toString();
    v.setText(ctl::Edit6, s.CodBarra);
    return true;
}

// Records one box for the weight out of a set grouped by lot, dividing boxes when none matches.
// The two refusals at the top return before the transaction and leave the set and its reading flag
// untouched.
void SetConfirms::ConfirmarAgrupadoPorLote(const QString& etiqueta, double peso)
{
    Q_UNUSED(etiqueta);
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    const QList<CaixaDoConjunto> caixas = m_pallets.cdsPalletAgrupadoPorLote;
    if (peso <= 0) {
        services::ExibirMensagemPainel(QStringLiteral("O Peso deve ser maior que zero!"), 20);
        s.v_erro = true;
        s.Pesando = false;
        v.setEnabled(ctl::B_Confirma, false);
        v.focus(ctl::Edit3);
        return;
    }
    // The set's total is read from its first box. An empty set counts as 0, so a weight of 0.001
    // or more is refused.
    const double total = caixas.isEmpty() ? 0 : caixas.first().PESO_TOTAL;
    if (gramas(peso) > gramas(total)) {
        services::ExibirMensagemPainel(
            QStringLiteral("O Peso da Etiqueta informada é menor do que o peso informadado na pesagem!"), 20);
        s.v_erro = true;
        return;
    }

    db::Transaction transacao(db::database());
    bool falhou = false;
    bool gravou = false;
    try {
        // A set without a type is treated as production.
        const QString tipo = s.vTipoEtqAgrupadaPorLote.isEmpty() ? QStringLiteral("OP") : s.vTipoEtqAgrupadaPorLote;
        const Selecao selecao = selecionar(caixas, peso);
        // Cleared so that an id from an earlier weighing cannot pass the test for a positive id
        // below when no box is selected.
        s.id_lote_entrada = 0;
        if (!s.v_erro && selecao.inteira >= 0) {
            s.CodBarra = caixas[selecao.inteira].CODBAR_ETIQUETA;
            v.setText(ctl::Edit6, s.CodBarra);
            s.id_lote_entrada = caixas[selecao.inteira].ID_ETIQUETA;
        } else if (!s.v_erro && !selecao.ids.isEmpty()) {
            // Only production boxes have their completed pallets dismantled, and this happens
            // before the split.
            if (tipo == u"OP")
                for (double pallet : selecao.palletsCompletos)
                    PalletFeeding::desmontarPallet(pallet);
            divide(tipo, selecao.ids, peso);
        }
        if (!s.v_erro && s.id_lote_entrada > 0) {
            m_leitura.validarEtiqueta();
            const Produto produto = produtoEId();
            s.PermiteGravar = true;
            // A box the validation refused is not recorded: the whole set rolls back.
            if (!s.v_erro)
                gravou = registra(produto, peso, s.id_lote_entrada);
        }
    } catch (const std::exception& erro) {
        falhou = true;
        transacao.rollback();
        mostraErro(erro);
    }

    s.Nova_Pesagem = false;
    v.setEnabled(ctl::B_Confirma, false);
    // gravou covers the case in which nothing was recorded although no error was raised, such as
    // an unarmed station.
    if (!falhou && !s.v_erro && gravou) {
        transacao.commit();
    } else {
        if (!falhou)
            transacao.rollback();
        m_core.AtualizaGrids();
        m_core.LimpaCampos();
    }
    s.vLendoPalletAgrupadoPorLote = false;
    m_pallets.cdsPalletAgrupadoPorLote.clear();
    if (v.checked(ctl::ChkPesagemManual) && s.leitor_usb) {
        // Enabled first, because focus skips a disabled control.
        v.setEnabled(ctl::Edit6, true);
        v.focus(ctl::Edit6);
    }
    v.setText(ctl::Edit6, QString());
    s.CodBarra.clear();
    m_core.AtualizaGrids();
    m_core.LimpaCampos();
}

} // namespace korva::station
