/*
 * Reads a traceability label and takes it through checks that build on one another: its form,
 * piece and banda, the slaughter record, earlier readings, the slaughter date and the
 * destination's demands. An accepted label joins the hook rack's list until the expected count is
 * reached, or else shows its carcass, and StationCore::ConcluiLeituraGancheira then carries on.
 * When ProcessoEtiqueta is off, reader modes use the label to find its quartering box instead.
 * What is decoded goes into the shared StationState, where later steps pick it up.
 */
#include "station/destination_checks.h"

#include "db/query.h"
#include "platform/operator_interaction.h"
#include "services/mensagens.h"
#include "services/server_utilities.h"
#include "station/controls.h"
#include "station/label_values.h"
#include "station/query_rows.h"
#include "station/station_core.h"

namespace korva::station {

using db::Query;
using namespace valores;

namespace {

// The joins are inner ones, so a lot whose reception item has no row in RECEPCAO_ITEM_RASTREADO
// yields nothing, and the label reading then treats its type as X.
const QString kTipoRecepcaoSql = QStringLiteral(R"(SELECT /*PRG #5107*/ re.tipo_recepcao
  FROM KORVA_PCP.LOTE_ENTRADA l
  JOIN KORVA_VEN.ITEM_RECEPCAO_PRODUTO irp ON irp.id_item_recepcao_produto = l.id_item_recepcao_produto
  JOIN KORVA_VEN.RECEPCAO_PRODUTO re ON re.id_recepcao_produto = irp.id_recepcao_produto
  JOIN KORVA_PCP.RECEPCAO_ITEM_RASTREADO rir ON rir.id_item_recepcao_produto = irp.id_item_recepcao_produto
 WHERE l.id_lote_entrada = CAST(:ID_LOTE_ENTRADA AS numeric)
 LIMIT 1)");

// Boxes of the quartering of a carcass piece, then those with the label's number whose quartering has no piece type.
const QString kRegistroQuarteioSql = QStringLiteral(R"(SELECT /*PRG #5107*/ CODBARRA, ID_LOTE_ENTRADA FROM (
SELECT 1 AS ORDEM, L.NUMERO_CAIXA AS CODBARRA, L.ID_LOTE_ENTRADA
  FROM KORVA_PCP.QUARTEIO Q
  JOIN KORVA_PCP.LOTE_ENTRADA LQ ON LQ.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA
  JOIN KORVA_PCP.LOTE_ENTRADA L ON L.NUMERO_CAIXA = LQ.NUMERO_CAIXA
 WHERE Q.ID_REGISTRO_ABATE = CAST(:ID_REGISTRO_ABATE AS numeric)
   AND Q.TIPO_PECA = CAST(:TIPO_PECA AS numeric)
   AND Q.BANDA = CAST(:BANDA AS numeric)
   AND Q.DATA_ESTORNO IS NULL
   AND L.EXPEDIDO = 0 AND L.CANCELADO = 0
UNION ALL
SELECT 2, L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA
  FROM KORVA_PCP.LOTE_ENTRADA L
  JOIN KORVA_PCP.QUARTEIO Q ON Q.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA
 WHERE L.NUMERO_CAIXA = CAST(:NUMERO_CAIXA AS varchar)
   AND Q.TIPO_PECA IS NULL AND Q.DATA_ESTORNO IS NULL
   AND L.EXPEDIDO = 0 AND L.CANCELADO = 0
) R ORDER BY ORDEM, ID_LOTE_ENTRADA DESC)");

// The slaughter record of a traceability label with its age class.
const QString kCarcacaRastreabilidadeSql = QStringLiteral(R"(SELECT /*PRG#7794*/ R.ID_CARCACA_PESAGEM, R.ID_ENDERECO_ALMOXARIFADO,
       R.DATA_ABATE, R.ID_ESPECIE, R.ID_TIPIFICACAO, R.ID_QUALIDADE,
       COALESCE(R.RESULTADO_CLASSIFICACAO, 'AA') AS RESULTADO_CLASSIFICACAO,
       COALESCE(I.MESES_INICIO, 0) AS IDADE_MINIMA, COALESCE(I.MESES_FIM, 0) AS IDADE_MAXIMA
  FROM KORVA_PEC.REGISTRO_ABATE R
  LEFT JOIN KORVA_PEC.IDADE I ON I.ID_IDADE = R.ID_IDADE
 WHERE R.ID_REGISTRO_ABATE = CAST(:ID_REGISTRO_ABATE AS numeric))");

// The read flag of a piece (A1..B3) of a slaughter record; the column comes from code constants only.
QString pecaLidaSql(const QString& campo)
{
    // Gives a row only when the flag is 1, so a null scalar means either that the piece has not
    // been read or that the record does not exist.
    return QStringLiteral("SELECT /*PRG #5107*/ 1 FROM KORVA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = "
                          "CAST(:ID_REGISTRO_ABATE AS numeric) AND %1 = 1")
        .arg(campo);
}

// Traceability references of the other raw materials that make up the product.
const QString kVerificaComposicaoSql = QStringLiteral(R"(SELECT /*PRG #5107*/ DISTINCT F.REFERENCIA_RASTREABILIDADE
  FROM KORVA_VEN.PRODUTO P
  JOIN KORVA_VEN.COMPOSICAO C ON C.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
  JOIN KORVA_VEN.PRODUTO PF ON PF.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO_FILHO
  JOIN KORVA_PCP.FAMILIA_MATERIA_PRIMA FM ON FM.CODIGO_MATERIAL = PF.CODIGO_MATERIAL
  JOIN KORVA_PCP.FAMILIA F ON F.ID_FAMILIA = FM.ID_FAMILIA
 WHERE P.CODIGO_PRODUTO = CAST(:CODIGO_PRODUTO AS numeric)
   AND F.REFERENCIA_RASTREABILIDADE IS NOT NULL
   AND F.REFERENCIA_RASTREABILIDADE <> CAST(:REFERENCIA AS smallint))");

} // namespace

