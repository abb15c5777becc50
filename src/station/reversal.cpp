/*
 * Undoes weighings, either the last one of the order or one picked in the reversal dialog. Both
 * ways end in a TEtiqueta record, which estornarEtiquetas turns into a single database call inside
 * a transaction. That method returns no result: known refusals are shown to the operator, and
 * callers learn of success by checking that the weighing no longer exists. Anything needed for the
 * final message must therefore be read before the reversal. The record in the shared state is
 * reset after every attempt, keeping only the reversal type and the production date.
 */
#include "station/reversal.h"

#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"
#include "db/transaction.h"
#include "platform/operator_interaction.h"
#include "services/mensagens.h"
#include "station/controls.h"
#include "station/destination_checks.h"
#include "station/label_values.h"
#include "station/query_rows.h"
#include "station/station_core.h"

namespace korva::station {

using db::Query;

namespace {

// Q_UltimoPeso: the order's weighing of the highest number, with the consumed box's number and
// quartering.
const QString kUltimoPesoSql = QStringLiteral(R"(SELECT /*PRG #5107*/ P.*, L.NUMERO_CAIXA,
       (SELECT MAX(Q.ID_QUARTEIO) FROM KORVA_PCP.QUARTEIO Q WHERE Q.ID_LOTE_ENTRADA = P.ID_LOTE_ENTRADA) AS ID_QUARTEIO,
       PR.CODIGO_PRODUTO AS CODIGO_PRODUTO_PESADO, PR.DESCRICAO AS DESCRICAO_PRODUTO_PESADO
  FROM KORVA_PEC.PESAGEM_DESOSSA P
  LEFT JOIN KORVA_PCP.LOTE_ENTRADA L ON L.ID_LOTE_ENTRADA = P.ID_LOTE_ENTRADA
  LEFT JOIN KORVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
 WHERE P.ID_ORDEM_PRODUCAO = CAST(:ID_ORDEM_PRODUCAO AS numeric)
   AND COALESCE(P.ID_LOCAL_PRODUCAO, 0) = CAST(:ID_LOCAL_PRODUCAO AS numeric)
 ORDER BY P.NUMERO DESC, P.ID_PESAGEM_DESOSSA DESC
 LIMIT 1)");

// A weighing with what its reversal tells the operator of it.
const QString kPesagemDescritaSql = QStringLiteral(R"(SELECT /*PRG #5107*/ P.ID_PESAGEM_DESOSSA, P.NUMERO, P.PESO,
       PR.CODIGO_PRODUTO AS CODIGO_PRODUTO_PESADO, PR.DESCRICAO AS DESCRICAO_PRODUTO_PESADO
  FROM KORVA_PEC.PESAGEM_DESOSSA P
  LEFT JOIN KORVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
 WHERE P.ID_PESAGEM_DESOSSA = CAST(:ID_PESAGEM_DESOSSA AS numeric))");

// The newest weighing that consumed a box, with the box's quartering.
const QString kPesagemDaCaixaSql = QStringLiteral(R"(SELECT /*PRG #5107*/ P.ID_PESAGEM_DESOSSA, P.ETIQUETA_RASTREABILIDADE,
       (SELECT MAX(Q.ID_QUARTEIO) FROM KORVA_PCP.QUARTEIO Q WHERE Q.ID_LOTE_ENTRADA = P.ID_LOTE_ENTRADA) AS ID_QUARTEIO
  FROM KORVA_PEC.PESAGEM_DESOSSA P
 WHERE P.ID_LOTE_ENTRADA = CAST(:ID_LOTE_ENTRADA AS numeric)
 ORDER BY P.NUMERO DESC, P.ID_PESAGEM_DESOSSA DESC
 LIMIT 1)");

// A box number can occur more than once; the newest box that has a hook rail decides. Boxes
// without a rail are skipped, not read as the answer none.
const QString kVerificaEtqGancheiraSql = QStringLiteral(R"(SELECT /*PRG #5107*/ L.ID_GANCHEIRA
  FROM KORVA_PCP.LOTE_ENTRADA L
 WHERE L.NUMERO_CAIXA = CAST(:NUMERO_CAIXA AS varchar) AND L.ID_GANCHEIRA IS NOT NULL
 ORDER BY L.ID_LOTE_ENTRADA DESC
 LIMIT 1)");

// Cancelled boxes are not filtered out, because consumption cancels a box and those are the ones
// to be reversed.
const QString kEtiquetasGancheiraSql = QStringLiteral(R"(SELECT /*PRG #5107*/ L.NUMERO_CAIXA
  FROM KORVA_PCP.LOTE_ENTRADA L
 WHERE L.ID_GANCHEIRA = CAST(:ID_GANCHEIRA AS numeric)
 ORDER BY L.ID_LOTE_ENTRADA)");

// The box a weighing consumed: the consumption cancelled it, so cancelled boxes are included.
const QString kCaixaConsumidaSql = QStringLiteral(R"(SELECT /*PRG #5107*/ L.ID_LOTE_ENTRADA, L.ESPECIE_MOVIMENTO,
       L.NUMERO_CAIXA, L.TIPO_MOVIMENTO, L.PESO, L.ID_PARAMETRO_LOTE, L.QUANTIDADE, L.ID_LINHA_PRODUCAO,
       L.CODIGO_ALMOXARIFADO, L.SEQUENCIAL_PRODUTO, L.DESOSSA, P.CODIGO_PRODUTO,
       CASE WHEN IRP.SEQUENCIAL_PRODUTO_ORIGEM IS NOT NULL THEN 1 ELSE 0 END AS PRODUTO_COMPOSTO
  FROM KORVA_PCP.LOTE_ENTRADA L
  JOIN KORVA_MAT.ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO
  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
  LEFT JOIN KORVA_VEN.ITEM_RECEPCAO_PRODUTO IRP ON IRP.ID_ITEM_RECEPCAO_PRODUTO = L.ID_ITEM_RECEPCAO_PRODUTO
 WHERE A.CODIGO_EMPRESA = CAST(:CODIGO_EMPRESA AS numeric)
   AND (L.ID_LOTE_ENTRADA = CAST(:ID_LOTE_ENTRADA AS numeric)
        OR (CAST(:ID_LOTE_ENTRADA AS numeric) = 0 AND L.NUMERO_CAIXA = CAST(:NUMERO_CAIXA AS varchar)))
 ORDER BY L.CANCELADO DESC, L.ID_LOTE_ENTRADA DESC
 LIMIT 1)");

// Gives no row unless the configuration generates slaughter stock, so automatic quartering then
// counts as off whatever the product's rule says.
const QString kQuarteioAutomaticoSql = QStringLiteral(R"(SELECT /*PRG #5107*/ P.CODIGO_PRODUTO,
       KORVA_PCP.PKG_REGRA_QUARTEIO_AUTOMATICO__PRODUTO_QUARTEIO_AUTOMATICO(P.SEQUENCIAL_PRODUTO) AS QUARTEIO_AUTOMATICO
  FROM KORVA_VEN.PRODUTO P
 WHERE P.CODIGO_PRODUTO = CAST(:CODIGO_PRODUTO AS numeric)
   AND EXISTS (SELECT 1 FROM KORVA.CONFIG_KORVA C WHERE C.GERAR_ESTOQUE_ABATE = 'X'))");

// Arguments are passed by name, so their order here is free but each name has to match the
// function's. The casts give a type to values bound as null.
const QString kEstornarSql = QStringLiteral(R"(SELECT /*PRG #5107*/ korva_pec.pkg_pesagem_desossa__estornar_etiqueta(
    p_id_pesagem_desossa => CAST(:ID_PESAGEM_DESOSSA AS numeric),
    p_id_lote_entrada => CAST(:ID_LOTE_ENTRADA AS numeric),
    p_codigo_barras => CAST(:CODIGO_BARRAS AS varchar),
    p_produto_composto => CAST(:PRODUTO_COMPOSTO AS smallint),
    p_especie_movimento => CAST(:ESPECIE_MOVIMENTO AS varchar),
    p_peso => CAST(:PESO AS numeric),
    p_sequencial_produto => CAST(:SEQUENCIAL_PRODUTO AS numeric),
    p_tipo_movimento => CAST(:TIPO_MOVIMENTO AS numeric),
    p_numero_caixa => CAST(:NUMERO_CAIXA AS varchar),
    p_id_parametro_lote => CAST(:ID_PARAMETRO_LOTE AS numeric),
    p_quantidade => CAST(:QUANTIDADE AS numeric),
    p_id_linha_producao => CAST(:ID_LINHA_PRODUCAO AS numeric),
    p_codigo_almoxarifado => CAST(:CODIGO_ALMOXARIFADO AS numeric),
    p_estorna_quarteio => CAST(:ESTORNA_QUARTEIO AS smallint),
    p_id_quarteio => CAST(:ID_QUARTEIO AS numeric),
    p_id_registro_abate => CAST(:ID_REGISTRO_ABATE AS numeric),
    p_banda => CAST(:BANDA AS numeric)))");

const QString kEncerrar = QStringLiteral("F1-E&ncerrar");

// Returns an empty row for a box that no weighing consumed. A box weighed more than once is
// represented by its highest weighing number.
Row pesagemDaCaixa(double idLoteEntrada)
{
    Query query(kPesagemDaCaixaSql);
    query.bind(QStringLiteral("ID_LOTE_ENTRADA"), idLoteEntrada);
    return fetchRow(query);
}

// Absent database values have become zero on the way through the record. Sending zero as an id
// would point to a row, so 0 goes out as null while 12 stays 12.
QVariant nuloSeZero(double valor) { return valor == 0 ? QVariant() : QVariant(valor); }

// Digits of a traceability label at a place (1-based); a label without them cannot be reversed.
double digitosDoRotulo(const QString& etiqueta, int inicio, int tamanho)
{
    // QString counts from zero, hence the minus one. In R00000000012341, place 2 with 13
    // characters gives 1234, and place 15 with one character gives 1.
    const QString parte = etiqueta.mid(inicio - 1, tamanho);
    // A label that is too short yields a shorter part, and the size test rejects it; otherwise
    // R123 would be read as number 123.
    bool ok = parte.size() == tamanho;
    const qlonglong valor = ok ? parte.toLongLong(&ok) : 0;
    // Throwing stops the reversal before its transaction begins, so a bad label changes nothing in
    // the database.
    if (!ok)
        throw db::DbError(QStringLiteral("'%1' is not a valid integer value").arg(parte));
    return double(valor);
}

} // namespace

