/*
 * Holds the data behind the production entry list: the user's production lines, the stages of the
 * selected line, the orders of a day and the scale settings of the workstation. Opening loads the
 * lines and selects one; selecting a line clears what belonged to the previous one and reads its
 * stages and company parameters; a search then fills the orders and makes the first one current.
 * Methods that act on an order work on that current row, and an index of -1 means there is none.
 * Checks that can refuse an action return the operator's message, where an empty text means go
 * ahead. Closing an order and finishing a table write to the database, each in its own
 * transaction.
 */
#include "entry_list/production_entry_list.h"

#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"
#include "db/transaction.h"
#include "services/server_utilities.h"

#include <QLocale>
#include <cmath>
#include <QSqlField>
#include <QSqlRecord>

namespace korva::entry_list {

using db::Query;

namespace {

// Lists active lines of four process types that are assigned to the session's user and belong to a
// company the user may access. When the stock control version is 2, lines whose default entry form
// is 'M' are left out; the COALESCE keeps lines without an entry form, since a comparison with
// null would drop them.
const QString kLinhaSql = QStringLiteral(R"(SELECT /*PRG #4814*/ L.ID_LINHA_PRODUCAO, L.CODIGO_EMPRESA, L.DESCRICAO,
       L.CODIGO_ALMOXARIFADO_PRODUCAO, L.ID_ENDERECO_ALMOXARIFADO, L.FORMA_ENTRADA_PADRAO, L.CODIGO_FABRICA,
       L.UTILIZA_RETORNO_MATERIA_PRIMA, L.TP_MOV_ENTRADA_RETORNO_DES, L.ESPECIE_RELACIONADA,
       L.POSSUI_ETAPAS_PRODUCAO, L.LOCALIZA_OP_SAID_PROD_CODBARRA, L.ID_LAYOUT_ETQ_ENTRADA_DESOSSA,
       LE.DESCRICAO AS DESCRICAO_LAYOUT, LE.ATIVO, L.GERA_MATERIA_PRIMA_PRODUTO, L.EXIBIR_QNTD_PROG_ENT_PROD,
       L.PERMITIR_SUBST_MP_ENT_PROD, L.TIPO_PROCESSO, L.BLOQUEIA_MATERIA_PRIMA_VENCIDA
  FROM KORVA_PCP.LINHA_PRODUCAO L
  JOIN KORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = L.CODIGO_EMPRESA
  LEFT JOIN KORVA_VEN.LAYOUT_EXP LE ON LE.ID_LAYOUT_EXP = L.ID_LAYOUT_ETQ_ENTRADA_DESOSSA
 WHERE L.ATIVA = 1
   AND L.TIPO_PROCESSO IN ('D', 'T', 'I', 'M')
   AND EXISTS (SELECT 1 FROM KORVA_PCP.USUARIO_LINHA_PRODUCAO U
                WHERE U.ID_LINHA_PRODUCAO = L.ID_LINHA_PRODUCAO AND U.USUARIO = TRIM(SESSION_USER))
   AND KORVA.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1
   AND (CAST(:VERSAO_CONTROLE_ESTOQUE AS integer) <> 2 OR COALESCE(L.FORMA_ENTRADA_PADRAO, ' ') <> 'M')
 ORDER BY L.DESCRICAO)");

// Applies the same user and company checks as the line list, but accepts just process type 'D' in
// the current company. The description order decides which line comes first when several qualify.
const QString kLinhaPadraoSql = QStringLiteral(R"(SELECT /*PRG #4814*/ L.ID_LINHA_PRODUCAO
  FROM KORVA_PCP.LINHA_PRODUCAO L
 WHERE L.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND L.TIPO_PROCESSO = 'D'
   AND L.ATIVA = 1
   AND KORVA.PERMISSAO_EMPRESA(L.CODIGO_EMPRESA) = 1
   AND EXISTS (SELECT 1 FROM KORVA_PCP.USUARIO_LINHA_PRODUCAO U
                WHERE U.ID_LINHA_PRODUCAO = L.ID_LINHA_PRODUCAO AND U.USUARIO = TRIM(SESSION_USER))
 ORDER BY L.DESCRICAO)");

const QString kParametrosSql = QStringLiteral(R"(SELECT /*PRG# 4814*/ P.CONTROLA_PRODUCAO_TERMINAL,
       P.RECLAS_PRODUTOS_ENTR_DESOSSA, P.LOCALIZA_MATERIA_PRIMA_DESOSSA, P.UTILIZA_CONTROLE_PARADAS
  FROM KORVA_PCP.PARAMETROS P
 WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA)");

// Any weighing mode other than 'A', null included, is shown as manual. SEQUENCIA puts the stages
// in working order, and selectLinha picks the first.
const QString kProcessoSql = QStringLiteral(R"(SELECT /*PRG #4814*/ P.ID_PROCESSO, P.DESCRICAO_PROCESSO, LP.SEQUENCIA,
       CASE P.PESAGEM_ENTRADA WHEN 'A' THEN 'Automática' ELSE 'Manual' END AS PESAGEM_ENTRADA,
       CASE P.PESAGEM_SAIDA WHEN 'A' THEN 'Automática' ELSE 'Manual' END AS PESAGEM_SAIDA,
       P.AGRUPA_PRODUCAO, P.IMPRIME_ETIQUETA
  FROM KORVA_PCP.LINHA_PRODUCAO_PROCESSO LP
  JOIN KORVA_PCP.PROCESSO P ON P.ID_PROCESSO = LP.ID_PROCESSO
 WHERE LP.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO
 ORDER BY LP.SEQUENCIA)");

// The whole station row: the fixed scale routine reads its frame layout from it.
const QString kParametroBalancaSql = QStringLiteral(R"(SELECT /*PRG# 4814*/ PB.*, PBI.ID_PARAMETRO_BALANCA_ITEM, B.NOME_MODELO_BALANCA,
       COALESCE(B.ROTINA, 'F') AS ROTINA, COALESCE(PBI.ID_BALANCA, 0) AS ID_BALANCA
  FROM KORVA_PCP.PARAMETRO_BALANCA PB
  LEFT JOIN KORVA_PCP.PARAMETRO_BALANCA_ITEM PBI
         ON PBI.ID_PARAMETRO_BALANCA = PB.ID_PARAMETRO_BALANCA AND PBI.PADRAO = 1
  LEFT JOIN KORVA_PCP.BALANCA B ON B.ID_BALANCA = PBI.ID_BALANCA
 WHERE PB.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND UPPER(PB.ESTACAO) = :ESTACAO)");

// The situations of a production table: the server's state, its latest activity letter, the
// list's reading of both (SITUACAO_TABELA_PCP) and the order's (SITUACAO_OP).
const QString kSituacaoColumns = QStringLiteral(R"(
       CASE WHEN S.D_SITUACAO_TABELA_PCP = 'Iniciada' AND COALESCE(S.SITUACAO_HISTORICO, 'X') NOT IN ('A', 'E')
            THEN 'Programada' ELSE S.D_SITUACAO_TABELA_PCP END AS SITUACAO_TABELA_PCP,
       CASE WHEN S.D_SITUACAO_TABELA_PCP = 'Programada' AND COALESCE(S.SITUACAO_HISTORICO, 'X') NOT IN ('A', 'E', 'S')
            THEN 'Programada'
            WHEN S.SITUACAO_HISTORICO IN ('A', 'E') THEN 'Ativa'
            ELSE 'Desativada' END AS SITUACAO_OP)");

// PESADAS adds up kilograms for orders in 'KG' and counts weighings for other units: weighings of
// 10.5 and 9.5 give 20 in 'KG' but 2 in 'UN'. A weighing without a place counts for whichever
// place is asked. An ID_PROCESSO of 0 switches the stage filter off, and the terminal filter
// applies when CONTROLA_PRODUCAO_TERMINAL is 1. The outer SELECT exists because SITUACAO_OP is
// computed inside and cannot be used in a WHERE of its own level.
const QString kPesagemDesossaSql = QStringLiteral(R"(SELECT /*PRG #4814*/ * FROM (
SELECT S.*,)") + kSituacaoColumns + QStringLiteral(R"(
  FROM (
SELECT (SELECT SUM(CASE COALESCE(ORDP.CODIGO_UNIDADE_MEDIDA, 'UN')
                       WHEN 'KG' THEN COALESCE(PESD.PESO, 0)
                       ELSE CASE WHEN PESD.ID_PESAGEM_DESOSSA IS NULL THEN 0 ELSE 1 END END)
          FROM KORVA_PEC.PESAGEM_DESOSSA PESD
         WHERE PESD.ID_ORDEM_PRODUCAO = ORDP.ID_ORDEM_PRODUCAO
           AND COALESCE(PESD.ID_LOCAL_PRODUCAO, CAST(:ID_LOCAL_PRODUCAO AS numeric)) = CAST(:ID_LOCAL_PRODUCAO AS numeric)) AS PESADAS,
       CAST(:ID_LOCAL_PRODUCAO AS numeric) AS ID_LOCAL_PRODUCAO,
       COALESCE((SELECT LP.ID_LOCAL_PRODUCAO || ' - ' || LP.DESCRICAO FROM KORVA_PCP.LOCAL_PRODUCAO LP
                  WHERE LP.ID_LOCAL_PRODUCAO = CAST(:ID_LOCAL_PRODUCAO AS numeric)), PROC.DESCRICAO) AS DESCRICAO_LOCAL,
       ORDP.ID_ORDEM_PRODUCAO, ORDP.ID_PROCEDENCIA, ORDP.CODIGO_EMPRESA, ORDP.DATA, ORDP.DATA_ABATE, ORDP.QUANTIDADE,
       ORDP.SITUACAO, ORDP.PLACA, ORDP.CODIGO_UNIDADE_MEDIDA, ORDP.OBSERVACAO_ORDEM_PRODUCAO,
       PROC.DESCRICAO AS DESCRICAO_PROCEDENCIA,
       T.ID_TABELA_PCP, T.DESCRICAO AS DESCRICAO_TABELA_PCP, T.ID_FAMILIA, F.DESCRICAO AS DESC_FAMILIA, T.OPERACAO,
       T.ORIGEM, T.LOTE_ABATE_ETIQUETA, T.ID_TABELA_PCP || ' - ' || T.DESCRICAO AS DESC_QUEBRA, T.PRIORIDADE,
       SUBSTR(KORVA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP__SITUACAO_TABELA_PCP(T.ID_TABELA_PCP), 1, 30) AS D_SITUACAO_TABELA_PCP,
       SUBSTR(KORVA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP__SITUACAO_HISTORICO(T.ID_TABELA_PCP), 1, 1) AS SITUACAO_HISTORICO,
       (SELECT COUNT(*) FROM KORVA_PCP.ITEM_TABELA_PCP I
         WHERE I.ID_TABELA_PCP = T.ID_TABELA_PCP AND I.ID_ORDEM_VENDA IS NOT NULL) AS OP_EXPORTACAO,
       P.CODIGO_PRODUTO, P.DESCRICAO AS DESCRICAO_PRODUTO, P.FORMA_MOVIMENTACAO,
       PL.NUMERO_LOTE, PL.DESCRICAO AS DESCRICAO_LOTE, ORDP.ID_PARAMETRO_LOTE,
       CAST(NULL AS numeric) AS LOTE_ABATE
  FROM KORVA_PCP.TABELA_PCP T
  JOIN KORVA_PCP.LINHA_PRODUCAO L ON L.ID_LINHA_PRODUCAO = T.ID_LINHA_PRODUCAO
  JOIN KORVA_PCP.ORDEM_PRODUCAO ORDP ON ORDP.ID_TABELA_PCP = T.ID_TABELA_PCP
  LEFT JOIN KORVA_PCP.FAMILIA F ON F.ID_FAMILIA = T.ID_FAMILIA
  LEFT JOIN KORVA_PCP.PROCEDENCIA PROC ON PROC.ID_PROCEDENCIA = ORDP.ID_PROCEDENCIA
  LEFT JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = ORDP.SEQUENCIAL_PRODUTO
  LEFT JOIN KORVA_PCP.PARAMETRO_LOTE PL ON PL.ID_PARAMETRO_LOTE = ORDP.ID_PARAMETRO_LOTE
 WHERE T.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO
   AND T.DATA_PROGRAMACAO = CAST(:DATA AS date)
   AND (L.TIPO_PROCESSO NOT IN ('T', 'M') OR (L.TIPO_PROCESSO = 'T' AND T.OPERACAO = 'R')
        OR (L.TIPO_PROCESSO = 'M' AND T.OPERACAO IN ('R', 'C')))
   AND COALESCE(ORDP.ID_PROCESSO, 0) = CASE WHEN CAST(:ID_PROCESSO AS numeric) = 0 THEN COALESCE(ORDP.ID_PROCESSO, 0)
                                            ELSE CAST(:ID_PROCESSO AS numeric) END
   AND COALESCE(KORVA_PCP.PKG_LINHA_PRODUCAO__VISUALIZAOPTURNO(T.ID_TABELA_PCP, T.ID_LINHA_PRODUCAO, 'M'), 1) = 1
   AND (CAST(:CONTROLA_PRODUCAO_TERMINAL AS integer) <> 1
        OR EXISTS (SELECT 1 FROM KORVA_PCP.ORDEM_PRODUCAO_TERMINAL OPT
                     JOIN KORVA_PCP.PARAMETRO_BALANCA PB ON PB.ID_PARAMETRO_BALANCA = OPT.ID_PARAMETRO_BALANCA
                    WHERE OPT.ID_ORDEM_PRODUCAO = ORDP.ID_ORDEM_PRODUCAO
                      AND UPPER(PB.ESTACAO) = :NOME_TERMINAL))
) S ) Q
 WHERE CAST(:FILTRA_SITUACAO AS integer) = 0 OR Q.SITUACAO_OP IN (:PROGRAMADA, :ATIVA, :DESATIVADA)
 ORDER BY Q.PRIORIDADE, Q.ID_TABELA_PCP, Q.CODIGO_PRODUTO)");

// Uses the same situation columns as the list, so a fresh reading of one table is worded exactly
// as its row in the list.
const QString kSituacaoTabelaSql = QStringLiteral(R"(SELECT /*PRG #4814*/)") + kSituacaoColumns + QStringLiteral(R"(
  FROM (SELECT SUBSTR(KORVA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP__SITUACAO_TABELA_PCP(:ID_TABELA_PCP), 1, 30) AS D_SITUACAO_TABELA_PCP,
               SUBSTR(KORVA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP__SITUACAO_HISTORICO(:ID_TABELA_PCP), 1, 1) AS SITUACAO_HISTORICO) S)");

// line() returns a reference, so the empty result must be an object that outlives the call.
const Row kEmptyRow;

} // namespace

