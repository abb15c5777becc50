/*
 * Reads the weighings of one production order and lays them out as a banded report.
 * WeighingReport::open must come first: it stores the layout and parameters and loads the group
 * rows that everything else works from. Then document builds the page header and footer and passes
 * the report on to analytic or synthetic. Both walk the sorted rows and compare neighbours to find
 * where a species or product begins and ends. The analytic layout goes back to the database for
 * the single weights and for its totals, while the synthetic one adds up the sums its rows already
 * carry.
 */
#include "entry_list/weighing_report.h"

#include "db/query.h"
#include "platform/formats.h"

#include <QLocale>
#include <numeric>

namespace korva::entry_list {

using db::Query;
using platform::ReportBand;
using platform::ReportDocument;

namespace {

// The left joins keep weighings whose species, quality or origin is null; an inner join would drop
// them from the report. The casts in these statements give a parameter its type where the server
// could not tell it from the context or where the value may be null.
const QString kFrom = QStringLiteral(R"(
  FROM KORVA_PEC.PESAGEM_DESOSSA PESD
  JOIN KORVA_PCP.ORDEM_PRODUCAO ORDP ON ORDP.ID_ORDEM_PRODUCAO = PESD.ID_ORDEM_PRODUCAO
  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = PESD.SEQUENCIAL_PRODUTO
  LEFT JOIN KORVA_PCP.PROCEDENCIA PROC ON PROC.ID_PROCEDENCIA = ORDP.ID_PROCEDENCIA
  LEFT JOIN KORVA_PEC.ESPECIE_GADO ESP ON ESP.ID_ESPECIE_GADO = PESD.ID_ESPECIE_GADO
  LEFT JOIN KORVA_PEC.QUALIDADE_CARCACA QUAL ON QUAL.ID_QUALIDADE_CARCACA = PESD.ID_QUALIDADE_CARCACA
 WHERE PESD.ID_ORDEM_PRODUCAO = :ORDEM_PRODUCAO
   AND ORDP.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND ORDP.DATA = CAST(:DATA_DESOSSA AS date))");

// Broken by quality, the weighings without one have a quality of their own (null), listed apart
// from every other.
const QString kQualidade = QStringLiteral(
    "CASE WHEN CAST(:QUEBRA_QUALIDADE AS integer) = 1 THEN PESD.ID_QUALIDADE_CARCACA ELSE 0 END");
// With the break off, this and the quality id are constants, so DISTINCT and GROUP BY fold all
// qualities of a product into one row.
const QString kDescricaoQualidade = QStringLiteral(
    "CASE WHEN CAST(:QUEBRA_QUALIDADE AS integer) = 1 THEN QUAL.DESCRICAO ELSE '' END");
// Shared by both layouts. The twelve columns are also counted by position in the GROUP BY of
// kSinteticoSql, so a column added here must be added there too.
const QString kOrderColumns = QStringLiteral(
    "ORDP.ID_ORDEM_PRODUCAO, ORDP.ID_PROCEDENCIA, ORDP.CODIGO_EMPRESA, ORDP.QUANTIDADE, ORDP.PLACA, "
    "ORDP.NUMERO_CERTIFICADO, P.CODIGO_PRODUTO, P.DESCRICAO AS DESCRICAO_PRODUTO, PROC.DESCRICAO AS DESCRICAO_PROCEDENCIA, "
    "ESP.DESCRICAO AS DESCRICAO_ESPECIE_GADO, PESD.ID_ESPECIE_GADO, PESD.SEQUENCIAL_PRODUTO");

// One row per species, product and quality: the weighings' tares are left out of the selection,
// since two tares of one product would make two rows each listing all its weights.
const QString kRelatorioSql = QStringLiteral("SELECT /*PRG# 5108*/ DISTINCT ") + kOrderColumns + QStringLiteral(", ")
                              + kQualidade + QStringLiteral(" AS ID_QUALIDADE_CARCACA, ") + kDescricaoQualidade
                              + QStringLiteral(" AS DESCRICAO_QUALIDADE_CARCACA, CAST(:DATA_DESOSSA AS date) AS DATA")
                              + kFrom + QStringLiteral("\n ORDER BY DESCRICAO_ESPECIE_GADO, CODIGO_PRODUTO, ID_QUALIDADE_CARCACA");

// Positions 1 to 12 of the GROUP BY are kOrderColumns, 13 and 14 the quality id and description.
// The date at 15 is a constant and needs no grouping, and the two aggregates come after it.
const QString kSinteticoSql = QStringLiteral("SELECT /*PRG# 5108*/ ") + kOrderColumns + QStringLiteral(", ") + kQualidade
                              + QStringLiteral(" AS ID_QUALIDADE_CARCACA, ") + kDescricaoQualidade
                              + QStringLiteral(" AS DESCRICAO_QUALIDADE_CARCACA, CAST(:DATA_DESOSSA AS date) AS DATA, "
                                               "COUNT(PESD.PESO) AS TOTAL_PECAS, SUM(PESD.PESO) AS TOTAL_PESO")
                              + kFrom
                              + QStringLiteral("\n GROUP BY 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14\n ORDER BY DESCRICAO_ESPECIE_GADO, CODIGO_PRODUTO, ID_QUALIDADE_CARCACA");

// The weights of one detail line: of the row's quality (none included) when breaking by quality,
// of every quality otherwise.
const QString kPesoSql = QStringLiteral(R"(SELECT /*PRG# 5108*/ PESD.PESO FROM KORVA_PEC.PESAGEM_DESOSSA PESD
 WHERE PESD.ID_ORDEM_PRODUCAO = :ORDEM_PRODUCAO
   AND (CAST(:QUEBRA_QUALIDADE AS integer) = 0
        OR PESD.ID_QUALIDADE_CARCACA IS NOT DISTINCT FROM CAST(:QUALIDADE AS numeric))
   AND PESD.ID_ESPECIE_GADO IS NOT DISTINCT FROM CAST(:ESPECIE AS numeric)
   AND PESD.SEQUENCIAL_PRODUTO = :SEQ_PRODUTO
 ORDER BY PESD.NUMERO, PESD.ID_PESAGEM_DESOSSA)");

// The quality is left out on purpose of the condition: the total is printed once per product,
// after its last quality line, and covers all of them. The mean tare adds the three tares of each
// weighing, a null counting as 0, and divides by the number of weighings: tares of 1.5 + 0.5 + 0
// and 2 + null + 1 give (2 + 3) / 2 = 2.500.
const QString kSomaProdutoSql = QStringLiteral(R"(SELECT /*PRG# 5108*/ SUM(PESD.PESO) AS PESO, COUNT(*) AS QUANTIDADE,
       ROUND(SUM(COALESCE(PESD.TARA_GANCHEIRA, 0) + COALESCE(PESD.TARA_CARRETILHA, 0) + COALESCE(PESD.TARA_BALANCIM, 0)) / COUNT(*), 3) AS TARA_MEDIA
  FROM KORVA_PEC.PESAGEM_DESOSSA PESD
 WHERE PESD.ID_ORDEM_PRODUCAO = :ORDEM_PRODUCAO
   AND PESD.ID_ESPECIE_GADO IS NOT DISTINCT FROM CAST(:ESPECIE AS numeric)
   AND PESD.SEQUENCIAL_PRODUTO = :SEQ_PRODUTO)");

// IS NOT DISTINCT FROM treats two nulls as equal, so the weighings without a species get their
// total as well; a plain = would match none of them.
const QString kSomaEspecieSql = QStringLiteral(R"(SELECT /*PRG# 5108*/ SUM(PESD.PESO), COUNT(*) FROM KORVA_PEC.PESAGEM_DESOSSA PESD
 WHERE PESD.ID_ORDEM_PRODUCAO = :ORDEM_PRODUCAO
   AND PESD.ID_ESPECIE_GADO IS NOT DISTINCT FROM CAST(:ESPECIE AS numeric))");

// Company and date are not repeated in the sums, since open has already found the order under
// both.
const QString kSomaTotalSql = QStringLiteral("SELECT /*PRG# 5108*/ SUM(PESD.PESO), COUNT(*) FROM KORVA_PEC.PESAGEM_DESOSSA PESD "
                                             "WHERE PESD.ID_ORDEM_PRODUCAO = :ORDEM_PRODUCAO");

// The fixed locale makes the output independent of the machine's settings: 1234.5 with 2 decimals
// gives "1,234.50".
QString number(double value, int decimals)
{
    return QLocale(QLocale::English).toString(value, 'f', decimals);
}

QFont font(int points, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// A null column comes out as empty text, so the label before it is printed with nothing after it.
QString text(const Row& row, const char* column)
{
    return row.value(QString::fromLatin1(column)).toString();
}

} // namespace

bool WeighingReport::open(Layout layout, const WeighingReportParameters& parameters)
{
    m_layout = layout;
    m_parameters = parameters;
    // Both statements name the same four parameters, so one chain of binds serves either layout.
    Query query(layout == Layout::Analitico ? kRelatorioSql : kSinteticoSql);
    query.bind(QStringLiteral("CODIGO_EMPRESA"), parameters.codigoEmpresa)
        .bind(QStringLiteral("ORDEM_PRODUCAO"), parameters.ordemProducao)
        .bind(QStringLiteral("DATA_DESOSSA"), parameters.dataDesossa)
        .bind(QStringLiteral("QUEBRA_QUALIDADE"), parameters.quebraQualidade ? 1 : 0);
    m_rows = fetchRows(query);
    // The rows are groups, not weighings: a single row is enough for a report, and none means that
    // no weighing fits the order, company and date.
    return !m_rows.isEmpty();
}

QList<double> WeighingReport::pesos(const Row& row) const
{
    // The row's own keys select the weights, so this condition must part the weighings just as
    // kRelatorioSql groups them. Otherwise a weight would be listed twice or not at all.
    Query query(kPesoSql);
    query.bind(QStringLiteral("ORDEM_PRODUCAO"), row.value(QStringLiteral("ID_ORDEM_PRODUCAO")))
        .bind(QStringLiteral("QUEBRA_QUALIDADE"), m_parameters.quebraQualidade ? 1 : 0)
        .bind(QStringLiteral("QUALIDADE"), row.value(QStringLiteral("ID_QUALIDADE_CARCACA")))
        .bind(QStringLiteral("ESPECIE"), row.value(QStringLiteral("ID_ESPECIE_GADO")))
        .bind(QStringLiteral("SEQ_PRODUTO"), row.value(QStringLiteral("SEQUENCIAL_PRODUTO")));
    QList<double> list;
    while (query.next())
        list.append(query.value(0).toDouble());
    return list;
}

double WeighingReport::AnalyticLine::subTotalPeso() const
{
    // The start value must be a double, as it sets the type of the sum: 12.5 and 7.25 give 19.75,
    // but starting from an int 0 each step would be cut and the result would be 19.
    return std::accumulate(pesos.cbegin(), pesos.cend(), 0.0);
}

QList<WeighingReport::AnalyticLine> WeighingReport::analyticLines() const
{
    QList<AnalyticLine> lines;
    // Synthetic rows already carry their sums, so no weights are fetched for them.
    if (m_layout != Layout::Analitico)
        return lines;
    // Runs one query per row, so the cost of an analytic report grows with its number of lines.
    for (const Row& row : m_rows)
        lines.append({row, pesos(row)});
    return lines;
}

// Returns the pieces and weight of the row's product within its species, and the mean tare through
// taraMedia, which must not be null.
WeighingReport::Totals WeighingReport::somaProduto(const Row& row, double* taraMedia) const
{
    Query soma(kSomaProdutoSql);
    soma.bind(QStringLiteral("ORDEM_PRODUCAO"), m_parameters.ordemProducao)
        .bind(QStringLiteral("ESPECIE"), row.value(QStringLiteral("ID_ESPECIE_GADO")))
        .bind(QStringLiteral("SEQ_PRODUTO"), row.value(QStringLiteral("SEQUENCIAL_PRODUTO")));
    // An aggregate without GROUP BY gives exactly one row, so there is no end of data to check
    // for.
    soma.next();
    *taraMedia = soma.value(2).toDouble();
    // The statement selects the weight first and the count second, while Totals begins with the
    // pieces; hence the crossed indexes. The same holds for the other two sums.
    return {soma.value(1).toDouble(), soma.value(0).toDouble()};
}

WeighingReport::Totals WeighingReport::somaEspecie(const Row& row) const
{
    Query soma(kSomaEspecieSql);
    soma.bind(QStringLiteral("ORDEM_PRODUCAO"), m_parameters.ordemProducao)
        .bind(QStringLiteral("ESPECIE"), row.value(QStringLiteral("ID_ESPECIE_GADO")));
    soma.next();
    // A null sum becomes 0 here.
    return {soma.value(1).toDouble(), soma.value(0).toDouble()};
}

// Asks the database again at each call and does not use m_rows, so it gives the same total in
// either layout and with or without the quality break.
WeighingReport::Totals WeighingReport::totalGeral() const
{
    Query total(kSomaTotalSql);
    total.bind(QStringLiteral("ORDEM_PRODUCAO"), m_parameters.ordemProducao);
    total.next();
    return {total.value(1).toDouble(), total.value(0).toDouble()};
}

ReportDocument WeighingReport::document(const QImage& logo, const QDateTime& printedAt) const
{
    const bool analitico = m_layout == Layout::Analitico;
    ReportDocument report(analitico ? QStringLiteral("Resumo de Pesagem para Desossa - Analítico")
                                    : QStringLiteral("Resumo de Pesagem para Desossa - Sintético"));
    // All rows belong to one order, so the first can supply the header. Unlike an index, value(0)
    // gives an empty Row when there is none, and the header then prints its labels alone.
    const Row first = m_rows.value(0);
    // Positions and sizes are in millimetres. The header lines stand in two columns of 95 mm, at 5
    // mm steps from 17 down, with the rule at 33 closing the band of 34.
    ReportBand header(34);
    header.image(QRectF(0, 0, 40, 15), logo);
    header.text(QRectF(45, 0, 145, 8), report.title(), font(12, true), Qt::AlignCenter);
    header.text(QRectF(0, 17, 95, 5), QStringLiteral("Ordem de Produção: ") + text(first, "ID_ORDEM_PRODUCAO"), font(9));
    header.text(QRectF(95, 17, 95, 5), QStringLiteral("Procedência: ") + text(first, "DESCRICAO_PROCEDENCIA"), font(9));
    header.text(QRectF(0, 22, 95, 5), QStringLiteral("Data: ") + platform::Formats::dateText(first.value(QStringLiteral("DATA")).toDate()), font(9));
    header.text(QRectF(95, 22, 95, 5), QStringLiteral("Placa: ") + text(first, "PLACA"), font(9));
    header.text(QRectF(0, 27, 95, 5), QStringLiteral("Total Estimado: ") + text(first, "QUANTIDADE"), font(9));
    header.text(QRectF(95, 27, 95, 5), QStringLiteral("N. Certificado: ") + text(first, "NUMERO_CERTIFICADO"), font(9));
    header.rule(33, 0, report.contentWidthMm());
    report.setPageHeader(header);
    const QString printed = platform::Formats::dateTimeText(printedAt);
    // The text and the width are captured by value because the footer is drawn later, once the
    // page count is known, and the report itself is moved away below. A reference to either would
    // no longer be valid by then.
    report.setPageFooter([printed, width = report.contentWidthMm()](int page, int pages) {
        ReportBand footer(8);
        footer.rule(1, 0, width);
        footer.text(QRectF(0, 2, 70, 5), QStringLiteral("Korva - Sistemas Corporativos"), font(7));
        footer.text(QRectF(70, 2, 60, 5), printed, font(7), Qt::AlignCenter);
        footer.text(QRectF(130, 2, width - 130, 5), QStringLiteral("Página %1 de %2").arg(page).arg(pages), font(7),
                    Qt::AlignRight | Qt::AlignVCenter);
        return footer;
    });
    return analitico ? analytic(std::move(report)) : synthetic(std::move(report));
}

// Opens a heading where a key differs from the row before and prints a total where it differs from
// the row after. With the rows A/X/quality 1, A/X/quality 2 and A/Y/quality 1, the first opens
// species A and product X, the second closes X, and the third opens and closes Y and then closes
// A.
ReportDocument WeighingReport::analytic(ReportDocument report) const
{
    const qreal width = report.contentWidthMm();
    const QList<AnalyticLine> lines = analyticLines();
    const auto differs = [](const Row& a, const Row& b, const char* column) {
        return a.value(QString::fromLatin1(column)) != b.value(QString::fromLatin1(column));
    };
    for (int i = 0; i < lines.size(); ++i) {
        const Row& row = lines[i].row;
        // The empty Row used past either end is never compared: the index tests below come first
        // and decide for the first and last rows.
        const Row previous = i > 0 ? lines[i - 1].row : Row();
        const Row next = i + 1 < lines.size() ? lines[i + 1].row : Row();
        const bool newSpecies = i == 0 || differs(row, previous, "ID_ESPECIE_GADO");
        // A new species also starts a new product, so a product found under two species gets a
        // heading and a total in each.
        const bool newProduct = newSpecies || differs(row, previous, "SEQUENCIAL_PRODUTO");
        if (newSpecies)
            report.addBand(ReportBand(7).text(QRectF(0, 1, width, 6), QStringLiteral("Espécie: ") + text(row, "DESCRICAO_ESPECIE_GADO"), font(10, true)));
        if (newProduct)
            report.addBand(ReportBand(6).text(QRectF(5, 0, width - 5, 6), QStringLiteral("Produto: ") + text(row, "CODIGO_PRODUTO")
                                                                               + QStringLiteral(" - ") + text(row, "DESCRICAO_PRODUTO"), font(9, true)));
        QString line;
        // Weights of 12.5 and 8 become " 12.500 - 8.000 -". The spaces give the wrapped text
        // places to break.
        for (const double weight : lines[i].pesos)
            line += u' ' + number(weight, 3) + QStringLiteral(" -");
        // Created without a height, unlike the other bands, since the number of weights and so of
        // wrapped lines varies.
        ReportBand detail;
        if (m_parameters.quebraQualidade)
            detail.text(QRectF(10, 0, width - 10, 5), QStringLiteral("Qualidade: ") + text(row, "DESCRICAO_QUALIDADE_CARCACA"), font(8));
        // The weights start 5 mm down to leave room for the quality line, or at the top when there
        // is none.
        detail.wrappedText(10, m_parameters.quebraQualidade ? 5 : 0, width - 10, line, font(8));
        report.addBand(detail);
        // Without the break a product has a single line, and its subtotal would only repeat the
        // product total that follows.
        if (m_parameters.quebraQualidade)
            report.addBand(ReportBand(5).text(QRectF(10, 0, width - 10, 5),
                                              QStringLiteral("Subtotal   %1 Peças   %2 Kg")
                                                  .arg(number(lines[i].pesos.size(), 2), number(lines[i].subTotalPeso(), 3)),
                                              font(8, true), Qt::AlignRight | Qt::AlignVCenter));
        // The totals close from the inside out, product before species, so the end of a species
        // has to end its product as well, even if the next species begins with the same one.
        const bool endSpecies = i + 1 == lines.size() || differs(row, next, "ID_ESPECIE_GADO");
        if (endSpecies || differs(row, next, "SEQUENCIAL_PRODUTO")) {
            double taraMedia = 0;
            const Totals produto = somaProduto(row, &taraMedia);
            report.addBand(ReportBand(6).text(QRectF(5, 0, width - 5, 6),
                QStringLiteral("Total do Produto:    %1 Peças    %2 Kg    Tara Média %3 Kg")
                    .arg(number(produto.pecas, 2), number(produto.peso, 2), number(taraMedia, 3)),
                font(8, true), Qt::AlignRight | Qt::AlignVCenter));
        }
        if (endSpecies) {
            const Totals especie = somaEspecie(row);
            report.addBand(ReportBand(7).text(QRectF(0, 1, width, 6),
                QStringLiteral("Total da Espécie:    %1 Peças    %2 Kg").arg(number(especie.pecas, 2), number(especie.peso, 2)),
                font(9, true), Qt::AlignRight | Qt::AlignVCenter));
        }
    }
    // Taken from the whole order in the database, not added up from the lines printed above.
    const Totals total = totalGeral();
    report.addBand(ReportBand(9).rule(1, 0, width).text(QRectF(0, 2, width, 6),
        QStringLiteral("Total Geral    %1 Peças    %2 Kg").arg(number(total.pecas, 2), number(total.peso, 3)),
        font(10, true), Qt::AlignRight | Qt::AlignVCenter));
    return report;
}

ReportDocument WeighingReport::synthetic(ReportDocument report) const
{
    const qreal width = report.contentWidthMm();
    // Pieces are whole numbers held in a double, so they are shown without decimals: 1234 pieces
    // of 5000.5 kg give "1,234 Peças    5,000.500 Kg".
    const auto totals = [](double pecas, double peso) {
        return QStringLiteral("%1 Peças    %2 Kg").arg(QLocale(QLocale::English).toString(pecas, 'f', 0), number(peso, 3));
    };
    // Three levels of running totals. Each row is added to all of them, and a level goes back to
    // zero once its total is printed; the general one is never reset. Rows of 3 pieces/30 kg and
    // 2/20 kg of one product print a product total of 5/50 kg; a next product of 1/10 kg prints
    // 1/10 kg, and their species 6/60 kg.
    double pecasProduto = 0, pesoProduto = 0, pecasEspecie = 0, pesoEspecie = 0, pecasGeral = 0, pesoGeral = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        // For an index outside the list, value gives an empty Row, where the [] operator would be
        // invalid at -1 and past the end.
        const Row previous = m_rows.value(i - 1);
        const Row next = m_rows.value(i + 1);
        const auto key = [](const Row& r, const char* column) { return r.value(QString::fromLatin1(column)); };
        const bool newSpecies = i == 0 || key(row, "ID_ESPECIE_GADO") != key(previous, "ID_ESPECIE_GADO");
        const bool newProduct = newSpecies || key(row, "SEQUENCIAL_PRODUTO") != key(previous, "SEQUENCIAL_PRODUTO");
        if (newSpecies)
            report.addBand(ReportBand(7).text(QRectF(0, 1, width, 6), QStringLiteral("Espécie: ") + text(row, "DESCRICAO_ESPECIE_GADO"), font(10, true)));
        if (newProduct)
            report.addBand(ReportBand(6).text(QRectF(5, 0, width - 5, 6), QStringLiteral("Produto: ") + text(row, "CODIGO_PRODUTO")
                                                                               + QStringLiteral(" - ") + text(row, "DESCRICAO_PRODUTO"), font(9, true)));
        const double pecas = row.value(QStringLiteral("TOTAL_PECAS")).toDouble();
        const double peso = row.value(QStringLiteral("TOTAL_PESO")).toDouble();
        // With the break off no detail line is printed, and each product shows only its total.
        if (m_parameters.quebraQualidade)
            report.addBand(ReportBand(5).text(QRectF(10, 0, width - 10, 5), QStringLiteral("Qualidade: ") + text(row, "DESCRICAO_QUALIDADE_CARCACA")
                                                                                 + QStringLiteral("    ") + totals(pecas, peso), font(8)));
        // Must come before the end tests below, so that the closing row is part of the totals it
        // prints.
        pecasProduto += pecas; pesoProduto += peso; pecasEspecie += pecas; pesoEspecie += peso; pecasGeral += pecas; pesoGeral += peso;
        const bool endSpecies = i + 1 == m_rows.size() || key(row, "ID_ESPECIE_GADO") != key(next, "ID_ESPECIE_GADO");
        if (endSpecies || key(row, "SEQUENCIAL_PRODUTO") != key(next, "SEQUENCIAL_PRODUTO")) {
            report.addBand(ReportBand(6).text(QRectF(5, 0, width - 5, 6), QStringLiteral("Total Produto:    ") + totals(pecasProduto, pesoProduto),
                                              font(8, true), Qt::AlignRight | Qt::AlignVCenter));
            // Reset only after printing, so the next product starts from zero.
            pecasProduto = pesoProduto = 0;
        }
        if (endSpecies) {
            report.addBand(ReportBand(7).text(QRectF(0, 1, width, 6), QStringLiteral("Total Espécie:    ") + totals(pecasEspecie, pesoEspecie),
                                              font(9, true), Qt::AlignRight | Qt::AlignVCenter));
            pecasEspecie = pesoEspecie = 0;
        }
    }
    report.addBand(ReportBand(9).rule(1, 0, width).text(QRectF(0, 2, width, 6), QStringLiteral("Total Geral:    ") + totals(pecasGeral, pesoGeral),
                                                         font(10, true), Qt::AlignRight | Qt::AlignVCenter));
    return report;
}

} // namespace korva::entry_list
