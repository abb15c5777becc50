/*
 * Lists, records and clears accounting inconsistencies, and lays the listed rows out as a
 * printable report. Rows flow from the query into a list, and the report builder turns that list
 * into one page header, one band per row and a numbered footer. Header and rows share the same
 * column constants, so moving a column moves its heading with it. Company and period reach the
 * report as ready text and do not filter the rows.
 */
#include "control/accounting_inconsistencies.h"

#include "db/databases.h"
#include "db/query.h"
#include "db/transaction.h"
#include "platform/formats.h"

namespace korva::control::accounting_inconsistencies {

namespace {

// Rows that share both date and especie come back in no fixed order. The descricao column is the
// first 250 characters of the same error text.
constexpr auto kConsulta = R"(/*PRG #5107*/ SELECT i.codigo_empresa, i.data, i.chave, i.especie, i.documento,
       i.descricao_erro, substr(i.descricao_erro, 1, 250) AS descricao
  FROM korva_fis.inconsistencia_contabilizacao i
 ORDER BY i.data, i.especie)";

// Column positions of the report, millimetres from the left margin.
struct Coluna {
    qreal x;
    qreal width;
    const char* heading;
    Qt::Alignment alignment;
};
constexpr Coluna kEmpresa{0, 16, "Empresa", Qt::AlignRight | Qt::AlignVCenter};
constexpr Coluna kData{18, 22, "Data", Qt::AlignLeft | Qt::AlignVCenter};
constexpr Coluna kChave{40, 24, "Chave", Qt::AlignRight | Qt::AlignVCenter};
constexpr Coluna kEspecie{66, 16, "Espécie", Qt::AlignLeft | Qt::AlignVCenter};
constexpr Coluna kDocumento{82, 28, "Documento", Qt::AlignLeft | Qt::AlignVCenter};
// The description takes what is left of the page instead of a fixed width: on a 190 mm content
// width it gets 190 - 112 = 78 mm. The content width must therefore stay above 112.
constexpr qreal kDescricaoX = 112;
constexpr qreal kLinha = 5;

QFont pontos(int points, bool bold = false)
{
    QFont font;
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

void celula(platform::ReportBand& band, const Coluna& coluna, const QString& text, const QFont& font)
{
    band.text(QRectF(coluna.x, 0, coluna.width, kLinha), text, font, coluna.alignment);
}

} // namespace

platform::ReportBand cabecalho(const QString& empresa, const QString& periodo, qreal largura)
{
    platform::ReportBand band(30);
    band.text(QRectF(0, 0, largura, 8), QStringLiteral("Relação Inconsistências Contabilização"), pontos(14, true),
              Qt::AlignCenter);
    band.text(QRectF(0, 10, 20, kLinha), QStringLiteral("Empresa:"), pontos(9, true));
    band.text(QRectF(20, 10, largura - 20, kLinha), empresa, pontos(9)); // pplbEmpresa
    band.text(QRectF(0, 16, 20, kLinha), QStringLiteral("Período:"), pontos(9, true));
    band.text(QRectF(20, 16, largura - 20, kLinha), periodo, pontos(9)); // pplbPeriodo
    // Headings sit at 23 to 28 mm, just above the rule at 29, inside the 30 mm band. They are
    // decoded as UTF-8 because "Espécie" is not plain ASCII.
    for (const Coluna& coluna : {kEmpresa, kData, kChave, kEspecie, kDocumento})
        band.text(QRectF(coluna.x, 23, coluna.width, kLinha), QString::fromUtf8(coluna.heading), pontos(9, true),
                  coluna.alignment);
    band.text(QRectF(kDescricaoX, 23, largura - kDescricaoX, kLinha), QStringLiteral("Descrição"), pontos(9, true));
    band.rule(29, 0, largura);
    return band;
}

// Starts from a band of one 5 mm line plus 1 mm. The description is wrapped and uses the full
// error text, not the 250-character cut.
platform::ReportBand detalhe(const InconsistenciaContabil& row, qreal largura)
{
    platform::ReportBand band(kLinha + 1);
    const QFont font = pontos(8);
    celula(band, kEmpresa, row.codigoEmpresa.toString(), font);
    celula(band, kData, platform::Formats::dateText(row.data), font);
    celula(band, kChave, row.chave.toString(), font);
    celula(band, kEspecie, row.especie, font);
    celula(band, kDocumento, row.documento, font);
    band.wrappedText(kDescricaoX, 0.5, largura - kDescricaoX, row.descricaoErro, font);
    return band;
}

// Matches the marker anywhere in the message, case-sensitively.
bool isAccountingError(const QString& message)
{
    return message.contains(QLatin1String(kMarcadorErro));
}

void gravaInconsistencia()
{
    db::Query(QStringLiteral("/*PRG #5107*/ SELECT korva_fis.pkg_inconsistencia_contabil__grava_inconsistencia()"))
        .exec();
}

QList<InconsistenciaContabil> consulta()
{
    db::Query query{QString::fromUtf8(kConsulta)};
    query.exec();
    QList<InconsistenciaContabil> rows;
    while (query.next()) {
        // Values are filled by position, so their order must follow the fields of the struct. A
        // NULL text becomes an empty string and a NULL date an invalid QDate.
        rows.append({query.value(QStringLiteral("codigo_empresa")), query.value(QStringLiteral("data")).toDate(),
                     query.value(QStringLiteral("chave")), query.value(QStringLiteral("especie")).toString(),
                     query.value(QStringLiteral("documento")).toString(),
                     query.value(QStringLiteral("descricao_erro")).toString(),
                     query.value(QStringLiteral("descricao")).toString()});
    }
    return rows;
}

// Both statements share one transaction, and an exception from either skips the commit. The DELETE
// has no condition, so it empties the table for all companies and dates.
void zeraInconsistencia()
{
    db::Transaction transaction(db::database(QString::fromLatin1(db::kDataBase)));
    db::Query(QStringLiteral("/*PRG #5107*/ SELECT korva_fis.pkg_inconsistencia_contabil__zera_inconsistencia()"))
        .exec();
    db::Query(QStringLiteral("/*PRG #5107*/ DELETE FROM korva_fis.inconsistencia_contabilizacao")).exec();
    transaction.commit();
}

platform::ReportDocument relatorio(const QList<InconsistenciaContabil>& rows, const QString& empresa,
                                   const QString& periodo, const QDate& emissao)
{
    platform::ReportDocument document(QStringLiteral("Relação Inconsistências Contabilização"));
    const qreal largura = document.contentWidthMm();
    document.setPageHeader(cabecalho(empresa, periodo, largura));
    for (const InconsistenciaContabil& row : rows)
        document.addBand(detalhe(row, largura));
    const QString emitida = platform::Formats::dateText(emissao);
    // Captures by value because the footer callback is kept by the document, which outlives this
    // function's locals.
    document.setPageFooter([largura, emitida](int page, int) {
        platform::ReportBand band(8);
        band.rule(0, 0, largura);
        band.text(QRectF(0, 2, 90, kLinha), QStringLiteral("Korva - Sistemas Corporativos - RB"), pontos(7));
        band.text(QRectF(95, 2, 50, kLinha), QStringLiteral("Emissão: ") + emitida, pontos(7));
        band.text(QRectF(largura - 30, 2, 30, kLinha), QStringLiteral("Pag.: %1").arg(page), pontos(7),
                  Qt::AlignRight | Qt::AlignVCenter);
        return band;
    });
    return document;
}

} // namespace korva::control::accounting_inconsistencies