QList<Row> fetchRows(Query& query)
{
    // Keys are in upper case whatever the driver reports, which the lookups in this class rely on.
    // No rows gives an empty list, not an error.
    QList<Row> rows;
    while (query.next()) {
        const QSqlRecord record = query.record();
        Row row;
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i).toUpper(), record.value(i));
        rows.append(row);
    }
    return rows;
}

void ProductionEntryList::open()
{
    // In upper case because the queries compare it with UPPER(ESTACAO) without converting the
    // parameter themselves.
    m_nomeTerminal = services::Get_NomeEstacao().toUpper();

    Query linhas(kLinhaSql);
    linhas.bind(QStringLiteral("VERSAO_CONTROLE_ESTOQUE"), services::Get_ConfigKorva(QStringLiteral("VERSAO_CONTROLE_ESTOQUE")).toInt());
    m_linhas = fetchRows(linhas);

    Query padrao(kLinhaPadraoSql);
    padrao.bind(QStringLiteral("CODIGO_EMPRESA"), services::Get_EmpresaAtual());
    m_defaultLinhaId = padrao.scalar();

    // The first line is selected unless the default one is in the list; with no lines the index is
    // -1 and line() is an empty row.
    int index = m_linhas.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_linhas.size(); ++i) {
        // Compared as numbers, so the type in which the driver delivers each id does not matter. A
        // null default is excluded first, as it would read as 0.
        if (!m_defaultLinhaId.isNull() && m_linhas[i].value(QStringLiteral("ID_LINHA_PRODUCAO")).toDouble() == m_defaultLinhaId.toDouble())
            index = i;
    }
    // Must come before the place of production is read, because that takes the company from the
    // selected line.
    selectLinha(index);
    readPlaceOfProduction();
    m_utilizaRendimento = services::Get_ConfigKorva(QStringLiteral("utiliza_rendimento"));
}

