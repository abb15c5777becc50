/*
 * Takes a label from the reader or the typed field and turns it into the box, product and weight
 * of a weighing. entradaEtiqueta first picks the order that fits the label, then processarLeitura
 * resets the reading state and dispatches by prefix to the hook rack, pallet, grouped or box
 * reading. A box label goes through the rules of the stock-control version to validaCaixa, and an
 * accepted box is either confirmed at once or left for the scale. The steps share StationState,
 * the box lookup kept by DestinationChecks and the screen's fields, so their order matters. A
 * refusal is signalled by v_erro, or by ParadaSilenciosa, which ends the whole reading without a
 * further message.
 */
#include "station/label_reading.h"

#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"
#include "db/transaction.h"
#include "platform/operator_interaction.h"
#include "services/mensagens.h"
#include "services/server_utilities.h"
#include "station/controls.h"
#include "station/destination_checks.h"
#include "station/label_values.h"
#include "station/query_rows.h"
#include "station/station_core.h"

#include <QDate>

namespace korva::station {

using db::Query;
using valores::data;
using valores::texto;

namespace {

// Tells numeroCaixa whether the factory digits count as part of the box number.
const QString kImprimeEmpresaSql = QStringLiteral(
    "select /*PRG #7843*/ imprime_empresa from korva_pcp.parametro_numero_etiqueta "
    "where codigo_empresa = CAST(:CODIGO_EMPRESA AS numeric)");

// The automatic-quartering product of the order's product (only while stock is made at slaughter).
const QString kQuarteioAutomaticoSql = QStringLiteral(R"(SELECT /*PRG #5107*/ P.CODIGO_PRODUTO, P.SEQUENCIAL_PRODUTO,
       KORVA_PCP.PKG_REGRA_QUARTEIO_AUTOMATICO__PRODUTO_QUARTEIO_AUTOMATICO(P.SEQUENCIAL_PRODUTO) AS QUARTEIO_AUTOMATICO
  FROM KORVA_VEN.PRODUTO P
 WHERE P.CODIGO_PRODUTO = CAST(:CODIGO_PRODUTO AS numeric)
   AND EXISTS (SELECT 1 FROM KORVA.CONFIG_KORVA C WHERE C.GERAR_ESTOQUE_ABATE = 'X'))");

const QString kGancheiraSql = QStringLiteral(R"(SELECT /*PRG #5107*/ G.ID_GANCHEIRA, G.DATA_DESMONTAGEM, G.USUARIO_DESMONTAGEM
  FROM KORVA_PCP.GANCHEIRA G
 WHERE G.ID_GANCHEIRA = CAST(:ID_GANCHEIRA AS numeric))");

const QString kEtiquetasGancheiraSql = QStringLiteral(R"(SELECT /*PRG #5107*/ L.NUMERO_CAIXA
  FROM KORVA_PCP.LOTE_ENTRADA L
 WHERE L.ID_GANCHEIRA = CAST(:ID_GANCHEIRA AS numeric)
 ORDER BY L.ID_LOTE_ENTRADA)");

// Of several lot entries with the same number, the newest that belongs to a rack decides.
const QString kVerificaEtqGancheiraSql = QStringLiteral(R"(SELECT /*PRG #5107*/ L.ID_GANCHEIRA
  FROM KORVA_PCP.LOTE_ENTRADA L
 WHERE L.NUMERO_CAIXA = CAST(:NUMERO_CAIXA AS varchar)
   AND L.ID_GANCHEIRA IS NOT NULL
 ORDER BY L.ID_LOTE_ENTRADA DESC
 LIMIT 1)");

const QString kVerificaPesagemSql = QStringLiteral(
    "SELECT /*PRG #5107*/ 1 FROM KORVA_PEC.PESAGEM_DESOSSA WHERE ID_LOTE_ENTRADA = CAST(:ID_LOTE_ENTRADA AS numeric) LIMIT 1");

// Holds two wordings of the same block, one for a box read alone and one for a box read through
// its pallet.
const QString kHistoricoBloqueioSql = QStringLiteral(R"(SELECT /*PRG #5107*/ MENSAGEM_ERRO, MENSAGEM_ERRO_PALLET
  FROM KORVA_PCP.V_HIST_BLOQUEIO_LOTE_ENTRADA
 WHERE ID_LOTE_ENTRADA = CAST(:ID_LOTE_ENTRADA AS numeric)
 LIMIT 1)");

const QString kAlmoxarifadoDevolucaoSql = QStringLiteral(R"(SELECT /*PRG #5107*/ A.DESCRICAO, A.DEVOLUCAO
  FROM KORVA_VEN.PARAMETROS V
  JOIN KORVA_MAT.ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = V.ALMOXARIFADO_DEVOLUCAO
 WHERE V.CODIGO_EMPRESA = CAST(:CODIGO_EMPRESA AS numeric))");

// The box's quartering and lot parameter: the box itself first.
const QString kQuarteioCaixaSql = QStringLiteral(R"(SELECT /*PRG#7794*/ L.ID_LOTE_ENTRADA,
       COALESCE(Q.ID_CARCACA_PESAGEM, 0) AS ID_CARCACA_PESAGEM, Q.BANDA, COALESCE(P.SOBRA_PRODUCAO, 0) AS SOBRA_PRODUCAO
  FROM KORVA_PCP.LOTE_ENTRADA L
  LEFT JOIN KORVA_PCP.QUARTEIO Q ON Q.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA
  LEFT JOIN KORVA_PCP.PARAMETRO_LOTE P ON P.ID_PARAMETRO_LOTE = L.ID_PARAMETRO_LOTE
 WHERE L.NUMERO_CAIXA = CAST(:NUMERO_CAIXA AS varchar)
 ORDER BY CASE WHEN L.ID_LOTE_ENTRADA = CAST(:ID_LOTE_ENTRADA AS numeric) THEN 0 ELSE 1 END, L.ID_LOTE_ENTRADA DESC
 LIMIT 1)");

// Inner joins throughout: a box without a receipt item, or whose item is not tracked, gives no
// row, and its reception type is then read as empty text.
const QString kTipoRecepcaoSql = QStringLiteral(R"(SELECT /*PRG #5107*/ re.tipo_recepcao
  FROM KORVA_PCP.LOTE_ENTRADA l
  JOIN KORVA_VEN.ITEM_RECEPCAO_PRODUTO irp ON irp.id_item_recepcao_produto = l.id_item_recepcao_produto
  JOIN KORVA_VEN.RECEPCAO_PRODUTO re ON re.id_recepcao_produto = irp.id_recepcao_produto
  JOIN KORVA_PCP.RECEPCAO_ITEM_RASTREADO rir ON rir.id_item_recepcao_produto = irp.id_item_recepcao_produto
 WHERE l.id_lote_entrada = CAST(:ID_LOTE_ENTRADA AS numeric)
 LIMIT 1)");

// The quartering boxes of a carcass piece, then the lot entries with the label's number that have none.
const QString kBuscaProdutoQuarteioSql = QStringLiteral(R"(SELECT /*PRG #5107*/ CODIGO_PRODUTO, ID_LOTE_ENTRADA FROM (
SELECT 1 AS ORDEM, P.CODIGO_PRODUTO, L.ID_LOTE_ENTRADA
  FROM KORVA_PCP.QUARTEIO Q
  JOIN KORVA_PCP.LOTE_ENTRADA L ON L.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA
  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
  JOIN KORVA_MAT.ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO
 WHERE Q.ID_REGISTRO_ABATE = CAST(:ID_REGISTRO_ABATE AS numeric)
   AND Q.BANDA = CAST(:BANDA AS numeric) AND Q.TIPO_PECA = CAST(:TIPO_PECA AS numeric)
   AND Q.DATA_ESTORNO IS NULL AND L.CANCELADO = 0 AND L.EXPEDIDO = 0
   AND A.CODIGO_EMPRESA = CAST(:CODIGO_EMPRESA AS numeric)
UNION ALL
SELECT 2, P.CODIGO_PRODUTO, L.ID_LOTE_ENTRADA
  FROM KORVA_PCP.LOTE_ENTRADA L
  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
  JOIN KORVA_MAT.ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO
 WHERE L.NUMERO_CAIXA = CAST(:NUMERO_CAIXA AS varchar)
   AND L.CANCELADO = 0 AND L.EXPEDIDO = 0
   AND A.CODIGO_EMPRESA = CAST(:CODIGO_EMPRESA AS numeric)
   AND NOT EXISTS (SELECT 1 FROM KORVA_PCP.QUARTEIO Q WHERE Q.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA)
) R ORDER BY ORDEM, ID_LOTE_ENTRADA DESC)");

// "RP" has to be excluded because those grouped labels share the first letter with the
// traceability labels.
bool rastreabilidade(const QString& etiqueta)
{
    return etiqueta.startsWith(u'R') && !etiqueta.startsWith(QStringLiteral("RP"));
}

QChar caractere(const QString& texto, int posicao) // 1-based; null when beyond the text
{
    return posicao >= 1 && posicao <= texto.size() ? texto.at(posicao - 1) : QChar();
}

} // namespace

