/*
 * Reads and writes the rows that record when a workstation stood still and why. A row counts as
 * open while DATA_HORA_FINAL is null: insertStop creates it, openStop finds it again by
 * workstation name, and closeStop gives it an end time and a reason. activeOrder supplies the
 * production line and table that insertStop records. Nothing is remembered between calls, so the
 * caller keeps the stop's id for setOperador and closeStop.
 */
#include "control/production_stop.h"

#include "db/query.h"
#include "services/server_utilities.h"

namespace korva::control::production_stop {

using db::Query;

namespace {

constexpr int kDefaultIdleMs = 30000;

// Reads the query to its end. The columns are taken by position, so the SELECT must list the id
// first and the description second.
QList<StopChoice> choices(Query& query)
{
    QList<StopChoice> list;
    while (query.next())
        list.append({query.value(0).toDouble(), query.value(1).toString()});
    return list;
}

QString aliasOf(const QString& estacao, double codigoEmpresa)
{
    // MAX without GROUP BY yields exactly one row: with several matches the alias that sorts last,
    // with none a null, which becomes an empty string.
    Query query(QStringLiteral("SELECT MAX(NOME_ALIAS) FROM KORVA_PCP.PARAMETRO_BALANCA "
                               "WHERE UPPER(ESTACAO) = UPPER(:ESTACAO) AND CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    query.bind(QStringLiteral("ESTACAO"), estacao).bind(QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa);
    return query.scalar().toString();
}

} // namespace

int idleIntervalMs(const QVariant& minutes)
{
    // 5 minutes give 300000 ms; null, 0, a negative number or text that is not a number give 30000
    // ms.
    return !minutes.isNull() && minutes.toInt() > 0 ? minutes.toInt() * 60000 : kDefaultIdleMs;
}

int readIdleIntervalMs(double codigoEmpresa)
{
    Query query(QStringLiteral("SELECT TEMPO_OCIOSO_CTRL_PARADAS FROM KORVA_PCP.PARAMETROS "
                               "WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    query.bind(QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa);
    return idleIntervalMs(query.scalar());
}

std::optional<ProductionStop> openStop(const QString& estacao)
{
    // The LEFT JOIN keeps an open stop whose line is not found; its line description is then empty
    // and the company code reads as 0.
    Query query(QStringLiteral(R"(SELECT C.ID_CONTROLE_PARADA_PRODUCAO, C.ID_LINHA_PRODUCAO, C.ID_TABELA_PCP,
       C.ESTACAO_TRABALHO, C.DATA_HORA_INICIO, C.OPERADOR, L.DESCRICAO, L.CODIGO_EMPRESA
  FROM KORVA_PCP.CONTROLE_PARADA_PRODUCAO C
  LEFT JOIN KORVA_PCP.LINHA_PRODUCAO L ON L.ID_LINHA_PRODUCAO = C.ID_LINHA_PRODUCAO
 WHERE C.ESTACAO_TRABALHO = :ESTACAO_TRABALHO
   AND C.DATA_HORA_FINAL IS NULL)"));
    query.bind(QStringLiteral("ESTACAO_TRABALHO"), estacao);
    if (!query.next())
        return std::nullopt;
    // The initialisers follow the field order of ProductionStop. The last one stays empty until
    // the alias is looked up with the company code from column 7.
    ProductionStop stop{query.value(0).toDouble(), query.value(1).toDouble(), query.value(2).toDouble(),
                        query.value(3).toString(), query.value(4).toDateTime(), query.value(5).toString(),
                        query.value(6).toString(), {}};
    stop.descricaoEstacaoTrabalho = aliasOf(estacao, query.value(7).toDouble());
    return stop;
}

std::optional<ActiveOrder> activeOrder(const QString& estacao, double idLinhaProducao, double idTabelaPcp)
{
    // The inner joins drop weighings without an order, table or line. With ID_TABELA_PCP 0 only
    // weighings dated today on the server count; with 812, say, the date is ignored and the table
    // must be 812. clock_timestamp() is the actual time, whereas now() would stay at the start of
    // a long transaction.
    Query query(QStringLiteral(R"(SELECT T.CODIGO_EMPRESA, T.ID_LINHA_PRODUCAO, T.ID_TABELA_PCP, L.DESCRICAO
  FROM KORVA_PEC.PESAGEM_DESOSSA PD
  JOIN KORVA_PCP.ORDEM_PRODUCAO ORDP ON ORDP.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO
  JOIN KORVA_PCP.TABELA_PCP T ON T.ID_TABELA_PCP = ORDP.ID_TABELA_PCP
  JOIN KORVA_PCP.LINHA_PRODUCAO L ON L.ID_LINHA_PRODUCAO = T.ID_LINHA_PRODUCAO
 WHERE PD.NOME_TERMINAL = :NOME_TERMINAL
   AND T.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO
   AND T.DATA_ENCERRAMENTO IS NULL
   AND ((CAST(:ID_TABELA_PCP AS numeric) = 0 AND CAST(PD.DATA_MOVIMENTO AS date) = CAST(clock_timestamp() AS date))
        OR T.ID_TABELA_PCP = CAST(:ID_TABELA_PCP AS numeric))
 ORDER BY PD.DATA_MOVIMENTO DESC
 LIMIT 1)"));
    query.bind(QStringLiteral("NOME_TERMINAL"), estacao)
        .bind(QStringLiteral("ID_LINHA_PRODUCAO"), idLinhaProducao)
        .bind(QStringLiteral("ID_TABELA_PCP"), idTabelaPcp);
    if (!query.next())
        return std::nullopt;
    return ActiveOrder{query.value(0).toDouble(), query.value(1).toDouble(), query.value(2).toDouble(),
                       query.value(3).toString()};
}

ProductionStop insertStop(const ActiveOrder& order, const QString& estacao, const QDateTime& inicio,
                          const QString& operador, TPrograma programa)
{
    // The id is drawn from the sequence before the INSERT, so the returned stop already carries
    // the key that setOperador and closeStop need. The alias is read at this point too: if either
    // lookup raises, no row has been written.
    ProductionStop stop{services::Get_Sequencia(QStringLiteral("KORVA_PCP.SQ_CONTROLE_PARADA_PRODUCAO")),
                        order.idLinhaProducao, order.idTabelaPcp, estacao, inicio, operador,
                        order.descricaoLinhaProducao, aliasOf(estacao, services::Get_EmpresaAtual())};
    // DATA_HORA_FINAL and the reason are not in the column list; they are given values by
    // closeStop.
    Query(QStringLiteral(R"(INSERT INTO KORVA_PCP.CONTROLE_PARADA_PRODUCAO
       (ID_CONTROLE_PARADA_PRODUCAO, ID_LINHA_PRODUCAO, ID_TABELA_PCP, ESTACAO_TRABALHO, DATA_HORA_INICIO, OPERADOR, ORIGEM_PARADA)
VALUES (:ID, :ID_LINHA_PRODUCAO, :ID_TABELA_PCP, :ESTACAO_TRABALHO, :DATA_HORA_INICIO, :OPERADOR, :ORIGEM_PARADA))"))
        .bind(QStringLiteral("ID"), stop.id)
        .bind(QStringLiteral("ID_LINHA_PRODUCAO"), stop.idLinhaProducao)
        .bind(QStringLiteral("ID_TABELA_PCP"), stop.idTabelaPcp)
        .bind(QStringLiteral("ESTACAO_TRABALHO"), estacao)
        .bind(QStringLiteral("DATA_HORA_INICIO"), inicio)
        .bind(QStringLiteral("OPERADOR"), operador)
        .bind(QStringLiteral("ORIGEM_PARADA"), programa == TPrograma::EntradaProducao ? 0 : 1)
        .exec();
    return stop;
}

// Changes the operator alone, so a stop taken over by another user keeps its start time and stays
// open.
void setOperador(double idStop, const QString& operador)
{
    Query(QStringLiteral("UPDATE KORVA_PCP.CONTROLE_PARADA_PRODUCAO SET OPERADOR = :OPERADOR "
                         "WHERE ID_CONTROLE_PARADA_PRODUCAO = :ID"))
        .bind(QStringLiteral("OPERADOR"), operador)
        .bind(QStringLiteral("ID"), idStop)
        .exec();
}

void closeStop(double idStop, const QString& operador, const QDateTime& fim, double idMotivo)
{
    // End time and reason go into one UPDATE, so the row cannot end up with one written and the
    // other lost. The operator given here replaces the one stored before.
    Query(QStringLiteral(R"(UPDATE KORVA_PCP.CONTROLE_PARADA_PRODUCAO
   SET OPERADOR = :OPERADOR, DATA_HORA_FINAL = :DATA_HORA_FINAL, ID_CATEGORIA_PARADA_MOTIVO = :ID_MOTIVO
 WHERE ID_CONTROLE_PARADA_PRODUCAO = :ID)"))
        .bind(QStringLiteral("OPERADOR"), operador)
        .bind(QStringLiteral("DATA_HORA_FINAL"), fim)
        .bind(QStringLiteral("ID_MOTIVO"), idMotivo)
        .bind(QStringLiteral("ID"), idStop)
        .exec();
}

QList<StopChoice> categorias()
{
    Query query(QStringLiteral("SELECT ID_CATEGORIA_PARADA, DESCRICAO FROM KORVA_PCP.CATEGORIA_PARADA "
                               "ORDER BY DESCRICAO"));
    return choices(query);
}

// The ids returned are the ones closeStop takes as idMotivo. The stop's row stores no category,
// since the reason's own row names it.
QList<StopChoice> motivos(double idCategoria)
{
    Query query(QStringLiteral("SELECT ID_CATEGORIA_PARADA_MOTIVO, DESCRICAO "
                               "FROM KORVA_PCP.CATEGORIA_PARADA_MOTIVO WHERE ID_CATEGORIA_PARADA = :ID_CATEGORIA_PARADA "
                               "ORDER BY DESCRICAO"));
    query.bind(QStringLiteral("ID_CATEGORIA_PARADA"), idCategoria);
    return choices(query);
}

} // namespace korva::control::production_stop
