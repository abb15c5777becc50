#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace korva::control {

// The program in which the stop control runs; recorded as the stop's origin (0, 1).
enum class TPrograma { EntradaProducao, SaidaProducao };

// A production stop of a workstation (KORVA_PCP.CONTROLE_PARADA_PRODUCAO).
struct ProductionStop {
    double id = 0;
    double idLinhaProducao = 0;
    double idTabelaPcp = 0;
    QString estacaoTrabalho;
    QDateTime inicio;
    QString operador;
    QString descricaoLinhaProducao;
    QString descricaoEstacaoTrabalho;
};

// An order the workstation weighed for, on which a stop can be recorded.
struct ActiveOrder {
    double codigoEmpresa = 0;
    double idLinhaProducao = 0;
    double idTabelaPcp = 0;
    QString descricaoLinhaProducao;
};

struct StopChoice {
    double id = 0;
    QString descricao;
};

// The stop records of the workstation, without a screen. Every call runs on "Data_Base" and
// raises DbError.
namespace production_stop {

// TEMPO_OCIOSO_CTRL_PARADAS minutes as the idle timer's interval: 30 s when null or not above 0.
int idleIntervalMs(const QVariant& minutes);
int readIdleIntervalMs(double codigoEmpresa);

std::optional<ProductionStop> openStop(const QString& estacao);
// The newest order this workstation weighed for on the line: today's when idTabelaPcp is 0,
// otherwise that order on any day; open tables only.
std::optional<ActiveOrder> activeOrder(const QString& estacao, double idLinhaProducao, double idTabelaPcp);
// Writes a new open stop and returns it.
ProductionStop insertStop(const ActiveOrder& order, const QString& estacao, const QDateTime& inicio,
                          const QString& operador, TPrograma programa);
void setOperador(double idStop, const QString& operador);
// Closes the stop with its end time and reason.
void closeStop(double idStop, const QString& operador, const QDateTime& fim, double idMotivo);

QList<StopChoice> categorias();
QList<StopChoice> motivos(double idCategoria);

} // namespace production_stop

} // namespace korva::control