LabelReading::LabelReading(StationCore& core, DestinationChecks& checks) : m_core(core), m_checks(checks)
{
    // The callback captures this object, so LabelReading must still exist whenever the checks call
    // it.
    m_checks.lerEtiquetaCaixa = [this] { LerEtiquetaCaixa(); };
}

template <typename F>
void LabelReading::semParadaSilenciosa(F&& operacao)
{
    // Counts the nesting level, and its destructor lowers the count on every way out, exceptions
    // included. A level left behind would make later readings look nested, and their
    // ParadaSilenciosa would escape.
    struct Nivel {
        int& profundidade;
        ~Nivel() { --profundidade; }
    } nivel{++m_profundidade};
    // Only the outermost call swallows ParadaSilenciosa. When LerEtiquetaCaixa runs inside
    // DataPacketLeitorPacket, the depth is 2 and the exception passes through, so the whole
    // reading stops and not just the inner step.
    if (m_profundidade > 1)
        return operacao();
    try {
        operacao();
    } catch (const ParadaSilenciosa&) {
    }
}

bool LabelReading::modoLeitura() const
{
    const int modo = m_core.modo();
    return modo == ModoLeitor || modo == ModoLeitorBalanca;
}

Row LabelReading::ordemAtual() const
{
    // Finds the order by the list's current id. With no match the row is empty, and callers then
    // read its numbers as 0, which several checks take as "nothing to compare".
    const double id = m_core.list().idOrdemProducao();
    for (const Row& ordem : m_core.ordens())
        if (ordem.value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble() == id)
            return ordem;
    return {};
}

// ---- box number

LabelReading::NumeroCaixa LabelReading::numeroCaixa(const QString& etiqueta, bool completo)
{
    const QString texto = etiqueta.trimmed();
    // The place of the box number depends on the length of the label. With no parameter for that
    // length, position and digits are both 0.
    const QList<Row> caixa = m_core.LocalizaParametros(QStringLiteral("NUMERO_CAIXA"), texto.size());
    const int posicao = caixa.isEmpty() ? 0 : caixa.first().value(QStringLiteral("POSICAO")).toInt();
    int digitos = caixa.isEmpty() ? 0 : caixa.first().value(QStringLiteral("QTD_DIGITOS")).toInt();
    if (completo) {
        const QList<Row> fabrica = m_core.LocalizaParametros(QStringLiteral("CODIGO_FABRICA"), texto.size());
        Query imprime(kImprimeEmpresaSql);
        imprime.bind(QStringLiteral("CODIGO_EMPRESA"), m_core.list().codigoEmpresa());
        // The complete number also takes in the factory digits, from the same start: with 10 box
        // digits and 3 factory digits, 13 are read. This happens only when the company prints its
        // number on the label.
        if (imprime.scalar().toInt() == 1 && !fabrica.isEmpty())
            digitos += fabrica.first().value(QStringLiteral("QTD_DIGITOS")).toInt();
    }
    return numeroNaPosicao(texto, posicao, digitos);
}

// ---- refusals

void LabelReading::recusa(const QString& mensagem, int fonte, bool marcaGancheira)
{
    // Sound on, and the ordinary message window instead of the panel. With marcaGancheira false, a
    // refusal inside a hook rack does not stop the remaining boxes.
    m_checks.recusaPadrao(mensagem, fonte, true, false, marcaGancheira);
}

// The dispatch refusal: sound, message, the typed entry reset whether or not it is ticked.
void LabelReading::recusaEntrada(const QString& mensagem, int fonte)
{
    m_core.TocarSom(1);
    services::ExibirMensagem(mensagem, fonte);
    m_checks.reiniciaEntradaDigitada();
    // Drops the refused box from the lookup, so the confirm cannot pick it up.
    m_checks.esquecerLoteEntrada();
}

// ---- the label entry

void LabelReading::LerCodigoBarraAcumulado(const QString& StringLida)
{
    DataPacketLeitorPacket(StringLida);
}

void LabelReading::DataPacketLeitorPacket(const QString& Str)
{
    // The reader discards null characters only while this label is processed, however it ends.
    struct Nulos {
        ScaleSide& leitor;
        explicit Nulos(ScaleSide& l) : leitor(l) { leitor.descartarNulosLeitor(true); }
        ~Nulos() { leitor.descartarNulosLeitor(false); }
    } nulos(m_core.scales());
    semParadaSilenciosa([&] { entradaEtiqueta(Str); });
}

void LabelReading::entradaEtiqueta(const QString& Str)
{
    // Runs the reading in two stages: the order is chosen from the label first, then the label is
    // dispatched against that order. CodBarra is the working label for both stages and is emptied
    // at the end.
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    s.CodBarra = Str.trimmed();
    if (v.text(ctl::Edit6).trimmed() != s.CodBarra)
        v.setText(ctl::Edit6, s.CodBarra);
    if (!s.CodBarra.isEmpty() && s.cargaRecusada) {
        // A label read after a refused load: the load on the scale may be taken for it.
        s.Nova_Pesagem = true;
        s.cargaRecusada = false;
    }
    if (!s.CodBarra.isEmpty()) {
        // An unreadable label is refused, and the entry reset clears CodBarra. processarLeitura
        // then finds nothing to dispatch and v_erro stays set.
        if (!etiquetaLegivel(s.CodBarra)) {
            recusaEntrada(QStringLiteral("Código de Barras Inválido!"), 27);
            s.v_erro = true;
        } else if (rastreabilidade(s.CodBarra)) {
            // Either lookup may throw ParadaSilenciosa. In that case processarLeitura and the
            // field handling after it are skipped.
            etiquetaRastreabilidade();
        } else if (!s.CodBarra.startsWith(QStringLiteral("OP")) && !s.CodBarra.startsWith(QStringLiteral("RP"))
                   && v.canFocus(ctl::Edit3)) {
            outraEtiqueta();
        }
        processarLeitura();
        const bool digitada = v.checked(ctl::CheckBox2);
        // Outside reader-only mode the weight comes next, so the focus moves to it unless labels
        // are being typed.
        if (!digitada && m_core.modo() != ModoLeitor && v.canFocus(ctl::Edit2))
            v.focus(ctl::Edit2);
        m_core.scales().limparEntradaLeitor();
    }
    const bool digitada = v.checked(ctl::CheckBox2);
    if (!digitada && m_core.modo() == ModoLeitor) {
        v.setEnabled(ctl::Edit6, true);
        v.setText(ctl::Edit6, QString());
    }
    s.CodBarra.clear();
    // In reader-only mode the typed entry lasts for one label. Where the tick box is hidden, as
    // with a keyboard-type reader, it stays on.
    if (digitada && m_core.modo() == ModoLeitor && v.visible(ctl::CheckBox2)) {
        v.setChecked(ctl::CheckBox2, false);
        m_core.CheckBox2Click();
    }
}

