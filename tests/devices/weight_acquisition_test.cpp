/*
 * Sends scale frames into WeightAcquisition and checks what it does to a fake weighing station:
 * the texts and colour shown, the weight taken, the confirm button and the Nova_Pesagem flag that
 * arms the next weighing. There are two paths, the generic routine, driven by parameters and
 * packets, and the fixed routine for named models, driven by LeituraFixa and a layout. A weight is
 * taken while the station is armed, and a load must be weighed once. Most tests therefore feed
 * several frames and count the confirm presses.
 */
#include "devices/scale_simulator.h"
#include "devices/weight_acquisition.h"
#include "fake_weighing_station.h"
#include "platform/formats.h"
#include "scripted_operator.h"
#include "test_registry.h"

#include <QtTest>
#include <limits>

using namespace korva::devices;
using korva::test::FakeStation;

namespace {

// Describes frames such as S012.345: the stability character at position 1 and seven weight
// characters from position 2, with three decimals.
TParametrizacaoPeriferico genericParams()
{
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.TipoRotinaBalanca = QStringLiteral("G");
    p.PosicoesInicioEstab = 1;
    p.CaracterEstab = QStringLiteral("S");
    p.PosicoesInicioPeso = 2;
    p.TamanhoString = 7;
    p.NumeroDecimais = 3;
    p.UtilizaEstabilizacaoBalanca = 1;
    return p;
}

// Gives a layout that matches what scaleFrame produces for the model. The TOLEDO and LIDER layouts
// set delimiters and no positions, while DIGITRON sets an end code and positions. Any model
// without its own case gets the DIGITRON layout.
FixedRoutineLayout layoutFor(ScaleModel model)
{
    FixedRoutineLayout l;
    l.caracterEstab = QStringLiteral("S");
    l.numeroDecimais = 3;
    switch (model) {
    case ScaleModel::Toledo:
        l.balanca = QStringLiteral("TOLEDO");
        l.inicioString = 2;
        l.fimString = 13;
        break;
    case ScaleModel::Lider:
        l.balanca = QStringLiteral("LIDER");
        l.inicioString = 2;
        l.fimString = 3;
        // The LIDER weight text carries its own decimal comma, so no decimals are applied on top:
        // 12,345 is 12.345 and a bare 15 is 15 kilograms.
        l.numeroDecimais = 0;
        break;
    default:
        l.balanca = QStringLiteral("DIGITRON");
        l.fimString = 13;
        l.posicoesEstab = 1;
        l.posicoesPeso = 2;
        l.tamanhoString = 6;
        break;
    }
    return l;
}

QString frame(ScaleModel model, double weight, bool stable)
{
    // Latin-1 turns each byte into one character, so control codes and character positions stay as
    // the scale sent them.
    return QString::fromLatin1(scaleFrame(model, weight, stable));
}

// A TOLEDO frame with six characters in the weight field; a LIDER frame with its weight text.
QString toledoFrame(const QString& six, QChar estab = u'S')
{
    // Counting the STX as 1, the stability character is the third and the weight fills the fifth
    // to the tenth. The argument must be exactly six characters long, or the weight field would
    // take in the filler zeros or lose its end.
    return QStringLiteral("\x02" "0") + estab + QStringLiteral("0") + six + QStringLiteral("000000\r");
}
// The weight may have any length here; it is whatever stands between the start code and the
// stability character.
QString liderFrame(const QString& weight, QChar estab = u'S')
{
    return QStringLiteral("\x02") + weight + estab + QStringLiteral("\x03");
}

// What `korva sim scale` sends for "garbage".
const QString kGarbage = QString::fromLatin1(QByteArrayLiteral("\x02?-x#garbage?\x03\r"));

} // namespace

class WeightAcquisitionTest : public QObject {
    Q_OBJECT

    FakeStation station;
    // Works on the station member above, which therefore has to outlive it. Each test builds a new
    // one through generic() or fixed(), so no count or last weight is carried over from the test
    // before.
    std::unique_ptr<WeightAcquisition> acquisition;

