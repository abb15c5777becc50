#pragma once

#include <optional>

#include "devices/device_channel.h"
#include "devices/station_scales.h"
#include "devices/weight_acquisition.h"
#include "station/scale_side.h"

#include <QDeadlineTimer>

#include <functional>
#include <memory>

namespace korva::station {

class ControlView;

// The station's real devices: the scale list and channels of StationScales, the weight
// acquisition fed by them, and reader 1's serial port with its packet framer.
class StationDevices : public ScaleSide {
public:
    // `permitePesagemAutomatica`: whether the user may weigh automatically (asked when a scale is chosen).
    StationDevices(int codigoEmpresa, const QString& nomeTerminal, devices::WeighingStation& station,
                   ControlView& view, std::function<bool()> permitePesagemAutomatica);
    ~StationDevices() override;

    void abrir() override;
    int quantidadeBalancas() const override;
    QStringList nomesBalancas() const override;
    const devices::TParametrizacaoPeriferico& parametros() const override;
    void cmbBalancaClick(int row) override;
    void voltarPrimeiraBalanca() override;
    void abrirLeitor() override;
    void fecharLeitor() override;
    // "&Leitor": a serial reader's port closed (its settings kept in PORT.INI), set up by the
    // operator through `ask` (nothing changes when it returns nothing), stored in PORT.INI and
    // opened again with its buffers cleared.
    using AskPortSettings = std::function<std::optional<devices::SerialSettings>(const devices::SerialSettings&)>;
    void configurarLeitor(const AskPortSettings& ask);
    bool balancaConectada() const override;
    // The chosen scale's channel opened again when it dropped (the scale switched off, its network
    // or cable cut), at most once every kReligarBalancaMs while the station is open.
    void religarBalanca();
    // While another screen holds the scale (the raw-material return), it is not opened again here.
    void emprestarBalanca(bool emprestada) { m_balancaEmprestada = emprestada; }
    static constexpr int kReligarBalancaMs = 2000;
    bool leitorConectado() const override;
    void descartarNulosLeitor(bool descartar) override;
    void limparEntradaLeitor() override;
    bool pesoEstavel() const override;
    void solicitarPeso() override;
    void fechar() override;

    devices::StationScales& scales() { return *m_scales; }
    devices::WeightAcquisition& acquisition() { return *m_acquisition; }
    devices::PacketReader& leitor() { return m_pacoteLeitor; }

private:
    void syncAcquisition();

    int m_codigoEmpresa;
    QString m_nomeTerminal;
    ControlView& m_view;
    std::function<bool()> m_permitePesagemAutomatica;
    std::unique_ptr<devices::StationScales> m_scales;
    std::unique_ptr<devices::WeightAcquisition> m_acquisition;
    devices::SerialChannel m_portaLeitor;
    devices::PacketReader m_pacoteLeitor;
    bool m_fechado = false;
    bool m_balancaEmprestada = false;
    QDeadlineTimer m_proximaReligacao;
};

} // namespace korva::station