void LabelReading::etiquetaRastreabilidade()
{
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    // The whole label is looked up as a box number here, without cutting out the configured
    // digits.
    const Row caixa = m_checks.abrirLoteEntrada(s.CodBarra);
    if (caixa.value(QStringLiteral("FORMA_MOVIMENTACAO")).toString() == u"S"
        && caixa.value(QStringLiteral("MOVIMENTACAO_PRODUCAO")).toString() == u"M") {
        v.setText(ctl::Edit3, texto(caixa.value(QStringLiteral("CODIGO_PRODUTO"))));
        m_checks.Edit3Exit();
        m_checks.recusaLimpando(QStringLiteral("Operação não permitida! Produto não configurado para utilizar movimentação "
                                               "da produção com Etiqueta!"),
                                20);
        throw ParadaSilenciosa{};
    }
    // A missing LIBERADO would convert to 0 and look like an open return, so null is tested first
    // and lets the box pass.
    if (caixa.value(QStringLiteral("ESPECIE_MOVIMENTO")).toString() == u"DEV"
        && !caixa.value(QStringLiteral("LIBERADO")).isNull() && caixa.value(QStringLiteral("LIBERADO")).toInt() == 0) {
        m_checks.recusaLimpando(QStringLiteral("Operação não permitida! Esta etiqueta é de origem \"Devolução\" e a mesma "
                                               "encontra-se em aberto! É necessário concluir a Devolução para efetuar a "
                                               "saida desta etiqueta!"),
                                20);
        throw ParadaSilenciosa{};
    }
    // 0 or missing means the order is not tied to a tracked receipt, and the comparison is
    // skipped.
    const double rastreioOrdem = ordemAtual().value(QStringLiteral("ID_RECEPCAO_ITEM_RASTREADO")).toDouble();
    if (!caixa.isEmpty() && rastreioOrdem != 0
        && rastreioOrdem != caixa.value(QStringLiteral("ID_RASTREIO_ORIGEM")).toDouble()) {
        m_checks.recusaLimpando(QStringLiteral("Operação não permitida! Rastreio da Ordem de Produção esta divergente do "
                                               "rastreio da etiqueta Lida ( ")
                                    + texto(caixa.value(QStringLiteral("ID_RASTREIO_ORIGEM"))) + QStringLiteral(" ) !"),
                                20);
        throw ParadaSilenciosa{};
    }
    Row automatico;
    // Called before the test below, not inside it, because it also puts the product in Edit3 and
    // may end the reading, whether or not the box was found.
    const bool quarteio = quarteioAutomatico(&automatico);
    // A label with no box in stock is accepted only in a reader mode with automatic quartering.
    // The product then comes from the automatic row instead of the box.
    if (caixa.isEmpty() && !(modoLeitura() && quarteio)) {
        m_checks.recusaLimpando(QStringLiteral("Etiqueta não localizada no estoque!"), 20);
        throw ParadaSilenciosa{};
    }
    const DestinationChecks::Rastreabilidade r = DestinationChecks::decodificaRastreabilidade(s.CodBarra);
    const QVariant sequencial = caixa.isEmpty() ? automatico.value(QStringLiteral("SEQUENCIAL_PRODUTO"))
                                                : caixa.value(QStringLiteral("SEQUENCIAL_PRODUTO"));
    // Cleared first, so that the test below sees only what SelecionarOrdemPorCarcaca reports. A
    // label whose slaughter record cannot be read passes 0 as the record.
    s.v_erro = false;
    m_checks.SelecionarOrdemPorCarcaca(sequencial.toDouble(), r.registroValido ? r.idRegistroAbate : 0);
    // A carcass refused for the order's slaughter lot or date is not read any further.
    if (s.v_erro)
        throw ParadaSilenciosa{};
    // ValidarProcedencia returns true for a refusal, the reverse of most of the other checks. It
    // is skipped when Edit6 is already empty.
    if (!v.text(ctl::Edit6).isEmpty() && m_checks.ValidarProcedencia()) {
        v.setText(ctl::Edit6, QString());
        throw ParadaSilenciosa{};
    }
    const QVariant produto = caixa.isEmpty() ? automatico.value(QStringLiteral("CODIGO_PRODUTO"))
                                             : caixa.value(QStringLiteral("CODIGO_PRODUTO"));
    // Comes last, so the station moves to the product's order only after the earlier refusals have
    // passed.
    m_core.LocalizaOrdemMateriaPrima(produto.toDouble());
}

void LabelReading::outraEtiqueta()
{
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    const Row caixa = m_checks.abrirLoteEntrada(s.CodBarra);
    if (caixa.value(QStringLiteral("FORMA_MOVIMENTACAO")).toString() == u"S"
        && caixa.value(QStringLiteral("MOVIMENTACAO_PRODUCAO")).toString() == u"M") {
        v.setText(ctl::Edit3, texto(caixa.value(QStringLiteral("CODIGO_PRODUTO"))));
        m_checks.Edit3Exit();
        m_checks.recusaLimpando(QStringLiteral("Operação não permitida! Produto não configurado para utilizar movimentação "
                                               "da produção com Etiqueta!"),
                                20);
        throw ParadaSilenciosa{};
    }
    // An unknown number is not refused here: lerEtiquetaDeCaixa looks again with the digits cut
    // out at the configured position, and may find the box then.
    if (caixa.isEmpty())
        return;
    // The order is selected before ValidarProcedencia, so the origin is checked against the order
    // that will receive the box.
    m_core.LocalizaOrdemMateriaPrima(caixa.value(QStringLiteral("CODIGO_PRODUTO")).toDouble());
    if (!v.text(ctl::Edit6).isEmpty() && m_checks.ValidarProcedencia()) {
        v.setText(ctl::Edit6, QString());
        throw ParadaSilenciosa{};
    }
    v.setText(ctl::Edit3, texto(caixa.value(QStringLiteral("CODIGO_PRODUTO"))));
    v.focus(ctl::Edit3);
    m_checks.Edit3Exit(true);
}

void LabelReading::Edit6Exit()
{
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    const QString digitado = v.text(ctl::Edit6).trimmed();
    if (digitado.isEmpty())
        v.setEnabled(ctl::Edit6, true);
    // With a keyboard-type reader the error flags are cleared before the reading, so that after it
    // they tell only about this label.
    if (v.checked(ctl::CheckBox2) && modoLeitura() && m_core.scales().parametros().TipoLeitor == u"L") {
        s.leitor_usb = false;
        s.erroUSB = false;
    }
    if (!digitado.isEmpty())
        DataPacketLeitorPacket(v.text(ctl::Edit6));
    if (s.erroUSB) {
        v.setText(ctl::Edit6, QString());
        s.CodBarra.clear();
        v.setEnabled(ctl::Edit6, true);
    }
    // Turns the typed entry on again after a refusal, since the reading may have unticked it.
    if (s.leitor_usb || s.erroUSB) {
        v.setChecked(ctl::CheckBox2, true);
        m_core.CheckBox2Click();
    }
    if (!v.text(ctl::Edit6).isEmpty() && m_checks.ValidarProcedencia())
        v.setText(ctl::Edit6, QString());
}

// ---- dispatch by label kind

void LabelReading::ProcessarLeitura()
{
    // Guarded entry to the dispatch. entradaEtiqueta calls the lower-case method directly because
    // it already runs inside the guard.
    semParadaSilenciosa([this] { processarLeitura(); });
}