// ---- traceability label

QString DestinationChecks::tipoRecepcao(double idLoteEntrada) const
{
    Query query(kTipoRecepcaoSql);
    query.bind(QStringLiteral("ID_LOTE_ENTRADA"), idLoteEntrada);
    return query.scalar().toString();
}

// Returns candidate boxes in order of preference: those of the quartering for this record, piece
// and banda, then those carrying the given box number, with the highest lot id first in each
// group. Dispatched or cancelled boxes and reversed quarterings are left out.
QList<Row> DestinationChecks::Q_RegistroQuarteio(double idRegistroAbate, int tipoPeca, int banda,
                                                 const QString& numeroCaixa) const
{
    Query query(kRegistroQuarteioSql);
    query.bind(QStringLiteral("ID_REGISTRO_ABATE"), idRegistroAbate)
        .bind(QStringLiteral("TIPO_PECA"), tipoPeca)
        .bind(QStringLiteral("BANDA"), banda)
        .bind(QStringLiteral("NUMERO_CAIXA"), numeroCaixa);
    return fetchRows(query);
}

// Swaps the label for the box that its quartering produced and lets the box reading go on from
// there. Finding no box counts as an error: it sounds, is shown to the operator and raises v_erro.
void DestinationChecks::lerQuarteio(const Rastreabilidade& r)
{
    StationState& s = m_core.state();
    s.id_registro_abate = r.idRegistroAbate;
    s.banda = quint8(r.banda);
    // The piece type was put in the state by LerEtiquetaRastreabilidade before this call. CodBarra
    // still holds the label's own code here, which serves as the box number for the second group
    // of the query.
    const QList<Row> caixas = Q_RegistroQuarteio(r.idRegistroAbate, s.tipo_peca, r.banda, s.CodBarra);
    if (caixas.isEmpty()) {
        m_core.TocarSom(1);
        services::ExibirMensagem(QStringLiteral("Operação não permitida!\rNão foi gerado Quarteio para esta Etiqueta!"), 20);
        regraErroLeitor();
        if (m_core.view().checked(ctl::CheckBox2))
            reiniciaEntradaDigitada();
        s.v_erro = true;
        return;
    }
    // Only the preferred box is used. From here on CodBarra holds a box number and no longer the
    // label.
    s.CodBarra = caixas.first().value(QStringLiteral("CODBARRA")).toString();
    // With an empty number or no callback set, the reading ends here without an error.
    if (!s.CodBarra.isEmpty() && lerEtiquetaCaixa)
        lerEtiquetaCaixa();
}

