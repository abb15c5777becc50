/*
 * Connects the station to its scales and its serial reader and keeps both in step with the
 * parameters of the chosen scale. StationScales holds the scale list, the parameters and the
 * channels; the acquisition works from the same parameters, so each method here that loads another
 * scale ends in syncAcquisition. abrir reads the list and parameters that the other calls rely on.
 * religarBalanca is built to be called repeatedly and reopens a dropped channel, while m_fechado
 * stops it once the station is closed.
 */
#include "station/station_devices.h"

#include "db/query.h"
#include "devices/rotinas.h"
#include "devices/t_balanca.h"
#include "platform/operator_interaction.h"
#include "station/control_view.h"
#include "station/controls.h"
#include "station/query_rows.h"

namespace korva::station {

StationDevices::StationDevices(int codigoEmpresa, const QString& nomeTerminal, devices::WeighingStation& station,
                               ControlView& view, std::function<bool()> permitePesagemAutomatica)
    : m_codigoEmpresa(codigoEmpresa), m_nomeTerminal(nomeTerminal), m_view(view),
      m_permitePesagemAutomatica(std::move(permitePesagemAutomatica)),
      m_scales(std::make_unique<devices::StationScales>(codigoEmpresa, nomeTerminal)),
      m_acquisition(std::make_unique<devices::WeightAcquisition>(
          station, devices::FixedRoutineLayout::fromStation(codigoEmpresa, nomeTerminal)))
{
    // Both objects must exist by now: the scales are connected to the acquisition that they feed.
    m_scales->conectar(*m_acquisition);
}

// Members are destroyed in reverse order, the acquisition before the scales, so the channels are
// closed while both still exist.
StationDevices::~StationDevices() { fechar(); }

void StationDevices::syncAcquisition()
{
    // Routine type G also needs its scale object configured, and that comes after the new
    // parameters are in place.
    m_acquisition->setParametros(m_scales->parametroPeriferico());
    if (m_scales->parametroPeriferico().TipoRotinaBalanca == u"G")
        m_acquisition->ConfigurarObjBalanca();
}

void StationDevices::abrir()
{
    // Cleared first, so that a station closed earlier can have its scale reopened and can be
    // closed again.
    m_fechado = false;
    m_scales->abrirQryBalanca();
    const auto& lista = m_scales->qryBalanca();
    const int item = lista.isEmpty() ? 0 : lista.first().ID_PARAMETRO_BALANCA_ITEM;
    m_scales->CriarListaDeBalancas();
    // The delimiters, the reader's port and the acquisition all take their values from the
    // parameters loaded here, so this call precedes them. With an empty scale list it loads item
    // 0.
    m_scales->carregarParametrizacao(item);
    m_scales->configurarDelimitadores(m_scales->parametroPeriferico());
    if (m_scales->parametroPeriferico().TerminalSemPortaSerial == 0)
        abrirLeitor();
    syncAcquisition();
}

int StationDevices::quantidadeBalancas() const { return int(m_scales->qryBalanca().size()); }

QStringList StationDevices::nomesBalancas() const
{
    QStringList nomes;
    for (const auto& row : m_scales->qryBalanca())
        nomes << row.DESCRICAO_BALANCA;
    return nomes;
}

const devices::TParametrizacaoPeriferico& StationDevices::parametros() const
{
    return m_scales->parametroPeriferico();
}

void StationDevices::cmbBalancaClick(int row)
{
    const devices::ScaleChoice choice = m_scales->cmbBalancaClick(row, m_permitePesagemAutomatica(), m_acquisition->objBalanca());
    // The fields of the choice are optional: an absent one leaves its control as it is, while one
    // that is present and false hides or unchecks it. The test asks for presence, the dereference
    // gives the value.
    if (choice.aguardandoPesagemVisible)
        m_view.setVisible(ctl::lblAguardandoPesagem, *choice.aguardandoPesagemVisible);
    if (choice.automaticVisible)
        m_view.setVisible(ctl::CheckBox1, *choice.automaticVisible);
    if (choice.automaticChecked)
        m_view.setChecked(ctl::CheckBox1, *choice.automaticChecked);
    syncAcquisition();
}

void StationDevices::voltarPrimeiraBalanca()
{
    if (m_scales->qryBalanca().isEmpty())
        return;
    m_scales->setCurrentRow(0);
    // The framer lets go of its channel before another scale's parameters are loaded, so nothing
    // from the former scale is framed while they change.
    m_scales->ComDataPacketBalanca().detach();
    m_scales->carregarParametrizacao(m_scales->qryBalanca().first().ID_PARAMETRO_BALANCA_ITEM);
    if (m_scales->parametroPeriferico().TerminalSemPortaSerial == 0)
        m_scales->ConfigurarCanalBalanca(m_scales->parametroPeriferico());
    syncAcquisition();
}

void StationDevices::abrirLeitor()
{
    const auto& p = m_scales->parametroPeriferico();
    if (p.TipoLeitor != u"S" || p.PortaComunicacaoLeitor.trimmed().isEmpty())
        return;
    // A port already open keeps its connection. Either way the buffers are cleared below, so that
    // codes read before this point are not taken for new ones.
    if (!m_portaLeitor.isConnected())
        devices::AbrirPortaLeitor(m_portaLeitor, m_pacoteLeitor, p);
    if (m_portaLeitor.isConnected())
        m_portaLeitor.clearBuffers();
}

void StationDevices::fecharLeitor()
{
    if (m_portaLeitor.isConnected())
        devices::FecharPorta(m_portaLeitor);
}

void StationDevices::configurarLeitor(const AskPortSettings& ask)
{
    const auto& p = m_scales->parametroPeriferico();
    if (p.TipoLeitor != u"S")
        return;
    fecharLeitor();
    // The configured port is only a first proposal: a name the port already has stays and is what
    // the operator is shown.
    if (m_portaLeitor.portName().isEmpty())
        m_portaLeitor.setPortName(p.PortaComunicacaoLeitor);
    if (const auto chosen = ask(m_portaLeitor.settings())) {
        m_portaLeitor.setSettings(*chosen);
        devices::GravarConfiguracaoPorta(m_portaLeitor, QString(), QString::fromLatin1(devices::kArquivoConfiguracaoPorta));
    }
    // The framer is set up before the port opens, so the first bytes are already split by the
    // configured start and stop strings. This also runs when the operator cancelled, as the port
    // closed above has to be opened again.
    m_pacoteLeitor.attach(&m_portaLeitor);
    m_pacoteLeitor.setStartString(p.StringInicioLeitor);
    m_pacoteLeitor.setStopString(p.StringFimLeitor);
    if (!devices::PortaSerialDisponivel(m_portaLeitor.portName()) || !m_portaLeitor.open()) {
        platform::operatorInteraction().warning(
            QStringLiteral("Porta de Comunicação \"%1\" não existe ou está indisponível.").arg(m_portaLeitor.portName()));
        return;
    }
    m_portaLeitor.clearBuffers();
}

bool StationDevices::balancaConectada() const
{
    if (m_scales->parametroPeriferico().balancaComunicacao == u"I")
        return m_scales->ssClientBalanca().isActive();
    return m_scales->ComPortBalanca() && m_scales->ComPortBalanca()->isConnected();
}

void StationDevices::religarBalanca()
{
    // A default QDeadlineTimer has already expired, so the first drop is handled at once.
    if (m_fechado || m_balancaEmprestada || balancaConectada() || !m_proximaReligacao.hasExpired())
        return;
    // The wait starts before the attempt, so a failed one counts too: after a failure at 0 ms,
    // calls at 500 and 1500 ms return at once and the next try comes from 2000 ms on.
    m_proximaReligacao.setRemainingTime(kReligarBalancaMs);
    const auto& p = m_scales->parametroPeriferico();
    if (p.TerminalSemPortaSerial != 0)
        return;
    if (p.balancaComunicacao == u"I") {
        devices::TcpChannel& canal = m_scales->ssClientBalanca();
        if (!canal.host().isEmpty() && canal.port() != 0) // opened once for this scale
            canal.open();
    } else if (devices::SerialChannel* porta = m_scales->ComPortBalanca()) {
        if (devices::PortaSerialDisponivel(porta->portName()) && porta->open())
            porta->clearBuffers();
    }
}

bool StationDevices::leitorConectado() const { return m_portaLeitor.isConnected(); }

void StationDevices::descartarNulosLeitor(bool descartar) { m_pacoteLeitor.setDiscardNull(descartar); }

void StationDevices::limparEntradaLeitor()
{
    // Goes through the framer's channel, which can be null when none is attached.
    if (devices::SerialChannel* porta = m_pacoteLeitor.channel())
        porta->clearBuffers();
}

bool StationDevices::pesoEstavel() const { return m_acquisition->objBalanca().PesoEstavel(); }

void StationDevices::fechar()
{
    if (m_fechado)
        return;
    // Set before the channels go down, so that a religarBalanca call from here on does not open
    // the scale again.
    m_fechado = true;
    m_scales->ComDataPacketBalanca().detach();
    for (devices::DeviceChannel* canal : m_scales->FListaDeBalanca())
        devices::FecharPorta(*canal);
    devices::FecharPorta(m_scales->ssClientBalanca());
    if (m_scales->ComPortBalanca())
        devices::FecharPorta(*m_scales->ComPortBalanca());
    m_pacoteLeitor.detach();
    fecharLeitor();
}

void StationDevices::solicitarPeso() { m_scales->solicitarPeso(); }

} // namespace korva::station