void LabelReading::processarLeitura()
{
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    s.banda = 0;
    // A cancelled summary is acted on only when the next reading starts: the labels gathered for
    // the hook are dropped before the new one is handled.
    if (resumoLeituraCancelado) {
        m_checks.etiquetasGancho.clear();
        m_core.resumoLeituraAberto = false;
        resumoLeituraCancelado = false;
    }
    if (!s.CodBarra.isEmpty()) {
        const Row ordem = ordemAtual();
        // The order can switch label reading off for its raw material. The label is refused with
        // v_erro set, and the focus goes to the hook rack's tare when that field can be used.
        if (ordem.value(QStringLiteral("IGNORA_LEITURA_ETIQUETA")).toInt() == 1) {
            m_core.TocarSom(1);
            services::ExibirMensagemPainel(QStringLiteral("Leitura de Etiqueta desativada na Ordem de Produção (")
                                               + texto(ordem.value(QStringLiteral("ID_TABELA_PCP")))
                                               + QStringLiteral(") para esta Matéria-Prima!"),
                                           14);
            if (v.enabled(ctl::edtTaraGancheira) && v.canFocus(ctl::edtTaraGancheira))
                v.focus(ctl::edtTaraGancheira);
            s.v_erro = true;
            return finalProcessamento();
        }
        s.v_erro = false;
        s.lendo_pallet = false;
        // A closed lot takes no more labels unless utiliza_rendimento is 1. B_Sair is enabled
        // again after the station is disabled, so the operator can still leave.
        if (s.utiliza_rendimento != 1 && m_core.list().orderText("SITUACAO") == u"A") {
            platform::operatorInteraction().warning(
                QStringLiteral("Não é possível abrir Pesagem! Lote de Matéria-Prima já encerrado! "));
            m_core.screen().desabilitarEstacao();
            v.setEnabled(ctl::B_Sair, true);
            s.v_erro = true;
            return finalProcessamento();
        }
        // Clears what the previous label left, so a refusal halfway cannot leave the new label
        // mixed with the old box or carcass.
        s.id_lote_entrada = 0;
        s.id_endereco_almoxarifado = 0;
        s.id_carcaca_pesagem = 0;
        s.id_registro_abate = 0;
        s.minimoMesesCronologia = 0;
        s.maximoMesesCronologia = 0;
        s.vLendoPallet = false;
        // Closes the lookup opened while the order was being chosen; the box branch opens it again
        // with the number cut from the label.
        m_checks.fecharLoteEntrada();
        const QString& etiqueta = s.CodBarra;
        // The prefix decides the path. "RP" must be caught before the last branch, while the other
        // "R" labels belong there, because a traceability label also names a box. Where the pallet
        // or grouped handler is not attached, the label is passed over without a message.
        if (etiqueta.startsWith(u'G')) {
            if (m_core.modo() != ModoLeitor) {
                recusaEntrada(QStringLiteral("É Necessário informar a Forma de Entrada Leitor para a leitura de Etiqueta "
                                             "de Gancheira! "),
                              20);
                s.v_erro = true;
            } else
                lerGancheira();
        } else if (etiqueta.startsWith(u'P')) {
            s.vLendoPallet = true;
            if (lerEtiquetaPallet)
                lerEtiquetaPallet();
        } else if (etiqueta.startsWith(QStringLiteral("OP")) || etiqueta.startsWith(QStringLiteral("RP"))) {
            if (lerEtiquetaAgrupadaPorLote)
                lerEtiquetaAgrupadaPorLote();
        } else {
            lerEtiquetaDeCaixa();
        }
    }
    finalProcessamento();
}

void LabelReading::finalProcessamento()
{
    StationState& s = m_core.state();
    // The same label as the last confirmed one, with the load still stable, is not a new weighing.
    // Without this, leaving the load on the scale and reading its label again would count it
    // twice.
    if (!s.v_erro && m_core.scales().pesoEstavel() && s.vUltimoCodigoBarraConfirmado == s.CodBarra
        && !s.CodBarra.isEmpty())
        s.Nova_Pesagem = false;
}

// ---- hook rack

void LabelReading::lerGancheira()
{
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    // Up to 15 characters after the "G" form the id: "G0123" gives 123. Letters, an empty rest or
    // 0 lead to the "not found" refusal without a query.
    const QString idTexto = s.CodBarra.mid(1, 15).trimmed();
    bool ok = false;
    const qlonglong id = idTexto.toLongLong(&ok);
    Row gancheira;
    if (ok && id > 0) {
        Query query(kGancheiraSql);
        query.bind(QStringLiteral("ID_GANCHEIRA"), id);
        gancheira = fetchRow(query);
    }
    if (gancheira.isEmpty()) {
        recusaEntrada(QStringLiteral("A Etiqueta de Gancheira não Encontrada no Sistema! "), 20);
        s.v_erro = true;
        return;
    }
    if (!gancheira.value(QStringLiteral("DATA_DESMONTAGEM")).isNull()) {
        recusaEntrada(QStringLiteral("Etiqueta da Gancheira já foi desmontada em ")
                          + gancheira.value(QStringLiteral("DATA_DESMONTAGEM")).toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))
                          + QStringLiteral(" pelo usuário ") + gancheira.value(QStringLiteral("USUARIO_DESMONTAGEM")).toString()
                          + QStringLiteral("! "),
                      18);
        s.v_erro = true;
        return;
    }
    Query caixas(kEtiquetasGancheiraSql);
    caixas.bind(QStringLiteral("ID_GANCHEIRA"), id);
    const QList<Row> numeros = fetchRows(caixas);

    gancheiraGravada = false;
    // All boxes of the rack share one transaction, so it is recorded whole or not at all.
    db::Transaction transacao(db::database());
    // While this flag is set, recusaCaixaDeGancheira lets the rack's own boxes through, and
    // refusals can mark erroEtqGancheira to stop the loop.
    s.lendo_gancheira = true;
    s.erroEtqGancheira = false;
    bool falhou = false;
    try {
        for (const Row& caixa : numeros) {
            s.CodBarra = caixa.value(QStringLiteral("NUMERO_CAIXA")).toString();
            v.setText(ctl::Edit6, s.CodBarra);
            // A box skipped by its own refusal does not carry that refusal to the next box.
            s.v_erro = false;
            processaCaixa(true);
            // Only a marked refusal stops the rack. An expired or blocked box is refused without
            // the mark and is skipped, and the next one is read.
            if (s.erroEtqGancheira)
                break;
        }
    } catch (const ParadaSilenciosa&) {
        // Undoes the rack and clears the flag before passing the stop on. If lendo_gancheira
        // stayed set, the next single box would skip its rack check.
        transacao.rollback();
        s.lendo_gancheira = false;
        m_core.AtualizaGrids();
        m_core.LimpaCampos();
        throw;
    } catch (const std::exception& erro) {
        falhou = true;
        transacao.rollback();
        const QString mensagem = dynamic_cast<const db::DbError*>(&erro)
                                     ? static_cast<const db::DbError&>(erro).message()
                                     : QString::fromUtf8(erro.what());
        platform::operatorInteraction().error(mensagem + QStringLiteral("\n")
                                                  + QStringLiteral("Problemas ao confirmar processo. Processo cancelado!"),
                                              QStringLiteral(".:: Erro ::."));
    }
    // After an exception the transaction was already rolled back in the handler, so only the
    // refusal case rolls back here.
    if (s.erroEtqGancheira || falhou) {
        if (!falhou)
            transacao.rollback();
        s.lendo_gancheira = false;
        m_core.AtualizaGrids();
        m_core.LimpaCampos();
    } else {
        transacao.commit();
        s.lendo_gancheira = false;
        gancheiraGravada = true;
    }
}

// ---- box label

bool LabelReading::quarteioAutomatico(Row* produto)
{
    // Tells whether the order's product is quartered automatically, and has side effects when it
    // is: the product goes to Edit3, its exit runs, and the reading ends if
    // LocalizaOrdemTendalAtiva finds no order. The product row is handed back even when the answer
    // is false.
    Query query(kQuarteioAutomaticoSql);
    query.bind(QStringLiteral("CODIGO_PRODUTO"), ordemAtual().value(QStringLiteral("CODIGO_PRODUTO")));
    const Row linha = fetchRow(query);
    if (produto)
        *produto = linha;
    if (linha.value(QStringLiteral("QUARTEIO_AUTOMATICO")).toInt() != 1)
        return false;
    m_core.view().setText(ctl::Edit3, texto(linha.value(QStringLiteral("CODIGO_PRODUTO"))));
    m_checks.Edit3Exit();
    if (!m_core.LocalizaOrdemTendalAtiva())
        throw ParadaSilenciosa{};
    return true;
}