const Row& ProductionEntryList::line() const
{
    // An index of -1 or beyond the list gives the empty row, whose values are null, so callers can
    // read columns without checking for a line.
    return m_linhaIndex >= 0 && m_linhaIndex < m_linhas.size() ? m_linhas[m_linhaIndex] : kEmptyRow;
}

void ProductionEntryList::selectLinha(int index)
{
    m_linhaIndex = index;
    // Stages and orders belong to the previous line and are dropped before anything is read, so
    // they are gone even if a query below fails.
    m_processos.clear();
    m_processoIndex = -1;
    m_rows.clear();
    m_current = -1;
    // Looks at the line just selected, so the index has to be set first. Lines without stages keep
    // an empty list and -1, and search then asks for no particular stage.
    if (possuiEtapas()) {
        Query processos(kProcessoSql);
        processos.bind(QStringLiteral("ID_LINHA_PRODUCAO"), line().value(QStringLiteral("ID_LINHA_PRODUCAO")));
        m_processos = fetchRows(processos);
        m_processoIndex = m_processos.isEmpty() ? -1 : 0;
    }
    // The parameters are kept per company, and the new line may belong to another one.
    readParametros();
}

bool ProductionEntryList::possuiEtapas() const
{
    // A null or missing column reads as 0, that is, no stages.
    return line().value(QStringLiteral("POSSUI_ETAPAS_PRODUCAO")).toInt() == 1;
}

