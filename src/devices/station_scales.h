#pragma once

#include "devices/device_channel.h"
#include "devices/parametrizacao_periferico.h"

#include <QList>
#include <QObject>
#include <QVariant>
#include <optional>
#include <vector>

namespace korva::devices {

class TBalanca;
class WeightAcquisition;

// One row of the station's scale list, the default scale first.
struct ScaleListRow {
    QString DESCRICAO_BALANCA;
    QVariant ID_BALANCA;
    int ID_PARAMETRO_BALANCA_ITEM = 0;
    QString PORTA;
    QVariant ID_PARAMETRO_BALANCA;
    QVariant INDICE; // rank of the item's endpoint among the station's distinct endpoints
    int PADRAO = 0;
};

// The station's scale list (items whose model exists).
QList<ScaleListRow> consultarBalancas(int codigoEmpresa, const QString& nomeEstacao);

// What choosing a scale asks of the station's controls; unset members leave a control alone.
struct ScaleChoice {
    std::optional<bool> aguardandoPesagemVisible; // lblAguardandoPesagem
    std::optional<bool> automaticVisible;         // CheckBox1 shown
    std::optional<bool> automaticChecked;         // CheckBox1 ticked
};

// The scale side of the weighing station: its list of scales, one channel per distinct port,
// the current scale's serial port with its packet framer, and the TCP client.
class StationScales : public QObject {
    Q_OBJECT
public:
    StationScales(int codigoEmpresa, QString nomeEstacao, QObject* parent = nullptr);

    // Opens qryBalanca; the first row becomes current.
    void abrirQryBalanca();
    const QList<ScaleListRow>& qryBalanca() const { return m_qryBalanca; }
    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row) { m_currentRow = row; }
    // cmbBalanca is disabled when the station has exactly one scale.
    bool cmbBalancaEnabled() const { return m_qryBalanca.size() != 1; }

    TParametrizacaoPeriferico& parametroPeriferico() { return m_parametroPeriferico; }
    // Reloads parametroPeriferico for the item (0 = the station's default).
    void carregarParametrizacao(int idItemBalanca);

    void CriarListaDeBalancas();
    const std::vector<DeviceChannel*>& FListaDeBalanca() const { return m_lista; }
    bool listaCriada() const { return m_listaCriada; }

    // The operator chose the scale of the row.
    ScaleChoice cmbBalancaClick(int row, bool permitePesagemAutomatica, TBalanca& objBalanca);
    void ConfigurarCanalBalanca(TParametrizacaoPeriferico& parametros);

    SerialChannel* ComPortBalanca() const { return m_comPortBalanca; }
    TcpChannel& ssClientBalanca() { return m_ssClientBalanca; }
    PacketReader& ComDataPacketBalanca() { return m_comDataPacketBalanca; }
    // Sets the framer's start and stop strings from the parameter set.
    void configurarDelimitadores(const TParametrizacaoPeriferico& parametros);

    // Routes serial packets and TCP reads of the scale to the acquisition.
    void conectar(WeightAcquisition& acquisition);
    // Writes the capture-protocol read command to the scale's serial port when it is connected.
    void solicitarPeso();

private:
    SerialChannel* serialNaPosicao(const QVariant& indice) const;

    int m_codigoEmpresa;
    QString m_nomeEstacao;
    QList<ScaleListRow> m_qryBalanca;
    int m_currentRow = -1;
    TParametrizacaoPeriferico m_parametroPeriferico;
    std::vector<DeviceChannel*> m_lista;
    bool m_listaCriada = false;
    SerialChannel m_portaInicial;
    SerialChannel* m_comPortBalanca = &m_portaInicial;
    TcpChannel m_ssClientBalanca;
    PacketReader m_comDataPacketBalanca;
};

} // namespace korva::devices
