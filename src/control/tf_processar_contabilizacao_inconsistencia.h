#pragma once

#include "control/accounting_inconsistencies.h"
#include "forms/tf_single_form5.h"

#include <functional>

class QLabel;
class QStandardItemModel;
class QTableView;

namespace korva::control {

// "Inconsistências Contábeis": the accounting inconsistencies the server recorded after a failed
// online posting, with their report.
class TF_ProcessarContabilizacaoInconsistencia : public forms::TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);

    // The run for an error of the online accounting posting: the server records the
    // inconsistencies, the form shows them when there are any, and the server's record is
    // cleared again, also when showing them fails. Failures raise, except a failure to clear
    // after the form was shown: that one goes to the application's error handler.
    static void Executar(const QString& mensagemErro,
                         const std::function<void(TF_ProcessarContabilizacaoInconsistencia&)>& showModal = {});

    // Closes and reopens Q_Inconsistencia; the number of rows.
    int abreInconsistencias();
    const QList<InconsistenciaContabil>& inconsistencias() const { return m_rows; }

    // "&Imprime": the report of the rows to the printer.
    void B_ImprimeClick();
    platform::ReportDocument relatorio() const;

    QString sEmpresaContabil;
    QString sPeriodoContabil;
    QToolButton* B_Imprime = nullptr;
    QTableView* cxGrid1 = nullptr;
    QLabel* lblTotal = nullptr;

    // Where the report goes; tests replace it.
    std::function<void(const platform::ReportDocument&)> print;

private:
    QStandardItemModel* m_model = nullptr;
    QList<InconsistenciaContabil> m_rows;
};

} // namespace korva::control