QString ProductionEntryList::tipoProcesso() const
{
    return line().value(QStringLiteral("TIPO_PROCESSO")).toString();
}

Row ProductionEntryList::processo() const
{
    return m_processoIndex >= 0 && m_processoIndex < m_processos.size() ? m_processos[m_processoIndex] : Row();
}

void ProductionEntryList::readParametros()
{
    // Cleared first, so that without a line or a parameter row the switches read as off instead of
    // keeping the previous company's values.
    m_parametros.clear();
    if (line().isEmpty())
        return;
    Query parametros(kParametrosSql);
    parametros.bind(QStringLiteral("CODIGO_EMPRESA"), line().value(QStringLiteral("CODIGO_EMPRESA")));
    const QList<Row> rows = fetchRows(parametros);
    if (!rows.isEmpty())
        m_parametros = rows.first();
}

bool ProductionEntryList::controlaProducaoTerminal() const
{
    return m_parametros.value(QStringLiteral("CONTROLA_PRODUCAO_TERMINAL")).toInt() != 0;
}

bool ProductionEntryList::utilizaControleParadas() const
{
    return m_parametros.value(QStringLiteral("UTILIZA_CONTROLE_PARADAS")).toInt() == 1;
}

// A failing read counts as places not used, or as no place of the user (-1).
void ProductionEntryList::readPlaceOfProduction()
{
    const QVariant empresa = line().value(QStringLiteral("CODIGO_EMPRESA"));
    try {
        Query usa(QStringLiteral("SELECT /*PRG #4814*/ COALESCE(P.PRODUCAO_POR_LOCAL, 0) FROM KORVA_PCP.PARAMETROS P "
                                 "WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
        usa.bind(QStringLiteral("CODIGO_EMPRESA"), empresa);
        m_usandoLocalProducao = usa.scalar().toInt() == 1;
    } catch (const db::DbError&) {
        m_usandoLocalProducao = false;
    }
    if (!m_usandoLocalProducao) {
        // 0 stands for places not in use. It goes into the search as the place, where PESADAS then
        // takes the weighings whose place is null or 0.
        m_localProducao = 0;
        return;
    }
    try {
        Query local(QStringLiteral(R"(SELECT /*PRG #4814*/ LPU.ID_LOCAL_PRODUCAO
  FROM KORVA_PCP.LOCAL_PRODUCAO_USUARIO LPU
  JOIN KORVA_PCP.PARAMETROS P ON P.CODIGO_EMPRESA = LPU.CODIGO_EMPRESA
 WHERE LPU.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND UPPER(LPU.USUARIO) = UPPER(SESSION_USER))"));
        local.bind(QStringLiteral("CODIGO_EMPRESA"), empresa);
        const QVariant id = local.scalar();
        // -1 marks a user without a place while places are in use; placeRefusal turns it into the
        // message that stops the search.
        m_localProducao = id.isNull() ? -1 : id.toInt();
    } catch (const db::DbError&) {
        m_localProducao = -1;
    }
}

void ProductionEntryList::readScaleParameters()
{
    Query balanca(kParametroBalancaSql);
    // The company comes from the selected line, so these settings are read again with each search.
    balanca.bind(QStringLiteral("CODIGO_EMPRESA"), line().value(QStringLiteral("CODIGO_EMPRESA")));
    balanca.bind(QStringLiteral("ESTACAO"), m_nomeTerminal);
    const QList<Row> rows = fetchRows(balanca);
    m_parametroBalanca = !rows.isEmpty();
    // The whole row is kept, not just the values picked out below.
    m_parametroBalancaRow = rows.isEmpty() ? Row() : rows.first();
    const QVariant decimais = rows.isEmpty() ? QVariant() : rows.first().value(QStringLiteral("NUMERO_DECIMAIS"));
    // Two decimals apply when there is no row or the column is null; a stored 0 stays 0.
    m_numeroDecimais = decimais.isNull() ? 2 : decimais.toDouble();
    m_aliasTerminal = rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("NOME_ALIAS")).toString();
}

QString ProductionEntryList::futureDateRefusal(const QDate& date, const QDate& serverDate)
{
    // The server's own day is still allowed; just later dates are refused.
    return date > serverDate ? QStringLiteral("Data ordem não pode ser maior que a atual !") : QString();
}

QString ProductionEntryList::noPlaceMessage() const
{
    return QStringLiteral("Nenhum \"Local de Produção\" cadastrado para o usuário ") + services::Get_Usuario()
           + QStringLiteral(".\n Informe o Local de Produção nos Parâmetros para continuar !");
}

QString ProductionEntryList::searchRefusal(const QDate& date) const
{
    // Today is the server's date, so a wrong clock on the workstation does not change the result.
    // The date is checked before the place, and when both fail the operator sees the date message.
    const QString future = futureDateRefusal(date, services::Get_DataHoraServidor().date());
    if (!future.isEmpty())
        return future;
    return placeRefusal();
}

QString ProductionEntryList::placeRefusal() const
{
    return m_usandoLocalProducao && m_localProducao == -1 ? noPlaceMessage() : QString();
}

void ProductionEntryList::search(const QDate& date, const Filter& filter)
{
    // The old list is emptied before any query runs, so after a failed search no orders of another
    // day remain on show.
    m_rows.clear();
    m_current = -1;
    m_data = date;
    // Read again for each search, because the terminal switch bound below could have changed since
    // the line was selected.
    readParametros();
    // An unticked situation is bound as "X", which SITUACAO_OP never yields, so the IN list keeps
    // its three places. With just Ativa ticked it is ('X', 'Ativa', 'X'); with an active filter
    // and nothing ticked, no order is found.
    const auto caption = [](bool checked, const char* text) { return checked ? QString::fromUtf8(text) : QStringLiteral("X"); };

    Query query(kPesagemDesossaSql);
    // Without stages the process is bound as 0, which the query takes as no stage filter. A line
    // with stages but none selected also gives 0, from the empty row.
    query.bind(QStringLiteral("ID_LINHA_PRODUCAO"), line().value(QStringLiteral("ID_LINHA_PRODUCAO")))
        .bind(QStringLiteral("DATA"), date)
        .bind(QStringLiteral("ID_LOCAL_PRODUCAO"), m_localProducao)
        .bind(QStringLiteral("NOME_TERMINAL"), m_nomeTerminal)
        .bind(QStringLiteral("CONTROLA_PRODUCAO_TERMINAL"), m_parametros.value(QStringLiteral("CONTROLA_PRODUCAO_TERMINAL")).toInt())
        .bind(QStringLiteral("ID_PROCESSO"), possuiEtapas() ? processo().value(QStringLiteral("ID_PROCESSO")).toDouble() : 0.0)
        .bind(QStringLiteral("FILTRA_SITUACAO"), filter.active ? 1 : 0)
        .bind(QStringLiteral("PROGRAMADA"), caption(filter.programada, kProgramada))
        .bind(QStringLiteral("ATIVA"), caption(filter.ativa, kAtiva))
        .bind(QStringLiteral("DESATIVADA"), caption(filter.desativada, kDesativada));
    m_rows = fetchRows(query);
    m_current = m_rows.isEmpty() ? -1 : 0;
    readScaleParameters();
}

void ProductionEntryList::setCurrentIndex(int index)
{
    // An index outside the list clears the selection instead of being clamped to the nearest row.
    m_current = index >= 0 && index < m_rows.size() ? index : -1;
}

bool ProductionEntryList::setCurrentOrder(double idOrdemProducao)
{
    // Finds the order again by its id, for instance after a search moved the rows. When it is not
    // in the list, the selection stays as it was and the result is false.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble() == idOrdemProducao) {
            m_current = i;
            return true;
        }
    }
    return false;
}

