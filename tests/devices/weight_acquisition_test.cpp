#include "devices/scale_simulator.h"
#include "devices/weight_acquisition.h"
#include "platform/formats.h"
#include "scripted_operator.h"
#include "test_registry.h"

#include <QtTest>
#include <stdexcept>

using namespace korva::devices;

namespace {

// The station's side of the acquisition, recording what the acquisition does to it.
struct FakeStation : WeighingStation {
    bool Pesando = true;
    bool Nova_Pesagem = true;
    double Peso_Gravar = 0;
    double PesoMinimoBalanca = 0;
    TareParts taras;
    double taraDisplay = 0;
    bool automatica = false;
    bool manual = false;
    bool checkBox2 = false;
    int modo = 0;
    bool leitor_usb = false;
    bool confirmThrows = false;

    QString gross;
    QString net;
    std::optional<NetColour> colour;
    std::optional<double> edit2;
    std::optional<bool> confirmEnabled;
    int confirmPresses = 0;
    std::optional<bool> readerBox;

    bool pesando() const override { return Pesando; }
    bool novaPesagem() const override { return Nova_Pesagem; }
    void setNovaPesagem(bool armed) override { Nova_Pesagem = armed; }
    void setPesoGravar(double v) override { Peso_Gravar = v; }
    double pesoGravar() const override { return Peso_Gravar; }
    double pesoMinimoBalanca() const override { return PesoMinimoBalanca; }
    TareParts tares() const override { return taras; }
    double taraExibida() const override { return taraDisplay; }
    bool pesagemAutomatica() const override { return automatica; }
    bool pesagemManual() const override { return manual; }
    bool leitorManual() const override { return checkBox2; }
    int modoEntrada() const override { return modo; }
    bool leitorUsb() const override { return leitor_usb; }
    void setLeitorUsb(bool v) override { leitor_usb = v; }
    void showGross(const QString& t) override { gross = t; }
    void showNet(const QString& t, NetColour c) override { net = t; colour = c; }
    void setWeightField(double w) override { edit2 = w; }
    void setConfirmEnabled(bool e) override { confirmEnabled = e; }
    void pressConfirm() override
    {
        ++confirmPresses;
        if (confirmThrows)
            throw std::runtime_error("falha no confirma");
    }
    void setReaderBox(bool checked) override { readerBox = checked; }
    void repaint() override {}
};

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
    return QString::fromLatin1(scaleFrame(model, weight, stable));
}

} // namespace

class WeightAcquisitionTest : public QObject {
    Q_OBJECT

    FakeStation station;
    std::unique_ptr<WeightAcquisition> acquisition;

    void generic(const TParametrizacaoPeriferico& p = genericParams())
    {
        acquisition = std::make_unique<WeightAcquisition>(station);
        acquisition->setParametros(p);
        acquisition->ConfigurarObjBalanca();
    }
    void fixed(ScaleModel model)
    {
        acquisition = std::make_unique<WeightAcquisition>(station);
        TParametrizacaoPeriferico p;
        p.TipoRotinaBalanca = QStringLiteral("F");
        acquisition->setParametros(p);
        acquisition->setFixedLayout(layoutFor(model));
    }

private Q_SLOTS:
    void init()
    {
        station = FakeStation{};
        korva::platform::Formats::setSeparators(u'.', u',');
    }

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
        QCOMPARE(station.confirmEnabled, std::optional<bool>(taken ? true : false));
    }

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
        acquisition->LeituraFixa(text);
        QVERIFY(station.gross.isEmpty());
        QVERIFY(!station.edit2);
        QVERIFY(!station.confirmEnabled);
    }

    void fixed_lider_reads_the_last_complete_frame()
    {
        fixed(ScaleModel::Lider);
        const QString two = frame(ScaleModel::Lider, 3.0, true) + frame(ScaleModel::Lider, 7.5, true)
                            + QStringLiteral("\x02  9,0");
        acquisition->LeituraFixa(two);
        QCOMPARE(station.gross, QStringLiteral("7.500"));
    }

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
};

KORVA_TEST(WeightAcquisitionTest)
#include "weight_acquisition_test.moc"