bool LabelReading::recusaVencidaOuBloqueada(bool despacho)
{
    StationState& s = m_core.state();
    const Row& caixa = m_checks.loteEntrada();
    // Always returns true, so a caller can refuse and leave in one statement. At dispatch the
    // typed entry is reset; inside the box checks the refusal does not mark the hook rack.
    auto recusaAqui = [&](const QString& mensagem) {
        if (despacho)
            recusaEntrada(mensagem, 20);
        else
            recusa(mensagem, 20, false);
        s.v_erro = true;
        return true;
    };
    // Compared on the server, where a date before every date ("-infinity") is expired too.
    const QVariant validade = caixa.value(QStringLiteral("DATA_VALIDADE"));
    // A box that was not found counts as expired. It is refused only when the list line has
    // BLOQUEIA_MATERIA_PRIMA_VENCIDA at 1.
    const bool vencida = caixa.isEmpty() || caixa.value(QStringLiteral("VALIDADE_VENCIDA")).toBool();
    if (vencida && m_core.list().lineValue("BLOQUEIA_MATERIA_PRIMA_VENCIDA").toInt() == 1)
        return recusaAqui(QStringLiteral("Operação não permitida! Produto com data validade vencida (") + data(validade)
                          + (s.vLendoPallet ? QStringLiteral(") dentro deste Pallet! Verifique!")
                                            : QStringLiteral(")! Verifique!")));
    // The text of a block comes from its history; the general wording is used only when the
    // history has no row.
    if (caixa.value(QStringLiteral("BLOQUEADO")).toInt() == 1) {
        Query historico(kHistoricoBloqueioSql);
        historico.bind(QStringLiteral("ID_LOTE_ENTRADA"), caixa.value(QStringLiteral("ID_LOTE_ENTRADA")));
        const Row linha = fetchRow(historico);
        if (linha.isEmpty())
            return recusaAqui(QStringLiteral("Operação não permitida! Esse produto foi bloqueado pelo processo de Bloqueio "
                                             "Produção dentro deste Pallet! Verifique!"));
        return recusaAqui(linha.value(s.vLendoPallet ? QStringLiteral("MENSAGEM_ERRO_PALLET")
                                                     : QStringLiteral("MENSAGEM_ERRO"))
                              .toString());
    }
    return false;
}

bool LabelReading::recusaAlmoxarifadoDevolucao()
{
    const Row& caixa = m_checks.loteEntrada();
    Query query(kAlmoxarifadoDevolucaoSql);
    query.bind(QStringLiteral("CODIGO_EMPRESA"), m_core.list().codigoEmpresa());
    const Row devolucao = fetchRow(query);
    const double almoxarifado = caixa.value(QStringLiteral("CODIGO_ALMOXARIFADO")).toDouble();
    Query parametro(QStringLiteral("SELECT /*PRG #5107*/ ALMOXARIFADO_DEVOLUCAO FROM KORVA_VEN.PARAMETROS "
                                   "WHERE CODIGO_EMPRESA = CAST(:CODIGO_EMPRESA AS numeric)"));
    parametro.bind(QStringLiteral("CODIGO_EMPRESA"), m_core.list().codigoEmpresa());
    const double doParametro = parametro.scalar().toDouble();
    // Refuses only when the box lies in the company's returns warehouse and that warehouse is
    // flagged as one. A 0 on either side means not set or no box, and it passes, since two zeros
    // would otherwise count as equal.
    if (almoxarifado == 0 || doParametro == 0 || almoxarifado != doParametro
        || devolucao.value(QStringLiteral("DEVOLUCAO")).toInt() != 1)
        return false;
    recusaEntrada(QStringLiteral("Operação não Permitida! Etiqueta se Encontra no Almoxarifado Devolução: \"")
                      + devolucao.value(QStringLiteral("DESCRICAO")).toString() + QStringLiteral("\".")
                      + QStringLiteral("\r")
                      + QStringLiteral(" É Necessário Finalizar o Controle de Qualidade para Transferir esta Etiqueta "
                                       "para o Almoxarifado de Produção!"),
                  18);
    m_core.state().v_erro = true;
    return true;
}

void LabelReading::lerEtiquetaDeCaixa()
{
    StationState& s = m_core.state();
    // A provisional number without the factory digits. validaCaixa works out the complete one and
    // opens the lookup again with it.
    const NumeroCaixa provisorio = numeroCaixa(s.CodBarra, false);
    m_checks.abrirLoteEntrada(provisorio.numero);
    // Kept in its own statement because its effects on Edit3 and the order are needed even when
    // the box was found; inside the condition below they would be skipped.
    const bool automatico = quarteioAutomatico(nullptr);
    if (!m_checks.caixaEncontrada() && modoLeitura() && !automatico) {
        recusaEntrada(QStringLiteral("Etiqueta não localizada no estoque!"), 27);
        s.v_erro = true;
        return;
    }
    // Both refusals have already told the operator and set v_erro, so nothing more is done here.
    if (recusaVencidaOuBloqueada(true) || recusaAlmoxarifadoDevolucao())
        return;
    // The pallet is dismantled before the dispatch, so the box is processed afterwards as a single
    // one.
    if (m_checks.loteEntrada().value(QStringLiteral("DESMONTAR_AUTOMATICO")).toInt() == 1 && desmontarPallet)
        desmontarPallet(m_checks.loteEntrada().value(QStringLiteral("ID_PALLET")).toDouble());
    if (s.versaoControleEstoque == 2)
        despachaVersao2();
    else
        despachaVersao1();
}

void LabelReading::recusaProdutoDiferente(const Row& caixa)
{
    // Throws after refusing, so the calling dispatch never goes on with a box of the wrong
    // product.
    StationState& s = m_core.state();
    recusaEntrada(QStringLiteral("Etiqueta não pertence ao produto selecionado! Etiqueta do produto ")
                      + texto(caixa.value(QStringLiteral("CODIGO_PRODUTO"))) + QStringLiteral(" - ")
                      + caixa.value(QStringLiteral("DESC_PRODUTO")).toString(),
                  18);
    s.v_erro = true;
    s.Pesando = false;
    throw ParadaSilenciosa{};
}

void LabelReading::despachaVersao1()
{
    StationState& s = m_core.state();
    const Row& caixa = m_checks.loteEntrada();
    const QString produto = m_core.view().text(ctl::Edit3).trimmed();
    // When RECLAS_PRODUTOS_ENTR_DESOSSA is not 0, a box may enter under another product, and the
    // difference is allowed.
    if (m_checks.caixaEncontrada() && texto(caixa.value(QStringLiteral("CODIGO_PRODUTO"))) != produto
        && m_core.list().parametro("RECLAS_PRODUTOS_ENTR_DESOSSA") == 0)
        recusaProdutoDiferente(caixa);
    // The side as a digit or as its letter, the way the traceability processing reads it.
    const QChar lado = caractere(s.CodBarra, 15);
    // Character 15 is the side. A traceability label with any other character there, such as '0',
    // is read as a plain box.
    if (rastreabilidade(s.CodBarra) && (lado == u'1' || lado == u'2' || lado == u'A' || lado == u'B'))
        m_checks.LerEtiquetaRastreabilidade();
    else
        LerEtiquetaCaixa();
}