    // Prepares the generic routine with an empty fixed layout. The parameters are set before
    // ConfigurarObjBalanca is called, and a test that needs other parameters must pass them in
    // here.
    void generic(const TParametrizacaoPeriferico& p = genericParams())
    {
        acquisition = std::make_unique<WeightAcquisition>(station, FixedRoutineLayout{});
        acquisition->setParametros(p);
        acquisition->ConfigurarObjBalanca();
    }
    // The fixed routine gets its layout through the constructor; the parameters only have to name
    // the routine type F.
    void fixed(ScaleModel model)
    {
        acquisition = std::make_unique<WeightAcquisition>(station, layoutFor(model));
        TParametrizacaoPeriferico p;
        p.TipoRotinaBalanca = QStringLiteral("F");
        acquisition->setParametros(p);
    }

private Q_SLOTS:
    // Qt Test runs this before each test and each data row. The station is overwritten in place,
    // and the separators are set because the expected texts, such as 12.345, depend on them.
    void init()
    {
        station = FakeStation{};
        korva::platform::Formats::setSeparators(u'.', u',');
    }

    // The generic routine takes a weight at the first stable frame, with no second one needed. The
    // net is 12.345 less 0.5, which gives 11.845, and with automatica on the confirm button is
    // pressed once.
    void generic_stable_weight_is_taken_and_confirmed()
    {
        generic();
        station.taraDisplay = -0.5; // the display's sign does not matter
        station.automatica = true;
        acquisition->ComDataPacketBalancaPacket(frame(ScaleModel::Generic, 12.345, true));
        QCOMPARE(station.gross, QStringLiteral("12.345"));
        QCOMPARE(station.net, QStringLiteral("11.845"));
        QCOMPARE(station.colour, NetColour::Green);
        QCOMPARE(station.edit2, 11.845);
        QCOMPARE(station.confirmEnabled, true);
        QCOMPARE(station.confirmPresses, 1);
    }

    // Covers the readings that take nothing and what they do to the arming flag. A net of 0.3 less
    // 0.5 is negative and stays armed; an unstable 0.8 is below the minimum of 5.0 and arms; an
    // unstable 30.0 is above it and does not.
    void generic_readings_data()
    {
        QTest::addColumn<double>("weight");
        QTest::addColumn<bool>("stable");
        QTest::addColumn<double>("taraDisplay");
        QTest::addColumn<double>("minimo");
        QTest::addColumn<bool>("armedBefore");
        QTest::addColumn<int>("colour");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("armedAfter");
        QTest::newRow("stable negative net: red, nothing taken")
            << 0.3 << true << 0.5 << 0.0 << true << int(NetColour::Red) << false << true;
        QTest::newRow("stable but not armed: nothing taken")
            << 12.0 << true << 0.0 << 0.0 << false << int(NetColour::Green) << false << false;
        QTest::newRow("unstable light load arms")
            << 0.8 << false << 0.0 << 5.0 << false << int(NetColour::Red) << false << true;
        QTest::newRow("unstable heavy load does not arm")
            << 30.0 << false << 0.0 << 5.0 << false << int(NetColour::Yellow) << false << false;
    }
    void generic_readings()
    {
        QFETCH(double, weight);
        QFETCH(bool, stable);
        QFETCH(double, taraDisplay);
        QFETCH(double, minimo);
        QFETCH(bool, armedBefore);
        QFETCH(int, colour);
        QFETCH(bool, taken);
        QFETCH(bool, armedAfter);
        generic();
        station.taraDisplay = taraDisplay;
        station.PesoMinimoBalanca = minimo;
        station.Nova_Pesagem = armedBefore;
        acquisition->ComDataPacketBalancaPacket(frame(ScaleModel::Generic, weight, stable));
        QCOMPARE(int(*station.colour), colour);
        QCOMPARE(station.edit2.has_value(), taken);
        QCOMPARE(station.Nova_Pesagem, armedAfter);
        // Compared as an optional, so the button must have been switched off explicitly; a state
        // that was never set would fail too.
        QCOMPARE(station.confirmEnabled, std::optional<bool>(taken ? true : false));
    }

