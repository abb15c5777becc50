#pragma once

#include "entry_list/production_entry_list.h"
#include "platform/report_document.h"

#include <QImage>

namespace korva::entry_list {

// The weighing summary of one production order and deboning date, analytic (every weight) or
// synthetic (totals), optionally broken by carcass quality.
struct WeighingReportParameters {
    double codigoEmpresa = 0;
    double ordemProducao = 0;
    QDate dataDesossa;
    bool quebraQualidade = true;
};

class WeighingReport {
public:
    enum class Layout { Analitico, Sintetico };

    // Opens the chosen layout's query; false when there is nothing to print.
    bool open(Layout layout, const WeighingReportParameters& parameters);
    const QList<Row>& rows() const { return m_rows; }

    // The report laid out in bands, with the logo (may be null) and the print moment.
    platform::ReportDocument document(const QImage& logo, const QDateTime& printedAt) const;

    // One detail line of the analytic layout: the weights of a species and product of one carcass
    // quality (of every quality without the break), in weighing order. The lines part the
    // order's weighings: each weighing is listed on exactly one line.
    struct AnalyticLine {
        Row row; // the report query's row the line prints under
        QList<double> pesos;
        double subTotalPeso() const;
    };
    // The analytic layout's lines; empty before an analytic open.
    QList<AnalyticLine> analyticLines() const;

    struct Totals {
        double pecas = 0;
        double peso = 0;
    };
    // All the order's weighings ("Total Geral").
    Totals totalGeral() const;

    static constexpr auto kNadaAImprimir = "Não há nada a ser impresso!!!";

private:
    platform::ReportDocument analytic(platform::ReportDocument report) const;
    platform::ReportDocument synthetic(platform::ReportDocument report) const;
    QList<double> pesos(const Row& row) const;
    Totals somaProduto(const Row& row, double* taraMedia) const;
    Totals somaEspecie(const Row& row) const;

    Layout m_layout = Layout::Analitico;
    WeighingReportParameters m_parameters;
    QList<Row> m_rows;
};

} // namespace korva::entry_list