void LabelReading::despachaVersao2()
{
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    ListContext& list = m_core.list();
    const bool reclassifica = list.parametro("RECLAS_PRODUTOS_ENTR_DESOSSA") != 0;
    // When reclassifying, a product already in the field wins over the one on the label.
    auto poeProduto = [&](const QVariant& codigo) {
        if (!(reclassifica && !v.text(ctl::Edit3).trimmed().isEmpty()))
            v.setText(ctl::Edit3, texto(codigo));
    };
    // A copy, because the box reading below opens the lookup again and the last test still needs
    // the box found at first.
    const Row caixa = m_checks.loteEntrada();
    if (!caixa.isEmpty()) {
        poeProduto(caixa.value(QStringLiteral("CODIGO_PRODUTO")));
        m_checks.Edit3Exit();
        s.id_lote_entrada = caixa.value(QStringLiteral("ID_LOTE_ENTRADA")).toDouble();
        if (s.v_erro)
            return;
    }
    if (rastreabilidade(s.CodBarra)) {
        const DestinationChecks::Rastreabilidade r = DestinationChecks::decodificaRastreabilidade(s.CodBarra);
        // Side and piece type are characters 15 and 16, so any other length is refused before they
        // are used.
        if (s.CodBarra.size() != 16) {
            recusaEntrada(QStringLiteral("Etiqueta Inválida!"), 16);
            s.v_erro = true;
            return;
        }
        if (r.registroValido && r.banda != 0) {
            Query quarteio(kBuscaProdutoQuarteioSql);
            quarteio.bind(QStringLiteral("TIPO_PECA"), r.peca.digitValue())
                .bind(QStringLiteral("BANDA"), r.banda)
                .bind(QStringLiteral("ID_REGISTRO_ABATE"), r.idRegistroAbate)
                .bind(QStringLiteral("NUMERO_CAIXA"), s.CodBarra)
                .bind(QStringLiteral("CODIGO_EMPRESA"), list.codigoEmpresa());
            // Only the first row is used: a box from the quartering of this carcass piece comes
            // before a lot entry that merely carries the label's number, and within each group the
            // newest wins.
            const Row linha = fetchRow(quarteio);
            if (!linha.isEmpty()) {
                poeProduto(linha.value(QStringLiteral("CODIGO_PRODUTO")));
                m_checks.Edit3Exit(true);
                v.setText(ctl::Edit6, s.CodBarra);
            }
            // Set even when no row was found, so the id becomes 0 instead of keeping the box
            // looked up earlier.
            s.id_lote_entrada = linha.value(QStringLiteral("ID_LOTE_ENTRADA")).toDouble();
        }
    }
    const int modo = m_core.modo();
    const QChar lado = caractere(s.CodBarra, 15);
    // Reader-only mode and reprocessing ("R") treat the label as a box. With reader and scale,
    // only a traceability label with a side goes to the carcass reading, and the remaining modes
    // always take that path.
    if (modo == ModoLeitor || list.orderText("OPERACAO") == u"R")
        LerEtiquetaCaixa();
    else if (modo == ModoLeitorBalanca)
        rastreabilidade(s.CodBarra) && lado != u'0' ? m_checks.LerEtiquetaRastreabilidade() : LerEtiquetaCaixa();
    else
        m_checks.LerEtiquetaRastreabilidade();
    // Compared after the processing, when Edit3 holds its final product. A difference is accepted
    // if the order's product is quartered automatically, since the piece then enters under another
    // code.
    if (!caixa.isEmpty() && texto(caixa.value(QStringLiteral("CODIGO_PRODUTO"))) != v.text(ctl::Edit3).trimmed()
        && !reclassifica) {
        Row automatico;
        Query query(kQuarteioAutomaticoSql);
        query.bind(QStringLiteral("CODIGO_PRODUTO"), ordemAtual().value(QStringLiteral("CODIGO_PRODUTO")));
        if (fetchRow(query).value(QStringLiteral("QUARTEIO_AUTOMATICO")).toInt() == 0)
            recusaProdutoDiferente(caixa);
    }
}

// ---- single box

void LabelReading::LerEtiquetaCaixa()
{
    // Called from a larger reading, this guard is nested and a silent stop still ends that
    // reading.
    semParadaSilenciosa([this] { processaCaixa(true); });
}

void LabelReading::validarEtiqueta()
{
    // Checks the box without recording it: the rack, tracking, expiry and receipt checks are left
    // out, and neither the confirm nor the opening of the weighing runs.
    semParadaSilenciosa([this] { processaCaixa(false); });
}

// The closing step runs after a refusal as well and relies on v_erro to do nothing then.
void LabelReading::processaCaixa(bool completo)
{
    if (validaCaixa(completo) && completo)
        entregaCaixa(completo);
    if (completo)
        abreAoFinal();
}

// The single-box checks in their order; each step refuses (and tells) or lets the box on.
bool LabelReading::validaCaixa(bool completo)
{
    StationState& s = m_core.state();
    s.v_tipo_recepcao.clear();
    // Uses the complete number, factory digits included, so the lookup below can differ from the
    // provisional one made at dispatch.
    const NumeroCaixa numero = numeroCaixa(s.CodBarra, true);
    s.tipo_peca = tipoPecaDaEtiqueta();
    if (completo && recusaCaixaDeGancheira(numero))
        return false;
    if (!numero.valido) {
        recusa(QStringLiteral("Código de Barras Inválido!"), 24);
        return false;
    }
    const Row caixa = m_checks.abrirLoteEntrada(numero.numero);
    if (recusaDevolucaoEmAberto(caixa) || (completo && recusaRastreioDivergente(caixa))
        || recusaQuarteioForaDoLeitorBalanca(caixa) || m_checks.sifDivergente())
        return false;
    copiaDadosDoProduto(caixa);
    // recusaDevolucaoEmAberto and recusaRastreioDivergente let an empty lookup pass; here it is
    // finally refused as nonexistent.
    if (recusaCaixaIndisponivel(caixa))
        return false;
    if (completo && (recusaVencidaOuBloqueada(false) || recusaRecepcaoDiferente(caixa)))
        return false;
    // Set before the two paths part, so a box accepted directly carries its ids too.
    s.id_lote_entrada = caixa.value(QStringLiteral("ID_LOTE_ENTRADA")).toDouble();
    s.id_endereco_almoxarifado = caixa.value(QStringLiteral("ID_ENDERECO_ALMOXARIFADO")).toDouble();
    // This path skips the quartering, the weight and piece limits, the raw-material rules and the
    // slaughter record.
    if (aceitaDiretamente(caixa)) {
        poeProdutoDaCaixa(caixa);
        // With reader and scale the weight comes from the load, so the weight stored for the box
        // must not overwrite Edit2.
        if (m_core.modo() != ModoLeitorBalanca)
            m_core.view().setValue(ctl::Edit2, caixa.value(QStringLiteral("PESO")).toDouble());
        if (completo)
            mostraPecasDaCaixa(caixa);
        return true;
    }
    // Must run before the raw-material check, which compares the leftover flag read here, and
    // before aplicaRegistroAbate, which needs the carcass weighing.
    if (!leQuarteioDaCaixa(numero, caixa))
        return false;
    // Puts the product in Edit3 ahead of the steps below that look it up or require it.
    poeProdutoDaCaixa(caixa);
    if (recusaPesoInvalido(caixa))
        return false;
    if (m_core.modo() != ModoLeitorBalanca)
        m_core.view().setValue(ctl::Edit2, caixa.value(QStringLiteral("PESO")).toDouble());
    if (m_core.state().versaoControleEstoque == 2 && !validaMateriaPrimaVersao2())
        return false;
    if (recusaPecasDemais(caixa))
        return false;
    if (completo)
        mostraPecasDaCaixa(caixa);
    if (recusaSemProduto())
        return false;
    return aplicaRegistroAbate();
}

quint8 LabelReading::tipoPecaDaEtiqueta() const
{
    const QString& etiqueta = m_core.state().CodBarra;
    const QChar peca = caractere(etiqueta, 16);
    // Piece types 1 to 3 count, and only in a reader mode: a 16th character of '2' gives 2, while
    // '4', a shorter label or another mode gives 0.
    const bool tipoValido = modoLeitura() && etiqueta.startsWith(u'R') && peca >= u'1' && peca <= u'3';
    return quint8(tipoValido ? peca.digitValue() : 0);
}

bool LabelReading::recusaCaixaDeGancheira(const NumeroCaixa& numero)
{
    // A rack's boxes carry its id by definition, so the check is off while the rack itself is
    // being read.
    if (m_core.state().lendo_gancheira || numero.numero.isEmpty())
        return false;
    Query gancheira(kVerificaEtqGancheiraSql);
    gancheira.bind(QStringLiteral("NUMERO_CAIXA"), numero.numero);
    const QVariant id = gancheira.scalar();
    if (id.isNull())
        return false;
    recusa(QStringLiteral("Operação não permitida.\r A Etiqueta lida pertence à Gancheira ") + texto(id)
               + QStringLiteral(" !"),
           24);
    return true;
}

