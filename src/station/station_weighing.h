/*
 * Declares the adapter that lets the weight acquisition read and drive the station without
 * depending on StationCore or its controls. It is built without a core, which setCore supplies
 * before the weighing methods are used.
 */
#pragma once

#include "devices/weight_acquisition.h"

#include <functional>

namespace korva::station {

class StationCore;

// The station as the weight acquisition sees it: its state fields and its controls.
class StationWeighing : public devices::WeighingStation {
public:
    StationWeighing() = default;
    void setCore(StationCore& core) { m_core = &core; }

    bool pesando() const override;
    bool novaPesagem() const override;
    void setNovaPesagem(bool armed) override;
    void setPesoGravar(double net) override;
    double pesoGravar() const override;
    double pesoMinimoBalanca() const override;
    devices::TareParts tares() const override;
    double taraExibida() const override;
    bool pesagemAutomatica() const override;
    bool pesagemManual() const override;
    bool leitorManual() const override;
    int modoEntrada() const override;
    bool leitorUsb() const override;
    void setLeitorUsb(bool set) override;
    void showGross(const QString& text) override;
    void showNet(const QString& text, devices::NetColour colour) override;
    void setWeightField(double weight) override;
    void setConfirmEnabled(bool enabled) override;
    void pressConfirm() override;
    void setReaderBox(bool checked) override;
    void repaint() override;

    // Optional: repaint() does nothing while this is empty.
    std::function<void()> onRepaint;

private:
    // Borrowed, not owned: the core must stay alive for as long as the acquisition calls in here.
    StationCore* m_core = nullptr;
};

} // namespace korva::station
