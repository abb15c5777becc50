/*
 * Reverses a return of an order after checking the box it created. retornos reads the order's
 * returns afresh, localizaRetorno picks one into m_atual, and estorna runs its checks on that row
 * and then calls the database function. m_atual is the link between these steps: localizaRetorno
 * replaces it, and a successful reversal clears it.
 */
#include "returns/return_reversal.h"

#include "db/query.h"
#include "services/mensagens.h"
#include "station/query_rows.h"

namespace korva::returns {

namespace {

// The inner joins leave out a return whose box or product row is missing. EXPEDIDO and CANCELADO
// feed the checks in estorna.
const QString kRetornosSql = QStringLiteral(R"(SELECT /*PRG #5107*/ E.ID_ENTRADA_DESOSSA_RETORNO, E.PESO_RETORNO,
       E.QTDE_PECAS_RETORNO, E.ID_LOTE_ENTRADA_RETORNO,
       substr(PR.CODIGO_PRODUTO || ' - ' || PR.DESCRICAO, 1, 250) AS DESCRICAO_PRODUTO,
       L.NUMERO_CAIXA, L.PESO, L.DATA_PRODUCAO, L.DATA_VALIDADE, L.QUANTIDADE, L.EXPEDIDO, L.CANCELADO
  FROM KORVA_PEC.ENTRADA_DESOSSA_RETORNO E
  JOIN KORVA_PCP.LOTE_ENTRADA L ON L.ID_LOTE_ENTRADA = E.ID_LOTE_ENTRADA_RETORNO
  JOIN KORVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
 WHERE E.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO
 ORDER BY E.ID_ENTRADA_DESOSSA_RETORNO DESC)");

const QString kEstornaSql = QStringLiteral(
    "SELECT /*PRG #5107*/ korva_pec.pkg_entrada_desossa_retorno__estorna_retorno(:ID_ENTRADA_DESOSSA_RETORNO, :CODIGO_EMPRESA)");

// Carries the success notice of estorna as well as its refusals.
void naoPermitido(const QString& texto)
{
    services::ExibirMensagemPainel(texto, 20);
}

} // namespace

ReturnReversal::ReturnReversal(double idOrdemProducao, double codigoEmpresa)
    : m_idOrdemProducao(idOrdemProducao), m_codigoEmpresa(codigoEmpresa)
{
}

QList<Row> ReturnReversal::retornos() const
{
    db::Query query(kRetornosSql);
    query.bind(QStringLiteral("ID_ORDEM_PRODUCAO"), m_idOrdemProducao);
    query.exec();
    return station::fetchRows(query);
}

QString ReturnReversal::localizaRetorno(const QString& etiqueta)
{
    const QList<Row> rows = retornos();
    // Cleared first, so a failed search leaves no earlier return current.
    m_atual.clear();
    for (const Row& row : rows) {
        // Rows come newest first, so an empty label takes the newest return and a repeated box
        // number its latest one.
        if (etiqueta.isEmpty() || row.value(QStringLiteral("NUMERO_CAIXA")).toString() == etiqueta) {
            m_atual = row;
            break;
        }
    }
    okHabilitado = !m_atual.isEmpty();
    if (m_atual.isEmpty()) {
        services::ExibirMensagem(QStringLiteral("Número de Etiqueta inexistente ou não foi lida na Conferência de Abate !"), 20);
        return {};
    }
    return m_atual.value(QStringLiteral("NUMERO_CAIXA")).toString();
}

bool ReturnReversal::estorna(const QString& etiqueta)
{
    // Must be refused here: localizaRetorno takes an empty label as a request for the newest
    // return, which would then be reversed unasked.
    if (etiqueta.trimmed().isEmpty()) {
        naoPermitido(QStringLiteral("Operação não permitida! Etiqueta não informada!"));
        return false;
    }
    if (localizaRetorno(etiqueta.trimmed()).isEmpty())
        return false;
    if (m_atual.value(QStringLiteral("EXPEDIDO")).toInt() == 1) {
        naoPermitido(QStringLiteral("Operação não permitida! Esta Etiqueta já foi baixada no estoque!"));
        return false;
    }
    if (m_atual.value(QStringLiteral("CANCELADO")).toInt() == 1) {
        naoPermitido(QStringLiteral("Operação não permitida! Esta Etiqueta foi Cancelada ou Utilizada na Entada Desossa!"));
        return false;
    }
    db::Query estorno(kEstornaSql);
    estorno.bind(QStringLiteral("ID_ENTRADA_DESOSSA_RETORNO"), m_atual.value(QStringLiteral("ID_ENTRADA_DESOSSA_RETORNO")));
    estorno.bind(QStringLiteral("CODIGO_EMPRESA"), m_codigoEmpresa);
    estorno.exec();
    naoPermitido(QStringLiteral("Estorno realizado com sucesso!"));
    m_atual.clear();
    return true;
}

} // namespace korva::returns
