/*
 * Stands in for the weighing station so that a test can drive an acquisition without a screen. The
 * test sets plain fields, the overrides hand them to the acquisition as the station's answers, and
 * what the acquisition shows or changes lands in other fields for the test to read. The armed
 * flag, the weight to record and the USB reader flag go both ways: a setter writes them and the
 * matching getter returns them.
 */
#pragma once

#include "devices/weight_acquisition.h"

#include <QString>
#include <optional>
#include <stdexcept>

namespace korva::test {

// The station's side of the acquisition, recording what the acquisition does to it.
struct FakeStation : devices::WeighingStation {
    bool Pesando = true;
    bool Nova_Pesagem = true;
    double Peso_Gravar = 0;
    double PesoMinimoBalanca = 0;
    devices::TareParts taras;
    double taraDisplay = 0;
    bool automatica = false;
    bool manual = false;
    bool checkBox2 = false;
    int modo = 0;
    bool leitor_usb = false;
    bool confirmThrows = false;
    // Confirming records the weighing and disarms the scale, as the station's confirm does.
    bool confirmDisarms = false;

    QString gross;
    QString net;
    // This and the other optionals stay empty until the acquisition sets them, so a test can tell
    // a call that never came from one that passed false or zero.
    std::optional<devices::NetColour> colour;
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
    devices::TareParts tares() const override { return taras; }
    double taraExibida() const override { return taraDisplay; }
    bool pesagemAutomatica() const override { return automatica; }
    bool pesagemManual() const override { return manual; }
    bool leitorManual() const override { return checkBox2; }
    int modoEntrada() const override { return modo; }
    bool leitorUsb() const override { return leitor_usb; }
    void setLeitorUsb(bool v) override { leitor_usb = v; }
    void showGross(const QString& t) override { gross = t; }
    void showNet(const QString& t, devices::NetColour c) override { net = t; colour = c; }
    void setWeightField(double w) override { edit2 = w; }
    void setConfirmEnabled(bool e) override { confirmEnabled = e; }
    void pressConfirm() override
    {
        // Counted before the throw, so a failed confirm still shows as a press. With confirmThrows
        // set the scale stays armed, even if confirmDisarms is set too.
        ++confirmPresses;
        if (confirmThrows)
            throw std::runtime_error("falha no confirma");
        if (confirmDisarms)
            Nova_Pesagem = false;
    }
    void setReaderBox(bool checked) override { readerBox = checked; }
    void repaint() override {}
};

} // namespace korva::test