Reversal::Reversal(StationCore& core, DestinationChecks& destino) : m_core(core), m_destino(destino) {}

// Zero means that the box is on no hook rail, and callers test for exactly that.
double Reversal::gancheiraDaCaixa(const QString& numeroCaixa)
{
    Query query(kVerificaEtqGancheiraSql);
    query.bind(QStringLiteral("NUMERO_CAIXA"), numeroCaixa);
    return query.scalar().toDouble();
}

QStringList Reversal::etiquetasGancheira(double idGancheira)
{
    Query query(kEtiquetasGancheiraSql);
    query.bind(QStringLiteral("ID_GANCHEIRA"), idGancheira);
    QStringList numeros;
    for (const Row& linha : fetchRows(query))
        numeros << linha.value(QStringLiteral("NUMERO_CAIXA")).toString();
    return numeros;
}

// An id other than zero selects the box directly; with zero the number is used, preferring a
// cancelled box and then the newest. The warehouse must belong to the current company, so a box of
// another company gives an empty row.
Row Reversal::caixaConsumida(double idLoteEntrada, const QString& numeroCaixa) const
{
    Query query(kCaixaConsumidaSql);
    query.bind(QStringLiteral("CODIGO_EMPRESA"), m_core.list().codigoEmpresa())
        .bind(QStringLiteral("ID_LOTE_ENTRADA"), idLoteEntrada)
        .bind(QStringLiteral("NUMERO_CAIXA"), numeroCaixa);
    return fetchRow(query);
}