    // With no weighing open, a packet may arm the station but must not show or take anything. The
    // limit includes the tare: 2.9 is above the minimum of 2.0 but below 1.0 plus 2.0, so it
    // counts as light.
    void generic_idle_only_rearms()
    {
        generic();
        station.Pesando = false;
        station.Nova_Pesagem = false;
        station.taras.tara = 1.0;
        station.PesoMinimoBalanca = 2.0;
        acquisition->ComDataPacketBalancaPacket(frame(ScaleModel::Generic, 2.9, true));
        QVERIFY(station.Nova_Pesagem);
        QVERIFY(station.gross.isEmpty());
        QVERIFY(!station.edit2);
    }

    // With reader type L, taking the weight marks the USB reader and ticks its box. Automatic mode
    // is off, so the confirm button is not pressed.
    void taking_the_weight_ticks_the_reader_box_for_keyboard_readers()
    {
        TParametrizacaoPeriferico p = genericParams();
        p.TipoLeitor = QStringLiteral("L");
        generic(p);
        station.checkBox2 = true;
        station.modo = 3;
        acquisition->ComDataPacketBalancaPacket(frame(ScaleModel::Generic, 5.0, true));
        QVERIFY(station.leitor_usb);
        QCOMPARE(station.readerBox, true);
        QCOMPARE(station.confirmPresses, 0);
    }

    // Under the capture protocol a packet confirms although the station is not armed, and even
    // when it is unstable, so two packets give two presses. The same frame arriving by
    // ssClientBalancaRead adds none.
    void capture_protocol_confirms_every_packet_but_not_tcp_reads()
    {
        TParametrizacaoPeriferico p = genericParams();
        p.protocoloBalancaPrix = 1;
        generic(p);
        station.Nova_Pesagem = false;
        acquisition->ComDataPacketBalancaPacket(frame(ScaleModel::Generic, 5.0, false));
        acquisition->ComDataPacketBalancaPacket(frame(ScaleModel::Generic, 5.0, true));
        QCOMPARE(station.confirmPresses, 2);
        acquisition->ssClientBalancaRead(frame(ScaleModel::Generic, 5.0, true));
        QCOMPARE(station.confirmPresses, 2);
    }

    // An exception from the confirm step must not leave the routine: its text is shown to the
    // operator and the station is disarmed, so the next frame does not take the weight again.
    void generic_error_is_shown_and_disarms()
    {
        korva::test::ScriptedOperator operador;
        generic();
        station.automatica = true;
        station.confirmThrows = true;
        acquisition->ssClientBalancaRead(frame(ScaleModel::Generic, 5.0, true));
        QCOMPARE(operador.texts(),
                 QStringList{QStringLiteral("Erro na Rotina de Pesagem Genérica. Erro:falha no confirma")});
        QVERIFY(!station.Nova_Pesagem);
    }

    void fixed_models_take_two_equal_stable_readings_data()
    {
        QTest::addColumn<int>("model");
        QTest::newRow("toledo") << int(ScaleModel::Toledo);
        QTest::newRow("lider") << int(ScaleModel::Lider);
        QTest::newRow("digitron") << int(ScaleModel::Digitron);
    }
    // An unstable frame shows yellow, and the first stable one shows green without taking the
    // weight. The second equal one takes it, as 12.345 less the tare of 0.345, which is 12.0.
    void fixed_models_take_two_equal_stable_readings()
    {
        QFETCH(int, model);
        const auto m = ScaleModel(model);
        fixed(m);
        station.taraDisplay = 0.345;
        acquisition->LeituraFixa(frame(m, 12.345, false));
        QCOMPARE(station.colour, NetColour::Yellow);
        acquisition->LeituraFixa(frame(m, 12.345, true));
        QCOMPARE(station.gross, QStringLiteral("12.345"));
        QCOMPARE(station.colour, NetColour::Green);
        QVERIFY(!station.edit2);
        acquisition->LeituraFixa(frame(m, 12.345, true));
        QCOMPARE(station.edit2, 12.0);
    }

