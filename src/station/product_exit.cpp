/*
 * Handles the moment the operator leaves the product field: the typed code is checked against the
 * products the current order admits, then accepted or refused with a message. An accepted row
 * fills the shared station state with the movement form, weight limits and tares, and may open the
 * weighing and choose the input mode. An empty or zero field skips the check and goes straight to
 * the closing step, which copies the tares shown on screen into the state and refreshes the grids.
 * A refusal returns before that step, so neither happens.
 */
#include "station/destination_checks.h"

#include "db/query.h"
#include "platform/operator_interaction.h"
#include "services/mensagens.h"
#include "station/controls.h"
#include "station/label_values.h"
#include "station/query_rows.h"
#include "station/station_core.h"

namespace korva::station {

using db::Query;
using namespace valores;

namespace {

const QString kPesoBrutoSql = QStringLiteral(
    "SELECT /*PRG #5107*/ COALESCE(PESO_BRUTO, 0) AS PESO_BRUTO FROM KORVA_VEN.PRODUTO "
    "WHERE CODIGO_PRODUTO = CAST(:PRODUTO AS numeric)");

} // namespace

// ---- product field's exit

QList<Row> DestinationChecks::produtosDaOrdem()
{
    // The full column set is requested, not the two columns of the search dialog, because
    // aceitaProduto reads the movement form and the tares from the row.
    const QString sql = m_core.sqlBuscaProduto(false);
    if (sql.isEmpty()) {
        // Without a product list for the configuration, the product itself is looked up.
        Query produto(QStringLiteral("SELECT /*PRG #5107*/ FORMA_MOVIMENTACAO, SEQUENCIAL_PRODUTO, DESCRICAO, CODIGO_PRODUTO, "
                                     "TARA_CARRETILHA, TARA_GANCHEIRA, APURACAO_QUANTIDADE_EXPEDIDA, TARA_BALANCIM "
                                     "FROM KORVA_VEN.PRODUTO WHERE CODIGO_PRODUTO = CAST(:CODIGO_PRODUTO AS numeric)"));
        // This lookup is not limited to an order or a family. A text that is no code matches no
        // row, since an SQL comparison with null is never true, and the list comes back empty.
        produto.bind(QStringLiteral("CODIGO_PRODUTO"), codigoNumerico(m_core.view().text(ctl::Edit3)));
        return fetchRows(produto);
    }
    Query produtos(sql);
    for (const auto& [nome, valor] : m_core.parametrosBuscaProduto(sql))
        produtos.bind(nome, valor);
    return fetchRows(produtos);
}

void DestinationChecks::Edit3Exit(bool comSender)
{
    Q_UNUSED(comSender);
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    ListContext& list = m_core.list();
    const QString produto = v.text(ctl::Edit3).trimmed();
    // On this path v_erro and vTaraBalancim keep their values, as they are reset only below.
    if (produto.isEmpty() || produto == u"0")
        return ultimoPassoEdit3();

    s.vTaraBalancim = 0;
    s.v_erro = false;
    const QVariant codigo = codigoNumerico(produto);
    // The order's lot is copied once per change of product: leaving the field twice with 1205
    // fills Edit4 the first time and keeps whatever the operator put there the second time. An
    // order without a lot number leaves the remembered code untouched too.
    if (codigo.isValid() && codigo.toDouble() != s.codigoProdutoOld && !list.orderText("NUMERO_LOTE").isEmpty()) {
        s.codigoProdutoOld = codigo.toDouble();
        v.setText(ctl::Edit4, list.orderText("NUMERO_LOTE"));
        v.setCaption(ctl::lblDescricaoLote, list.orderText("DESCRICAO_LOTE"));
    }
    // A text that is no product code is an unknown product: nothing of it reaches a statement.
    m_core.habilitaPaineisTara(codigo.isValid() ? produto : QString());
    m_core.SugereRecipienteIndustrial();
    m_core.setTaraRecipiente();

    if (s.versaoControleEstoque == 2) {
        const QList<Row>& ordens = m_core.ordens();
        const double tabela = list.idTabelaPcp();
        // Version 2 moves the current order to the first line of the same table that has this
        // product. The table must match as well, because the list can hold the product under
        // another table.
        for (int i = 0; i < ordens.size(); ++i)
            if (ordens[i].value(QStringLiteral("ID_TABELA_PCP")).toDouble() == tabela && codigo.isValid()
                && ordens[i].value(QStringLiteral("CODIGO_PRODUTO")).toDouble() == codigo.toDouble()) {
                v.setIndex(ctl::cmbOrdemProducao, i);
                list.setCurrentOrder(ordens[i].value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble());
                break;
            }
    }
    const QList<Row> produtos = produtosDaOrdem();
    Row achado;
    // Codes are compared as numbers, so their text form does not matter. There is no break, so the
    // last matching row is the one kept.
    for (const Row& p : produtos)
        if (codigo.isValid() && p.value(QStringLiteral("CODIGO_PRODUTO")).toDouble() == codigo.toDouble())
            achado = p;
    const QString tabela = texto(ordemAtual().value(QStringLiteral("ID_TABELA_PCP"), list.order("ID_TABELA_PCP")));
    // A filled list without the product is a definite refusal in every version. An empty list is
    // handled further down, where the version decides.
    if (!produtos.isEmpty() && achado.isEmpty()) {
        recusaLimpando(QStringLiteral("O Produto ") + produto + QStringLiteral(" não está cadastrado como Matéria-Prima na OP ")
                           + tabela + QStringLiteral("! Verifique!"),
                       20);
        s.ValidandoPallet = false;
        s.Nova_Pesagem = true;
        return;
    }
    if (!achado.isEmpty()) {
        aceitaProduto(achado);
    } else {
        v.setEnabled(ctl::SpeedButton10, false);
        // Only an empty list gets here. Version 2 refuses unless erroUSB is set; with it set, the
        // description becomes a dash and the exit carries on. Other versions refuse, return the
        // focus to the field and raise v_erro.
        if (s.versaoControleEstoque == 2 && !s.erroUSB) {
            recusaLimpando(QStringLiteral("Este Produto não está cadastrado como Matéria-Prima na OP ") + tabela
                               + QStringLiteral("! Verifique!"),
                           20);
            return;
        }
        if (s.versaoControleEstoque != 2) {
            services::ExibirMensagem(QStringLiteral("Este Produto não pertence à Família ") + list.orderText("DESC_FAMILIA")
                                         + QStringLiteral(" ou não é o produto selecionado na Ordem de Produção!"),
                                     20);
            v.focus(ctl::Edit3);
            s.v_erro = true;
            return;
        }
        v.setCaption(ctl::lblDescricaoProduto, QStringLiteral("-"));
    }
    // Without an accepted row this still tests the movement form left by an earlier product,
    // because only aceitaProduto sets it here.
    const bool porLote = s.vFormaMovimentacao == u"L";
    v.setVisible(ctl::btnOp, porLote);
    v.set(ctl::CheckBox2, Prop::Left, porLote ? 281 : 265);
    if (v.canFocus(ctl::Edit6))
        v.focus(ctl::Edit6);
    ultimoPassoEdit3();
}

// Takes over a row of produtosDaOrdem. The movement form has to be stored before
// DefineFormaEntradaProduto runs, since that method reads it to choose the mode.
void DestinationChecks::aceitaProduto(const Row& produto)
{
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    v.setCaption(ctl::lblDescricaoProduto, produto.value(QStringLiteral("DESCRICAO")).toString());
    s.vFormaMovimentacao = produto.value(QStringLiteral("FORMA_MOVIMENTACAO")).toString();
    Query pesoBruto(kPesoBrutoSql);
    pesoBruto.bind(QStringLiteral("PRODUTO"), produto.value(QStringLiteral("CODIGO_PRODUTO")));
    s.PesoMedioProduto = pesoBruto.scalar().toDouble();
    const double limite = m_core.parametrosProducao().value(QStringLiteral("LIMITE_PESO_MINIMO")).toDouble();
    // The limit is a percentage of the product's gross weight: 90 with 30 kg gives a minimum of 27
    // kg. A missing limit or weight counts as zero and makes the minimum zero.
    s.PesoMinimo = limite * s.PesoMedioProduto / 100;
    s.PesoMinimoBalanca = s.PesoMinimo;
    m_core.aplicaTarasProduto(produto);
    v.setValue(ctl::Edit2, v.text(ctl::Label22).toDouble());
    // The mode is read before DefineFormaEntradaProduto can change it, so the two tests below
    // judge the mode the operator was in when the product was entered.
    const int modo = m_core.modo();
    const bool manualOuBalanca = modo == ModoBalanca || modo == ModoManual;
    if (s.id_parametro_lote > 0 && manualOuBalanca)
        v.setEnabled(ctl::SpeedButton10, true);
    // The click is made only while the button shows its opening caption; with another caption the
    // current state is left alone.
    if (manualOuBalanca && v.caption(ctl::SpeedButton10) == u"F1-&Abrir")
        m_core.SpeedButton10Click();
    if (s.versaoControleEstoque == 2)
        m_core.DefineFormaEntradaProduto();
}

void DestinationChecks::ultimoPassoEdit3()
{
    StationState& s = m_core.state();
    s.tara_carretilha_produto = m_core.view().value(ctl::NumEdit1);
    s.tara_gancheira_produto = m_core.view().value(ctl::edtTaraGancheira);
    m_core.AtualizaGrids();
}

} // namespace korva::station