// Fills only what belongs to the box. The label, the weighing, the quartering and the confirmation
// are added by estornaCaixa. An empty row produces zeros and empty texts, not an error.
TEtiqueta Reversal::registroDaCaixa(const Row& caixa)
{
    TEtiqueta e;
    e.flagProdutoComposto = caixa.value(QStringLiteral("PRODUTO_COMPOSTO")).toInt();
    e.idLoteEntrada = caixa.value(QStringLiteral("ID_LOTE_ENTRADA")).toDouble();
    e.especieMovimento = caixa.value(QStringLiteral("ESPECIE_MOVIMENTO")).toString();
    e.numeroCaixa = caixa.value(QStringLiteral("NUMERO_CAIXA")).toString();
    e.tipoMovimento = valores::texto(caixa.value(QStringLiteral("TIPO_MOVIMENTO")));
    e.peso = caixa.value(QStringLiteral("PESO")).toDouble();
    e.idParametroLote = caixa.value(QStringLiteral("ID_PARAMETRO_LOTE")).toDouble();
    e.quantidade = caixa.value(QStringLiteral("QUANTIDADE")).toDouble();
    e.idLinhaProducao = caixa.value(QStringLiteral("ID_LINHA_PRODUCAO")).toDouble();
    e.codigoAlmoxarifado = caixa.value(QStringLiteral("CODIGO_ALMOXARIFADO")).toDouble();
    e.sequencialProduto = caixa.value(QStringLiteral("SEQUENCIAL_PRODUTO")).toDouble();
    e.flagDesossa = caixa.value(QStringLiteral("DESOSSA")).toInt();
    e.codigoProduto = valores::texto(caixa.value(QStringLiteral("CODIGO_PRODUTO")));
    return e;
}