    // All six frames are stable, but each weight differs from the one before it, so two equal
    // readings in a row never occur.
    void fixed_alternating_weights_are_never_taken()
    {
        fixed(ScaleModel::Toledo);
        for (int i = 0; i < 6; ++i)
            acquisition->LeituraFixa(frame(ScaleModel::Toledo, i % 2 ? 12.350 : 12.345, true));
        QVERIFY(!station.edit2);
    }

    void fixed_refuses_malformed_frames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("end before start") << QStringLiteral("\r\x02" "0E0012345000000");
        QTest::newRow("no end") << QStringLiteral("\x02" "0E0012345000000");
        QTest::newRow("no start") << QStringLiteral("0E0012345000000\r");
    }
    void fixed_refuses_malformed_frames()
    {
        QFETCH(QString, text);
        fixed(ScaleModel::Toledo);
        acquisition->LeituraFixa(text);
        // Sent twice because two equal readings are what the fixed routine needs to take a weight;
        // one frame alone would prove nothing about edit2.
        acquisition->LeituraFixa(text);
        QVERIFY(station.gross.isEmpty());
        QVERIFY(!station.edit2);
        // Still unset, not false: a refused frame must leave the button as it was.
        QVERIFY(!station.confirmEnabled);
    }

    // The text holds 3.0, then 7.5, then a frame cut off before its end code. The newest complete
    // weight wins, and the cut one is passed over.
    void fixed_lider_reads_the_last_complete_frame()
    {
        fixed(ScaleModel::Lider);
        const QString two = frame(ScaleModel::Lider, 3.0, true) + frame(ScaleModel::Lider, 7.5, true)
                            + QStringLiteral("\x02  9,0");
        acquisition->LeituraFixa(two);
        QCOMPARE(station.gross, QStringLiteral("7.500"));
    }

    // Two separate reasons arm the fixed routine: a light load, even a stable one, and an unstable
    // load of any size tried here. The second differs from the generic routine, which does not arm
    // on a heavy unstable load.
    void fixed_light_or_unstable_load_rearms()
    {
        fixed(ScaleModel::Toledo);
        station.Nova_Pesagem = false;
        acquisition->LeituraFixa(frame(ScaleModel::Toledo, 0.5, true));
        QVERIFY(station.Nova_Pesagem);
        QCOMPARE(acquisition->nPeso1(), 0.5);
        station.Nova_Pesagem = false;
        acquisition->LeituraFixa(frame(ScaleModel::Toledo, 20, false));
        QVERIFY(station.Nova_Pesagem);
        QCOMPARE(acquisition->contador(), 0);
    }

    void fixed_ignores_frames_while_idle()
    {
        fixed(ScaleModel::Toledo);
        station.Pesando = false;
        acquisition->LeituraFixa(frame(ScaleModel::Toledo, 12.345, true));
        QVERIFY(station.gross.isEmpty());
    }

    void fixed_weight_text_must_be_a_plain_number_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("text");
        const int toledo = int(ScaleModel::Toledo);
        const int lider = int(ScaleModel::Lider);
        QTest::newRow("toledo infinity") << toledo << toledoFrame(QStringLiteral(" inf  "));
        QTest::newRow("toledo not a number") << toledo << toledoFrame(QStringLiteral("nan   "));
        QTest::newRow("toledo exponent") << toledo << toledoFrame(QStringLiteral("12e3  "));
        // A blank between digits is refused for TOLEDO, while the same text is read as 12.345 for
        // DIGITRON.
        QTest::newRow("toledo blank inside") << toledo << toledoFrame(QStringLiteral("12 345"));
        QTest::newRow("lider infinity") << lider << liderFrame(QStringLiteral("inf"));
        QTest::newRow("lider negative infinity") << lider << liderFrame(QStringLiteral("-inf"));
        QTest::newRow("lider infinity spelt out") << lider << liderFrame(QStringLiteral("infinity"));
        QTest::newRow("lider not a number") << lider << liderFrame(QStringLiteral("nan"));
        QTest::newRow("lider exponent") << lider << liderFrame(QStringLiteral("1,5e3"));
        QTest::newRow("lider exponent with sign") << lider << liderFrame(QStringLiteral("1E+02"));
        // Four hundred nines are plain digits, but the value is beyond the range of a double,
        // which ends near 1.8e308.
        QTest::newRow("lider beyond any weight") << lider << liderFrame(QString(400, u'9'));
        QTest::newRow("lider two signs") << lider << liderFrame(QStringLiteral("+-5"));
        QTest::newRow("lider sign alone") << lider << liderFrame(QStringLiteral(" - "));
        QTest::newRow("digitron letter among the digits") << int(ScaleModel::Digitron) << QStringLiteral("S01x345\r");
    }
    void fixed_weight_text_must_be_a_plain_number()
    {
        QFETCH(int, model);
        QFETCH(QString, text);
        fixed(ScaleModel(model));
        station.automatica = true;
        // Three stable frames with automatica on would be enough to take and confirm a weight, so
        // a press count of 0 shows that the text itself was refused.
        for (int i = 0; i < 3; ++i)
            acquisition->LeituraFixa(text);
        QVERIFY2(station.gross.isEmpty(), qPrintable(station.gross));
        QVERIFY(!station.edit2);
        QCOMPARE(station.confirmPresses, 0);
    }

    // The counterpart of the refused texts: blanks and a sign that must be accepted. A single
    // frame is enough here, because the gross weight is shown before the second equal reading
    // takes it.
    void fixed_weight_text_with_sign_and_blanks_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("gross");
        QTest::newRow("toledo leading blanks") << int(ScaleModel::Toledo) << toledoFrame(QStringLiteral("  1250")) << "1.250";
        QTest::newRow("lider plus sign") << int(ScaleModel::Lider) << liderFrame(QStringLiteral(" +12,345")) << "12.345";
        QTest::newRow("lider minus sign") << int(ScaleModel::Lider) << liderFrame(QStringLiteral(" -0,500")) << "-0.500";
        QTest::newRow("lider whole kilograms") << int(ScaleModel::Lider) << liderFrame(QStringLiteral("   15")) << "15.000";
        // The point is dropped and three decimals are applied to 12345. If the point were kept as
        // well, the result would be a thousand times too small.
        QTest::newRow("digitron point in the field") << int(ScaleModel::Digitron) << QStringLiteral("S12.345\r") << "12.345";
        QTest::newRow("digitron minus sign") << int(ScaleModel::Digitron) << QStringLiteral("S-00500\r") << "-0.500";
        QTest::newRow("digitron blank among the digits") << int(ScaleModel::Digitron) << QStringLiteral("S12 345\r") << "12.345";
        // Blanks are left out before the digits are joined: the field holds a blank, 1, a blank
        // and 250, which becomes 1250 and then 1.250.
        QTest::newRow("digitron padded with blanks") << int(ScaleModel::Digitron) << QStringLiteral("S 1 250\r") << "1.250";
        QTest::newRow("digitron blank after the sign") << int(ScaleModel::Digitron) << QStringLiteral("S- 0500\r") << "-0.500";
    }
    void fixed_weight_text_with_sign_and_blanks()
    {
        QFETCH(int, model);
        QFETCH(QString, text);
        QFETCH(QString, gross);
        fixed(ScaleModel(model));
        acquisition->LeituraFixa(text);
        QCOMPARE(station.gross, gross);
    }

    // A load is weighed once: after the confirm has disarmed the scale, frames the routine cannot
    // read must not arm it again, or the same load would be weighed twice.
    void malformed_frames_do_not_rearm_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("noise");
        QTest::newRow("generic, garbage") << int(ScaleModel::Generic) << kGarbage;
        QTest::newRow("generic, letters in the weight") << int(ScaleModel::Generic) << QStringLiteral("M01a.345\r\n");
        QTest::newRow("toledo, garbage") << int(ScaleModel::Toledo) << kGarbage;
        // The M marks a moving load, which on a readable frame would arm the fixed routine. The
        // weight must be found readable before the stability character may have that effect.
        QTest::newRow("toledo, letters in the weight") << int(ScaleModel::Toledo) << toledoFrame(QStringLiteral("01a345"), u'M');
        // The opposite case: the stability character is right, but the frame ends before the
        // weight field begins. A missing weight must not pass for a light load of zero.
        QTest::newRow("toledo, stable but empty") << int(ScaleModel::Toledo) << QStringLiteral("\x02" "0S0\r");
        QTest::newRow("lider, garbage") << int(ScaleModel::Lider) << kGarbage;
        QTest::newRow("lider, letters in the weight") << int(ScaleModel::Lider) << liderFrame(QStringLiteral("1x,25"), u'M');
        QTest::newRow("digitron, garbage") << int(ScaleModel::Digitron) << kGarbage;
        QTest::newRow("digitron, no digits") << int(ScaleModel::Digitron) << QStringLiteral("M------\r");
    }
    void malformed_frames_do_not_rearm()
    {
        QFETCH(int, model);
        QFETCH(QString, noise);
        const auto m = ScaleModel(model);
        if (m == ScaleModel::Generic)
            generic();
        else
            fixed(m);
        station.automatica = true;
        // Makes a press of the confirm button clear Nova_Pesagem, which is the state the noise
        // frames must not undo.
        station.confirmDisarms = true;
        // Sends the same sequence down the path that belongs to the model, so both routines are
        // held to one rule.
        auto feed = [&](const QString& text) {
            if (m == ScaleModel::Generic)
                acquisition->ComDataPacketBalancaPacket(text);
            else
                acquisition->LeituraFixa(text);
        };
        // The load leaves (a light moving reading), a new one arrives and is weighed.
        feed(frame(m, 0.4, false));
        // The generic routine confirms on the first of these frames and is disarmed for the
        // second; the fixed routine confirms on the second. Either way one press is expected after
        // both.
        feed(frame(m, 12.345, true));
        feed(frame(m, 12.345, true));
        QCOMPARE(station.confirmPresses, 1);
        QVERIFY(!station.Nova_Pesagem);

        feed(noise);
        feed(noise);
        QVERIFY(!station.Nova_Pesagem);
        // The same load is still on the scale. Had the noise armed the station, these two frames
        // would bring a second press.
        feed(frame(m, 12.345, true));
        feed(frame(m, 12.345, true));
        QCOMPARE(station.confirmPresses, 1);

        feed(frame(m, 0.4, false)); // a readable reading of the load leaving arms again
        QVERIFY(station.Nova_Pesagem);
    }

    void generic_malformed_frame_does_not_rearm_after_a_light_reading_data()
    {
        QTest::addColumn<bool>("pesando");
        QTest::newRow("weighing open") << true;
        QTest::newRow("idle") << false;
    }
    // The parser keeps its last weight when a frame is unreadable, here 0.4, which is below the
    // minimum of 1.0. Judging that old value again on a garbage frame would arm the station, with
    // a weighing open or idle.
    void generic_malformed_frame_does_not_rearm_after_a_light_reading()
    {
        QFETCH(bool, pesando);
        generic();
        station.Pesando = pesando;
        station.PesoMinimoBalanca = 1.0;
        acquisition->ComDataPacketBalancaPacket(frame(ScaleModel::Generic, 0.4, false));
        QVERIFY(station.Nova_Pesagem);
        station.Nova_Pesagem = false; // confirmed by hand meanwhile
        acquisition->ComDataPacketBalancaPacket(kGarbage);
        QVERIFY(!station.Nova_Pesagem);
    }
    // Layout values the station row can hold but no scale sends: the routine reads nothing from
    // them, or reads the frame as the layout says, never a weight that is no number.
    void fixed_extreme_layout_values_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("gross");
        QTest::addColumn<bool>("taken");
        // Held as int because the column values also include numbers built for the byte tests,
        // such as 258 and -254.
        const int menor = std::numeric_limits<qint16>::min();
        const int maior = std::numeric_limits<qint16>::max();
        const int toledo = int(ScaleModel::Toledo);
        const int lider = int(ScaleModel::Lider);
        const int digitron = int(ScaleModel::Digitron);
        QTest::newRow("toledo, decimals at the bottom") << toledo << "NUMERO_DECIMAIS" << menor << "" << false;
        QTest::newRow("toledo, decimals at the top") << toledo << "NUMERO_DECIMAIS" << maior << "" << false;
        QTest::newRow("lider, decimals at the bottom") << lider << "NUMERO_DECIMAIS" << menor << "" << false;
        QTest::newRow("lider, decimals at the top") << lider << "NUMERO_DECIMAIS" << maior << "" << false;
        QTest::newRow("digitron, decimals at the bottom") << digitron << "NUMERO_DECIMAIS" << menor << "" << false;
        // 258 and, in the next row, -254 both have 2 as their low byte. Cut down to a byte they
        // would match the real start code, so the full value has to be compared.
        QTest::newRow("toledo, start code beyond a byte") << toledo << "INICIO_STRING" << 2 + 256 << "" << false;
        QTest::newRow("toledo, negative start code") << toledo << "INICIO_STRING" << 2 - 256 << "" << false;
        QTest::newRow("lider, end code at the top") << lider << "FIM_STRING" << maior << "" << false;
        QTest::newRow("digitron, weight from before the frame") << digitron << "POSICOES_PESO" << menor << "" << false;
        QTest::newRow("digitron, weight beyond the frame") << digitron << "POSICOES_PESO" << maior << "" << false;
        // The length runs far past the end of the frame, so the field is simply what is left after
        // position 2, and the weight is read and taken as usual.
        QTest::newRow("digitron, weight over the rest of the frame") << digitron << "TAMANHO_STRING" << maior << "12.345" << true;
        QTest::newRow("digitron, negative length") << digitron << "TAMANHO_STRING" << -1 << "" << false;
        // With no stability character to find, the weight is still shown, but the reading counts
        // as unstable and is not taken.
        QTest::newRow("digitron, stability beyond the frame") << digitron << "POSICOES_ESTAB" << maior << "12.345" << false;
        QTest::newRow("digitron, stability before the frame") << digitron << "POSICOES_ESTAB" << menor << "12.345" << false;
    }
    void fixed_extreme_layout_values()
    {
        QFETCH(int, model);
        QFETCH(QString, column);
        QFETCH(int, value);
        QFETCH(QString, gross);
        QFETCH(bool, taken);
        const auto m = ScaleModel(model);
        FixedRoutineLayout layout = layoutFor(m);
        // Starts from the working layout of the model in the form of a station row, so that one
        // column at a time can be spoilt and the conversion in fromStationRow is tested along with
        // the routine.
        QVariantMap row{{QStringLiteral("BALANCA"), layout.balanca},
                        {QStringLiteral("CARACTER_ESTAB"), layout.caracterEstab},
                        {QStringLiteral("INICIO_STRING"), layout.inicioString},
                        {QStringLiteral("FIM_STRING"), layout.fimString},
                        {QStringLiteral("POSICOES_ESTAB"), layout.posicoesEstab},
                        {QStringLiteral("POSICOES_PESO"), layout.posicoesPeso},
                        {QStringLiteral("TAMANHO_STRING"), layout.tamanhoString},
                        {QStringLiteral("NUMERO_DECIMAIS"), layout.numeroDecimais}};
        // Replaces the value already stored under that key; the other columns keep their working
        // values.
        row.insert(column, value);
        acquisition = std::make_unique<WeightAcquisition>(station, FixedRoutineLayout::fromStationRow(row));
        TParametrizacaoPeriferico p;
        p.TipoRotinaBalanca = QStringLiteral("F");
        acquisition->setParametros(p);
        station.automatica = true;
        station.confirmDisarms = true;
        // Two equal stable frames take the weight where the layout allows it. The third comes
        // after the confirm has disarmed the station and must not add a press.
        for (int i = 0; i < 3; ++i)
            acquisition->LeituraFixa(frame(m, 12.345, true));
        QCOMPARE(station.gross, gross);
        QCOMPARE(station.edit2.has_value(), taken); // an unreadable or unstable frame is never taken
        QCOMPARE(station.confirmPresses, taken ? 1 : 0);
    }
};

KORVA_TEST(WeightAcquisitionTest)
#include "weight_acquisition_test.moc"
