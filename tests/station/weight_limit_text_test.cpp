/*
 * Checks that the station's weight formatter gives two decimals and grouped thousands, for small,
 * large, rounded and negative values.
 */
#include "platform/formats.h"
#include "station/confirm.h"
#include "test_registry.h"

#include <QtTest>

using namespace korva;

// The weights of "Peso Inválido !!! ..." read "##,##0.00" in the station's separators.
class WeightLimitTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void weights_are_grouped_in_thousands_data()
    {
        QTest::addColumn<double>("peso");
        QTest::addColumn<QString>("texto");
        QTest::newRow("below a thousand") << 8.0 << "8.00";
        QTest::newRow("a thousand and more") << 1234.5 << "1,234.50";
        QTest::newRow("millions") << 1234567.891 << "1,234,567.89";
        // Rounding has to come before grouping: 999.999 has no thousands until it becomes 1000.00,
        // which then needs its separator.
        QTest::newRow("rounded up to a thousand") << 999.999 << "1,000.00";
        QTest::newRow("negative") << -1234.5 << "-1,234.50";
    }
    void weights_are_grouped_in_thousands()
    {
        QFETCH(double, peso);
        QFETCH(QString, texto);
        // The separators are set through a static call and outlive this test, so they are fixed
        // here, decimal first, and not left to whatever ran before.
        platform::Formats::setSeparators(u'.', u',');
        QCOMPARE(station::Confirm::formataPeso(peso), texto);
    }
};

KORVA_TEST(WeightLimitTextTest)
#include "weight_limit_text_test.moc"