// Joins the stock data of the box with the identity of the weighing that consumed it. The two rows
// have to belong together, as the database function receives both ids in one call.
void Reversal::estornaCaixa(const Row& caixa, const Row& pesagem)
{
    TEtiqueta e = registroDaCaixa(caixa);
    e.tipoEstorno.Estono = TTipoEstorno::ULTIMA_PESAGEM;
    e.CodigoBarras = pesagem.value(QStringLiteral("ETIQUETA_RASTREABILIDADE")).toString();
    e.idQuarteio = pesagem.value(QStringLiteral("ID_QUARTEIO")).toDouble();
    e.idPesagemDesossa = pesagem.value(QStringLiteral("ID_PESAGEM_DESOSSA")).toDouble();
    // The operator has already agreed in SpeedButton11Click; without this mark estornarEtiquetas
    // would return without doing anything.
    e.ConfimadoEstorno = true;
    estornarEtiquetas(e);
}

// Reverses the last weighing of the current order and production place, or all weighed boxes of
// its hook rail. The running weighing is stopped first by clicking SpeedButton10 with its closing
// caption in place.
void Reversal::SpeedButton11Click()
{
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    ListContext& list = m_core.list();
    m_core.setLiga(false);
    v.setCaption(ctl::SpeedButton10, kEncerrar);
    v.setColour(ctl::SpeedButton10, Colour::Green);
    // Evaluated before the click, because the click may change the state and the order it depends
    // on. If all three conditions hold, the click is the whole effect and no weighing is reversed.
    const bool encerrado = s.verifica_forma_entrada && s.utiliza_controle_producao.toInt() != 1
                           && list.orderText("SITUACAO") == u"A";
    m_core.SpeedButton10Click();
    if (encerrado)
        return;
    // The operator sees which weighing goes before saying yes: with a load on the scale and a
    // queue of labels, "the last one" is not always the one they think.
    Query ultimo(kUltimoPesoSql);
    // Weighings stored without a production place count as place zero, so they are found only when
    // the station's own place is zero.
    ultimo.bind(QStringLiteral("ID_ORDEM_PRODUCAO"), list.idOrdemProducao())
        .bind(QStringLiteral("ID_LOCAL_PRODUCAO"), list.localProducao());
    const Row pesagem = fetchRow(ultimo);
    // The question is asked even if the order has no weighing; the description is then empty, and
    // a yes only refreshes the counter.
    if (!platform::operatorInteraction().confirm(QStringLiteral("Deseja estornar a ultima pesagem?")
                                                 + descricaoPesagem(pesagem)))
        return;
    if (!pesagem.isEmpty()) {
        const QString etiqueta = pesagem.value(QStringLiteral("ETIQUETA_RASTREABILIDADE")).toString();
        const double gancheira = gancheiraDaCaixa(etiqueta);
        // Boxes on a rail go together, so a second confirmation is needed. Refusing it reverses
        // nothing, not even the weighing confirmed before.
        if (gancheira != 0) {
            if (platform::operatorInteraction().confirm(
                    QStringLiteral("Esta etiqueta está na gancheira ") + valores::numero(gancheira)
                    + QStringLiteral(". Serão estornadas todas as etiquetas desta gancheira.\rDeseja continuar?")))
                // Each box by the weighing that consumed it: reversed by another box's weighing,
                // its own weighing would go with the box but its stock movements would stay.
                for (const QString& numero : etiquetasGancheira(gancheira)) {
                    // The rail's list holds only numbers, so the id is passed as zero to search by
                    // number.
                    const Row caixa = caixaConsumida(0, numero);
                    const Row daCaixa = pesagemDaCaixa(caixa.value(QStringLiteral("ID_LOTE_ENTRADA")).toDouble());
                    // A box on the rail that was never weighed has nothing to undo and is skipped.
                    // Each box is committed in its own transaction, so boxes already reversed stay
                    // so if a later one fails.
                    if (!daCaixa.isEmpty())
                        estornaCaixa(caixa, daCaixa);
                }
        } else {
            // The weighing's own box id is used; its number only helps when the weighing carries
            // no id.
            estornaCaixa(caixaConsumida(pesagem.value(QStringLiteral("ID_LOTE_ENTRADA")).toDouble(),
                                        pesagem.value(QStringLiteral("NUMERO_CAIXA")).toString()),
                         pesagem);
        }
    }
    // The carcass counter is read again whatever the outcome, including a refused rail
    // confirmation, so the field shows the current number.
    m_core.AtualizaNumeroCarcaca();
    v.setValue(ctl::Edit1, s.numero_carcaca);
    // The missing row is the sign of success, as estornarEtiquetas reports nothing back. For a
    // rail only the weighing first confirmed is checked and named.
    if (!pesagem.isEmpty() && !pesagemExiste(pesagem.value(QStringLiteral("ID_PESAGEM_DESOSSA")).toDouble()))
        platform::operatorInteraction().information(QStringLiteral("Pesagem estornada.") + descricaoPesagem(pesagem));
}

