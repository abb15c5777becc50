/*
 * Adapts the station core to the interface the weight acquisition works against. Calls become
 * reads and writes of state fields and controls, so no weighing data is kept in this class. A
 * confirm asked for by the acquisition goes on to the station's later parts. Except for repaint,
 * the methods dereference the core pointer unchecked, so setCore has to come first.
 */
#include "station/station_weighing.h"

#include "station/controls.h"
#include "station/station_core.h"

namespace korva::station {

bool StationWeighing::pesando() const { return m_core->state().Pesando; }
bool StationWeighing::novaPesagem() const { return m_core->state().Nova_Pesagem; }
void StationWeighing::setNovaPesagem(bool armed) { m_core->state().Nova_Pesagem = armed; }
void StationWeighing::setPesoGravar(double net) { m_core->state().Peso_Gravar = net; }
double StationWeighing::pesoGravar() const { return m_core->state().Peso_Gravar; }
double StationWeighing::pesoMinimoBalanca() const { return m_core->state().PesoMinimoBalanca; }

devices::TareParts StationWeighing::tares() const
{
    const ControlView& view = m_core->view();
    devices::TareParts parts;
    parts.tara = view.value(ctl::NumEdit1);
    parts.taraGancheira = view.value(ctl::edtTaraGancheira);
    parts.taraBalancim = view.value(ctl::edtTaraBalancim);
    // The container's tare comes from the state because setTaraRecipiente leaves its sum there.
    // These are the same four parts that StationCore::totalTara adds up.
    parts.taraRecipiente = m_core->state().vTaraTotalRecipiente;
    return parts;
}

// mostraTara writes this text with a leading minus, so a total of 2.5 is shown as "-2.500" and
// returned as -2.5. Text that is not a number gives 0.
double StationWeighing::taraExibida() const { return m_core->view().text(ctl::Label19).toDouble(); }

bool StationWeighing::pesagemAutomatica() const
{
    // A hidden box counts as unticked, so a tick left on it does not turn automatic weighing on.
    return m_core->view().visible(ctl::CheckBox1) && m_core->view().checked(ctl::CheckBox1);
}

bool StationWeighing::pesagemManual() const { return m_core->view().checked(ctl::ChkPesagemManual); }
bool StationWeighing::leitorManual() const { return m_core->view().checked(ctl::CheckBox2); }
int StationWeighing::modoEntrada() const { return m_core->modo(); }
bool StationWeighing::leitorUsb() const { return m_core->state().leitor_usb; }
void StationWeighing::setLeitorUsb(bool set) { m_core->state().leitor_usb = set; }
void StationWeighing::showGross(const QString& text) { m_core->view().setText(ctl::Label8, text); }

void StationWeighing::showNet(const QString& text, devices::NetColour colour)
{
    m_core->view().setText(ctl::Label22, text);
    const Colour cor = colour == devices::NetColour::Green ? Colour::Green
                       : colour == devices::NetColour::Red ? Colour::Red
                                                           : Colour::Yellow;
    m_core->view().setColour(ctl::Label22, cor);
}

void StationWeighing::setWeightField(double weight) { m_core->view().setValue(ctl::Edit2, weight); }
void StationWeighing::setConfirmEnabled(bool enabled) { m_core->view().setEnabled(ctl::B_Confirma, enabled); }
void StationWeighing::pressConfirm() { m_core->later().B_ConfirmaClickBalanca(); }

void StationWeighing::setReaderBox(bool checked)
{
    m_core->view().setChecked(ctl::CheckBox2, checked);
    m_core->CheckBox2Click();
}

void StationWeighing::repaint()
{
    if (onRepaint)
        onRepaint();
}

} // namespace korva::station
