/*
 * Gathers the values of one weighed piece or box from the station's state, its controls, the work
 * list and the destination's box, then writes them through one call to a server routine. Both
 * recording entries fill a PieceValues with defaults first and let later steps replace entries by
 * name, so the order of the steps decides which value wins. Checks along the way may refuse the
 * piece: they tell the operator, set v_erro and end the recording before the server routine is
 * called. The shared station state is changed too, above all the box id, the error flags and the
 * next carcass number.
 */
#include "station/piece_recording.h"

#include "db/query.h"
#include "services/mensagens.h"
#include "station/controls.h"
#include "station/destination_checks.h"
#include "station/query_rows.h"
#include "station/station_core.h"

#include <stdexcept>

namespace korva::station {

using db::Query;

namespace {

// The configuration table is joined without a key, only as a switch: when gerar_estoque_abate is
// not 'X' no row comes back, and quarteioAutomatico reads that as "not automatic".
const QString kQuarteioAutomaticoSql = QStringLiteral(
    "SELECT /*PRG #5107*/ p.sequencial_produto, p.codigo_produto,\n"
    "       korva_pcp.pkg_regra_quarteio_automatico__produto_quarteio_automatico(p.sequencial_produto)"
    " AS quarteio_automatico\n"
    "  FROM korva_ven.produto p, korva.config_korva c\n"
    " WHERE p.codigo_produto = CAST(:CODIGO_PRODUTO AS numeric) AND c.gerar_estoque_abate = 'X'");

// Each run draws new values from both sequences, and PostgreSQL does not give them back on a
// rollback, so a piece refused later leaves gaps in the ids. The left join keeps a product without
// packaging, whose packaging values then count as 0. The expiry is the deboning date plus the
// product's days: 10 March with 30 days gives 9 April.
const QString kNovoQuarteioSql = QStringLiteral(
    "SELECT /*PRG #5107*/ nextval('korva_pcp.sq_quarteio') AS id_quarteio,\n"
    "       nextval('korva_pcp.sq_lote_entrada') AS id_lote_entrada,\n"
    "       korva_pcp.pkg_lote_entrada__gera_numero_caixa(CAST(:ID_LINHA_PRODUCAO AS numeric)) AS numero_caixa,\n"
    "       korva_ven.peso_bruto_produto(CAST(:SEQUENCIAL_PRODUTO AS numeric), 0, 1, 1) AS tara_total,\n"
    "       coalesce(e.embalagem_individual, 0) AS embalagem_individual,\n"
    "       coalesce(e.embalagem_coletiva, 0) AS embalagem_coletiva,\n"
    "       coalesce(e.peso_embalagem, 0) AS peso_embalagem,\n"
    "       (SELECT n.sif FROM korva_pcp.parametro_numero_etiqueta n\n"
    "         WHERE n.codigo_empresa = CAST(:CODIGO_EMPRESA AS numeric)) AS sif,\n"
    "       CAST(:DATA_DESOSSA AS date) + coalesce(p.dias_validade, 0) AS data_validade\n"
    "  FROM korva_ven.produto p\n"
    "  LEFT JOIN korva_ven.embalagem_produto e ON e.sequencial_produto = p.sequencial_produto\n"
    " WHERE p.sequencial_produto = CAST(:SEQUENCIAL_PRODUTO AS numeric)");

// Only the existence of a row matters, so one is enough. Piece type 9 is looked up as type 2; the
// other types are compared with the family's reference as they are.
const QString kParametroRendimentoSql = QStringLiteral(
    "SELECT /*PRG #5107*/ 1 FROM korva_pcp.familia_materia_prima fm\n"
    "  JOIN korva_pcp.familia f ON f.id_familia = fm.id_familia\n"
    "  JOIN korva_ven.produto p ON p.codigo_material = fm.codigo_material\n"
    " WHERE f.referencia_rastreabilidade = CASE WHEN CAST(:TIPO_PECA AS numeric) = 9 THEN 2\n"
    "                                           ELSE CAST(:TIPO_PECA AS numeric) END\n"
    "   AND p.codigo_produto = CAST(:CODIGO_PRODUTO AS numeric)\n"
    " LIMIT 1");

// Existence test again, this time against one given family instead of a piece type: a row means
// that the product's material belongs to that family.
const QString kFamiliaSql = QStringLiteral(
    "SELECT /*PRG #5107*/ 1 FROM korva_pcp.familia_materia_prima fm\n"
    "  JOIN korva_ven.produto p ON p.codigo_material = fm.codigo_material\n"
    " WHERE fm.id_familia = CAST(:ID_FAMILIA AS numeric) AND p.codigo_produto = CAST(:CODIGO_PRODUTO AS numeric)\n"
    " LIMIT 1");

// Looks for a shipped, not cancelled box of the same slaughter record, side and piece type,
// leaving out reversed quarterings. With ID_LOTE_ENTRADA 0 the box id is compared with itself, so
// any box matches; with 512 only box 512 does.
const QString kExpedidaSql = QStringLiteral(
    "SELECT /*PRG #5107*/ 1 FROM korva_pcp.quarteio q\n"
    "  JOIN korva_pcp.lote_entrada le ON le.id_lote_entrada = q.id_lote_entrada\n"
    "  JOIN korva_mat.almoxarifado a ON a.codigo_almoxarifado = le.codigo_almoxarifado\n"
    " WHERE q.id_registro_abate = CAST(:ID_REGISTRO_ABATE AS numeric) AND q.banda = CAST(:BANDA AS numeric)\n"
    "   AND q.tipo_peca = CAST(:TIPO_PECA AS numeric) AND q.data_estorno IS NULL AND q.usuario_estorno IS NULL\n"
    "   AND a.codigo_empresa = CAST(:CODIGO_EMPRESA AS numeric) AND le.expedido = 1 AND le.cancelado = 0\n"
    "   AND le.id_lote_entrada = CASE WHEN CAST(:ID_LOTE_ENTRADA AS numeric) = 0 THEN le.id_lote_entrada\n"
    "                                 ELSE CAST(:ID_LOTE_ENTRADA AS numeric) END\n"
    " LIMIT 1");

// The station's state uses 0 for "no id"; the server must receive null instead, or it would be
// given an id of 0 as if it were a real one.
QVariant nuloSeZero(double valor) { return valor == 0 ? QVariant() : QVariant(valor); }

// The yield refusal's ending for the piece type of a traceability label.
QString foraDaFamiliaDaPeca(int tipoPeca)
{
    // The text is glued behind the product's code and description, so each ending starts with its
    // own space or full stop. Types other than 1 to 3 get the ending that names no family.
    switch (tipoPeca) {
    case 1: return QStringLiteral(" não pertence a família do Traseiro!. Verifique nos Parâmetros de Rendimento!!");
    case 2: return QStringLiteral(" não pertence a família da PA!. Verifique nos Parâmetros de Rendimento!!");
    case 3: return QStringLiteral(" não pertence a família do Dianteiro!. Verifique nos Parâmetros de Rendimento!!");
    default: return QStringLiteral(". Verifique nos Parâmetros de Rendimento!!");
    }
}

// Only sides 1 and 2 go to the server. Anything else, such as 0 from the state or a null column of
// the summary, becomes null.
QVariant bandaValida(const QVariant& banda)
{
    const int lado = banda.toInt();
    return lado == 1 || lado == 2 ? QVariant(lado) : QVariant();
}

} // namespace

// Replacing an existing entry keeps each name in the list once. This matters because executa
// writes one named argument per entry, and PostgreSQL rejects a call that names the same parameter
// twice. It also lets gravar set defaults and have later steps override them.
void PieceValues::set(const QString& nome, const QVariant& valor)
{
    for (auto& par : m_valores)
        if (par.first == nome) {
            par.second = valor;
            return;
        }
    m_valores.append({nome, valor});
}

// A name that was never set and a name set to null both come back as a null value here, although
// executa treats them differently: the first is left out of the call, the second is sent as null.
QVariant PieceValues::value(const QString& nome) const
{
    for (const auto& par : m_valores)
        if (par.first == nome)
            return par.second;
    return {};
}

// Both objects are kept by reference and must outlive this one.
PieceRecording::PieceRecording(StationCore& core, DestinationChecks& destino) : m_core(core), m_destino(destino) {}

// This is a reference to the row held by the destination checks, not a copy. The methods below
// that use it over several steps copy it into a local Row first.
const Row& PieceRecording::loteEntrada() const { return m_destino.loteEntrada(); }

// The times are compared as text, which gives the right order only while both have the same
// zero-padded form. With a day starting at "06:00", "04:30" belongs to the day before and "06:00"
// does not. A blank start turns the rule off.
bool PieceRecording::diaAnterior(const QString& horaInicioDia, const QString& horaTransacao)
{
    return !horaInicioDia.trimmed().isEmpty() && horaTransacao < horaInicioDia;
}

// Only the production line is sent to the server. The automatic quartering does not come through
// here: kNovoQuarteioSql calls the same server function together with its sequences.
QString PieceRecording::numeroCaixaNovo(int codigoEmpresa, double idLinhaProducao)
{
    Query query(QStringLiteral("SELECT /*PRG #5107*/ korva_pcp.pkg_lote_entrada__gera_numero_caixa("
                               "CAST(:ID_LINHA_PRODUCAO AS numeric))"));
    Q_UNUSED(codigoEmpresa);
    return query.bind(QStringLiteral("ID_LINHA_PRODUCAO"), idLinhaProducao).scalar().toString();
}

Row PieceRecording::registroQuarteio(const QVariant& idRegistroAbate, int tipoPeca, const QVariant& banda,
                                     const QString& numeroCaixa) const
{
    // Without a slaughter record or a label there is no quartering to find (a weighing by scale).
    if (idRegistroAbate.toDouble() == 0 && numeroCaixa.trimmed().isEmpty())
        return {};
    // When several quarterings match, the first one returned is used; when none does, the row is
    // empty, and gravar takes that as permission to create one automatically.
    const QList<Row> linhas = m_destino.Q_RegistroQuarteio(idRegistroAbate.toDouble(), tipoPeca, banda.toInt(), numeroCaixa);
    return linhas.isEmpty() ? Row() : linhas.first();
}

// The answer is kept for the last product asked, so a run of pieces of one product costs one
// query. A change made on the server is therefore not seen until another product comes in between.
bool PieceRecording::quarteioAutomatico(const QString& codigoProduto)
{
    if (m_produtoQuarteio != codigoProduto || !m_quarteioLido) {
        Query query(kQuarteioAutomaticoSql);
        query.bind(QStringLiteral("CODIGO_PRODUTO"), codigoProduto.toDouble()).exec();
        // The product code is stored only after the read succeeds, so a query that throws leaves
        // the earlier row still paired with its own code. The separate flag makes the first call
        // read even when the code is empty and equal to the initial one.
        m_quarteioAutomatico = fetchRow(query);
        m_produtoQuarteio = codigoProduto;
        m_quarteioLido = true;
    }
    return m_quarteioAutomatico.value(QStringLiteral("QUARTEIO_AUTOMATICO")).toInt() == 1;
}

// Common ending of the tare refusals: v_erro tells the rest of the station that the weighing
// failed. An empty foco leaves the focus where it is.
void PieceRecording::recusaTara(const QString& texto, const QString& foco)
{
    m_core.TocarSom(1);
    services::ExibirMensagem(texto, 20);
    if (!foco.isEmpty())
        m_core.view().focus(foco);
    m_core.state().v_erro = true;
}

// The tares are written to v only after both checks pass; zero is accepted. The hook tare set here
// is the whole one, which pecaDaGancheira later divides among the pieces.
bool PieceRecording::taresValidas(PieceValues& v)
{
    const ControlView& view = m_core.view();
    if (view.value(ctl::edtTaraGancheira) < 0) {
        recusaTara(QStringLiteral("Valor da tara gancheira não pode ser menor que zero!"), {});
        return false;
    }
    if (view.value(ctl::NumEdit1) < 0) {
        recusaTara(QStringLiteral("Valor da tara carretilha não pode ser menor que zero!"), ctl::NumEdit1);
        return false;
    }
    const StationState& s = m_core.state();
    v.set(QStringLiteral("p_tara_carretilha"), view.value(ctl::NumEdit1));
    v.set(QStringLiteral("p_tara_balancim"), view.value(ctl::edtTaraBalancim));
    v.set(QStringLiteral("p_tara_gancheira"), view.value(ctl::edtTaraGancheira));
    v.set(QStringLiteral("p_tara_carretilha_produto"), s.tara_carretilha_produto);
    v.set(QStringLiteral("p_tara_gancheira_produto"), s.tara_gancheira_produto);
    return true;
}

// With the species panel hidden the three names are not set at all, so they are absent from the
// server call rather than sent as null.
void PieceRecording::bindEspecie(PieceValues& v) const
{
    if (!m_core.view().visible(ctl::pnlDadosEspecie))
        return;
    // The combo's index is used as a position in the list, so both must keep the same order. No
    // selection (-1) or an index past the end gives null.
    auto atual = [this](const QList<Row>& linhas, const QString& combo, const char* coluna) {
        const int i = m_core.view().index(combo);
        return i >= 0 && i < linhas.size() ? linhas[i].value(QString::fromLatin1(coluna)) : QVariant();
    };
    v.set(QStringLiteral("p_id_qualidade_carcaca"),
          atual(m_core.qualidades(), ctl::cmbQualidade, "ID_QUALIDADE_CARCACA"));
    v.set(QStringLiteral("p_id_tipificacao_gado"),
          atual(m_core.tipificacoes(), ctl::cmbTipificacao, "ID_TIPIFICACAO_GADO"));
    v.set(QStringLiteral("p_id_especie_gado"), m_core.especieSelecionada());
}

// Reads the address chosen on the screen, again by position in the list; without a valid choice it
// is null. Both recording methods may replace it with the address held in the state.
QVariant PieceRecording::enderecoAlmoxarifado() const
{
    const int i = m_core.view().index(ctl::cmbEnderecamento);
    const QList<Row>& enderecos = m_core.enderecamentos();
    return i >= 0 && i < enderecos.size() ? enderecos[i].value(QStringLiteral("ID_ENDERECO_ALMOXARIFADO")) : QVariant();
}

// Called once for the id and once for the weight. Both calls use the same combo index, so the two
// values come from the same container; a hidden panel or an empty list gives null for both.
QVariant PieceRecording::recipienteIndustrial(const char* coluna) const
{
    if (!m_core.view().visible(ctl::pnlRecipienteIndustrial) || m_core.recipientes().isEmpty())
        return {};
    const int i = m_core.view().index(ctl::cmbRecipienteIndustrial);
    const QList<Row>& lista = m_core.recipientes();
    return i >= 0 && i < lista.size() ? lista[i].value(QString::fromLatin1(coluna)) : QVariant();
}

// A piece of a hook read label by label: its values come from the summary's row of that piece.
bool PieceRecording::pecaDaGancheira(int i, int n, PieceValues& v)
{
    StationState& s = m_core.state();
    // The piece number is the key of the summary's row. Without the callback or the row, neither v
    // nor the station's state is changed.
    const Row linha = resumoLinha ? resumoLinha(i) : Row();
    if (linha.isEmpty())
        return false;
    v.set(QStringLiteral("p_sequencial_produto"), linha.value(QStringLiteral("SEQUENCIAL_PRODUTO")));
    v.set(QStringLiteral("p_id_ordem_producao"), linha.value(QStringLiteral("ID_ORDEM_PRODUCAO")));
    v.set(QStringLiteral("p_etiqueta_rastreabilidade"), linha.value(QStringLiteral("CODBAR_ETIQUETA")));
    v.set(QStringLiteral("p_id_registro_abate"), nuloSeZero(linha.value(QStringLiteral("ID_REGISTRO_ABATE")).toDouble()));
    v.set(QStringLiteral("p_banda"), bandaValida(linha.value(QStringLiteral("BANDA"))));
    v.set(QStringLiteral("p_id_carcaca_pesagem"),
          nuloSeZero(linha.value(QStringLiteral("ID_CARCACA_PESAGEM")).toDouble()));
    v.set(QStringLiteral("p_id_endereco_almoxarifado"), linha.value(QStringLiteral("ID_ENDERECO_ALMOXARIFADO")));
    // Replaces the 0 that gravar set by default, since here the hook tare is spread over the
    // pieces.
    v.set(QStringLiteral("p_atualiza_tara_gancheira"), 1);
    // Each piece carries an equal share of the hook's tare: 12 on a hook of 4 pieces gives 3 for
    // each.
    v.set(QStringLiteral("p_tara_gancheira"), m_core.view().value(ctl::edtTaraGancheira) / n);
    const Row quarteio = registroQuarteio(linha.value(QStringLiteral("ID_REGISTRO_ABATE")), s.tipo_peca,
                                          linha.value(QStringLiteral("BANDA")),
                                          linha.value(QStringLiteral("CODBAR_ETIQUETA")).toString());
    // The box comes from this piece's own quartering and replaces the one gravar had chosen. If no
    // quartering is found the id becomes 0, which is sent as null unless a new box is being
    // created.
    s.id_lote_entrada = quarteio.value(QStringLiteral("ID_LOTE_ENTRADA")).toDouble();
    if (s.utiliza_rendimento == 1) {
        const QVariant especie = linha.value(QStringLiteral("ID_ESPECIE"));
        // A forbidden lot is thrown instead of returned as a refusal, so it passes through gravar
        // to the caller just as a server error does. The sound is played here because the
        // exception carries only the text.
        if (!m_core.lotePermitido(especie)) {
            m_core.TocarSom(1);
            throw std::runtime_error(QStringLiteral("Lote Informado não permitido para o usuário ou Espécie de Gado "
                                                    "código %1. Checar Cadastro de permissões do Lote e Espécies "
                                                    "de Gado!!!")
                                         .arg(especie.toString())
                                         .toStdString());
        }
    }
    // The species data comes from the piece's row and not from the combos, because the pieces of
    // one hook may differ. This takes the place of bindEspecie, which gravar does not call for
    // hook pieces.
    if (m_core.view().visible(ctl::pnlDadosEspecie)) {
        v.set(QStringLiteral("p_id_qualidade_carcaca"), linha.value(QStringLiteral("ID_QUALIDADE")));
        v.set(QStringLiteral("p_id_tipificacao_gado"), linha.value(QStringLiteral("ID_TIPIFICACAO")));
        v.set(QStringLiteral("p_id_especie_gado"), linha.value(QStringLiteral("ID_ESPECIE")));
    }
    return true;
}

// Makes one of two checks. In reader-and-scale mode with a piece type, the product must belong to
// the family of that type; in the other cases it must belong to the family of the production
// order. The lot parameter is set only when the check passes, so it is absent from the call when
// the station does not use yield.
bool PieceRecording::rendimentoEFamilia(PieceValues& v)
{
    StationState& s = m_core.state();
    ControlView& view = m_core.view();
    const QString produto = view.text(ctl::Edit3).trimmed();
    if (m_core.modo() == ModoLeitorBalanca && s.tipo_peca != 0) {
        Query query(kParametroRendimentoSql);
        query.bind(QStringLiteral("TIPO_PECA"), int(s.tipo_peca)).bind(QStringLiteral("CODIGO_PRODUTO"), produto.toDouble());
        // A null scalar means that the query found no row, hence no yield parameter for this
        // product and piece type.
        if (query.scalar().isNull()) {
            const QString texto = QStringLiteral("O produto ") + view.text(ctl::Edit3) + QStringLiteral(" - ")
                                  + view.caption(ctl::lblDescricaoProduto) + foraDaFamiliaDaPeca(s.tipo_peca);
            // With a keyboard-type reader the label field is enabled and focused again, so that
            // the operator can read another label after the refusal.
            if (view.checked(ctl::CheckBox2) && m_core.tipoLeitorTeclado()) {
                s.erroUSB = true;
                view.setEnabled(ctl::Edit6, true);
                view.focus(ctl::Edit6);
            }
            m_core.screen().mostrarMensagemPesagem(texto, 14);
            s.v_erro = true;
            return false;
        }
    } else {
        const Row caixa = loteEntrada();
        const QVariant familia = m_core.list().order("ID_FAMILIA");
        // The family is checked only if the order names one. An order with operation R, a movement
        // of form S or a box that has an ID_ITEM_TABELA_PCP is exempt, and one of these is enough
        // to skip the query.
        if (!familia.isNull() && familia.toDouble() != 0 && m_core.list().orderText("OPERACAO") != u"R"
            && s.vFormaMovimentacao != u"S" && caixa.value(QStringLiteral("ID_ITEM_TABELA_PCP")).isNull()) {
            Query query(kFamiliaSql);
            query.bind(QStringLiteral("ID_FAMILIA"), familia).bind(QStringLiteral("CODIGO_PRODUTO"), produto.toDouble());
            if (query.scalar().isNull()) {
                m_core.SpeedButton10Click();
                view.focus(ctl::Edit4);
                if (s.lendo_gancheira)
                    s.erroEtqGancheira = true;
                m_core.screen().mostrarMensagemPesagem(QStringLiteral("Produto não permitido porque não pertence à Família ")
                                                           + m_core.list().orderText("DESC_FAMILIA") + QStringLiteral("!"),
                                                       12);
                s.v_erro = true;
                return false;
            }
        }
    }
    v.set(QStringLiteral("p_id_parametro_lote"), nuloSeZero(s.id_parametro_lote));
    return true;
}

// The automatic quartering's new box and quartering row (the routine creates and consumes it).
bool PieceRecording::preparaQuarteio(int n, PieceValues& v)
{
    StationState& s = m_core.state();
    ListContext& list = m_core.list();
    const Row caixa = loteEntrada();
    // These entries describe the composite box just read, and p_produto_composto replaces the 0
    // set by gravar. Without a composite box the other names stay out of the call.
    if (s.LeuProdutoCompostoBalanca) {
        v.set(QStringLiteral("p_produto_composto"), 1);
        v.set(QStringLiteral("p_id_lote_entrada_composto"), caixa.value(QStringLiteral("ID_LOTE_ENTRADA")));
        v.set(QStringLiteral("p_especie_movimento_composicao"), caixa.value(QStringLiteral("ESPECIE_MOVIMENTO")));
        v.set(QStringLiteral("p_numero_caixa_composicao"), caixa.value(QStringLiteral("NUMERO_CAIXA")));
        v.set(QStringLiteral("p_tipo_movimento_composicao"), caixa.value(QStringLiteral("TIPO_MOVIMENTO")));
        v.set(QStringLiteral("p_peso_composicao"), caixa.value(QStringLiteral("PESO")));
        v.set(QStringLiteral("p_id_parametro_lote_composicao"), caixa.value(QStringLiteral("ID_PARAMETRO_LOTE")));
        v.set(QStringLiteral("p_quantidade_composicao"), caixa.value(QStringLiteral("QUANTIDADE")));
        v.set(QStringLiteral("p_id_linha_producao_composicao"), caixa.value(QStringLiteral("ID_LINHA_PRODUCAO")));
        v.set(QStringLiteral("p_codigo_almoxarifado_composicao"), caixa.value(QStringLiteral("CODIGO_ALMOXARIFADO")));
    }
    Query query(kNovoQuarteioSql);
    // The product is taken from v, so gravar must set p_sequencial_produto before calling this
    // method.
    query.bind(QStringLiteral("ID_LINHA_PRODUCAO"), list.idLinhaProducao())
        .bind(QStringLiteral("SEQUENCIAL_PRODUTO"), v.value(QStringLiteral("p_sequencial_produto")))
        .bind(QStringLiteral("CODIGO_EMPRESA"), list.codigoEmpresa())
        .bind(QStringLiteral("DATA_DESOSSA"), list.data())
        .exec();
    const Row novo = fetchRow(query);
    const double taraTotal = novo.value(QStringLiteral("TARA_TOTAL")).toDouble();
    // A negative tare comes from the product's packaging data, not from the operator's input, so
    // the message points to the product's registration and no control is focused. The refusal
    // comes before the quartering values are put in v.
    if (taraTotal < 0) {
        m_core.TocarSom(1);
        services::ExibirMensagemPainel(
            QStringLiteral("Valor da tara do produto não pode ser menor que zero! Verifique no cadastro do produto as "
                           "embalagens cadastradas, embalagem individual e coletiva!"),
            20);
        s.v_erro = true;
        return false;
    }
    const Row& parametros = m_core.parametrosProducao();
    v.set(QStringLiteral("p_insere_quarteio"), 1);
    v.set(QStringLiteral("p_id_quarteio"), novo.value(QStringLiteral("ID_QUARTEIO")));
    // This new box id must survive until the call; gravar skips its own assignment of
    // p_id_lote_entrada when it is quartering.
    v.set(QStringLiteral("p_id_lote_entrada"), novo.value(QStringLiteral("ID_LOTE_ENTRADA")));
    v.set(QStringLiteral("p_numero_caixa"), novo.value(QStringLiteral("NUMERO_CAIXA")));
    v.set(QStringLiteral("p_codigo_almoxarifado"), list.lineValue("CODIGO_ALMOXARIFADO_PRODUCAO"));
    v.set(QStringLiteral("p_id_carcaca_pesagem"), nuloSeZero(s.id_carcaca_pesagem));
    v.set(QStringLiteral("p_tara"), m_core.view().text(ctl::Label19).toDouble());
    v.set(QStringLiteral("p_id_linha_producao"), list.idLinhaProducao());
    v.set(QStringLiteral("p_forma_pesagem"), QStringLiteral("Q"));
    v.set(QStringLiteral("p_tipo_peca"), int(s.tipo_peca));
    v.set(QStringLiteral("p_tipo_movimento"), parametros.value(QStringLiteral("TIPO_MOV_QUARTEIO_ENTRADA")));
    v.set(QStringLiteral("p_especie_movimento"), parametros.value(QStringLiteral("ESPECIE_RELACIONADA_QUARTEIO")));
    v.set(QStringLiteral("p_data_validade"), novo.value(QStringLiteral("DATA_VALIDADE")));
    v.set(QStringLiteral("p_quantidade"), 1);
    v.set(QStringLiteral("p_tipo_embalagem"), 1);
    // The individual packaging counts once per piece and the collective one once in all: 0.05 for
    // each of 4 pieces plus 0.30 gives 0.50.
    v.set(QStringLiteral("p_tara_embalagem"), novo.value(QStringLiteral("EMBALAGEM_INDIVIDUAL")).toDouble() * n
                                                  + novo.value(QStringLiteral("EMBALAGEM_COLETIVA")).toDouble());
    v.set(QStringLiteral("p_tara_total"), taraTotal);
    v.set(QStringLiteral("p_tara_caixa"), novo.value(QStringLiteral("PESO_EMBALAGEM")));
    v.set(QStringLiteral("p_codigo_sif"), novo.value(QStringLiteral("SIF")));
    return true;
}

// The steps depend on their order: defaults, new quartering, tares, piece data, yield, shipped
// check, and the server call last. A refusal skips that call for this piece but does not undo
// changes already made to the station's state, and pieces recorded earlier in the same transaction
// are left to the caller.
PieceRecording::Resultado PieceRecording::gravar(int i, int n, double idPesagem, double peso, double sequencialProduto)
{
    StationState& s = m_core.state();
    ControlView& view = m_core.view();
    ListContext& list = m_core.list();
    const int modo = m_core.modo();
    const bool modoLeitor = modo == ModoLeitor || modo == ModoLeitorBalanca;
    // The values come from the summary only in reader-and-scale mode, with more than one piece on
    // the hook and a current row in the summary. Otherwise the piece is described by the station's
    // state.
    const bool pecaGancheira = modo == ModoLeitorBalanca && view.value(ctl::SpinGancheira) > 1
                               && resumoLinhaAtual && !resumoLinhaAtual().isEmpty();
    PieceValues v;

    // Quartering of the piece, the product's automatic quartering, the box weighed.
    Row quarteio;
    if (pecaGancheira) {
        const Row atual = resumoLinhaAtual();
        quarteio = registroQuarteio(atual.value(QStringLiteral("ID_REGISTRO_ABATE")), s.tipo_peca,
                                    atual.value(QStringLiteral("BANDA")),
                                    atual.value(QStringLiteral("CODBAR_ETIQUETA")).toString());
    } else {
        quarteio = registroQuarteio(s.id_registro_abate, s.tipo_peca, int(s.banda), s.CodBarra);
    }
    const bool automatico = quarteioAutomatico(view.text(ctl::Edit3).trimmed());
    const Row caixa = loteEntrada();
    // The box is chosen by precedence: an id already in the state, then the box of the quartering
    // found, then the box read for the destination. Each step acts only while the id is still 0.
    if (s.id_lote_entrada == 0)
        s.id_lote_entrada = quarteio.value(QStringLiteral("ID_LOTE_ENTRADA")).toDouble();
    if (s.id_lote_entrada == 0)
        s.id_lote_entrada = caixa.value(QStringLiteral("ID_LOTE_ENTRADA")).toDouble();

    v.set(QStringLiteral("p_sequencial_produto"), sequencialProduto);
    v.set(QStringLiteral("p_id_pesagem_desossa"), idPesagem);
    v.set(QStringLiteral("p_id_ordem_producao"), list.order("ID_ORDEM_PRODUCAO"));
    v.set(QStringLiteral("p_usuario"), s.Usuario_conectado);
    v.set(QStringLiteral("p_forma_entrada"), QString(StationCore::valorModo(modo)));
    v.set(QStringLiteral("p_etiqueta_rastreabilidade"), QVariant());
    v.set(QStringLiteral("p_nome_terminal"), s.nomeTerminal);
    v.set(QStringLiteral("p_produto_composto"), 0);
    v.set(QStringLiteral("p_insere_quarteio"), 0);
    v.set(QStringLiteral("p_atualiza_tara_gancheira"), 0);
    v.set(QStringLiteral("p_insere_capote"), 1);
    // A new quartering is created only when none exists for the piece; otherwise the same piece
    // would be quartered twice. Movements of form S never create one.
    const bool quartear = quarteio.isEmpty() && automatico && s.vFormaMovimentacao != u"S";
    if (quartear && !preparaQuarteio(n, v))
        return Resultado::Recusada;

    // Must run before pecaDaGancheira, which replaces the whole hook tare with the piece's share.
    // In the opposite order every piece would carry the full tare.
    if (!taresValidas(v))
        return Resultado::Recusada;
    v.set(QStringLiteral("p_id_registro_abate"), modoLeitor ? nuloSeZero(s.id_registro_abate) : QVariant());
    v.set(QStringLiteral("p_peso"), peso);
    v.set(QStringLiteral("p_banda"), bandaValida(int(s.banda)));

    QVariant endereco = enderecoAlmoxarifado();
    // In the reader modes an address held in the state wins over the one chosen on the screen.
    // With the scale alone, the screen's choice stands.
    if (modoLeitor && s.id_endereco_almoxarifado != 0)
        endereco = s.id_endereco_almoxarifado;
    v.set(QStringLiteral("p_id_endereco_almoxarifado"), endereco);
    if (pecaGancheira) {
        pecaDaGancheira(i, n, v);
    } else {
        bindEspecie(v);
        // Only the first 100 characters of the label are sent. Without a reader the null set among
        // the defaults remains.
        if (modoLeitor)
            v.set(QStringLiteral("p_etiqueta_rastreabilidade"), view.text(ctl::Edit6).left(100));
    }

    // A weighing by scale alone consumes no box that was read. The id is cleared after the lookups
    // above, so p_id_lote_entrada goes out as null unless a new box was created.
    if (modo == ModoBalanca)
        s.id_lote_entrada = 0;
    if (!quartear)
        v.set(QStringLiteral("p_id_lote_entrada"), nuloSeZero(s.id_lote_entrada));
    v.set(QStringLiteral("p_id_local_producao"), list.localProducao() != 0 ? QVariant(list.localProducao()) : QVariant());

    if (s.utiliza_rendimento == 1) {
        if (!rendimentoEFamilia(v))
            return Resultado::Recusada;
        const Row& parametros = m_core.parametrosProducao();
        v.set(QStringLiteral("p_dia_anterior"),
              diaAnterior(parametros.value(QStringLiteral("HORA_INICIO_DIA")).toString(),
                          parametros.value(QStringLiteral("HORA_TRANSACAO")).toString()));
    }

    // Without a slaughter record there is nothing to look up. In the reader modes the search is
    // limited to the box read, if there is one; otherwise 0 is sent and any shipped box of the
    // same piece refuses it.
    if (s.id_registro_abate != 0) {
        Query expedida(kExpedidaSql);
        expedida.bind(QStringLiteral("ID_REGISTRO_ABATE"), s.id_registro_abate)
            .bind(QStringLiteral("BANDA"), int(s.banda))
            .bind(QStringLiteral("TIPO_PECA"), int(s.tipo_peca))
            .bind(QStringLiteral("CODIGO_EMPRESA"), list.codigoEmpresa())
            .bind(QStringLiteral("ID_LOTE_ENTRADA"), modoLeitor ? caixa.value(QStringLiteral("ID_LOTE_ENTRADA")).toDouble() : 0.0);
        if (!expedida.scalar().isNull()) {
            m_core.TocarSom(1);
            services::ExibirMensagem(QStringLiteral("Esta etiqueta ja foi expedida no sistema!!"), 20);
            if (view.checked(ctl::CheckBox2) && modoLeitor && m_core.tipoLeitorTeclado())
                s.erroUSB = true;
            if (s.lendo_gancheira)
                s.erroEtqGancheira = true;
            // The label is cleared from both the field and the state, so the refused code is not
            // used again for the next reading.
            if (view.checked(ctl::CheckBox2)) {
                view.setEnabled(ctl::Edit6, true);
                view.setText(ctl::Edit6, {});
                s.CodBarra.clear();
            }
            s.v_erro = true;
            m_destino.esquecerLoteEntrada();
            return Resultado::Recusada;
        }
    }

    v.set(QStringLiteral("p_id_recipiente_industrial"), recipienteIndustrial("ID_RECIPIENTE_INDUSTRIAL"));
    v.set(QStringLiteral("p_peso_recipiente"), recipienteIndustrial("PESO"));
    v.set(QStringLiteral("p_qtde_vara"), view.value(ctl::edtVaras));
    v.set(QStringLiteral("p_tara_total_vara"), s.vTaraTotalVara);
    // For a product with automatic quartering the line's address has the last word, even over the
    // address of the label or of the hook piece, so this must come after those assignments.
    if (automatico)
        v.set(QStringLiteral("p_id_endereco_almoxarifado"), list.lineValue("ID_ENDERECO_ALMOXARIFADO"));
    v.set(QStringLiteral("p_id_tabela_pcp_tendal"), nuloSeZero(s.id_tabela_pcp_tendal));

    const int numero = executa(v);
    // The state holds the number of the next carcass: if the server returns 41, it becomes 42. If
    // the call throws, the old number stays.
    s.numero_carcaca = numero + 1;
    return Resultado::Gravada;
}

// Shorter path for a box that is already known: the box id comes from the caller, so the state's
// id_lote_entrada is neither read nor changed. The yield check still looks at the destination's
// box and not at the id given here.
PieceRecording::Resultado PieceRecording::gravarCaixaDoConjunto(double idPesagem, double peso,
                                                                double sequencialProduto, double idLoteEntrada)
{
    StationState& s = m_core.state();
    ControlView& view = m_core.view();
    ListContext& list = m_core.list();
    const int modo = m_core.modo();
    PieceValues v;
    v.set(QStringLiteral("p_sequencial_produto"), sequencialProduto);
    v.set(QStringLiteral("p_id_pesagem_desossa"), idPesagem);
    v.set(QStringLiteral("p_id_ordem_producao"), list.order("ID_ORDEM_PRODUCAO"));
    v.set(QStringLiteral("p_usuario"), s.Usuario_conectado);
    v.set(QStringLiteral("p_forma_entrada"), QString(StationCore::valorModo(modo)));
    v.set(QStringLiteral("p_nome_terminal"), s.nomeTerminal);
    v.set(QStringLiteral("p_produto_composto"), 0);
    v.set(QStringLiteral("p_insere_quarteio"), 0);
    v.set(QStringLiteral("p_atualiza_tara_gancheira"), 0);
    v.set(QStringLiteral("p_insere_capote"), 0);
    if (!taresValidas(v))
        return Resultado::Recusada;
    v.set(QStringLiteral("p_id_registro_abate"), nuloSeZero(s.id_registro_abate));
    v.set(QStringLiteral("p_peso"), peso);
    v.set(QStringLiteral("p_banda"), bandaValida(int(s.banda)));
    QVariant endereco = enderecoAlmoxarifado();
    // Unlike in gravar, the address in the state wins in every mode, and the label and the
    // slaughter record are likewise sent whatever the mode is.
    if (s.id_endereco_almoxarifado != 0)
        endereco = s.id_endereco_almoxarifado;
    v.set(QStringLiteral("p_id_endereco_almoxarifado"), endereco);
    bindEspecie(v);
    v.set(QStringLiteral("p_etiqueta_rastreabilidade"), view.text(ctl::Edit6).left(100));
    // A box id of 0 is sent as null.
    v.set(QStringLiteral("p_id_lote_entrada"), nuloSeZero(idLoteEntrada));
    v.set(QStringLiteral("p_id_local_producao"), list.localProducao() != 0 ? QVariant(list.localProducao()) : QVariant());
    if (s.utiliza_rendimento == 1) {
        if (!rendimentoEFamilia(v))
            return Resultado::Recusada;
        const Row& parametros = m_core.parametrosProducao();
        v.set(QStringLiteral("p_dia_anterior"),
              diaAnterior(parametros.value(QStringLiteral("HORA_INICIO_DIA")).toString(),
                          parametros.value(QStringLiteral("HORA_TRANSACAO")).toString()));
    }
    v.set(QStringLiteral("p_id_recipiente_industrial"), recipienteIndustrial("ID_RECIPIENTE_INDUSTRIAL"));
    v.set(QStringLiteral("p_peso_recipiente"), recipienteIndustrial("PESO"));
    v.set(QStringLiteral("p_qtde_vara"), view.value(ctl::edtVaras));
    v.set(QStringLiteral("p_tara_total_vara"), s.vTaraTotalVara);
    v.set(QStringLiteral("p_id_tabela_pcp_tendal"), nuloSeZero(s.id_tabela_pcp_tendal));
    s.numero_carcaca = executa(v) + 1;
    return Resultado::Gravada;
}

// Builds the call in PostgreSQL's named notation, so the order of the entries does not matter. A
// parameter that was not set is left out, and the routine must then have a default for it.
int PieceRecording::executa(const PieceValues& v)
{
    QString argumentos;
    for (const auto& par : v.all()) {
        if (!argumentos.isEmpty())
            argumentos += QStringLiteral(",\n    ");
        // The parameter and its placeholder share one name: p_peso becomes "p_peso => :p_peso".
        // Names go into the SQL text as they are, so they must come from literals in the code; the
        // values are only bound.
        argumentos += par.first + QStringLiteral(" => :") + par.first;
    }
    Query query(QStringLiteral("SELECT /*PRG #5107*/ korva_pec.pkg_pesagem_desossa__gravar_peca(\n    ") + argumentos
                + QStringLiteral(")"));
    for (const auto& par : v.all())
        query.bind(par.first, par.second);
    // The routine's result is the number that both callers increase by one; a null result counts
    // as 0.
    return query.scalar().toInt();
}

} // namespace korva::station