// A second line naming the weighing (number, product, weight), or nothing without a weighing.
QString Reversal::descricaoPesagem(const Row& pesagem)
{
    // The text starts with a line break so that it can be appended to a question or a message. The
    // weight has three decimals: 25.4 appears as 25.400 kg.
    if (pesagem.isEmpty())
        return {};
    return QStringLiteral("\rPesagem ") + valores::numero(pesagem.value(QStringLiteral("NUMERO")).toDouble())
           + QStringLiteral(" - ") + pesagem.value(QStringLiteral("CODIGO_PRODUTO_PESADO")).toString() + u' '
           + pesagem.value(QStringLiteral("DESCRICAO_PRODUTO_PESADO")).toString() + QStringLiteral(" - ")
           + QString::number(pesagem.value(QStringLiteral("PESO")).toDouble(), 'f', 3) + QStringLiteral(" kg");
}

bool Reversal::pesagemExiste(double idPesagem)
{
    Query existe(QStringLiteral("SELECT /*PRG #5107*/ 1 FROM KORVA_PEC.PESAGEM_DESOSSA "
                                "WHERE ID_PESAGEM_DESOSSA = CAST(:ID_PESAGEM_DESOSSA AS numeric)"));
    existe.bind(QStringLiteral("ID_PESAGEM_DESOSSA"), idPesagem);
    // Queries the table anew, so it reflects what the reversal left there and not a row read
    // earlier.
    return !fetchRow(existe).isEmpty();
}