bool LabelReading::recusaDevolucaoEmAberto(const Row& caixa)
{
    const QVariant liberado = caixa.value(QStringLiteral("LIBERADO"));
    // Repeats the test of the traceability entry, because boxes read from a hook rack or through
    // the plain-label entry have not passed that one.
    if (caixa.value(QStringLiteral("ESPECIE_MOVIMENTO")).toString() != u"DEV" || liberado.isNull()
        || liberado.toInt() != 0)
        return false;
    m_checks.recusaLimpando(QStringLiteral("Operação não permitida! Esta etiqueta é de origem \"Devolução\" e a mesma "
                                           "encontra-se em aberto! É necessário concluir a Devolução para efetuar a "
                                           "saida desta etiqueta!"),
                            20);
    return true;
}

bool LabelReading::recusaRastreioDivergente(const Row& caixa)
{
    const double rastreioOrdem = ordemAtual().value(QStringLiteral("ID_RECEPCAO_ITEM_RASTREADO")).toDouble();
    // An empty lookup passes, because it has no tracking to compare and is refused later with its
    // own message.
    if (caixa.isEmpty() || rastreioOrdem == 0
        || rastreioOrdem == caixa.value(QStringLiteral("ID_RASTREIO_ORIGEM")).toDouble())
        return false;
    m_checks.recusaLimpando(QStringLiteral("Operação não permitida! Rastreio da Ordem de Produção esta divergente do "
                                           "rastreio da etiqueta Lida ( ")
                                + texto(caixa.value(QStringLiteral("ID_RASTREIO_ORIGEM"))) + QStringLiteral(" ) !"),
                            20);
    return true;
}

// A quartering box of stock-control version 1 is read only with the scale ("Leitor e Balança").
bool LabelReading::recusaQuarteioForaDoLeitorBalanca(const Row& caixa)
{
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    // The rule applies only with UTILIZA_QUEBRA_FRIO_DESOSSA at 1, in reader-only mode, and to a
    // box that has a quartering; a missing ID_QUARTEIO lets it through.
    if (m_core.parametrosProducao().value(QStringLiteral("UTILIZA_QUEBRA_FRIO_DESOSSA")).toInt() != 1
        || m_core.modo() != ModoLeitor || caixa.value(QStringLiteral("ID_QUARTEIO")).isNull()
        || s.versaoControleEstoque != 1)
        return false;
    m_core.TocarSom(1);
    services::ExibirMensagem(QStringLiteral("Essa etiqueta de quarteio só pode ser lida na opção Leitor/Balança!"), 18);
    // erroUSB makes Edit6Exit empty the field and switch the typed entry back on, so the operator
    // can read the next label straight away.
    if (v.checked(ctl::CheckBox2) && m_core.scales().parametros().TipoLeitor == u"L")
        s.erroUSB = true;
    if (s.lendo_gancheira)
        s.erroEtqGancheira = true;
    if (v.checked(ctl::CheckBox2))
        m_checks.reiniciaEntradaDigitada();
    s.v_erro = true;
    m_checks.esquecerLoteEntrada();
    return true;
}

// Runs before the availability check. With an empty lookup the fields become 0, empty text and
// false instead of keeping the last box's data.
void LabelReading::copiaDadosDoProduto(const Row& caixa)
{
    StationState& s = m_core.state();
    s.v_apuracao_quantidade_expedida = caixa.value(QStringLiteral("APURACAO_QUANTIDADE_EXPEDIDA")).toInt();
    s.v_tipo_classificacao = caixa.value(QStringLiteral("TIPO_CLASSIFICACAO")).toString();
    s.LeuProdutoCompostoBalanca = caixa.value(QStringLiteral("PRODUTO_COMPOSTO")).toInt() == 1;
}

// Not found, weighed already, cancelled or shipped.
bool LabelReading::recusaCaixaIndisponivel(const Row& caixa)
{
    if (caixa.isEmpty()) {
        recusa(QStringLiteral("Etiqueta Inexistente!"), 24);
        return true;
    }
    // Needs the entry's id, so the empty lookup is refused first. The query yields 1 for a box
    // already weighed and null otherwise.
    Query pesagem(kVerificaPesagemSql);
    pesagem.bind(QStringLiteral("ID_LOTE_ENTRADA"), caixa.value(QStringLiteral("ID_LOTE_ENTRADA")));
    if (!pesagem.scalar().isNull()) {
        recusa(QStringLiteral("Etiqueta já lida na Desossa!"), 24);
        return true;
    }
    if (caixa.value(QStringLiteral("CANCELADO")).toInt() == 1) {
        recusa(QStringLiteral("Esta etiqueta está cancelada no sistema!"), 24);
        return true;
    }
    if (caixa.value(QStringLiteral("EXPEDIDO")).toInt() == 1) {
        recusa(QStringLiteral("Produto já expedido!"), 24);
        return true;
    }
    return false;
}

bool LabelReading::recusaRecepcaoDiferente(const Row& caixa)
{
    const double recepcaoOrdem = ordemAtual().value(QStringLiteral("ID_RECEPCAO_PRODUTO")).toDouble();
    const double recepcaoCaixa = caixa.value(QStringLiteral("ID_RECEPCAO_PRODUTO")).toDouble();
    // An order without a receipt accepts a box from any. With the order on receipt 50, a box of 50
    // passes, one of 60 is refused with both numbers, and one without a receipt gets the second
    // message.
    if (recepcaoOrdem == 0 || recepcaoOrdem == recepcaoCaixa)
        return false;
    recusa(recepcaoCaixa != 0
               ? QStringLiteral("Esta etiqueta possui entrada de Recepção Física (") + texto(recepcaoCaixa)
                     + QStringLiteral(") e a matéria-prima Informada está com à ( ") + texto(recepcaoOrdem)
                     + QStringLiteral(") ")
               : QStringLiteral("Esta etiqueta não possui entrada de Recepção Física e a matéria-prima está com a "
                                "Recepção ( ")
                     + texto(recepcaoOrdem) + QStringLiteral(") "),
           12);
    return true;
}

// Reprocessing, a product moved without labels, or a box of an order item with its receipt item.
bool LabelReading::aceitaDiretamente(const Row& caixa) const
{
    // Both item ids must be present in the last case; a box with only one of them goes through the
    // full checks.
    return m_core.list().orderText("OPERACAO") == u"R" || m_core.state().vFormaMovimentacao == u"S"
           || (!caixa.value(QStringLiteral("ID_ITEM_TABELA_PCP")).isNull()
               && !caixa.value(QStringLiteral("ID_ITEM_RECEPCAO_PRODUTO")).isNull());
}

// The box's product in the product field, unless a product typed for reclassification is kept.
void LabelReading::poeProdutoDaCaixa(const Row& caixa)
{
    ControlView& v = m_core.view();
    const bool reclassifica = m_core.list().parametro("RECLAS_PRODUTOS_ENTR_DESOSSA") != 0;
    if (reclassifica && !v.text(ctl::Edit3).trimmed().isEmpty())
        return;
    v.setText(ctl::Edit3, texto(caixa.value(QStringLiteral("CODIGO_PRODUTO"))));
    v.setCaption(ctl::lblDescricaoProduto, caixa.value(QStringLiteral("DESC_PRODUTO")).toString());
}

void LabelReading::mostraPecasDaCaixa(const Row& caixa)
{
    const double quantidade = caixa.value(QStringLiteral("QUANTIDADE")).toDouble();
    m_core.view().setValue(ctl::SpinGancheira, quantidade);
    // A quantity of 3 ticks the hook-rack box, while 1 leaves the tick as it was instead of
    // clearing it.
    if (quantidade > 1)
        m_core.view().setChecked(ctl::cbGancheira, true);
}

