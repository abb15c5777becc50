/*
 * Turns one confirm press into recorded pieces: B_ConfirmaClick runs inicio, verificacoes,
 * pesoEPecas and loteELimites in that order, and gravacao only when all four returned Continua.
 * The stages share the station state: v_erro reports a refusal, Peso_Gravar carries the total
 * weight, and Nova_Pesagem and PermiteGravar gate the recording. loteELimites has to precede
 * gravacao because it draws the first weighing id and fills the product sequence stored with the
 * pieces. A refusal still ends in passosFinais, while a lost connection, or a failure inside an
 * outer transaction, leaves by exception and skips that last step.
 */
#include "station/confirm.h"

#include "db/connection_loss.h"
#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"
#include "db/transaction.h"
#include "platform/formats.h"
#include "platform/operator_interaction.h"
#include "services/mensagens.h"
#include "station/commit_outcome.h"
#include "station/controls.h"
#include "station/piece_recording.h"
#include "station/query_rows.h"
#include "station/station_core.h"
#include "station/station_labels.h"

#include <QLocale>
#include <QThread>
#include <cfenv>
#include <cmath>
#include <exception>

namespace korva::station {

using db::Query;

namespace {

// The caption of SpeedButton10 doubles as state: inicio compares it with this text to learn that
// the weighing is not open, so a change of wording or accelerator must be made wherever the
// caption is set.
const QString kAbrir = QStringLiteral("F1-&Abrir");
const QString kEncerrar = QStringLiteral("F1-E&ncerrar");

// The reference weight and product sequence of the product field, and the weighing id drawn.
const QString kProdutoEIdSql = QStringLiteral(
    "SELECT /*PRG #5107*/ nextval('korva_pec.sq_pesagem_desossa') AS id_pesagem_desossa,\n"
    "       p.peso_bruto, p.sequencial_produto\n"
    "  FROM (SELECT 1) x LEFT JOIN korva_ven.produto p ON p.codigo_produto = CAST(:PRODUTO AS numeric)");

const QString kTabelaPcpSql = QStringLiteral(
    "SELECT /*PRG #5107*/ SITUACAO FROM KORVA_PCP.TABELA_PCP WHERE ID_TABELA_PCP = CAST(:ID_TABELA_PCP AS numeric)");

QString textoNumero(double valor) { return platform::Formats::numberText(valor); }

// "Leitor e Balança": a refused load is not taken again while it stays on the scale (the scale
// presses confirm at every stable reading while armed); the scale emptied or a label read arms
// the station again.
void desarmaCargaRecusada(StationCore& core)
{
    if (core.modo() != ModoLeitorBalanca)
        return;
    // gravacao records nothing while this is false, unless manual weighing is checked, so further
    // confirms from the same load fall through to semGravacao at the latest.
    core.state().Nova_Pesagem = false;
    core.state().cargaRecusada = true;
}

// The server's message of a failed statement, else the exception's text.
QString mensagemDoErro(const std::exception& erro)
{
    const auto* doBanco = dynamic_cast<const db::DbError*>(&erro);
    return doBanco ? doBanco->message() : QString::fromUtf8(erro.what());
}

} // namespace

Confirm::Confirm(StationCore& core, PieceRecording& records, StationLabels& labels)
    : m_core(core), m_records(records), m_labels(labels)
{
}

// The result is only the rounded share. gravacao gives it to every piece but the last, which takes
// what remains of the total, so rounding never changes the sum.
double Confirm::pesoPeca(double pesoTotal, int pecas)
{
    // A hook-rack count of 0 gets this far; the weight 0 it yields makes gravacao take its
    // no-recording path, and the division by zero is avoided.
    if (pecas < 1)
        return 0;
    // nearbyint follows the thread's current rounding mode, so ties-to-even is set for this one
    // call and the caller's mode is put back. Example: 0.125 over 2 pieces is 62.5 grams, which
    // becomes 62, so the result is 0.062.
    const int modo = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double gramas = std::nearbyint(static_cast<long double>(pesoTotal) / pecas * 1000.0L);
    std::fesetround(modo);
    return static_cast<double>(gramas / 1000.0L);
}

QString Confirm::formataPeso(double valor) { return platform::Formats::groupedNumberText(valor, 2); }

QString Confirm::mensagemLimite(double peso, double minimo, double maximo)
{
    if (peso < minimo)
        return QStringLiteral("Peso Inválido !!! ") + formataPeso(peso) + QStringLiteral(" abaixo do peso mínimo ")
               + formataPeso(minimo);
    if (peso > maximo)
        return QStringLiteral("Peso Inválido !!! ") + formataPeso(peso) + QStringLiteral(" acima do peso máximo ")
               + formataPeso(maximo);
    return {};
}

bool Confirm::modoLeitor() const
{
    const int modo = m_core.modo();
    return modo == ModoLeitor || modo == ModoLeitorBalanca;
}

bool Confirm::leitorTeclado() const { return m_core.tipoLeitorTeclado(); }
bool Confirm::protocoloPrix() const { return m_core.scales().parametros().protocoloBalancaPrix == 1; }

// Raises erroUSB and never clears it. passosFinais takes this flag, as well as v_erro, as a sign
// that the request-driven protocol has to go back to waiting.
void Confirm::regraErroLeitor()
{
    if (m_core.view().checked(ctl::CheckBox2) && modoLeitor() && leitorTeclado())
        m_core.state().erroUSB = true;
}

// Besides telling the operator, it sets v_erro, by which B_ConfirmaClick knows to disarm the
// refused load. With marcaGancheira false, erroEtqGancheira keeps its value even during a
// hook-rack reading, but v_erro is set all the same.
void Confirm::recusa(const QString& texto, int fonte, bool marcaGancheira)
{
    StationState& s = m_core.state();
    m_core.TocarSom(1);
    services::ExibirMensagem(texto, fonte);
    regraErroLeitor();
    if (marcaGancheira && s.lendo_gancheira)
        s.erroEtqGancheira = true;
    s.v_erro = true;
}

QString Confirm::textoMensagem(double idPesagem, double peso) const
{
    return QStringLiteral(" ID_PESAGEM: ") + textoNumero(idPesagem) + QStringLiteral(" NÚMERO: ")
           + textoNumero(m_core.state().numero_carcaca) + QStringLiteral(" PESO: ") + textoNumero(peso)
           + QStringLiteral(" ");
}

// Unlike recusa it leaves v_erro alone, so the caller has to set it. The text goes through the
// station screen, and loteELimites reads Cancelou after it returns.
void Confirm::mensagemPesagem(const QString& texto, int fonte, bool marcaGancheira)
{
    StationState& s = m_core.state();
    m_core.TocarSom(1);
    regraErroLeitor();
    if (marcaGancheira && s.lendo_gancheira)
        s.erroEtqGancheira = true;
    m_core.screen().mostrarMensagemPesagem(texto, fonte);
}

void Confirm::esperaPrix()
{
    m_core.screen().esperar(3000);
}

// The hook-rack box wins over the manual quantity, and its count is passed on as it is, even 0.
// The manual quantity counts only in ModoManual with its panel visible, and there 0 or less
// becomes 1. Fractions are cut off: 2.7 gives 2.
int Confirm::pecasInformadas() const
{
    const ControlView& view = m_core.view();
    if (view.checked(ctl::cbGancheira))
        return int(view.value(ctl::SpinGancheira));
    if (m_core.modo() == ModoManual && view.visible(ctl::pnlQtdManual)) {
        const int quantidade = int(view.value(ctl::nEdtQtdManual));
        return quantidade > 0 ? quantidade : 1;
    }
    return 1;
}

// Orders of origin "I" look only at RESTANTES, whatever the number of pieces; the others compare
// the product's remainder with the pieces asked for. With 3 left and 4 pieces, an ordinary order
// is exhausted, while an "I" order with RESTANTES 1 still passes. Neither case counts unless the
// order requires raw material or stock control is at version 2.
bool Confirm::pecasEsgotadas(int pecas) const
{
    const StationState& s = m_core.state();
    const Totals& totais = m_core.totais();
    const bool origemI = m_core.list().orderText("ORIGEM") == u"I";
    const bool esgotada = (totais.QTDE_REST_PRODUTO < pecas && !origemI) || (totais.RESTANTES <= 0 && origemI);
    return esgotada && (s.exigeMateriaPrimaOP == 1 || s.versaoControleEstoque == 2);
}

double Confirm::proximoIdPesagem() const
{
    Query query(QStringLiteral("SELECT /*PRG #5107*/ nextval('korva_pec.sq_pesagem_desossa')"));
    return query.scalar().toDouble();
}

// Algorithm 1: the stop screen, and the request-driven protocol's weight request.
Confirm::Fim Confirm::inicio(bool peloLeitorDaBalanca)
{
    StationState& s = m_core.state();
    ControlView& view = m_core.view();
    if (view.visible(ctl::pnlParar))
        m_core.screen().mensagemParada();
    // Under this protocol a confirm takes two calls: the operator's press only asks the scale for
    // a weight and ends here, and the scale's packet then calls again with peloLeitorDaBalanca
    // true to do the recording.
    if (protocoloPrix() && !peloLeitorDaBalanca) {
        if (view.caption(ctl::SpeedButton10) != kAbrir) {
            // Armed before the weight is requested, because the call that brings the weight finds
            // this flag tested in gravacao.
            s.Nova_Pesagem = true;
            s.Pesando = false;
            if (m_core.scales().balancaConectada())
                m_core.scales().solicitarPeso();
        } else {
            recusa(QStringLiteral("É Necessário abrir a pesagem! "), 27);
        }
        return Fim::Encerra;
    }
    if (protocoloPrix()) {
        view.setVisible(ctl::lblAguardandoPesagem, false);
        m_core.screen().processarMensagens();
    }
    return Fim::Continua;
}

// Algorithm 2: the order, label and product checks, in order.
Confirm::Fim Confirm::verificacoes()
{
    StationState& s = m_core.state();
    ControlView& view = m_core.view();
    ListContext& list = m_core.list();
    const int modo = m_core.modo();

    if (checks.ValidarRecepcaoMateriaPrima
        && !checks.ValidarRecepcaoMateriaPrima(view.text(ctl::Edit3), list.idOrdemProducao(), list.idTabelaPcp())) {
        s.vUltimoCodigoBarraConfirmado = s.CodBarra;
        // This exit does not set v_erro, and B_ConfirmaClick disarms a load only when v_erro is
        // set, so the disarming has to be done here.
        desarmaCargaRecusada(m_core);
        return Fim::Encerra;
    }
    s.PermiteGravar = true;
    if (!m_core.ProdutoPertenceFamilia(view.text(ctl::Edit3))) {
        regraErroLeitor();
        s.v_erro = true;
        return Fim::Encerra;
    }
    // An order without a table id skips the closed-order check; with one, the situation is read
    // from the database at each confirm, so an order closed in the meantime is noticed.
    if (!list.order("ID_TABELA_PCP").isNull()) {
        Query tabela(kTabelaPcpSql);
        tabela.bind(QStringLiteral("ID_TABELA_PCP"), list.order("ID_TABELA_PCP"));
        if (tabela.scalar().toString() == u"C") {
            recusa(QStringLiteral("Operação não Permitida! Ordem de Produção já conclúida! "), 27);
            return Fim::Encerra;
        }
    }
    // An empty label is let through when its panel is hidden, or when leitor_usb is set and the
    // field cannot take the focus.
    if ((view.canFocus(ctl::Edit6) || !s.leitor_usb) && view.text(ctl::Edit6).trimmed().isEmpty()
        && view.visible(ctl::Panel_Etiqueta)) {
        recusa(QStringLiteral("Operação não Permitida! Realize a leitura da etiqueta antes de realizar a pesagem! "), 27);
        return Fim::Encerra;
    }
    // Pallet labels leave the normal path here: the hook gets Peso_Gravar as it stands, since
    // pesoEPecas has not run, and neither the piece count nor the weight limits are checked in
    // this class.
    if (s.vLendoPalletTendal) {
        if (checks.ConfirmarPalletTendal)
            checks.ConfirmarPalletTendal(view.text(ctl::Edit6), s.Peso_Gravar);
        return Fim::Encerra;
    }
    if (modo == ModoLeitorBalanca && !s.LeuEtiquetaRastreabilidade && !s.LeuProdutoCompostoBalanca
        && !s.vLendoPalletAgrupadoPorLote && m_core.parametrosProducao().value(QStringLiteral("UTILIZA_QUEBRA_FRIO_DESOSSA")).toInt() == 0) {
        recusa(QStringLiteral("É necessário informar o codigo de barras de rastreabilidade para a forma entrada "
                              "Leitor/Balança!"),
               27, false);
        return Fim::Encerra;
    }
    if (s.LeuProdutoCompostoBalanca && modo != ModoLeitorBalanca) {
        recusa(QStringLiteral("É necessário informar a forma entrada Leitor/Balança para ler uma etiqueta de terceiro "
                              "com produto composto!"),
               27);
        return Fim::Encerra;
    }
    if (view.text(ctl::Edit3).trimmed().isEmpty()) {
        recusa(QStringLiteral("É necessário informar o produto!"), 27, false);
        return Fim::Encerra;
    }
    // A disabled button ends the confirm quietly: there is no message and v_erro is not set, so
    // the load is not marked as refused. Only the bar code is remembered.
    if (!view.enabled(ctl::B_Confirma)) {
        s.vUltimoCodigoBarraConfirmado = s.CodBarra;
        return Fim::Encerra;
    }
    if (modo < 0) {
        m_core.TocarSom(1);
        services::ExibirMensagemPainel(QStringLiteral("Informe a \"Forma de Entrada\" para continuar !"), 20);
        s.v_erro = true;
        return Fim::Encerra;
    }
    // A side other than 1 or 2 is handed to the check as "0".
    if (modoLeitor() && checks.ValidarExigenciasDestino
        && !checks.ValidarExigenciasDestino(QString::number(s.banda == 1 || s.banda == 2 ? s.banda : 0))) {
        s.v_erro = true;
        return Fim::Encerra;
    }
    if (modoLeitor() && checks.ValidarDataAbateLote && !checks.ValidarDataAbateLote()) {
        s.v_erro = true;
        return Fim::Encerra;
    }
    s.Mensagem.clear();
    return Fim::Continua;
}

// Algorithm 3: the weight and the number of pieces.
Confirm::Fim Confirm::pesoEPecas(int& pecas, double& peso)
{
    StationState& s = m_core.state();
    ControlView& view = m_core.view();
    const int modo = m_core.modo();
    const bool manual = view.checked(ctl::ChkPesagemManual);
    // Typed and reader weights come from Edit2. In the scale modes without manual weighing,
    // Peso_Gravar keeps the value it already holds, so it must be filled before the confirm.
    if (modo == ModoManual || modo == ModoLeitor || manual)
        s.Peso_Gravar = view.value(ctl::Edit2);
    pecas = pecasInformadas();
    if (pecasEsgotadas(pecas)) {
        services::ExibirMensagem(QStringLiteral("Operação não Permitida! Quantidade de peças esgotada! "), 27);
        if (s.lendo_gancheira) {
            s.erroEtqGancheira = true;
            view.setEnabled(ctl::Edit6, true);
            view.setText(ctl::Edit6, {});
            s.CodBarra.clear();
        }
        s.Pesando = false;
        s.erroUSB = true;
        s.v_erro = true;
        return Fim::Encerra;
    }
    // Grouped pallets are finished by their own hook, with the whole weight and no split. This
    // comes after the exhausted-pieces test, so that test applies to them too.
    if (s.vLendoPalletAgrupadoPorLote) {
        if (manual)
            s.Peso_Gravar = view.value(ctl::Edit2);
        if (checks.ConfirmarAgrupadoPorLote)
            checks.ConfirmarAgrupadoPorLote(view.text(ctl::Edit6), s.Peso_Gravar);
        view.setText(ctl::Edit6, {});
        if (view.checked(ctl::CheckBox2) && modo == ModoLeitorBalanca && leitorTeclado())
            s.leitor_usb = true;
        if (view.visible(ctl::Panel_Etiqueta))
            view.focus(ctl::Edit6);
        return Fim::Encerra;
    }
    // Peso_Gravar stays the total and peso is the share of one piece; gravacao needs both to work
    // out the last piece.
    peso = pesoPeca(s.Peso_Gravar, pecas);
    return Fim::Continua;
}

// Algorithm 4: the lot, the reference weight and limits, the weighing id.
Confirm::Fim Confirm::loteELimites(int pecas, double peso, double& idPesagem)
{
    StationState& s = m_core.state();
    ControlView& view = m_core.view();
    const int modo = m_core.modo();

    if (s.utiliza_rendimento == 1 && m_core.list().orderText("ORIGEM") != u"T") {
        const bool semLote = view.text(ctl::Edit4).trimmed().isEmpty();
        // An empty lot is settled first, so lotePermitido is asked only about a lot that was
        // typed, and the operator gets the message that fits.
        if (semLote || !m_core.lotePermitido(m_core.especieSelecionada())) {
            m_core.SpeedButton10Click();
            view.focus(ctl::Edit4);
            // The id is 0 in this text because no weighing id has been drawn yet.
            s.setMensagem(textoMensagem(0, peso));
            if (semLote)
                mensagemPesagem(QStringLiteral("É necessário informar o Lote!!!"), 20, true);
            else
                mensagemPesagem(QStringLiteral("Lote Inexistente ou não permitido para o usuário ou Espécie de Gado. "
                                               "Checar Cadastro de Lote!!!"),
                                12, true);
            s.v_erro = true;
            return Fim::Encerra;
        }
        if (modo != ModoLeitor && checks.reabrirLoteEntrada)
            checks.reabrirLoteEntrada();
    }

    // The left join hangs on a one-row select, so an id is drawn even for an unknown product. Its
    // reference weight then reads as 0, both limits become 0, and any positive weight counts as
    // above the maximum. Sequence values are not given back on a refusal or rollback, so gaps in
    // the ids are normal.
    Query produto(kProdutoEIdSql);
    produto.bind(QStringLiteral("PRODUTO"), view.text(ctl::Edit3).trimmed().toDouble()).exec();
    const Row linha = fetchRow(produto);
    idPesagem = linha.value(QStringLiteral("ID_PESAGEM_DESOSSA")).toDouble();
    m_sequencialProduto = linha.value(QStringLiteral("SEQUENCIAL_PRODUTO")).toDouble();
    const Row& parametros = m_core.parametrosProducao();
    s.PesoMedioProduto = linha.value(QStringLiteral("PESO_BRUTO")).toDouble();
    // The two percentages work differently: the minimum is a share of the reference weight, the
    // maximum is an allowance on top of it. With a reference of 200, a minimum of 80 gives 160 and
    // a maximum of 20 gives 240.
    s.PesoMinimo = parametros.value(QStringLiteral("LIMITE_PESO_MINIMO")).toDouble() * s.PesoMedioProduto / 100;
    s.PesoMinimoBalanca = s.PesoMinimo;
    m_pesoMaximo = s.PesoMedioProduto
                   + parametros.value(QStringLiteral("LIMITE_PESO_MAXIMO")).toDouble() * s.PesoMedioProduto / 100;

    // The limits describe one piece, so they are not enforced on a rack whose count differs from
    // 1, nor in the manual and reader modes.
    const bool ganchoComVariasPecas = view.checked(ctl::cbGancheira) && view.value(ctl::SpinGancheira) != 1;
    const QString limite = mensagemLimite(peso, s.PesoMinimo, m_pesoMaximo);
    if ((modo == ModoBalanca || modo == ModoLeitorBalanca) && !ganchoComVariasPecas && !limite.isEmpty()) {
        m_core.SpeedButton10Click();
        s.setMensagem(QStringLiteral("PESO INVÁLIDO - ID_PESAGEM: ") + textoNumero(idPesagem)
                      + QStringLiteral(" NÚMERO: ") + textoNumero(s.numero_carcaca) + QStringLiteral(" PESO: ")
                      + textoNumero(peso) + QStringLiteral(" "));
        // Cleared before the message and read after it, so a cancel left over from an earlier
        // weighing cannot decide this one.
        s.Cancelou = false;
        mensagemPesagem(limite, 16, true);
        s.v_erro = true;
        // A weight outside the limits is not a final refusal: the method still returns Continua,
        // and gravacao records the weighing unless Cancelou was set meanwhile.
        s.PermiteGravar = !s.Cancelou;
    } else {
        s.PermiteGravar = true;
    }
    Q_UNUSED(pecas);
    return Fim::Continua;
}

void Confirm::limpaEntradaLeitura()
{
    m_core.view().setText(ctl::Edit6, {});
    m_core.state().CodBarra.clear();
    m_core.LimpaCampos();
    m_core.TestaNumeracaoPecas();
}

// Runs after a recorded weighing, after one that was skipped and after an error shown to the
// operator. Manual and reader modes are armed again at once; ModoLeitorBalanca goes through the
// SpeedButton10 click instead and then disables that button; ModoBalanca gets neither.
void Confirm::reiniciaPosPesagem()
{
    StationState& s = m_core.state();
    ControlView& view = m_core.view();
    const int modo = m_core.modo();
    m_core.TocarSom(0);
    // Keeps the next confirm from reusing this weight: with 0, gravacao takes the path without
    // recording.
    s.Peso_Gravar = 0;
    if (modo == ModoManual || modo == ModoLeitor) {
        view.focus(ctl::Edit2);
        view.setEnabled(ctl::B_Confirma, true);
        s.Nova_Pesagem = true;
    } else if (modo == ModoLeitorBalanca) {
        view.setCaption(ctl::SpeedButton10, kEncerrar);
        m_core.SpeedButton10Click();
        view.setEnabled(ctl::SpeedButton10, false);
    }
    if (view.checked(ctl::CheckBox2) && modoLeitor() && leitorTeclado())
        s.leitor_usb = true;
    s.LeuEtiquetaRastreabilidade = false;
}

void Confirm::semGravacao()
{
    StationState& s = m_core.state();
    m_core.AtualizaNumeroCarcaca();
    reiniciaPosPesagem();
    // The label code is remembered on this path, whereas a recorded weighing clears the remembered
    // code at the end of gravacao.
    s.vUltimoCodigoBarraConfirmado = s.CodBarra;
}

// Algorithm 5: the pieces recorded in one transaction, the labels, the commit and the reset.
void Confirm::gravacao(int pecas, double peso, double idPesagem)
{
    StationState& s = m_core.state();
    ControlView& view = m_core.view();
    const bool manual = view.checked(ctl::ChkPesagemManual);
    // Manual weighing needs no armed scale, but it still needs PermiteGravar and a positive
    // weight. Nothing is shown to the operator here; the station is just reset.
    if ((!s.Nova_Pesagem && !manual) || !s.PermiteGravar || peso <= 0) {
        semGravacao();
        return;
    }

    const Row destino = checks.verificaDestino ? checks.verificaDestino() : Row();
    const bool etiquetaDestino = destino.value(QStringLiteral("IMPRIME_ETIQUETA")).toInt() == 1;
    const bool etiquetaLinha = m_core.list().lineValue("LOCALIZA_OP_SAID_PROD_CODBARRA").toInt() == 1;
    // Asked before the transaction opens, so a printer that does not answer leaves nothing to roll
    // back, and the weighing keeps its armed state and weight.
    if ((etiquetaDestino || etiquetaLinha) && !m_labels.impressoraResponde())
        return;

    bool recusada = false;
    bool dono = false;
    // idPesagem moves on with each piece. The first id is kept for reading the commit's outcome,
    // and it can stand for the whole weighing because the pieces share one transaction.
    const double primeiraPesagem = idPesagem;
    try {
        db::Transaction transacao(db::database());
        // Copied now because the catch block and the label sending run after transacao has gone
        // out of scope.
        dono = transacao.ownsTransaction();
        s.Nova_Pesagem = false;
        s.cargaRecusada = false;
        view.setEnabled(ctl::B_Confirma, m_core.confirmaManualOuPrix());
        double gravado = 0;
        for (int i = 1; i <= pecas; ++i) {
            // The last piece takes the remainder. For 10 kg in 3 pieces, pesoPeca gives 3.333, so
            // the weights are 3.333, 3.333 and 3.334. A single piece gets the total itself,
            // unrounded.
            const double pesoDaPeca = i < pecas ? peso : s.Peso_Gravar - gravado;
            if (m_records.gravar(i, pecas, idPesagem, pesoDaPeca, m_sequencialProduto)
                == PieceRecording::Resultado::Recusada) {
                recusada = true;
                break;
            }
            gravado += pesoDaPeca;
            // Drawn only when another piece follows, so after the loop idPesagem is the last
            // piece's id, the one the labels below receive.
            if (i < pecas)
                idPesagem = proximoIdPesagem();
        }
        if (!recusada) {
            view.setVisible(ctl::lblPesoConfirmado, true);
            view.setVisible(ctl::pnlMensagem, false);
            if (etiquetaDestino)
                m_labels.ImprimirEtiquetaDestinoAbate(destino, idPesagem);
            if (etiquetaLinha)
                m_labels.ImprimirEtiquetaLinhaProducao(idPesagem);
            m_core.screen().iniciarTimer1();
        }
        // Throws unless the commit succeeded or the row was found afterwards, so the code past the
        // try block never runs for a weighing whose commit is in doubt.
        commitDaPesagem(transacao, primeiraPesagem);
    } catch (const std::exception& erro) {
        // Done first, ahead of both rethrows, so that labels prepared for pieces that were not
        // recorded cannot go out with a later weighing.
        m_labels.descartarPendentes();
        // dono is also false when opening the transaction failed, so the flag alone does not prove
        // an outer owner; an active transaction is required as well.
        if (!dono && db::Transaction::isActive(db::database())) {
            // A hook rack's or pallet's transaction: its owner rolls back and tells the operator.
            s.erroEtqGancheira = s.lendo_gancheira;
            throw;
        }
        if (const auto* doBanco = dynamic_cast<const db::DbError*>(&erro); doBanco && db::isConnectionLoss(*doBanco)) {
            // The server went away: the load stays on the scale, unrecorded, for F5 once it is back
            // (ConfirmRetry tells the operator).
            s.Nova_Pesagem = true;
            // The label was shown before the commit, so it has to be taken back when the commit
            // fails.
            view.setVisible(ctl::lblPesoConfirmado, false);
            throw;
        }
        // Other errors end here and are not passed on. The reset below zeroes Peso_Gravar, so the
        // weight must be taken again before another attempt.
        platform::Message mensagem;
        mensagem.kind = platform::MessageKind::Error;
        mensagem.title = QStringLiteral(".:: Erro ::.");
        mensagem.text = mensagemDoErro(erro) + QStringLiteral("\nProblemas ao confirmar processo. Processo cancelado!");
        platform::operatorInteraction().show(mensagem);
        s.v_erro = true;
        limpaEntradaLeitura();
        if (protocoloPrix())
            esperaPrix();
        reiniciaPosPesagem();
        return;
    }
    // Labels of a hook rack's or pallet's weighing wait for the owner's commit.
    if (dono && m_labels.temPendentes())
        m_labels.enviarPendentes();

    // A refused piece arrives without an exception, so v_erro is what tells passosFinais about it.
    if (recusada) {
        s.v_erro = true;
        limpaEntradaLeitura();
        if (protocoloPrix())
            esperaPrix();
        return;
    }
    if (manual && s.leitor_usb) {
        view.setEnabled(ctl::Edit6, true);
        view.focus(ctl::Edit6);
    }
    if (liberarResumoLeitura)
        liberarResumoLeitura();
    limpaEntradaLeitura();
    if (protocoloPrix()) {
        esperaPrix();
        // passosFinais restores the waiting state only after an error, so the successful path has
        // to do it here.
        view.setEnabled(ctl::B_Confirma, true);
        view.setVisible(ctl::lblAguardandoPesagem, true);
    }
    reiniciaPosPesagem();
    s.vUltimoCodigoBarraConfirmado.clear();
}

// The confirm's commit. A commit whose answer was lost with the session may have happened or not:
// the operator is told what the database holds. A weighing that is there goes on as committed (its
// labels are printed); otherwise the failure goes on, saying so.
void Confirm::commitDaPesagem(db::Transaction& transacao, double idPesagem)
{
    try {
        transacao.commit();
    } catch (const db::DbError& erro) {
        // SQLSTATE class 08 is the connection exception, the case where the commit's answer may be
        // lost. Other errors go on unchanged, as do those of an inner transaction, whose owner has
        // the real commit.
        if (!transacao.ownsTransaction() || !erro.sqlState().startsWith(QLatin1String("08")))
            throw;
        const QString queda = QString::fromUtf8(kQuedaNaGravacao);
        // Blocks the calling thread while it retries, with a patience of 30000 ms, and also while
        // the order's lock is held elsewhere.
        switch (readCommitOutcome(idPesagem, m_core.list().idOrdemProducao(), kCommitOutcomePatienceMs)) {
        case CommitOutcome::Recorded: {
            platform::Message aviso;
            aviso.kind = platform::MessageKind::Warning;
            aviso.title = QStringLiteral(".:: Aviso ::.");
            aviso.text = queda + QStringLiteral("Conferido no banco de dados: a pesagem foi gravada.");
            platform::operatorInteraction().show(aviso);
            return;
        }
        case CommitOutcome::NotRecorded:
            // The original SQLSTATE is kept so that callers can still classify the new error, and
            // the text must begin with kQuedaNaGravacao, because ConfirmRetry recognises it by
            // that prefix.
            throw db::DbError(queda + QStringLiteral("Conferido no banco de dados: a pesagem não foi gravada."), {},
                              erro.sqlState());
        case CommitOutcome::Unknown:
            // Kept so that ConfirmRetry reads this id's outcome before confirming again; without
            // it, a load whose commit did succeed could be recorded twice.
            m_pesagemSemResposta = idPesagem;
            throw db::DbError(queda + QStringLiteral("Não foi possível conferir se ela foi gravada."), {}, erro.sqlState());
        }
    }
}

// Algorithm 6: the request-driven protocol back to waiting; the typed label offered again.
void Confirm::passosFinais()
{
    StationState& s = m_core.state();
    ControlView& view = m_core.view();
    if (protocoloPrix() && (s.v_erro || s.erroUSB)) {
        esperaPrix();
        view.setEnabled(ctl::B_Confirma, true);
        s.Pesando = true;
        view.setVisible(ctl::lblAguardandoPesagem, true);
    }
    // Placed after the test above, so raising erroUSB here cannot cause the wait in this same run.
    if (modoLeitor() && leitorTeclado()) {
        s.erroUSB = true;
        view.setEnabled(ctl::Edit6, true);
        view.focus(ctl::Edit6);
    }
}

void Confirm::B_ConfirmaClick(bool peloLeitorDaBalanca)
{
    StationState& s = m_core.state();
    // During a hook-rack or pallet reading, an error from an earlier weighing stays set, so the
    // reading that started them can still see it.
    if (!s.lendo_gancheira && !s.lendo_pallet)
        s.v_erro = false;
    if (inicio(peloLeitorDaBalanca) == Fim::Encerra) {
        passosFinais(); // also after the request-driven protocol's weight request or its refusal
        return;
    }
    int pecas = 1;
    double peso = 0;
    double idPesagem = 0;
    // The && chain fixes the order and stops at the first Encerra, so each stage can rely on the
    // values filled by the one before. A stage that ends without v_erro, such as a pallet handed
    // to its hook, does not disarm the load.
    if (verificacoes() == Fim::Continua && pesoEPecas(pecas, peso) == Fim::Continua
        && loteELimites(pecas, peso, idPesagem) == Fim::Continua)
        gravacao(pecas, peso, idPesagem);
    else if (s.v_erro)
        desarmaCargaRecusada(m_core);
    passosFinais();
}

} // namespace korva::station