// Tells whether this piece, or another piece of the same banda that goes into the typed product,
// has been read already. For banda 1 and piece 2 it tests column A2; if the product's composition
// also refers to piece 3, it tests A3 as well.
bool DestinationChecks::etiquetaJaLida(const Rastreabilidade& r)
{
    const QString letra = r.banda == 1 ? QStringLiteral("A") : QStringLiteral("B");
    // The flag columns A1..B3: the name is built from checked digits only.
    auto lida = [&](int peca) {
        Query query(pecaLidaSql(letra + QString::number(peca)));
        query.bind(QStringLiteral("ID_REGISTRO_ABATE"), r.idRegistroAbate);
        return !query.scalar().isNull();
    };
    if (lida(r.tipoPeca))
        return true;
    // The query leaves out the label's own piece, which has just been tested.
    Query composicao(kVerificaComposicaoSql);
    composicao.bind(QStringLiteral("CODIGO_PRODUTO"), codigoNumerico(m_core.view().text(ctl::Edit3)))
        .bind(QStringLiteral("REFERENCIA"), r.tipoPeca);
    for (const Row& linha : fetchRows(composicao)) {
        bool ok = false;
        const int peca = linha.value(QStringLiteral("REFERENCIA_RASTREABILIDADE")).toString().trimmed().toInt(&ok);
        // Flag columns exist for pieces 1 to 3, so a reference that is not a number, or lies
        // outside that range, is passed over.
        if (ok && peca >= 1 && peca <= 3 && lida(peca))
            return true;
    }
    return false;
}