Row ProductionEntryList::currentRow() const
{
    // The lower bound is enough: m_current is set from valid positions and goes back to -1 when
    // the rows are cleared.
    return m_current >= 0 ? m_rows[m_current] : Row();
}

double ProductionEntryList::totalProgramada() const
{
    // Adds the planned quantities as they stand, whatever the unit of each order; a null quantity
    // counts as 0.
    double total = 0;
    for (const Row& row : m_rows)
        total += row.value(QStringLiteral("QUANTIDADE")).toDouble();
    return total;
}

QString ProductionEntryList::stationRefusal() const
{
    // Without a current row the situation is an empty text, which is not the started one, so that
    // case is refused with the same message.
    if (currentRow().value(QStringLiteral("SITUACAO_TABELA_PCP")).toString() != QLatin1String(kIniciada))
        return QStringLiteral("Operação não permitida! Esta Ordem de Produção não foi iniciada pelo Controle da Produção. ");
    if (m_usandoLocalProducao && m_localProducao == 0)
        return noPlaceMessage();
    return {};
}

ProductionEntryList::CloseResult ProductionEntryList::encerraOrdem(const QString& usuario)
{
    // Needs a current order, as m_current indexes the list after the commit. The copy keeps the
    // previous situation for the log text.
    const Row row = currentRow();
    // 'A' is the closed situation, the same letter written below, so a second call returns here
    // without another log entry.
    if (row.value(QStringLiteral("SITUACAO")).toString() == u"A")
        return CloseResult::AlreadyClosed;
    const QString texto = QStringLiteral("ENCERRAMENTO MANUAL - SITUACAO ANTERIOR: ")
                          + row.value(QStringLiteral("SITUACAO")).toString() + u' ';
    // The log entry and the new situation share one transaction, so the order is not closed
    // without a trace of what it was before.
    db::Transaction transaction(db::database());
    // The entry concerns an order and not one weighing, hence the 0 as weighing id.
    // clock_timestamp gives the moment of the statement, where now() would give the start of the
    // transaction.
    Query(QStringLiteral(R"(INSERT /*PRG #4814*/ INTO KORVA_PEC.PESAGEM_DESOSSA_LOG
       (ID_PESAGEM_DESOSSA_LOG, ID_PESAGEM_DESOSSA, DATA, USERNAME, DESCRICAO, LIBERACAO, ID_ORDEM_PRODUCAO)
VALUES (NEXTVAL('KORVA_PEC.SQ_PESAGEM_DESOSSA_LOG'), 0, CAST(clock_timestamp() AS timestamp), :USUARIO, :DESCRICAO, 0, :ID_ORDEM_PRODUCAO))"))
        .bind(QStringLiteral("USUARIO"), usuario)
        .bind(QStringLiteral("DESCRICAO"), texto)
        .bind(QStringLiteral("ID_ORDEM_PRODUCAO"), row.value(QStringLiteral("ID_ORDEM_PRODUCAO")))
        .exec();
    Query(QStringLiteral("UPDATE /*PRG #4814*/ KORVA_PCP.ORDEM_PRODUCAO SET SITUACAO = :SITUACAO "
                         "WHERE ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO"))
        .bind(QStringLiteral("SITUACAO"), QStringLiteral("A"))
        .bind(QStringLiteral("ID_ORDEM_PRODUCAO"), row.value(QStringLiteral("ID_ORDEM_PRODUCAO")))
        .exec();
    transaction.commit();
    // The row in memory changes after the commit, so when a statement throws, the list still shows
    // the old situation.
    m_rows[m_current].insert(QStringLiteral("SITUACAO"), QStringLiteral("A"));
    return CloseResult::Closed;
}

QString ProductionEntryList::situacaoTabelaAtual(double idTabelaPcp) const
{
    // Asks the server instead of the loaded rows, which show the situation as it was at the last
    // search.
    Query query(kSituacaoTabelaSql);
    query.bind(QStringLiteral("ID_TABELA_PCP"), idTabelaPcp);
    return query.next() ? query.value(QStringLiteral("SITUACAO_TABELA_PCP")).toString() : QString();
}

void ProductionEntryList::finalizaTabela(double idTabelaPcp)
{
    // The SELECT is run for the effect of the function it calls, so it needs the commit like any
    // other write. The casts give the bound values the types of the function's parameters. The
    // loaded rows are not changed; a new search shows the result.
    db::Transaction transaction(db::database());
    Query(QStringLiteral(" SELECT /*PRG# 7994*/ korva_pcp.pkg_historico_horas_tabela_pcp__ativa_desativa("
                         "CAST(:p_id_tabela_pcp AS numeric), CAST(:p_motivo_parada AS varchar), 'E')"))
        .bind(QStringLiteral("p_id_tabela_pcp"), idTabelaPcp)
        .bind(QStringLiteral("p_motivo_parada"), QStringLiteral("Produção Finalizada"))
        .exec();
    transaction.commit();
}

QString ProductionEntryList::formatQuantity(double value)
{
    // Rounds halves away from zero before formatting, so 2.5 becomes "3". The fixed English locale
    // groups thousands with a comma whatever the system's settings: 1234.5 becomes "1,235".
    return QLocale(QLocale::English).toString(std::round(value), 'f', 0);
}

} // namespace korva::entry_list