// The box's carcass weighing, side and leftover flag, through its quartering.
bool LabelReading::leQuarteioDaCaixa(const NumeroCaixa& numero, const Row& caixa)
{
    StationState& s = m_core.state();
    Query quarteio(kQuarteioCaixaSql);
    quarteio.bind(QStringLiteral("NUMERO_CAIXA"), numero.numero)
        .bind(QStringLiteral("ID_LOTE_ENTRADA"), caixa.value(QStringLiteral("ID_LOTE_ENTRADA")));
    // Prefers the exact lot entry and falls back to the newest one with the same number.
    const Row q = fetchRow(quarteio);
    if (q.isEmpty()) {
        recusa(QStringLiteral("A Etiqueta lida não foi localizada no sistema!"), 24);
        return false;
    }
    // A box without a quartering gives 0 here, and aplicaRegistroAbate then accepts it without
    // looking for a slaughter record unless its receipt is tracked.
    s.id_carcaca_pesagem = q.value(QStringLiteral("ID_CARCACA_PESAGEM")).toDouble();
    s.banda = quint8(q.value(QStringLiteral("BANDA")).toInt());
    s.sobraProducao = q.value(QStringLiteral("SOBRA_PRODUCAO")).toDouble();
    return true;
}

// A box without weight is told but kept in the lookup: the operator weighs it.
bool LabelReading::recusaPesoInvalido(const Row& caixa)
{
    if (caixa.value(QStringLiteral("PESO")).toDouble() > 0)
        return false;
    services::ExibirMensagem(QStringLiteral("Atenção, peso do produto não pode ser menor ou igual a zero! Verifique!"), 20);
    m_core.state().v_erro = true;
    return true;
}

bool LabelReading::recusaPecasDemais(const Row& caixa)
{
    const double maximo = m_core.parametrosProducao().value(QStringLiteral("PECAS_MAXIMA_GANCHEIRA")).toDouble();
    // The limit itself is allowed: with a maximum of 4, 4 pieces pass and 5 are refused. A missing
    // parameter reads as 0 and refuses any positive quantity.
    if (caixa.value(QStringLiteral("QUANTIDADE")).toDouble() <= maximo)
        return false;
    recusa(QStringLiteral("Operação não Permitida! A Quantidade de Peças da Etiqueta é maior que a Quantidade Máxima "
                          "Configurada nos Parâmetros da Produção."),
           20);
    return true;
}

bool LabelReading::recusaSemProduto()
{
    ControlView& v = m_core.view();
    // Reached with an empty field only when the box itself has no product code, since
    // poeProdutoDaCaixa has already tried to fill it.
    if (!v.text(ctl::Edit3).trimmed().isEmpty())
        return false;
    platform::operatorInteraction().information(QStringLiteral("É necessário informar o produto!"));
    v.focus(ctl::Edit3);
    m_core.state().v_erro = true;
    m_checks.esquecerLoteEntrada();
    return true;
}

bool LabelReading::validaMateriaPrimaVersao2()
{
    // Applies the version 2 rules for raw material: the product must belong to a started order,
    // and the leftover flag of the box must match what that order asks for.
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    const QString tabela = texto(m_core.list().order("ID_TABELA_PCP"));
    if (!m_core.ExisteTabelaIniciadaProduto()) {
        recusa(QStringLiteral("Este Produto não está cadastrado como Matéria-Prima em nenhuma das OP Ativas! Verifique!"), 20);
        if (v.canFocus(ctl::Edit3))
            v.focus(ctl::Edit3);
        return false;
    }
    // Leftover goes only with leftover: an order asking for it refuses a box whose flag is not 1,
    // and an order for normal production refuses a box whose flag is 1.
    const bool pedeSobra = m_core.ProdutoEhSobra();
    const QString produto = v.text(ctl::Edit3) + v.caption(ctl::lblDescricaoProduto);
    if (pedeSobra && s.sobraProducao != 1) {
        recusa(QStringLiteral("Operação não permitida! Na OP ") + tabela + QStringLiteral(" foi indicado que a Materia-Prima ")
                   + produto + QStringLiteral(" precisa ser do tipo sobra de produção!"),
               20);
        return false;
    }
    if (!pedeSobra && s.sobraProducao == 1) {
        recusa(QStringLiteral("Operação não permitida! A etiqueta lida é de sobra de produção e na OP ") + tabela
                   + QStringLiteral(" foi indicado que a Materia-Prima ") + produto
                   + QStringLiteral(" deve ser de produção normal!"),
               20);
        return false;
    }
    // Runs only after the product and leftover rules have passed, so a box refused by them does
    // not change the entry form.
    m_core.DefineFormaEntradaProduto();
    return true;
}

bool LabelReading::aplicaRegistroAbate()
{
    // Takes the species, age range and slaughter date of the box from its carcass and compares the
    // date with the list's. A box without a carcass, or whose record is not found, is accepted as
    // it is.
    StationState& s = m_core.state();
    const Row& caixa = m_checks.loteEntrada();
    Query tipo(kTipoRecepcaoSql);
    tipo.bind(QStringLiteral("ID_LOTE_ENTRADA"), caixa.value(QStringLiteral("ID_LOTE_ENTRADA")));
    s.v_tipo_recepcao = tipo.scalar().toString();
    const bool rastreada = s.v_tipo_recepcao == u"R";
    // A tracked receipt ("R") has no carcass weighing of its own here. The 1 only gets it past the
    // zero test below; the record is then looked up with the lot entry passed along, and the id
    // goes back to 0 at the end.
    if (rastreada)
        s.id_carcaca_pesagem = 1;
    if (s.id_carcaca_pesagem == 0)
        return true;
    bool aceito = true;
    const Row registro = m_checks.registroAbateDaCaixa(s.id_carcaca_pesagem,
                                                       rastreada ? caixa.value(QStringLiteral("ID_LOTE_ENTRADA"))
                                                                 : QVariant());
    if (!registro.isEmpty()) {
        m_checks.mostraCarcaca(registro);
        s.id_registro_abate = registro.value(QStringLiteral("ID_REGISTRO_ABATE")).toDouble();
        s.minimoMesesCronologia = registro.value(QStringLiteral("IDADE_MINIMA")).toDouble();
        s.maximoMesesCronologia = registro.value(QStringLiteral("IDADE_MAXIMA")).toDouble();
        const QDate dataLista = m_core.list().order("DATA_ABATE").toDate();
        const QDate dataRegistro = registro.value(QStringLiteral("DATA_ABATE")).toDate();
        // The dates are compared only when both exist and the rule applies to the destination, so
        // a missing date never refuses a box.
        if (dataLista.isValid() && dataRegistro.isValid() && m_checks.regraDataAbateAplica() && dataLista != dataRegistro) {
            m_checks.recusaPadrao(QStringLiteral("Data de Abate lido(") + data(dataRegistro)
                                      + QStringLiteral(") diferente da Matéria-Prima Informada na OP!"),
                                  15, true, true);
            // Remembered instead of returned at once, so that the temporary carcass id is still
            // cleared below.
            aceito = false;
        }
    }
    if (rastreada)
        s.id_carcaca_pesagem = 0;
    return aceito;
}

void LabelReading::entregaCaixa(bool completo)
{
    Q_UNUSED(completo);
    ControlView& v = m_core.view();
    // With reader and scale the box is not confirmed yet, because its weight still has to come
    // from the load.
    if (m_core.modo() == ModoLeitorBalanca) {
        // Without manual weighing the closing step opens the weighing once.
        if (v.checked(ctl::ChkPesagemManual)) {
            m_checks.Edit3Exit();
            m_core.SpeedButton10Click();
        }
        return;
    }
    // Enabled before the confirm is called, because outside manual mode the button is normally
    // off. The box is confirmed with the weight already placed in Edit2.
    v.setEnabled(ctl::B_Confirma, true);
    m_core.later().B_ConfirmaClick();
}

void LabelReading::abreAoFinal()
{
    ControlView& v = m_core.view();
    // Opens the weighing only for an accepted box in reader-and-scale mode; any refusal with
    // v_erro set keeps the scale closed.
    if (v.checked(ctl::ChkPesagemManual) || m_core.modo() != ModoLeitorBalanca || m_core.state().v_erro)
        return;
    m_checks.Edit3Exit();
    // Both settings are needed: the mode change left the button disabled, which SpeedButton10Click
    // ignores, and it opens only on exactly this caption. With the closing caption the same call
    // would end the weighing instead.
    v.setEnabled(ctl::SpeedButton10, true);
    v.setCaption(ctl::SpeedButton10, QStringLiteral("F1-&Abrir"));
    m_core.SpeedButton10Click();
}

} // namespace korva::station
