/*
 * Checks that the weighing report neither loses nor repeats a weighing, whichever way its lines
 * are broken. Each data row empties one order, records its own weighings as the administrator and
 * opens the analytic report. The lines found are then compared with lines grouped independently in
 * the test, and their sums with the report's total. The same parameters are opened again in the
 * synthetic layout, whose groups must reach that same total. The database and its two connections
 * are shared by all data rows.
 */
#include "db/databases.h"
#include "db/query.h"
#include "db/transaction.h"
#include "entry_list/weighing_report.h"
#include "test_database.h"
#include "test_registry.h"

#include <QtTest>
#include <algorithm>

using namespace korva;
using entry_list::WeighingReport;

namespace {

constexpr int kOrdem = 5; // today's order without weighings in the demo plant
// Stands for a weighing without a quality: it is written to the database as null, and a null read
// back becomes 0 again. The real qualities in the samples start at 1, so the two cannot be
// confused.
constexpr int kSemQualidade = 0;

// The sample lists fill these fields by position, so their order matters: {4, 1, 2, 9.8} is
// product 4, species 1, quality 2 and weight 9.8, with the tare left at 0.
struct Weighing {
    int produto = 0;
    int especie = 0;
    int qualidade = kSemQualidade;
    double peso = 0;
    double taraGancheira = 0;
};
using Weighings = QList<Weighing>;

// A detail line's species, product and quality; -1 stands for every quality (no break).
using LineKey = std::tuple<int, int, int>;

// Groups the weighings without the report's own code. With the break, a missing quality keeps its
// key 0; without it, all qualities share -1. The weights are sorted because their order within a
// line is not part of the check.
QMap<LineKey, QList<double>> expectedLines(const Weighings& weighings, bool quebra)
{
    QMap<LineKey, QList<double>> lines;
    for (const Weighing& w : weighings)
        lines[{w.especie, w.produto, quebra ? w.qualidade : -1}].append(w.peso);
    for (auto& pesos : lines)
        std::sort(pesos.begin(), pesos.end());
    return lines;
}

// Written as the administrator: the module's role records weighings only through the recording routine.
void record(const QSqlDatabase& admin, const Weighings& weighings)
{
    // Ids run from 9100 and numbers from 1, so the third weighing gets id 9102 and number 3.
    for (int i = 0; i < weighings.size(); ++i) {
        const Weighing& w = weighings[i];
        db::Query(admin, QStringLiteral("INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, "
                                 "peso, sequencial_produto, id_especie_gado, id_qualidade_carcaca, tara_gancheira, nome_terminal) "
                                 "VALUES (:ID, :ORDEM, :NUMERO, :PESO, :PRODUTO, :ESPECIE, :QUALIDADE, :TARA, 'DESOSSA01')"))
            .bind(QStringLiteral("ID"), 9100 + i)
            .bind(QStringLiteral("ORDEM"), kOrdem)
            .bind(QStringLiteral("NUMERO"), i + 1)
            .bind(QStringLiteral("PESO"), w.peso)
            .bind(QStringLiteral("PRODUTO"), w.produto)
            .bind(QStringLiteral("ESPECIE"), w.especie)
            .bind(QStringLiteral("QUALIDADE"), w.qualidade == kSemQualidade ? QVariant() : QVariant(w.qualidade))
            .bind(QStringLiteral("TARA"), w.taraGancheira)
            .exec();
    }
}

} // namespace

// Lets QTest carry the list through addColumn and QFETCH. The macro has to stand outside any
// namespace, hence its place after the unnamed one.
Q_DECLARE_METATYPE(Weighings)

class WeighingReportTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> m_database;
    // Both handles live as long as the class, so they have to be emptied before their connections
    // are closed.
    QSqlDatabase m_connection;
    QSqlDatabase m_admin;

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<test::TestDatabase>();
        m_connection = m_database->connectOperator(QStringLiteral("report-main"));
        m_admin = m_database->connectAdmin(QStringLiteral("report-admin"));
        db::bindDatabase(QStringLiteral("Data_Base"), m_connection);
        db::Query(QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")).exec();
    }
    void cleanupTestCase()
    {
        db::unbindDatabase(QStringLiteral("Data_Base"));
        // Emptied first, because a handle that still refers to a connection makes Qt warn when it
        // is removed.
        m_connection = m_admin = QSqlDatabase();
        db::closeConnection(QStringLiteral("report-main"));
        db::closeConnection(QStringLiteral("report-admin"));
        m_database.reset();
    }

    // Each weighing is listed once, on the line of its species, product and (when breaking)
    // quality, weighings without a quality on a line of their own; the lines' subtotals add up
    // to the order's total, and so do the synthetic layout's groups.
    void analytic_lines_part_the_weighings_data()
    {
        QTest::addColumn<Weighings>("weighings");
        QTest::addColumn<bool>("quebra");
        const Weighings semQualidade{{4, 1, kSemQualidade, 10.5}, {4, 1, kSemQualidade, 12.0}};
        // The two weighings of quality 1 are not next to each other, yet they must share a line:
        // 10.5 and 11.0 on one, 12.0 on another.
        const Weighings comESemQualidade{{4, 1, 1, 10.5}, {4, 1, kSemQualidade, 12.0}, {4, 1, 1, 11.0}};
        // With the break these seven weighings give seven lines, one each. Without it they give
        // three: product 4 of species 1 with three weights, product 3 of species 1 with two and
        // product 4 of species 2 with two.
        const Weighings variasQualidades{{4, 1, 1, 10.5}, {4, 1, 2, 9.8},  {4, 1, kSemQualidade, 12.0},
                                         {3, 1, 2, 1.2},  {3, 1, kSemQualidade, 1.3},
                                         {4, 2, kSemQualidade, 8.0}, {4, 2, 1, 7.5}};
        // The tare is not part of a line's key, so 10.5 and 11.0 stay on one line although their
        // tares differ. Without the break all three weights share a line.
        const Weighings duasTaras{{4, 1, 1, 10.5, 1.5}, {4, 1, 1, 11.0, 0}, {4, 1, kSemQualidade, 12.0, 1.5}};
        QTest::newRow("no weighing has a quality") << semQualidade << true;
        QTest::newRow("weighings with and without a quality") << comESemQualidade << true;
        QTest::newRow("several qualities, products and species") << variasQualidades << true;
        QTest::newRow("several qualities without the break") << variasQualidades << false;
        QTest::newRow("one product under two hook tares") << duasTaras << true;
        QTest::newRow("two hook tares without the break") << duasTaras << false;
    }
    void analytic_lines_part_the_weighings()
    {
        QFETCH(Weighings, weighings);
        QFETCH(bool, quebra);
        db::Query(m_admin, QStringLiteral("DELETE FROM korva_pec.pesagem_desossa WHERE id_ordem_producao = :o"))
            .bind(QStringLiteral("o"), kOrdem)
            .exec(); // each row starts from no weighing
        record(m_admin, weighings);
        const entry_list::WeighingReportParameters parameters{1, kOrdem, QDate::currentDate(), quebra};

        WeighingReport report;
        QVERIFY(report.open(WeighingReport::Layout::Analitico, parameters));
        QMap<LineKey, QList<double>> lines;
        double pecas = 0;
        double peso = 0;
        for (const WeighingReport::AnalyticLine& line : report.analyticLines()) {
            const QVariant qualidade = line.row.value(QStringLiteral("ID_QUALIDADE_CARCACA"));
            // Built by the same rule as in expectedLines: species, product, then the quality or
            // -1.
            const LineKey key{line.row.value(QStringLiteral("ID_ESPECIE_GADO")).toInt(),
                              line.row.value(QStringLiteral("SEQUENCIAL_PRODUTO")).toInt(),
                              quebra ? (qualidade.isNull() ? kSemQualidade : qualidade.toInt()) : -1};
            // Checked before the insert, which would replace the earlier line and hide the
            // repetition.
            QVERIFY2(!lines.contains(key), "a line is printed twice");
            QList<double> pesos = line.pesos;
            std::sort(pesos.begin(), pesos.end());
            lines.insert(key, pesos);
            pecas += line.pesos.size();
            peso += line.subTotalPeso();
        }
        // The weights inside the map are compared exactly, while the sums below go through
        // QCOMPARE's tolerance for doubles, since adding in another order can change the last
        // digits.
        QCOMPARE(lines, expectedLines(weighings, quebra));
        const WeighingReport::Totals total = report.totalGeral();
        QCOMPARE(total.pecas, double(weighings.size()));
        QCOMPARE(pecas, total.pecas);
        QCOMPARE(peso, total.peso);

        // The report object is used again for the other layout; the analytic total was copied
        // before, so it can still be compared.
        QVERIFY(report.open(WeighingReport::Layout::Sintetico, parameters));
        double pecasSintetico = 0;
        double pesoSintetico = 0;
        for (const entry_list::Row& row : report.rows()) {
            pecasSintetico += row.value(QStringLiteral("TOTAL_PECAS")).toDouble();
            pesoSintetico += row.value(QStringLiteral("TOTAL_PESO")).toDouble();
        }
        QCOMPARE(pecasSintetico, total.pecas);
        QCOMPARE(pesoSintetico, total.peso);
    }
};

KORVA_TEST(WeighingReportTest)
#include "weighing_report_test.moc"
