/*
 * Finds the weighed box or hook rack behind a label and prepares its reversal. receber()
 * classifies the text, loads the row to display and, for a box, fills the shared record
 * m_registro. ok() then confirms: a single box is just flagged in that record for the caller to
 * act on, while a rack is expanded and its boxes are handed one by one to estornarEtiquetas.
 * m_detalhes and m_gancheira carry the state between the two calls, and receber() clears them
 * first.
 */
#include "returns/weighing_reversal.h"

#include "db/query.h"
#include "labels/barcode_layout.h"
#include "services/mensagens.h"
#include "station/query_rows.h"

namespace korva::returns {

using db::Query;

namespace {

// A result of 1 makes numeroCaixa() count the factory digits as part of the box number.
const QString kImprimeEmpresaSql = QStringLiteral(R"(SELECT /*PRG #5107*/ IMPRIME_EMPRESA
  FROM KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA WHERE CODIGO_EMPRESA = CAST(:CODIGO_EMPRESA AS numeric))");

// Q_Etiqueta: the box a weighing of the order consumed, not shipped and not reserved for a sales
// order, by its traceability label ('R') or its box number.
const QString kEtiquetaSql = QStringLiteral(R"(SELECT /*PRG #5107*/ L.NUMERO_CAIXA, P.ETIQUETA_RASTREABILIDADE,
       CASE WHEN IRP.SEQUENCIAL_PRODUTO_ORIGEM IS NOT NULL THEN 1 ELSE 0 END AS PRODUTO_COMPOSTO,
       L.ID_LOTE_ENTRADA, L.ESPECIE_MOVIMENTO, L.TIPO_MOVIMENTO, L.PESO, L.ID_PARAMETRO_LOTE, L.QUANTIDADE,
       L.ID_LINHA_PRODUCAO, COALESCE(L.CODIGO_ALMOXARIFADO, IRP.CODIGO_ALMOXARIFADO) AS CODIGO_ALMOXARIFADO,
       L.SEQUENCIAL_PRODUTO, L.DESOSSA,
       (SELECT MAX(Q.ID_QUARTEIO) FROM KORVA_PCP.QUARTEIO Q WHERE Q.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA) AS ID_QUARTEIO,
       P.ID_PESAGEM_DESOSSA, PR.CODIGO_PRODUTO, PR.DESCRICAO AS DESCRICAO_PRODUTO, PL.NUMERO_LOTE, L.DATA_PRODUCAO,
       L.DATA_VALIDADE, L.PESO + COALESCE(L.TARA_TOTAL, 0) AS PESO_BRUTO, L.TARA_TOTAL, L.ID_GANCHEIRA
  FROM KORVA_PCP.LOTE_ENTRADA L
  JOIN KORVA_PEC.PESAGEM_DESOSSA P ON P.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA
  JOIN KORVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
  LEFT JOIN KORVA_VEN.ITEM_RECEPCAO_PRODUTO IRP ON IRP.ID_ITEM_RECEPCAO_PRODUTO = L.ID_ITEM_RECEPCAO_PRODUTO
  LEFT JOIN KORVA_PCP.PARAMETRO_LOTE PL ON PL.ID_PARAMETRO_LOTE = L.ID_PARAMETRO_LOTE
 WHERE P.ID_ORDEM_PRODUCAO = CAST(:ID_ORDEM_PRODUCAO AS numeric)
   AND L.EXPEDIDO = 0 AND L.ID_ITEM_PEDIDO_LOTE IS NULL
   AND ((CAST(:TIPO_ETIQUETA AS varchar) = 'R' AND P.ETIQUETA_RASTREABILIDADE = CAST(:ETIQUETA AS varchar))
        OR (CAST(:TIPO_ETIQUETA AS varchar) <> 'R' AND L.NUMERO_CAIXA = CAST(:ETIQUETA AS varchar)))
 ORDER BY P.ID_PESAGEM_DESOSSA DESC
 LIMIT 1)");

// Q_EtiquetaGancheira: a hook rack with its product and the totals of its open boxes, and the rack's
// display number: digits 1-2, 3-5, 6-8 and 10-11 of its id as 00.000.000-000 (a part the id is too
// short for is left out).
const QString kEtiquetaGancheiraSql = QStringLiteral(R"(SELECT /*PRG #5107*/ G.ID_GANCHEIRA, PR.CODIGO_PRODUTO,
       PR.DESCRICAO AS DESCRICAO_PRODUTO, G.DATA_CRIACAO, G.USUARIO_CRIACAO,
       concat(to_char(CAST(NULLIF(substr(G.ID_GANCHEIRA::text, 1, 2), '') AS numeric), 'FM00'), '.',
              to_char(CAST(NULLIF(substr(G.ID_GANCHEIRA::text, 3, 3), '') AS numeric), 'FM000'), '.',
              to_char(CAST(NULLIF(substr(G.ID_GANCHEIRA::text, 6, 3), '') AS numeric), 'FM000'), '-',
              to_char(CAST(NULLIF(substr(G.ID_GANCHEIRA::text, 10, 2), '') AS numeric), 'FM000')) AS NUMERO_GANCHEIRA,
       COALESCE(SUM(L.QUANTIDADE), 0) AS QUANTIDADE,
       COALESCE(SUM(L.PESO), 0) + COALESCE(SUM(L.TARA_TOTAL), 0) AS PESO_BRUTO,
       COALESCE(SUM(L.TARA_TOTAL), 0) AS TARA_TOTAL, COALESCE(SUM(L.PESO), 0) AS PESO_LIQUIDO
  FROM KORVA_PCP.GANCHEIRA G
  LEFT JOIN KORVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = G.SEQUENCIAL_PRODUTO
  LEFT JOIN KORVA_PCP.LOTE_ENTRADA L ON L.ID_GANCHEIRA = G.ID_GANCHEIRA AND L.EXPEDIDO = 0
                                     AND L.ID_ITEM_PEDIDO_LOTE IS NULL
 WHERE G.ID_GANCHEIRA = CAST(:ETIQUETA_GANCHEIRA AS numeric)
 GROUP BY G.ID_GANCHEIRA, PR.CODIGO_PRODUTO, PR.DESCRICAO, G.DATA_CRIACAO, G.USUARIO_CRIACAO)");

// Null becomes 0, so in the record a missing value and a stored zero look the same.
double numero(const QVariant& valor) { return valor.toDouble(); }

} // namespace

// The record is kept by reference and must outlive this object; the caller reads the outcome from
// it.
WeighingReversal::WeighingReversal(station::TEtiqueta& registro, double idOrdemProducao, double codigoEmpresa)
    : m_registro(registro), m_idOrdemProducao(idOrdemProducao), m_codigoEmpresa(codigoEmpresa)
{
}

// m_registro is left alone, so it may still hold the last box shown. An empty m_detalhes is what
// tells ok() that nothing is selected.
void WeighingReversal::limparDetalhes()
{
    m_detalhes.clear();
    m_gancheira.clear();
    m_ok = false;
}

void WeighingReversal::recusa(const QString& mensagem)
{
    services::ExibirMensagem(mensagem, 27);
    m_ok = false;
}

// A length is known when the layout table returns at least one item for it.
bool WeighingReversal::temLayout(int comprimento) const
{
    return !labels::itensLayoutCodigoBarras(QString(), comprimento).isEmpty();
}

// Cuts the box number out of a barcode by the layout for its length, using the first item found
// for a column. An empty result means there is no box item or it does not fit, and receber()
// reports that as an invalid code.
QString WeighingReversal::numeroCaixa(const QString& etiqueta) const
{
    auto item = [&etiqueta](const char* coluna) {
        const QList<Row> itens = labels::itensLayoutCodigoBarras(QString::fromLatin1(coluna), int(etiqueta.size()));
        return itens.isEmpty() ? Row() : itens.first();
    };
    const Row caixa = item("NUMERO_CAIXA");
    if (caixa.isEmpty())
        return {};
    const int posicao = caixa.value(QStringLiteral("POSICAO")).toInt();
    int digitos = caixa.value(QStringLiteral("QTD_DIGITOS")).toInt();
    Query empresa(kImprimeEmpresaSql);
    empresa.bind(QStringLiteral("CODIGO_EMPRESA"), m_codigoEmpresa);
    // Without a CODIGO_FABRICA item the value is 0 and the width stays as it was.
    if (empresa.scalar().toInt() == 1)
        digitos += item("CODIGO_FABRICA").value(QStringLiteral("QTD_DIGITOS")).toInt();
    // POSICAO counts from 1. With position 3, 8 digits and 2 factory digits, 2 + 10 = 12
    // characters are needed: a 12-character label gives mid(2, 10), and an 11-character one is
    // rejected instead of yielding a shortened number.
    if (posicao < 1 || posicao - 1 + digitos > etiqueta.size())
        return {};
    return etiqueta.mid(posicao - 1, digitos);
}

// The order of the tests matters: rack labels start with G and skip the length check, while R
// labels and plain barcodes need a known length. Empty text or an unknown length returns false
// without a message, with the previous details already cleared.
bool WeighingReversal::receber(const QString& texto)
{
    limparDetalhes();
    const QString etiqueta = texto.trimmed();
    if (etiqueta.isEmpty() || (!etiqueta.startsWith(u'G') && !temLayout(int(etiqueta.size()))))
        return false;
    // At most 15 characters after the G are taken as the rack id, which keeps it exact when ok()
    // passes it on as a double.
    if (etiqueta.startsWith(u'G'))
        return mostraGancheira(etiqueta.mid(1, 15).trimmed());
    // The traceability label is searched whole, including its R.
    if (etiqueta.startsWith(u'R'))
        return mostraCaixa(QStringLiteral("R"), etiqueta);
    const QString caixa = numeroCaixa(etiqueta);
    if (caixa.isEmpty()) {
        recusa(QStringLiteral("Código de barra inválido !"));
        return false;
    }
    // Zero stands for a box that hangs on no rack, and is also assumed when no lookup is
    // installed. A box on a rack is refused because it has to be reversed through the rack's
    // label.
    const double gancheira = gancheiraDaCaixa ? gancheiraDaCaixa(caixa) : 0;
    if (gancheira != 0) {
        // Format 'f' with no decimals prints the id in full; the default format would turn a long
        // one into exponent notation.
        recusa(QStringLiteral("A Etiqueta lida pertence à Gancheira ") + QString::number(gancheira, 'f', 0)
               + QStringLiteral(".\rPara estornar informe a etiqueta da Gancheira!"));
        return false;
    }
    return mostraCaixa(QStringLiteral("C"), caixa);
}

// The search stays within this order, and of several weighings of the same box the newest wins. An
// empty row means nothing matched. A type other than R is compared with the box number.
Row WeighingReversal::etiqueta(const QString& tipo, const QString& texto) const
{
    Query query(kEtiquetaSql);
    query.bind(QStringLiteral("ID_ORDEM_PRODUCAO"), m_idOrdemProducao)
        .bind(QStringLiteral("TIPO_ETIQUETA"), tipo)
        .bind(QStringLiteral("ETIQUETA"), texto);
    return station::fetchRow(query);
}

// Copies one query row into the shared record. ConfimadoEstorno is not touched here, so callers
// have to set it themselves.
void WeighingReversal::preencheRegistro(const Row& l)
{
    station::TEtiqueta& e = m_registro;
    e.CodigoBarras = l.value(QStringLiteral("ETIQUETA_RASTREABILIDADE")).toString();
    e.flagProdutoComposto = l.value(QStringLiteral("PRODUTO_COMPOSTO")).toInt();
    e.idLoteEntrada = numero(l.value(QStringLiteral("ID_LOTE_ENTRADA")));
    e.especieMovimento = l.value(QStringLiteral("ESPECIE_MOVIMENTO")).toString();
    e.numeroCaixa = l.value(QStringLiteral("NUMERO_CAIXA")).toString();
    // Null stays an empty text instead of becoming "0". Fifteen significant digits print 1234567
    // as such, where the default six would give 1.23457e+06.
    e.tipoMovimento = l.value(QStringLiteral("TIPO_MOVIMENTO")).isNull()
                          ? QString()
                          : QString::number(numero(l.value(QStringLiteral("TIPO_MOVIMENTO"))), 'g', 15);
    e.peso = numero(l.value(QStringLiteral("PESO")));
    e.idParametroLote = numero(l.value(QStringLiteral("ID_PARAMETRO_LOTE")));
    e.quantidade = numero(l.value(QStringLiteral("QUANTIDADE")));
    e.idLinhaProducao = numero(l.value(QStringLiteral("ID_LINHA_PRODUCAO")));
    e.codigoAlmoxarifado = numero(l.value(QStringLiteral("CODIGO_ALMOXARIFADO")));
    e.sequencialProduto = numero(l.value(QStringLiteral("SEQUENCIAL_PRODUTO")));
    e.flagDesossa = l.value(QStringLiteral("DESOSSA")).toInt();
    e.idQuarteio = numero(l.value(QStringLiteral("ID_QUARTEIO")));
    e.idPesagemDesossa = numero(l.value(QStringLiteral("ID_PESAGEM_DESOSSA")));
    e.codigoProduto = QString::number(numero(l.value(QStringLiteral("CODIGO_PRODUTO"))), 'g', 15);
    e.descricaoProduto = l.value(QStringLiteral("DESCRICAO_PRODUTO")).toString();
    e.numeroLote = l.value(QStringLiteral("NUMERO_LOTE")).toString();
    e.dataProducao = l.value(QStringLiteral("DATA_PRODUCAO")).toDate();
    // The query already adds the tare, counting null as 0: 25.4 net and 1.2 tare arrive as 26.6.
    e.pesoBruto = numero(l.value(QStringLiteral("PESO_BRUTO")));
    e.taraTotal = numero(l.value(QStringLiteral("TARA_TOTAL")));
}

bool WeighingReversal::mostraCaixa(const QString& tipo, const QString& texto)
{
    const Row linha = etiqueta(tipo, texto);
    if (linha.isEmpty()) {
        recusa(QStringLiteral("Etiqueta não Encontrada !"));
        return false;
    }
    // The record is filled as soon as the box is shown, before confirmation, so its data alone
    // does not mean a reversal was accepted. m_gancheira stays empty, which sends ok() down the
    // single-box path.
    preencheRegistro(linha);
    m_detalhes = linha;
    m_ok = true;
    return true;
}

bool WeighingReversal::mostraGancheira(const QString& id)
{
    bool numerico = false;
    const qlonglong valor = id.toLongLong(&numerico);
    Row linha;
    // Non-numeric text never reaches the numeric cast of the query and ends in the same refusal as
    // an unknown rack.
    if (numerico) {
        Query query(kEtiquetaGancheiraSql);
        query.bind(QStringLiteral("ETIQUETA_GANCHEIRA"), valor);
        linha = station::fetchRow(query);
    }
    if (linha.isEmpty()) {
        recusa(QStringLiteral("Etiqueta não Encontrada !"));
        return false;
    }
    // A rack without open boxes still gives a row, with zero totals. The record is not filled
    // here; ok() does that for each box.
    m_detalhes = linha;
    m_gancheira = QString::number(valor);
    m_ok = true;
    return true;
}

// True lets the dialog close, which does not by itself mean that something was reversed.
bool WeighingReversal::ok()
{
    // OK pressed with no label on show (F8 presses it even then): the dialog closes and nothing
    // is reversed, not even a label shown before and cleared since.
    if (m_detalhes.isEmpty()) {
        m_registro.ConfimadoEstorno = false;
        return true;
    }
    // For a single box the flag is the whole result: the record was filled by mostraCaixa() and
    // the reversal is left to the caller.
    if (m_gancheira.isEmpty()) {
        m_registro.ConfimadoEstorno = true;
        return true;
    }
    // Without the callback the list is empty, so the rack is confirmed with nothing reversed.
    const QStringList caixas = etiquetasGancheira ? etiquetasGancheira(m_gancheira.toDouble()) : QStringList();
    for (const QString& caixa : caixas) {
        // Each box is looked up again under this order, because the rack query itself is not
        // limited to one.
        const Row linha = etiqueta(QStringLiteral("C"), caixa);
        if (linha.isEmpty()) {
            services::ExibirMensagem(QStringLiteral("Etiqueta de Gancheira não encontrada nessa Pesagem !"), 27);
            return false;
        }
        // The callback receives the shared record, so it has to be refilled and flagged before
        // each call.
        preencheRegistro(linha);
        m_registro.ConfimadoEstorno = true;
        if (estornarEtiquetas)
            estornarEtiquetas(m_registro);
    }
    // The boxes were already handed over in the loop; a flag left set would make the caller treat
    // the last one as still to be reversed.
    m_registro.ConfimadoEstorno = false;
    return true;
}

// Withdraws the confirmation alone; the box data in the record stays, so the caller must go by the
// flag.
void WeighingReversal::cancelar()
{
    m_registro.ConfimadoEstorno = false;
}

} // namespace korva::returns