void Reversal::btnEstornarEtiquetasClick()
{
    // The reader's port is closed while the dialog reads labels; a serial reader's opened again.
    struct Leitor {
        ScaleSide& aparelhos;
        // Being a destructor, this also runs when the dialog or the reversal throws, so a serial
        // reader is not left closed after an error.
        ~Leitor()
        {
            if (aparelhos.parametros().TipoLeitor == QLatin1String("S"))
                aparelhos.abrirLeitor();
        }
    };
    m_core.scales().fecharLeitor();
    // The guard lives to the end of the method, so the port stays closed during the reversal and
    // the final message as well, not only during the dialog.
    Leitor reabre{m_core.scales()};
    m_core.screen().mostrarDialogoEstorno();
    // A copy is needed because estornarEtiquetas resets the record in the state, and the
    // weighing's id is used again afterwards.
    const TEtiqueta etiqueta = m_core.state().Etiqueta;
    Row pesagem;
    // The description has to be fetched now, as a successful reversal removes the weighing it is
    // read from. Without a confirmation or a weighing id it stays empty and no final message
    // appears.
    if (etiqueta.ConfimadoEstorno && etiqueta.idPesagemDesossa > 0) {
        Query descrita(kPesagemDescritaSql);
        descrita.bind(QStringLiteral("ID_PESAGEM_DESOSSA"), etiqueta.idPesagemDesossa);
        pesagem = fetchRow(descrita);
    }
    // Called even without a confirmation: it then skips the database but still resets the record
    // the dialog left in the state.
    estornarEtiquetas(etiqueta);
    if (!pesagem.isEmpty() && !pesagemExiste(etiqueta.idPesagemDesossa))
        platform::operatorInteraction().information(QStringLiteral("Pesagem estornada.") + descricaoPesagem(pesagem));
}

void Reversal::limparEtiqueta()
{
    TEtiqueta& atual = m_core.state().Etiqueta;
    TEtiqueta limpa;
    // The reversal type and production date survive, so the next reversal starts from the same
    // choice; all other fields return to their defaults.
    limpa.tipoEstorno = atual.tipoEstorno;
    limpa.dataProducao = atual.dataProducao;
    atual = limpa;
}

void Reversal::recusa(const QString& texto)
{
    m_core.TocarSom(1);
    services::ExibirMensagem(texto, 20);
}

