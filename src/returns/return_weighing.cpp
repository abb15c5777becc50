/*
 * Weighs material returned from an order, records the return and requests its box label. The usual
 * path is abrePesagem, leEtiqueta to load the label's box into m_etiqueta and switch Pesando on,
 * processaLeitura for each scale reading, then confirma, which validates, saves through
 * gravaRetorno and resets. Nova_Pesagem guards against weighing one load twice, and erro carries a
 * refusal from the checks or the save back to confirma. Choosing a product can change the list's
 * current order, which the label lookup and the save both use.
 */
#include "returns/return_weighing.h"

#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"
#include "db/transaction.h"
#include "labels/barcode_layout.h"
#include "labels/label_outbox.h"
#include "platform/formats.h"
#include "platform/operator_interaction.h"
#include "services/mensagens.h"
#include "station/query_rows.h"

namespace korva::returns {

namespace {

constexpr int kTamanhoEtiqueta = 16;

const QString kRetornosSql = QStringLiteral(R"(SELECT /*PRG #5107*/ E.ID_ENTRADA_DESOSSA_RETORNO, E.ID_ORDEM_PRODUCAO,
       E.ID_LOTE_ENTRADA_LIDO, E.PESO_RETORNO, E.QTDE_PECAS_RETORNO, E.ID_LOTE_ENTRADA_RETORNO,
       L.ID_ITEM_RECEPCAO_PRODUTO, L.NUMERO_CAIXA, L.PESO, L.DATA_PRODUCAO, L.DATA_VALIDADE, L.QUANTIDADE,
       L.SEGUNDA_VIA, L.ID_IDIOMA, L.ID_LOTE_ENTRADA, P.DESCRICAO, P.CODIGO_PRODUTO, M.ID_LAYOUT_EXP,
       (SELECT MIN(I.ID_IDIOMA) FROM KORVA_PCP.ITEM_TABELA_PCP I WHERE I.ID_TABELA_PCP = L.ID_TABELA_PCP) AS ID_IDIOMA_PCP
  FROM KORVA_PEC.ENTRADA_DESOSSA_RETORNO E
  JOIN KORVA_PCP.LOTE_ENTRADA L ON L.ID_LOTE_ENTRADA = E.ID_LOTE_ENTRADA_RETORNO
  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
  LEFT JOIN KORVA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = P.CODIGO_MATERIAL
 WHERE E.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO
 ORDER BY E.ID_ENTRADA_DESOSSA_RETORNO DESC)");

// Joining the weighings of the current order means a box never weighed in it gives no row, which
// leEtiqueta reports as an invalid label. A missing ID_TABELA_PCP becomes 0, the value leEtiqueta
// tests for. The sort puts the newest lot and its newest weighing first.
const QString kDadosEtiquetaSql = QStringLiteral(R"(SELECT /*PRG #5107*/ L.ID_LOTE_ENTRADA, L.SEQUENCIAL_PRODUTO,
       L.DATA_VALIDADE, L.DATA_PRODUCAO, L.TIPO_EMBALAGEM, L.ORIGEM,
       COALESCE(L.ID_ITEM_RECEPCAO_PRODUTO, EDR.ID_ITEM_RECEPCAO_PRODUTO) AS ID_ITEM_RECEPCAO_PRODUTO, L.ID_IDIOMA,
       P.DESCRICAO, P.CODIGO_PRODUTO, M.ID_LAYOUT_EXP, LP.DESCRICAO AS DESCRICAO_LINHA, T.DATA_PROGRAMACAO,
       COALESCE(O.ID_TABELA_PCP, 0) AS ID_TABELA_PCP_PRODUCAO, PD.PESO AS PESO_DESOSSA,
       (SELECT MIN(I.ID_IDIOMA) FROM KORVA_PCP.ITEM_TABELA_PCP I WHERE I.ID_TABELA_PCP = L.ID_TABELA_PCP) AS ID_IDIOMA_PCP,
       SUM(PD.PESO) OVER () AS PESO_ENTRADA_DESOSSA, L.CODIGO_SIF, L.DATA_IMPRESSA
  FROM KORVA_PCP.LOTE_ENTRADA L
  JOIN KORVA_PEC.PESAGEM_DESOSSA PD ON PD.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA
  JOIN KORVA_PCP.ORDEM_PRODUCAO O ON O.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO
  LEFT JOIN KORVA_PCP.TABELA_PCP T ON T.ID_TABELA_PCP = O.ID_TABELA_PCP
  LEFT JOIN KORVA_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = T.ID_LINHA_PRODUCAO
  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
  LEFT JOIN KORVA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = P.CODIGO_MATERIAL
  LEFT JOIN KORVA_PEC.ENTRADA_DESOSSA_RETORNO EDR ON EDR.ID_LOTE_ENTRADA_RETORNO = L.ID_LOTE_ENTRADA
 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
   AND PD.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO
 ORDER BY L.ID_LOTE_ENTRADA DESC, PD.ID_PESAGEM_DESOSSA DESC)");

// Only history rows without an end date count, so a table whose periods are all closed is not
// active.
const QString kTabelaAtivaSql = QStringLiteral(R"(SELECT /*PRG #5107*/ COUNT(*) FROM KORVA_PCP.HISTORICO_HORAS_TABELA_PCP H
 WHERE H.ID_TABELA_PCP = :ID_TABELA_PCP AND H.SITUACAO IN ('A', 'E') AND H.DATA_FIM IS NULL)");

// A sum over no rows is null; COALESCE makes a box without earlier returns count as 0.
const QString kPesoRetornadoSql = QStringLiteral(R"(SELECT /*PRG #5107*/ COALESCE(SUM(E.PESO_RETORNO), 0)
  FROM KORVA_PEC.ENTRADA_DESOSSA_RETORNO E WHERE E.ID_LOTE_ENTRADA_LIDO = :ID_LOTE_ENTRADA)");

// The product is matched on the order, not on the weighed box. With several orders for it, the one
// weighed last wins. The code is compared as text, because it is bound as a string.
const QString kProdutoSql = QStringLiteral(R"(SELECT /*PRG #5107*/ P.DESCRICAO, O.ID_ORDEM_PRODUCAO
  FROM KORVA_PEC.PESAGEM_DESOSSA PD
  JOIN KORVA_PCP.ORDEM_PRODUCAO O ON O.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO
  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO
 WHERE O.ID_TABELA_PCP = :ID_TABELA_PCP AND CAST(P.CODIGO_PRODUTO AS varchar) = :CODIGO_PRODUTO
 ORDER BY PD.ID_PESAGEM_DESOSSA DESC LIMIT 1)");

const QString kPesquisaProdutoSql = QStringLiteral(R"(SELECT /*PRG #5107*/ DISTINCT P.CODIGO_PRODUTO AS "Código",
       P.DESCRICAO AS "Descrição"
  FROM KORVA_PEC.PESAGEM_DESOSSA PD
  JOIN KORVA_PCP.ORDEM_PRODUCAO O ON O.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO
  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO
 WHERE O.ID_TABELA_PCP = :ID_TABELA_PCP)");

const QString kPesquisaEtiquetaSql = QStringLiteral(R"(SELECT /*PRG #5107*/ L.NUMERO_CAIXA AS "Serial",
       L.DATA_PRODUCAO AS "Data Produção", L.DATA_VALIDADE AS "Data Validade", PD.PESO AS "Peso",
       COALESCE((SELECT SUM(E.PESO_RETORNO) FROM KORVA_PEC.ENTRADA_DESOSSA_RETORNO E
                  WHERE E.ID_LOTE_ENTRADA_LIDO = L.ID_LOTE_ENTRADA), 0) AS "Peso Retornado"
  FROM KORVA_PEC.PESAGEM_DESOSSA PD
  JOIN KORVA_PCP.LOTE_ENTRADA L ON L.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA
  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
 WHERE PD.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO AND CAST(P.CODIGO_PRODUTO AS varchar) = :CODIGO_PRODUTO)");

// The function does the saving; gravaRetorno reads the new box number for the label and the
// return's id for the outbox.
const QString kGravaSql = QStringLiteral(R"(SELECT /*PRG #5107*/ o_id_lote_entrada, o_numero_caixa, o_id_entrada_desossa_retorno
  FROM korva_pec.pkg_entrada_desossa_retorno__grava_retorno(:ordem, :lido, :peso, :pecas, :tara, :linha, :terminal))");

const QString kImprimeSql = QStringLiteral(R"(SELECT /*PRG #5107*/ P.IMPRIMIR_ETIQUETA_PRODUCAO FROM KORVA_VEN.PRODUTO P
 WHERE CAST(P.CODIGO_PRODUTO AS varchar) = :CODIGO_PRODUTO)");

// The number with `decimals` places, the process separators, grouped in thousands when asked.
QString numero(double value, int decimals, bool agrupado)
{
    if (agrupado)
        return platform::Formats::groupedNumberText(value, decimals);
    // 25.3 with 3 places becomes 25.300, then the point gives way to the process separator.
    return QString::number(value, 'f', decimals).replace(u'.', platform::Formats::decimalSeparator());
}

void mensagemPadrao(const QString& text, int fontSize)
{
    services::ExibirMensagemPadrao(text, fontSize, true);
}

} // namespace

// Pads a short typed label to 16 characters: "123" and "R123" both become R, twelve zeros and 123,
// while "A123" keeps its A. "PA", a text already 16 or longer, and one whose length equals the
// layout's digit count pass unchanged.
QString completaEtiquetaDigitada(const QString& texto, std::optional<int> digitosLayout)
{
    if (texto == QLatin1String("PA") || texto.size() >= kTamanhoEtiqueta)
        return texto;
    if (digitosLayout && *digitosLayout == texto.size())
        return texto;
    const QChar primeira = texto.isEmpty() ? QChar() : texto.front();
    if (primeira == u'R' || primeira == u'A')
        return primeira + QString(kTamanhoEtiqueta - texto.size(), u'0') + texto.mid(1);
    return u'R' + QString(kTamanhoEtiqueta - 1 - texto.size(), u'0') + texto;
}

// Only the first layout item for that length is used; nullopt means there is none, which leaves
// completaEtiquetaDigitada without a length to accept unpadded.
std::optional<int> digitosDoLayout(int comprimento)
{
    const QList<QVariantMap> itens = labels::itensLayoutCodigoBarras(QStringLiteral("NUMERO_CAIXA"), comprimento);
    if (itens.isEmpty())
        return std::nullopt;
    return itens.first().value(QStringLiteral("QTD_DIGITOS")).toInt();
}

ReturnWeighing::ReturnWeighing(station::ListContext& list) : m_list(list) {}

QList<Row> ReturnWeighing::retornos() const
{
    db::Query query(kRetornosSql);
    query.bind(QStringLiteral("ID_ORDEM_PRODUCAO"), m_list.idOrdemProducao());
    query.exec();
    return station::fetchRows(query);
}

// Planned for each box: its best plan depends on how many weighings the box and the order hold, and
// a return is read seldom enough for planning not to count.
Row ReturnWeighing::consultaEtiqueta(const QString& numeroCaixa) const
{
    db::Query query(kDadosEtiquetaSql);
    query.planEachCall();
    query.bind(QStringLiteral("NUMERO_CAIXA"), numeroCaixa);
    query.bind(QStringLiteral("ID_ORDEM_PRODUCAO"), m_list.idOrdemProducao());
    query.exec();
    return station::fetchRow(query);
}

bool ReturnWeighing::tabelaAtiva(double idTabelaPcp)
{
    db::Query query(kTabelaAtivaSql);
    query.bind(QStringLiteral("ID_TABELA_PCP"), idTabelaPcp);
    return query.scalar().toInt() > 0;
}

// Sums what earlier returns took from the box that was read, not the weight of the boxes they
// created.
double ReturnWeighing::pesoRetornado(double idLoteEntrada)
{
    db::Query query(kPesoRetornadoSql);
    query.bind(QStringLiteral("ID_LOTE_ENTRADA"), idLoteEntrada);
    return query.scalar().toDouble();
}

// Starts with Nova_Pesagem set, so the first load counts without the scale having been seen empty.
// Pesando stays off until leEtiqueta or confirma turns it on. The order's own product is tried at
// once, and weighing is open even when that lookup fails.
void ReturnWeighing::abrePesagem()
{
    m_aberta = true;
    Nova_Pesagem = true;
    Pesando = false;
    etiquetaDigitada.clear();
    escolheProduto(m_list.orderText("CODIGO_PRODUTO"));
}

void ReturnWeighing::fechaPesagem()
{
    m_aberta = false;
    Nova_Pesagem = false;
    Pesando = false;
    etiquetaDigitada.clear();
    m_codigoProduto.clear();
    m_descricaoProduto.clear();
}

bool ReturnWeighing::escolheProduto(const QString& codigoProduto)
{
    m_codigoProduto = codigoProduto.trimmed();
    m_descricaoProduto.clear();
    if (m_codigoProduto.isEmpty())
        return false;
    db::Query query(kProdutoSql);
    query.bind(QStringLiteral("ID_TABELA_PCP"), m_list.idTabelaPcp());
    query.bind(QStringLiteral("CODIGO_PRODUTO"), m_codigoProduto);
    query.exec();
    if (!query.next()) {
        platform::operatorInteraction().warning(QStringLiteral("Produto não Localizado!"));
        return false;
    }
    m_descricaoProduto = query.value(QStringLiteral("DESCRICAO")).toString();
    // The list moves to the order found for this product, so later label lookups and saves refer
    // to that order.
    m_list.setCurrentOrder(query.value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble());
    return true;
}

bool ReturnWeighing::pesquisaProduto()
{
    if (!pesquisar)
        return false;
    const QVariant escolhido = pesquisar(kPesquisaProdutoSql, {{QStringLiteral("ID_TABELA_PCP"), m_list.idTabelaPcp()}}, 1, 2, 3);
    // Nothing was chosen, so the current product stays.
    if (escolhido.isNull())
        return false;
    return escolheProduto(escolhido.toString());
}

QString ReturnWeighing::pesquisaEtiqueta()
{
    if (m_codigoProduto.isEmpty()) {
        platform::operatorInteraction().warning(QStringLiteral("É Necessário Informar o Produto!"));
        return {};
    }
    if (!pesquisar)
        return {};
    const QVariant escolhido = pesquisar(kPesquisaEtiquetaSql,
                                         {{QStringLiteral("ID_ORDEM_PRODUCAO"), m_list.idOrdemProducao()},
                                          {QStringLiteral("CODIGO_PRODUTO"), m_codigoProduto}},
                                         1, 1, 3);
    return escolhido.isNull() ? QString() : escolhido.toString();
}

QString ReturnWeighing::leEtiqueta(const QString& texto, bool manual)
{
    QString lida = texto.trimmed();
    if (lida.isEmpty())
        return texto;
    // Only typed labels are padded; one from the reader is looked up as it came, apart from
    // trimming.
    if (manual && lida != QLatin1String("PA") && lida.size() < kTamanhoEtiqueta)
        lida = completaEtiquetaDigitada(lida, digitosDoLayout(lida.size()));
    CodBarra = lida;
    etiquetaDigitada = lida;

    m_etiqueta = consultaEtiqueta(lida);
    bool falhou = false;
    if (m_etiqueta.isEmpty()) {
        services::ExibirMensagem(QStringLiteral("\rEtiqueta inválida, ou não Efetuada a Entrada na Desossa!"), 16);
        falhou = true;
    }
    // An empty m_etiqueta reads as 0 here, so an unknown label takes the else branch too.
    const double tabela = m_etiqueta.value(QStringLiteral("ID_TABELA_PCP_PRODUCAO")).toDouble();
    if (tabela != 0) {
        if (!tabelaAtiva(tabela)) {
            mensagemPadrao(QStringLiteral("Atenção! \rA Ordem de Produção ") + QString::number(tabela, 'f', 0)
                               + QStringLiteral(" Linha: ") + m_etiqueta.value(QStringLiteral("DESCRICAO_LINHA")).toString()
                               + QStringLiteral(" Data: ")
                               + platform::Formats::dateText(m_etiqueta.value(QStringLiteral("DATA_PROGRAMACAO")).toDate())
                               + QStringLiteral("\r , não esta ativa no Controle de Produção!"),
                           24);
            falhou = true;
        }
    } else {
        services::ExibirMensagem(QStringLiteral("\rNão foi encontrada a Ordem de Produção para a Etiqueta Lida!"), 16);
        falhou = true;
    }
    // Weighing is switched on first and off again by the reset if a check failed. The reset also
    // empties m_etiqueta, so validaConfirmacao turns down a refused label.
    if (!erro)
        Pesando = true;
    if (falhou)
        resetAposPesagem();
    return lida;
}

// The resting state: with prix set, confirming stays possible because confirma is what asks for a
// weight; otherwise it waits for a good reading in processaLeitura.
void ReturnWeighing::estadoConfirma()
{
    confirmaHabilitado = prix;
    lampada = prix;
}

// Readings count only while Pesando is set. A load qualifies when it is stable, positive, not
// under PesoMinimoNovaPesagem, and Nova_Pesagem is set. The result is then pesagemAutomatica, so
// true means that the reading qualified and automatic weighing is on.
bool ReturnWeighing::processaLeitura(double bruto, bool estavel)
{
    if (!Pesando)
        return false;
    pesoBruto = bruto;
    pesoLiquido = bruto - tara;
    if (!estavel) {
        if (!Nova_Pesagem && bruto < PesoMinimoNovaPesagem)
            Nova_Pesagem = true;
        estadoConfirma();
        return false;
    }
    if (!Nova_Pesagem && (bruto == 0 || bruto <= PesoMinimoNovaPesagem)) {
        Nova_Pesagem = true; // the scale was unloaded
        estadoConfirma();
    }
    if (bruto <= 0)
        return false;
    // With a minimum of 2 and Nova_Pesagem off, a stable 30 left on the scale only restores the
    // resting state; a reading of 1 sets Nova_Pesagem, and the next stable 25 enables confirming.
    if (!Nova_Pesagem || bruto < PesoMinimoNovaPesagem) {
        estadoConfirma();
        return false;
    }
    lampada = true;
    confirmaHabilitado = true;
    return pesagemAutomatica;
}

// Each check after the first runs only while erro is clear, so the operator sees one refusal at a
// time. The caller must clear erro beforehand, as confirma does; a leftover true would skip those
// checks and fail.
bool ReturnWeighing::validaConfirmacao()
{
    valor_tara = tara;
    const auto recusa = [this](const QString& texto, bool etiqueta) {
        mensagemPadrao(texto, 24);
        erro = true;
        erro_codigo_barras = erro_codigo_barras || etiqueta;
    };
    if (tara < 0)
        recusa(QStringLiteral("Valor Tara (") + numero(tara, 2, true) + QStringLiteral(") não pode ser menor que zero!"), true);
    if (!erro && (etiquetaDigitada.trimmed().isEmpty() || m_etiqueta.isEmpty()))
        recusa(QStringLiteral("É necessário informar o Código de Barras!"), true);
    if (!erro && m_codigoProduto.isEmpty())
        recusa(QStringLiteral("É necessário informar o Código do Produto!"), true);
    if (!erro && pesoLiquido <= 0)
        recusa(QStringLiteral("Peso Zerado(0)!\rPeso Inválido!!"), false);
    if (!erro) {
        const double consumido = m_etiqueta.value(QStringLiteral("PESO_DESOSSA")).toDouble();
        // Adds this weighing to what the box already gave back. For a box of 25.3 with 10
        // returned, a net 15.3 compares 25300 with 25300 and passes; 15.301 gives 25301 and is
        // refused.
        const double total = pesoRetornado(m_etiqueta.value(QStringLiteral("ID_LOTE_ENTRADA")).toDouble()) + pesoLiquido;
        // Weights are kept to the gram: a return that brings the total exactly to the consumed
        // weight is accepted.
        if (qRound64(total * 1000) > qRound64(consumido * 1000))
            recusa(QStringLiteral("Atenção! O Peso da Etiqueta Lida: ") + numero(consumido, 3, false)
                       + QStringLiteral(" é Menor que o Peso de Retorno: ") + numero(total, 3, false) + QStringLiteral(" ! "),
                   true);
    }
    return !erro;
}

bool ReturnWeighing::imprimeEtiquetaProducao(const QString& codigoProduto)
{
    db::Query imprime(kImprimeSql);
    imprime.bind(QStringLiteral("CODIGO_PRODUTO"), codigoProduto);
    return imprime.scalar().toInt() == 1;
}

// Builds the request for a second copy from the row it is given, not from the weighing state.
// naFila comes last because it reads the fields filled in before it.
ReturnLabelRequest ReturnWeighing::pedidoSegundaVia(const Row& retorno, const QVariant& idMotivo,
                                                    const QVariant& idLoteEntrada) const
{
    ReturnLabelRequest request;
    // The returned box's own product: the product edit is empty while weighing is closed.
    request.imprimeTesteira = imprimeEtiquetaProducao(retorno.value(QStringLiteral("CODIGO_PRODUTO")).toString());
    request.seta2ViaImpressa = true;
    request.idMotivoSegundaVia = idMotivo;
    request.idLoteEntrada = idLoteEntrada;
    request.codigoEmpresa = m_list.codigoEmpresa();
    request.idLinhaProducao = 0;
    request.nomeTerminal = m_list.nomeTerminal();
    request.qtdEtiquetas = 1;
    request.numeroCaixa = retorno.value(QStringLiteral("NUMERO_CAIXA")).toString();
    request.portaImpressora = portaImpressora.trimmed();
    request.idLayoutImpressao = retorno.value(QStringLiteral("ID_LAYOUT_EXP")).toDouble();
    const QVariant idioma = retorno.value(QStringLiteral("ID_IDIOMA"));
    // The box's own language wins; the lowest one of its production table stands in when it has
    // none.
    request.idIdioma = idioma.isNull() ? retorno.value(QStringLiteral("ID_IDIOMA_PCP")) : idioma;
    // The copy goes through the label outbox, which records who asked for it.
    request.idEtiquetaPendente = naFila(request, retorno.value(QStringLiteral("ID_ENTRADA_DESOSSA_RETORNO")).toDouble());
    return request;
}

// Returns the outbox id, or 0 with nothing recorded when the product prints no label, the box
// number is empty or the layout is 0. The reason for a second copy is passed on only for one; a
// first label gets a null.
double ReturnWeighing::naFila(const ReturnLabelRequest& request, double idRetorno) const
{
    if (!request.imprimeTesteira || request.numeroCaixa.isEmpty() || request.idLayoutImpressao == 0)
        return 0;
    labels::outbox::NewRequest pedido;
    pedido.codigoEmpresa = m_list.codigoEmpresa();
    pedido.nomeTerminal = m_list.nomeTerminal();
    pedido.porta = request.portaImpressora.isEmpty() ? QStringLiteral("PRN") : request.portaImpressora;
    pedido.numeroCaixa = request.numeroCaixa;
    pedido.idLayout = request.idLayoutImpressao;
    pedido.idIdioma = request.idIdioma;
    pedido.idRetorno = idRetorno;
    pedido.idLoteEntrada = request.idLoteEntrada;
    pedido.idMotivoSegundaVia = request.seta2ViaImpressa ? request.idMotivoSegundaVia : QVariant();
    return labels::outbox::record(pedido);
}

// Unlike a second copy, this uses the product chosen for the weighing and the layout and language
// of the label read, so it must run before resetAposPesagem empties m_etiqueta.
ReturnLabelRequest ReturnWeighing::pedidoEtiqueta(const QString& numeroCaixa) const
{
    ReturnLabelRequest request;
    request.imprimeTesteira = imprimeEtiquetaProducao(m_codigoProduto);
    request.nomeTerminal = m_list.nomeTerminal();
    request.qtdEtiquetas = 1;
    request.numeroCaixa = numeroCaixa;
    request.portaImpressora = portaImpressora.trimmed();
    request.idLayoutImpressao = m_etiqueta.value(QStringLiteral("ID_LAYOUT_EXP")).toDouble();
    const QVariant idioma = m_etiqueta.value(QStringLiteral("ID_IDIOMA"));
    request.idIdioma = idioma.isNull() ? m_etiqueta.value(QStringLiteral("ID_IDIOMA_PCP")) : idioma;
    return request;
}

// Saves the return and records its label request before the commit; the printing callback runs
// only after it. A DbError or standard exception ends here: it is shown to the operator and
// reported to confirma through erro.
void ReturnWeighing::gravaRetorno()
{
    const double liquido = pesoLiquido;
    try {
        db::Transaction transaction(db::database(QString::fromLatin1(db::kDataBase)));
        db::Query grava(kGravaSql);
        grava.bind(QStringLiteral("ordem"), m_list.idOrdemProducao());
        grava.bind(QStringLiteral("lido"), m_etiqueta.value(QStringLiteral("ID_LOTE_ENTRADA")));
        grava.bind(QStringLiteral("peso"), liquido);
        grava.bind(QStringLiteral("pecas"), pecas);
        grava.bind(QStringLiteral("tara"), tara);
        grava.bind(QStringLiteral("linha"), m_list.idLinhaProducao());
        grava.bind(QStringLiteral("terminal"), m_list.nomeTerminal());
        grava.exec();
        // Moves to the result row; the box number and the return id are read from it.
        grava.next();
        ReturnLabelRequest request = pedidoEtiqueta(grava.value(QStringLiteral("o_numero_caixa")).toString());
        // The label's job is written with the return: it prints even if the station goes now.
        request.idEtiquetaPendente =
            naFila(request, grava.value(QStringLiteral("o_id_entrada_desossa_retorno")).toDouble());
        transaction.commit();
        lblMensagem = QStringLiteral("Etiqueta : ") + CodBarra + QStringLiteral(". Peso Liquido: ")
                      + numero(liquido, 2, false) + QStringLiteral(", Gravada com Sucesso");
        // The label goes to the printer once the box is in the database for everyone.
        if (gerarEtiqueta)
            gerarEtiqueta(request);
    } catch (const db::DbError& failure) {
        mensagemPadrao(failure.message(), 12);
        erro = true;
        lblMensagem.clear();
    } catch (const std::exception& failure) {
        mensagemPadrao(QString::fromUtf8(failure.what()), 12);
        erro = true;
        lblMensagem.clear();
    }
}

// Holds two paths. With prix set and daBalanca false it only asks for a weight and returns; the
// saving path runs when daBalanca is true or prix is off.
void ReturnWeighing::confirma(bool daBalanca)
{
    if (prix && !daBalanca) {
        if (m_aberta) {
            // Set so that the reading asked for counts even if the scale was not emptied.
            Nova_Pesagem = true;
            Pesando = true;
            if (solicitarPeso)
                solicitarPeso();
        } else {
            mensagemPadrao(QStringLiteral("É Necessário abrir a pesagem! "), 27);
            erro = true;
            erro_codigo_barras = true;
        }
        return;
    }
    erro = false;
    erro_codigo_barras = false;
    validaConfirmacao();
    bool gravado = false;
    // Saving needs an enabled confirmation, no Estorno and passed checks. gravado is taken now,
    // because resetAposPesagem clears erro.
    if (confirmaHabilitado && !Estorno && !erro) {
        gravaRetorno();
        gravado = !erro;
    }
    // The reset below empties lblMensagem, so the success text is kept aside and put back
    // afterwards.
    const QString mensagem = lblMensagem;
    if (confirmaHabilitado && !Estorno) {
        estadoConfirma();
        Nova_Pesagem = false;
        if (gravado)
            platform::operatorInteraction().play(platform::Sound::Ok);
        etiquetaDigitada.clear();
    }
    // Runs after a refusal as well, so the label has to be read again before the next attempt.
    resetAposPesagem();
    if (gravado) {
        lblMensagem = mensagem;
        // Called last, when the state is reset and the success text is back.
        if (retornoGravado)
            retornoGravado();
    }
}

// Drops the label and the weights, and leaves Nova_Pesagem off so that a load still on the scale
// is not taken again: processaLeitura has to see it fall to the minimum first. etiquetaDigitada,
// erro_codigo_barras, the tare and the chosen product survive.
void ReturnWeighing::resetAposPesagem()
{
    m_etiqueta.clear();
    erro = false;
    Pesando = false;
    Nova_Pesagem = false;
    pesoBruto = 0;
    pesoLiquido = 0;
    estadoConfirma();
    lblMensagem.clear();
}

} // namespace korva::returns