// The state is filled while the checks go on, so id_registro_abate and banda are already set when
// one of the later checks refuses the label. A new check belongs after those that establish the
// values it uses.
void DestinationChecks::LerEtiquetaRastreabilidade()
{
    StationState& s = m_core.state();
    ControlView& v = m_core.view();
    QString etiqueta = s.CodBarra.trimmed();
    // Position 14 carries the banda as a letter or a digit. A label ending in "A2" is turned into
    // one ending in "12", so both spellings give the same code for decoding and for the comparison
    // with the labels already on the rack. The length test covers the access to index 14.
    if (etiqueta.size() >= 15) {
        if (etiqueta.at(14) == u'A')
            etiqueta[14] = u'1';
        else if (etiqueta.at(14) == u'B')
            etiqueta[14] = u'2';
    }
    s.CodBarra = etiqueta;
    s.LeuEtiquetaRastreabilidade = true;
    const int modo = m_core.modo();
    if (leitura(modo)) {
        // Settles the length before index 15 is read for the piece type below.
        if (etiqueta.size() != 16) {
            m_core.TocarSom(1);
            services::ExibirMensagem(QStringLiteral("Etiqueta inválida!"), 27);
            regraErroLeitor();
            if (v.checked(ctl::CheckBox2))
                reiniciaEntradaDigitada();
            v.setVisible(ctl::pnlMensagem, false);
            s.v_erro = true;
            return;
        }
        const QChar peca = etiqueta.at(15);
        // Any character other than 1, 2 or 3 is stored as 0, meaning no piece type.
        s.tipo_peca = quint8(peca >= u'1' && peca <= u'3' ? peca.digitValue() : 0);
    }
    if (sifDivergente())
        return;
    const Rastreabilidade r = decodificaRastreabilidade(etiqueta);
    // This branch returns before the checks further down, so the record number and the banda have
    // to be checked here before lerQuarteio looks anything up.
    if (!s.ProcessoEtiqueta && leitura(modo)) {
        if (!r.registroValido || r.banda == 0)
            return recusaPadrao(QStringLiteral("Registro Abate(") + r.registro + QStringLiteral(") Inválido!"), 20);
        lerQuarteio(r);
        return;
    }
    if (modo != ModoLeitorBalanca)
        return recusaPadrao(QStringLiteral("Operação não permitida!\rPara ler etiqueta da Rastreabilidade é necessário "
                                           "informar a forma entrada \"Leitor e Balança\"!"),
                            20);
    // The accesses to position 14 below rely on the length confirmed here.
    if (etiqueta.size() != 16 || !etiqueta.startsWith(u'R'))
        return recusaPadrao(QStringLiteral("Código de Barras Inválido!\rCodBar deve ter 16 posições!"), 27, false);
    if (r.tipoPeca == 0)
        return recusaPadrao(QStringLiteral("Código de Barras com Origem (") + QString(r.peca) + QStringLiteral(") Inválida!"),
                            23, true, true);
    if (etiqueta.at(14) != u'1' && etiqueta.at(14) != u'2')
        return recusaPadrao(QStringLiteral("Código de Barras com Banda (") + QString(etiqueta.at(14))
                                + QStringLiteral(") Inválida!"),
                            23);
    // The record's digits are checked before they reach any lookup.
    if (!r.registroValido)
        return recusaPadrao(QStringLiteral("Registro Abate(") + r.registro + QStringLiteral(") Inválido!"), 20);
    // Has to follow the piece and banda checks, because the name of the flag column is built from
    // both and a banda other than 1 would be taken for B.
    if (etiquetaJaLida(r))
        return recusaPadrao(QStringLiteral("A Etiqueta já foi lida!"), 23);
    s.id_registro_abate = r.idRegistroAbate;
    s.banda = quint8(r.banda);

    const QVariant pesada = services::Get_Valor(QStringLiteral("KORVA_PEC.PESAGEM_DESOSSA"),
                                                QStringLiteral("ID_PESAGEM_DESOSSA"),
                                                QStringLiteral("ETIQUETA_RASTREABILIDADE"), QString(),
                                                v.text(ctl::Edit6).trimmed());
    // Labels collected for the current rack may not have a weighing record yet, so the list is
    // searched as well as the weighings table.
    bool noResumo = false;
    for (const Row& lida : etiquetasGancho)
        noResumo = noResumo || lida.value(QStringLiteral("CODBAR_ETIQUETA")).toString() == s.CodBarra;
    if (!pesada.isNull() || noResumo)
        return recusaPadrao(QStringLiteral("Etiqueta já Lida!"), 30, true, true);

    Query carcaca(kCarcacaRastreabilidadeSql);
    carcaca.bind(QStringLiteral("ID_REGISTRO_ABATE"), r.idRegistroAbate);
    const Row registro = fetchRow(carcaca);
    if (registro.isEmpty())
        return recusaPadrao(QStringLiteral("Registro Abate (") + numero(r.idRegistroAbate)
                                + QStringLiteral(") não encontrado!"),
                            20, true, true);
    // Without an entry lot, or with no type found for it, the type becomes X.
    QString tipo = m_loteEntrada.isEmpty()
                       ? QString()
                       : tipoRecepcao(m_loteEntrada.value(QStringLiteral("ID_LOTE_ENTRADA")).toDouble());
    if (tipo.isEmpty())
        tipo = QStringLiteral("X");
    s.v_tipo_recepcao = tipo;
    const double carcacaRegistro = registro.value(QStringLiteral("ID_CARCACA_PESAGEM")).toDouble();
    // For reception types R, E and C a record without a carcass weighing gets the id 1, which lets
    // it past the zero test below. Type R with id 0 becomes 1, type X with id 0 stays 0 and is
    // refused, and an id other than 0 is kept for each type.
    s.id_carcaca_pesagem = carcacaRegistro == 0 && (tipo == u"R" || tipo == u"E" || tipo == u"C") ? 1 : carcacaRegistro;
    s.minimoMesesCronologia = registro.value(QStringLiteral("IDADE_MINIMA")).toDouble();
    s.maximoMesesCronologia = registro.value(QStringLiteral("IDADE_MAXIMA")).toDouble();
    if (s.id_carcaca_pesagem == 0)
        return recusaPadrao(QStringLiteral("Não foi encontrada a pesagem da carcaça para esta etiqueta lida!"), 20);
    const QVariant dataLista = m_core.list().order("DATA_ABATE");
    const QVariant dataRegistro = registro.value(QStringLiteral("DATA_ABATE"));
    // The dates are compared only when the order has a valid slaughter date. If it has one and the
    // record does not, they count as different and the label is refused.
    if (dataLista.toDate().isValid() && dataLista.toDate() != dataRegistro.toDate())
        return recusaPadrao(QStringLiteral("Operação não permitida!\rEsta etiqueta pertence ao abate de \"") + data(dataRegistro)
                                + QStringLiteral("\", diferente da data de abate informada no lote \"") + data(dataLista)
                                + QStringLiteral("\"!"),
                            20);
    if (!ValidarExigenciasDestino(QString::number(r.banda)))
        return;
    if (v.text(ctl::Edit3).trimmed().isEmpty()) {
        platform::operatorInteraction().information(QStringLiteral("É necessário informar o produto!"));
        v.focus(ctl::Edit3);
        // With the box ticked, the label field is emptied and reopened so that the same label can
        // be entered again once a product has been given.
        if (v.checked(ctl::CheckBox2)) {
            v.setEnabled(ctl::Edit6, true);
            v.setText(ctl::Edit6, QString());
            s.CodBarra.clear();
        }
        s.v_erro = true;
        return;
    }
    const int pecasGancho = int(v.value(ctl::SpinGancheira));
    // A rack of one piece needs no list and takes the single label's path below.
    if (v.checked(ctl::cbGancheira) && pecasGancho > 1) {
        // Tested before adding, so the list does not grow past the count set at that moment. With
        // 4 of 4 read a fifth label is refused, but raising the count to 5 lets it in.
        if (etiquetasGancho.size() >= pecasGancho) {
            m_core.screen().mostrarResumoLeitura(etiquetasGancho, pecasGancho);
            services::ExibirMensagem(QStringLiteral("Já foram lidas todas as ") + QString::number(pecasGancho)
                                         + QStringLiteral(" etiquetas informadas na Gancheira!") + QStringLiteral("\r")
                                         + QStringLiteral("Pese o Produto ou aumente a quantidade de Peças da Gancheira."),
                                     20);
            regraErroLeitor();
            s.v_erro = true;
            return;
        }
        const Row ordem = ordemAtual();
        Row lida;
        lida.insert(QStringLiteral("ID_ETIQUETA"), etiquetasGancho.size() + 1);
        lida.insert(QStringLiteral("ID_REGISTRO_ABATE"), r.idRegistroAbate);
        lida.insert(QStringLiteral("ID_ESPECIE"), registro.value(QStringLiteral("ID_ESPECIE")));
        lida.insert(QStringLiteral("ID_TIPIFICACAO"), registro.value(QStringLiteral("ID_TIPIFICACAO")));
        lida.insert(QStringLiteral("ID_QUALIDADE"), registro.value(QStringLiteral("ID_QUALIDADE")));
        lida.insert(QStringLiteral("CODBAR_ETIQUETA"), s.CodBarra);
        lida.insert(QStringLiteral("BANDA"), s.banda);
        lida.insert(QStringLiteral("TIPO_PECA"), s.tipo_peca);
        lida.insert(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), registro.value(QStringLiteral("ID_ENDERECO_ALMOXARIFADO")));
        // Taken from the state and not from the record, so that it carries the id 1 substituted
        // above where that applied.
        lida.insert(QStringLiteral("ID_CARCACA_PESAGEM"), s.id_carcaca_pesagem);
        lida.insert(QStringLiteral("SEQUENCIAL_PRODUTO"), ordem.value(QStringLiteral("SEQUENCIAL_PRODUTO")));
        lida.insert(QStringLiteral("ID_ORDEM_PRODUCAO"), ordem.value(QStringLiteral("ID_ORDEM_PRODUCAO")));
        etiquetasGancho.append(lida);
        // While this is set, cbGancheiraClick puts the hook rack box back if the operator tries to
        // change it.
        m_core.resumoLeituraAberto = true;
        m_core.screen().mostrarResumoLeitura(etiquetasGancho, pecasGancho);
        // With 3 of 4 labels read the method ends here and waits for the next one; the fourth goes
        // on to ConcluiLeituraGancheira.
        if (etiquetasGancho.size() < pecasGancho)
            return;
    } else if (s.id_registro_abate != 0) {
        mostraCarcaca(registro);
    }
    m_core.ConcluiLeituraGancheira();
}

