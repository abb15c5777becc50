/*
 * Feeds hand-written frames to TBalanca and checks the weight and the stability verdict it keeps
 * after each one. Two rules hold throughout: a frame whose weight cannot be read changes neither
 * weight nor verdict, and the two are looked up separately, so a good weight may come with no
 * verdict of stability. The parser has state, so several tests send a known frame first and then
 * look at what the next one changes.
 */
#include "devices/t_balanca.h"
#include "test_registry.h"

#include <QtTest>
#include <cmath>
#include <limits>

using korva::devices::TBalanca;

namespace {

// Frames with the weight field at 3..8 and the stability character at 2 (in the raw frame).
TBalanca parser(qint16 utilizaEstabilizacao, qint16 verificacoes, bool prt1 = false)
{
    TBalanca b;
    // Positions count from 1: in the frame STX E 001250 the STX is 1, the E is 2 and the weight
    // starts at 3. With three decimals, 001250 reads as 1.25.
    b.setPosicaoCaracterEstabilizacao(2);
    b.setCaracterPesoEstavel(QStringLiteral("E"));
    b.setPosicaoInicioPeso(3);
    b.setTamanhoPeso(6);
    b.setCasasDecimaisPeso(3);
    b.setUtilizaEstabilizacaoBalanca(utilizaEstabilizacao);
    b.setQuantidadeVerificacoesPeso(verificacoes);
    b.setUtilizaProtocoloPrt1(prt1);
    return b;
}

} // namespace

class TBalancaTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void weight_field_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<double>("peso");
        QTest::addColumn<bool>("processada");
        // The literals are split after \x02 because E is also a hex digit, and the compiler would
        // otherwise take it and the digits behind it into the escape.
        QTest::newRow("digits") << "\x02" "E001250" << 1.25 << true;
        QTest::newRow("leading blank and point") << "\x02" "E 1.250" << 1.25 << true;
        // Removing the comma and the point leaves 1250, and the three configured decimals make it
        // 1.25; the separators in the text do not place the decimals.
        QTest::newRow("first comma and point removed") << "\x02" "E1,25.0" << 1.25 << true;
        QTest::newRow("minus sign keeps previous") << "\x02" "E-01250" << 7.0 << false;
        QTest::newRow("letters keep previous") << "\x02" "E01A250" << 7.0 << false;
        QTest::newRow("blank inside keeps previous") << "\x02" "E01 250" << 7.0 << false;
        QTest::newRow("field beyond the end keeps previous") << "\x02" "E" << 7.0 << false;
        QTest::newRow("line breaks do not count for the weight") << "\r\n\x02" "E012345" << 12.345 << true;
    }
    void weight_field()
    {
        QFETCH(QString, frame);
        QFETCH(double, peso);
        QFETCH(bool, processada);
        TBalanca b = parser(1, 0);
        // Puts down a stable 7.0 first, so that a refused frame can be recognised by that value
        // still being there.
        b.processarString(QStringLiteral("\x02" "E007000"));
        QVERIFY(b.PesoEstavel());
        b.processarString(frame);
        QCOMPARE(b.Peso(), peso);
        QCOMPARE(b.StringProcessada(), processada);
        if (!processada)
            QVERIFY(b.PesoEstavel()); // the previous verdict stays with the previous weight
    }

    void stability_by_repetition()
    {
        // The character rule is off and three confirmations are asked for. The first frame sets
        // the weight and the next three repeat it, so the fourth is the first stable one. A change
        // of 5 grams starts the count again, and the last frame brings it to 1.
        TBalanca b = parser(0, 3);
        const QList<QPair<QString, bool>> frames = {
            {"\x02I010000", false}, {"\x02I010000", false}, {"\x02I010000", false},
            {"\x02I010000", true},  {"\x02I010005", false}, {"\x02I010005", false}};
        for (const auto& [frame, estavel] : frames) {
            b.processarString(frame);
            QCOMPARE(b.PesoEstavel(), estavel);
        }
        QCOMPARE(b.QuantidadeVezesPesoVerificado, 1);
    }

    void stability_rules_data()
    {
        QTest::addColumn<qint16>("utiliza");
        QTest::addColumn<qint16>("verificacoes");
        QTest::addColumn<bool>("prt1");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("estavel");
        QTest::newRow("character at its position") << qint16(1) << qint16(0) << false << "\x02" "E010000" << true;
        QTest::newRow("other character") << qint16(1) << qint16(0) << false << "\x02" "I010000" << false;
        // The stability position counts the line feed; the weight position does not.
        QTest::newRow("line feed counted for stability") << qint16(1) << qint16(0) << false << "\nE\x02" "010000" << true;
        QTest::newRow("neither rule is never stable") << qint16(0) << qint16(0) << false << "\x02" "E010000" << false;
        QTest::newRow("rule 2 is never stable") << qint16(2) << qint16(0) << false << "\x02" "E010000" << false;
        QTest::newRow("capture protocol always stable") << qint16(2) << qint16(0) << true << "\x02" "I010000" << true;
        QTest::newRow("capture protocol with both rules off") << qint16(0) << qint16(0) << true << "\x02" "I010000" << true;
    }
    // The weight is 10.0 in all rows, so they differ in the verdict alone. In the line feed row
    // the raw frame has E at position 2; once the line feed is taken out, the weight field 010000
    // starts at position 3.
    void stability_rules()
    {
        QFETCH(qint16, utiliza);
        QFETCH(qint16, verificacoes);
        QFETCH(bool, prt1);
        QFETCH(QString, frame);
        QFETCH(bool, estavel);
        TBalanca b = parser(utiliza, verificacoes, prt1);
        b.processarString(frame);
        QCOMPARE(b.Peso(), 10.0);
        QCOMPARE(b.PesoEstavel(), estavel);
    }
    // Layout values the device tables can hold but no scale sends: the parser reads nothing from
    // them rather than a weight that is no number.
    void extreme_layout_values_data()
    {
        QTest::addColumn<qint16>("posicaoEstab");
        QTest::addColumn<qint16>("posicaoPeso");
        QTest::addColumn<qint16>("tamanho");
        QTest::addColumn<qint16>("decimais");
        QTest::addColumn<bool>("processada");
        // The setters take qint16, so these two values are the widest a layout can hold: -32768
        // and 32767.
        const qint16 menor = std::numeric_limits<qint16>::min();
        const qint16 maior = std::numeric_limits<qint16>::max();
        // Ten to the power of 32768 is far beyond a double, so scaling by such a value could not
        // give a usable weight.
        QTest::newRow("decimals at the bottom of the range") << qint16(2) << qint16(3) << qint16(6) << menor << false;
        QTest::newRow("decimals at the top of the range") << qint16(2) << qint16(3) << qint16(6) << maior << false;
        // Starting at -32768, even a length of 32767 ends before the first character of the frame.
        QTest::newRow("weight from before the frame over all of it") << qint16(2) << menor << maior << qint16(3) << false;
        QTest::newRow("weight beyond the frame") << qint16(2) << maior << qint16(6) << qint16(3) << false;
        QTest::newRow("negative length") << qint16(2) << qint16(3) << qint16(-1) << qint16(3) << false;
        // The weight field is normal here, so the reading counts and only the stability is
        // missing.
        QTest::newRow("stability before the frame") << menor << qint16(3) << qint16(6) << qint16(3) << true;
        QTest::newRow("stability beyond the frame") << maior << qint16(3) << qint16(6) << qint16(3) << true;
    }
    void extreme_layout_values()
    {
        QFETCH(qint16, posicaoEstab);
        QFETCH(qint16, posicaoPeso);
        QFETCH(qint16, tamanho);
        QFETCH(qint16, decimais);
        QFETCH(bool, processada);
        TBalanca b = parser(1, 0);
        b.processarString(QStringLiteral("\x02" "E007000"));
        // The layout changes between two frames on the same object, after a stable 7.0. If the
        // second frame is refused, 7.0 and its stable verdict must remain; if it is read, the
        // weight becomes 1.25.
        b.setPosicaoCaracterEstabilizacao(posicaoEstab);
        b.setPosicaoInicioPeso(posicaoPeso);
        b.setTamanhoPeso(tamanho);
        b.setCasasDecimaisPeso(decimais);
        b.processarString(QStringLiteral("\x02" "E001250"));
        QVERIFY(std::isfinite(b.Peso()));
        QCOMPARE(b.StringProcessada(), processada);
        QCOMPARE(b.Peso(), processada ? 1.25 : 7.0);
        QCOMPARE(b.PesoEstavel(), !processada); // a new reading whose stability cannot be found is unstable
    }
};

KORVA_TEST(TBalancaTest)
#include "t_balanca_test.moc"
