/*
 * Maps the station's keys to its actions and reports whether a key was consumed. Keys that move to
 * a selection field first stop the scale through desligaLeitura, while F1, F5 and F10 run the
 * open, confirm and reversal actions. The work itself is done by the other StationCore methods and
 * the later-attached operations.
 */
#include "station/station_core.h"

#include "platform/operator_interaction.h"
#include "station/controls.h"

namespace korva::station {

namespace {

// Compares only Ctrl, Alt and Shift, so a keypad flag does not spoil the match, while an extra
// Shift does.
bool only(Qt::KeyboardModifiers modifiers, Qt::KeyboardModifiers wanted)
{
    return (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) == wanted;
}

} // namespace

bool StationCore::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // With the order closed ("A") no key is consumed, not even F1.
    if (m_list.orderText("SITUACAO") == u"A")
        return false;
    // The Ctrl combinations come before the switch because F2 and F3 there ignore modifiers. If
    // Edit4 cannot take the focus, Ctrl+F2 falls through and acts as F2.
    if (key == Qt::Key_F2 && only(modifiers, Qt::ControlModifier) && m_view.canFocus(ctl::Edit4)) {
        m_view.focus(ctl::Edit4);
        return true;
    }
    if (key == Qt::Key_F3 && only(modifiers, Qt::ControlModifier) && m_view.canFocus(ctl::Edit3)) {
        m_view.focus(ctl::Edit3);
        return true;
    }
    auto focaDesligado = [this](const QString& control) {
        desligaLeitura();
        m_view.focus(control);
    };
    switch (key) {
    case Qt::Key_F1:
        SpeedButton10Click();
        return true;
    case Qt::Key_F2:
        focaDesligado(ctl::Edit3);
        return true;
    case Qt::Key_F3:
        focaDesligado(ctl::cmbEspecie);
        return true;
    case Qt::Key_F4:
        focaDesligado(ctl::cmbTipificacao);
        return true;
    case Qt::Key_F5:
        // A pending confirm is accepted even while the button is disabled.
        if (m_view.enabled(ctl::B_Confirma) || m_later.confirmaPendente())
            m_later.B_ConfirmaClick();
        return true;
    case Qt::Key_F6:
        focaDesligado(ctl::cmbQualidade);
        return true;
    case Qt::Key_F7:
        m_view.focus(ctl::Edit2);
        return true;
    case Qt::Key_F8:
        SpeedButton4Click(true);
        return true;
    case Qt::Key_F9:
        SpeedButton2Click(true);
        return true;
    case Qt::Key_F10:
        if (only(modifiers, Qt::AltModifier)) {
            if (m_view.enabled(ctl::btnEstornoEtiqueta))
                m_later.estornaEtiqueta();
        }
        else if (m_view.enabled(ctl::btnUltima))
            m_later.estornaUltimaPesagem();
        return true;
    case Qt::Key_F11:
        focaDesligado(ctl::Edit4);
        return true;
    case Qt::Key_F12:
        if (only(modifiers, Qt::AltModifier)) {
            b_pararClick();
        } else {
            // The tick is changed in code, so its handler has to be called by hand to enable or
            // clear Edit6.
            m_view.setChecked(ctl::CheckBox2, !m_view.checked(ctl::CheckBox2));
            CheckBox2Click();
        }
        return true;
    case Qt::Key_E:
        if (only(modifiers, Qt::ControlModifier | Qt::ShiftModifier)
            && (modo() == ModoLeitor || modo() == ModoLeitorBalanca)) {
            const auto codigo = platform::operatorInteraction().prompt(
                QStringLiteral("Entrada da Desossa - Código de Barras"), QStringLiteral("Código de Barras:"));
            if (codigo && !codigo->trimmed().isEmpty())
                m_later.LerCodigoBarraAcumulado(codigo->trimmed());
            return true;
        }
        return false;
    default:
        return false;
    }
}

void StationCore::b_pararClick()
{
    if (!m_view.visible(ctl::pnlParar))
        return;
    // Pressed only while the weighing is open; with the other caption the same click would open it
    // just before the stop is recorded.
    if (m_view.caption(ctl::SpeedButton10) == u"F1-E&ncerrar")
        SpeedButton10Click();
    m_screen.informaParada(m_list.idTabelaPcp());
    m_screen.abrirParada(m_list.idTabelaPcp());
}

} // namespace korva::station
