#pragma once

#include "platform/report_document.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

namespace korva::control {

// One row of KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO as the accounting run shows it.
struct InconsistenciaContabil {
    QVariant codigoEmpresa;
    QDate data;
    QVariant chave;
    QString especie;
    QString documento;
    QString descricaoErro; // whole, for the report
    QString descricao;     // the first 250 characters, for the grid
};

// The server's side of the accounting inconsistency run, on "Data_Base". Every call raises
// DbError. The table's rows are the session's own (row-level security), so another
// workstation's run neither sees nor clears them.
namespace accounting_inconsistencies {

inline constexpr auto kMarcadorErro = "CTB_ONLINE";

// Whether an error message comes from the server's online accounting posting.
bool isAccountingError(const QString& message);

// KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA: the server records the inconsistencies.
void gravaInconsistencia();
// Q_Inconsistencia: every row, by date, then kind.
QList<InconsistenciaContabil> consulta();
// ZERA_INCONSISTENCIA and the deletion of every row, in one transaction.
void zeraInconsistencia();

// The report's page header and one row's detail band, for a printable width in millimetres.
platform::ReportBand cabecalho(const QString& empresa, const QString& periodo, qreal largura);
platform::ReportBand detalhe(const InconsistenciaContabil& row, qreal largura);

// The report "Relação Inconsistências Contabilização" for the rows.
platform::ReportDocument relatorio(const QList<InconsistenciaContabil>& rows, const QString& empresa,
                                   const QString& periodo, const QDate& emissao);

} // namespace accounting_inconsistencies

} // namespace korva::control