// Selects the carcass's species, typification and quality in their lists and locks them, so that
// they follow the label and not the operator. Ids are matched against the rows loaded by the core.
void DestinationChecks::mostraCarcaca(const Row& registro)
{
    ControlView& v = m_core.view();
    auto escolhe = [&v](const QString& controle, const QList<Row>& linhas, const QString& chave, const QVariant& valor) {
        for (int i = 0; i < linhas.size(); ++i)
            if (!valor.isNull() && linhas[i].value(chave).toDouble() == valor.toDouble())
                v.setIndex(controle, i);
        // Locked even when the value is null or not in the list, in which case the earlier
        // selection stays showing.
        v.setEnabled(controle, false);
    };
    escolhe(ctl::cmbEspecie, m_core.especies(), QStringLiteral("ID_ESPECIE_GADO"), registro.value(QStringLiteral("ID_ESPECIE")));
    escolhe(ctl::cmbTipificacao, m_core.tipificacoes(), QStringLiteral("ID_TIPIFICACAO_GADO"),
            registro.value(QStringLiteral("ID_TIPIFICACAO")));
    escolhe(ctl::cmbQualidade, m_core.qualidades(), QStringLiteral("ID_QUALIDADE_CARCACA"),
            registro.value(QStringLiteral("ID_QUALIDADE")));
}

} // namespace korva::station