// Takes the record by value, so resetting the one in the state cannot alter the data in use here.
// Apart from the product lookup, everything before the transaction only prepares values and the
// screen.
void Reversal::estornarEtiquetas(TEtiqueta Etiqueta)
{
    struct Limpa {
        Reversal& r;
        // Covers every way out: no confirmation, a refusal, an exception and success.
        ~Limpa() { r.limparEtiqueta(); }
    } limpa{*this};
    if (!Etiqueta.ConfimadoEstorno)
        return;

    // Trimmed because the prefix and the digit places are counted from the first character. The
    // database still receives the label as it was read.
    const QString rotulo = Etiqueta.CodigoBarras.trimmed();
    bool estornaQuarteio = false;
    double registroAbate = 0;
    double banda = 0;
    Query automatico(kQuarteioAutomaticoSql);
    automatico.bind(QStringLiteral("CODIGO_PRODUTO"), valores::codigoNumerico(Etiqueta.codigoProduto));
    // The query runs only for a record with a product code; otherwise the empty row makes the
    // quartering test false.
    const Row produto = Etiqueta.codigoProduto.trimmed().isEmpty() ? Row() : fetchRow(automatico);
    if (produto.value(QStringLiteral("QUARTEIO_AUTOMATICO")).toInt() == 1) {
        m_core.view().setText(ctl::Edit3, valores::texto(produto.value(QStringLiteral("CODIGO_PRODUTO"))));
        // Runs the field's exit as if the operator had typed the product, so tares, weight limits
        // and input mode follow the reversed product. It can also show messages and move the
        // focus.
        m_destino.Edit3Exit();
        // The quartering is undone only in version 1, and only for a label starting with R, a
        // composed product or a box flagged for deboning. In each of these cases the label must
        // carry the slaughter record and the side in its digits.
        if (m_core.state().versaoControleEstoque == 1
            && (rotulo.startsWith(u'R') || Etiqueta.flagProdutoComposto == 1 || Etiqueta.flagDesossa == 1)) {
            estornaQuarteio = true;
            registroAbate = digitosDoRotulo(rotulo, 2, 13);
            banda = digitosDoRotulo(rotulo, 15, 1);
        }
    }

    Query estorno(kEstornarSql);
    // The weighing and box ids are sent even when zero, while the optional references become null.
    // The slaughter record and side are null unless the quartering is undone, so zeros are not
    // taken for real values.
    estorno.bind(QStringLiteral("ID_PESAGEM_DESOSSA"), Etiqueta.idPesagemDesossa)
        .bind(QStringLiteral("ID_LOTE_ENTRADA"), Etiqueta.idLoteEntrada)
        .bind(QStringLiteral("CODIGO_BARRAS"), Etiqueta.CodigoBarras)
        .bind(QStringLiteral("PRODUTO_COMPOSTO"), Etiqueta.flagProdutoComposto)
        .bind(QStringLiteral("ESPECIE_MOVIMENTO"), Etiqueta.especieMovimento)
        .bind(QStringLiteral("PESO"), Etiqueta.peso)
        .bind(QStringLiteral("SEQUENCIAL_PRODUTO"), nuloSeZero(Etiqueta.sequencialProduto))
        .bind(QStringLiteral("TIPO_MOVIMENTO"), valores::codigoNumerico(Etiqueta.tipoMovimento))
        .bind(QStringLiteral("NUMERO_CAIXA"), Etiqueta.numeroCaixa)
        .bind(QStringLiteral("ID_PARAMETRO_LOTE"), nuloSeZero(Etiqueta.idParametroLote))
        .bind(QStringLiteral("QUANTIDADE"), Etiqueta.quantidade)
        .bind(QStringLiteral("ID_LINHA_PRODUCAO"), nuloSeZero(Etiqueta.idLinhaProducao))
        .bind(QStringLiteral("CODIGO_ALMOXARIFADO"), nuloSeZero(Etiqueta.codigoAlmoxarifado))
        .bind(QStringLiteral("ESTORNA_QUARTEIO"), estornaQuarteio ? 1 : 0)
        .bind(QStringLiteral("ID_QUARTEIO"), nuloSeZero(Etiqueta.idQuarteio))
        .bind(QStringLiteral("ID_REGISTRO_ABATE"), estornaQuarteio ? QVariant(registroAbate) : QVariant())
        .bind(QStringLiteral("BANDA"), estornaQuarteio ? QVariant(banda) : QVariant());
    try {
        // The transaction is opened only for the database call, after all values have been worked
        // out. If the call throws, the commit is not reached.
        db::Transaction transacao(db::database());
        estorno.exec();
        transacao.commit();
    } catch (const db::DbError& erro) {
        // These two SQL states are ordinary refusals: the operator gets a sound and a message, and
        // the method returns normally, so a rail's loop goes on to the next box. Any other error
        // is passed to the caller.
        if (erro.sqlState() == u"KV002")
            recusa(QStringLiteral("Esta pesagem já foi estornada!"));
        else if (erro.sqlState() == u"KV003")
            recusa(QStringLiteral("Esta pesagem tem retorno de matéria-prima! Estorne o retorno antes de estornar a "
                                  "pesagem."));
        else
            throw;
        return;
    }
    // Reached only after the commit, so the grids are not reloaded for a refused reversal.
    m_core.AtualizaGrids();
}

} // namespace korva::station
