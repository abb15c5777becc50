/*
 * Turns the chosen entry mode into the state of the weighing screen: which panels show, which
 * fields accept input, whether the scale is being read and whether the label reader is open.
 * cxRadioGroup1Click applies a mode and then presses the F1 button in code, so SpeedButton10Click
 * opens or closes the weighing and setLiga runs the matching scale routine. The controls
 * themselves hold the state: the caption of SpeedButton10 decides what the next press does, and a
 * disabled button ignores the press. Captions and enabled flags must therefore be set before the
 * click that depends on them.
 */
#include "station/station_core.h"

#include "devices/weight_acquisition.h"
#include "platform/operator_interaction.h"
#include "station/controls.h"

#include <QFile>

namespace korva::station {

namespace {

// ModoLeitorBalanca answers true to both helpers, so a rule for scales and a rule for readers both
// reach it.
bool usaBalanca(int modo) { return modo == ModoBalanca || modo == ModoLeitorBalanca; }
bool usaLeitor(int modo) { return modo == ModoLeitor || modo == ModoLeitorBalanca; }

// F1's caption tells whether the weighing is open. The rules keep it in the source language; the
// control view shows it translated (the marks keep it in the translation files).
const QString kAbrir = QStringLiteral(QT_TRANSLATE_NOOP("korva::station::TF_PesagemDesossaDetalhe", "F1-&Abrir"));
// Both captions are also compared or written as plain text in the function keys and the label
// reading, so a change here must be repeated there or F1 stops toggling.
const QString kEncerrar = QStringLiteral(QT_TRANSLATE_NOOP("korva::station::TF_PesagemDesossaDetalhe", "F1-E&ncerrar"));

} // namespace

// The table is indexed by the mode number, so its order must follow the numbering of the modes.
// Mode 2 gives 'L'; -1 or 4 falls back to 'B'.
QChar StationCore::valorModo(int modo)
{
    static const QChar valores[] = {u'B', u'M', u'L', u'A'};
    return modo >= 0 && modo < 4 ? valores[modo] : u'B';
}

QString StationCore::legendaModo(int modo)
{
    switch (modo) {
    case ModoManual:
        return QStringLiteral("Manual");
    case ModoLeitor:
        return QStringLiteral("Leitor");
    case ModoLeitorBalanca:
        return QStringLiteral("Leitor e Balança");
    default:
        return QStringLiteral("Balança");
    }
}

// Runs the click handler itself, so the panels, scale and reader are set up again even when the
// mode number stays the same.
void StationCore::setModo(int modo)
{
    m_view.setIndex(ctl::cxRadioGroup1, modo);
    cxRadioGroup1Click();
}

// A reader of type "L" types its label into Edit6 like a keyboard, which is why erroConfiguracao
// asks no port of it.
bool StationCore::tipoLeitorTeclado() const { return m_scales.parametros().TipoLeitor == u"L"; }

bool StationCore::confirmaManualOuPrix() const
{
    return m_view.checked(ctl::ChkPesagemManual) || m_scales.parametros().protocoloBalancaPrix == 1;
}

// With exactly one scale there is nothing to choose, so the list is shown greyed and locked.
// Outside the scale modes it is hidden and its other properties are left alone.
void StationCore::AtualizaComboBalanca()
{
    const bool visivel = usaBalanca(modo());
    m_view.setVisible(ctl::cmbBalanca, visivel);
    m_view.setVisible(ctl::lblBalanca, visivel);
    if (!visivel)
        return;
    const bool umaSo = m_scales.quantidadeBalancas() == 1;
    m_view.setEnabled(ctl::cmbBalanca, !umaSo);
    m_view.setColour(ctl::cmbBalanca, umaSo ? Colour::ButtonFace : Colour::Window);
}

// Returns the first configuration error found, or an empty text when the mode can run. The scale
// is tested before the reader: in ModoLeitorBalanca with both ports blank, serial communication
// "S" and TerminalSemPortaSerial at 0, only the scale's message is given.
QString StationCore::erroConfiguracao(int modo, const devices::TParametrizacaoPeriferico& p,
                                      const QString& nomeTerminal)
{
    QString erro;
    if (usaBalanca(modo) && p.balancaComunicacao == u"S" && p.PortaComunicacao.trimmed().isEmpty()
        && p.TerminalSemPortaSerial == 0)
        erro = QStringLiteral(". É necessário configurar a porta da Balança em Parâmetros de Produção!!");
    else if (usaBalanca(modo) && p.balancaComunicacao == u"I" && p.balancaIP.trimmed().isEmpty())
        erro = QStringLiteral(". É necessário configurar o IP da Balança em Parâmetros de Produção!!");
    else if (usaLeitor(modo) && p.PortaComunicacaoLeitor.trimmed().isEmpty() && p.TipoLeitor != u"L")
        erro = QStringLiteral(". É necessário configurar a porta do Leitor em Parâmetros de Produção!!");
    return erro.isEmpty() ? erro : QStringLiteral("Terminal: ") + nomeTerminal + erro;
}

void StationCore::cxRadioGroup1Click()
{
    const int mode = modo();
    const devices::TParametrizacaoPeriferico& p = m_scales.parametros();
    AtualizaComboBalanca();
    // Relies on AtualizaComboBalanca having just set the visibility, so a scale is selected only
    // in a mode that weighs with one.
    if (m_view.visible(ctl::cmbBalanca))
        m_scales.cmbBalancaClick(m_view.index(ctl::cmbBalanca));

    if (m_funcionario.PERMITE_PESAGEM_DESOSSA_MANUAL == 1) {
        if (mode == ModoBalanca || mode == ModoLeitor
            || (mode == ModoLeitorBalanca && m_funcionario.PESAGEM_DESOSSA_LEITOR == 0)) {
            m_view.setVisible(ctl::ChkPesagemManual, false);
            m_view.setChecked(ctl::ChkPesagemManual, false);
        } else if (mode == ModoLeitorBalanca && m_funcionario.PESAGEM_DESOSSA_LEITOR == 1
                   && m_state.versaoControleEstoque == 1) {
            m_view.setVisible(ctl::ChkPesagemManual, true);
        }
    }

    // On a configuration error only the tare panels and the container are brought up to date. The
    // reader is not opened and the weighing is not touched.
    const QString erro = erroConfiguracao(mode, p, m_list.nomeTerminal());
    if (!erro.isEmpty()) {
        platform::operatorInteraction().error(erro);
        habilitaPaineisTara(m_view.text(ctl::Edit3).trimmed());
        SugereRecipienteIndustrial();
        setTaraRecipiente();
        return;
    }

    m_view.setVisible(ctl::Panel_Etiqueta, false);
    m_view.setChecked(ctl::CheckBox2, false);
    // Must be set before the SpeedButton10Click calls below: it switches on their closed-lot
    // check, which manual mode skips.
    m_state.verifica_forma_entrada = mode != ModoManual;
    m_view.setVisible(ctl::pnlQtdManual, mode == ModoManual && m_funcionario.PERMITE_PESAGEM_DESOSSA_MANUAL == 1);
    m_view.setVisible(ctl::pnlTara, usaBalanca(mode));
    m_view.setEnabled(ctl::cbGancheira, usaBalanca(mode));
    if (!usaBalanca(mode))
        m_view.setChecked(ctl::cbGancheira, false);

    if (mode != ModoLeitor) {
        m_view.setVisible(ctl::pnlEnderecamento, mode == ModoBalanca || mode == ModoManual);
        if ((mode == ModoBalanca || mode == ModoManual) && p.TipoLeitor == u"S")
            m_scales.fecharLeitor();
        if (usaBalanca(mode)) {
            // With a scale file configured the b_Liga switch is offered. Without one the scale
            // list is refilled and returns to the first scale, or to no selection (-1) when there
            // are none.
            if (!m_state.arquivo_balanca.isEmpty()) {
                m_view.setVisible(ctl::b_Liga, true);
            } else {
                m_view.setVisible(ctl::b_Liga, false);
                m_view.setItems(ctl::cmbBalanca, m_scales.nomesBalancas());
                m_view.setIndex(ctl::cmbBalanca, m_scales.quantidadeBalancas() > 0 ? 0 : -1);
                m_scales.voltarPrimeiraBalanca();
                m_state.Pesando = false;
            }
        }
        if (mode == ModoLeitorBalanca) {
            m_view.setVisible(ctl::Panel_Etiqueta, true);
            m_scales.abrirLeitor();
        }
        else
            m_view.setVisible(ctl::btnOp, false);
        // An order moved with "L" brings its own product, and btnOp is shown again here after the
        // branch above may have hidden it.
        if (m_list.orderText("FORMA_MOVIMENTACAO") == u"L") {
            m_view.setText(ctl::Edit3, m_list.orderText("CODIGO_PRODUTO"));
            m_later.validaProduto();
            m_view.setVisible(ctl::btnOp, true);
            m_view.set(ctl::CheckBox2, Prop::Left, 281);
        }
        m_view.setEnabled(ctl::SpeedButton10, mode == ModoBalanca);
        if (mode == ModoManual) {
            m_view.setVisible(ctl::pnlPeso, false);
            m_view.setEnabled(ctl::SpeedButton10, true);
            // Manual mode has no scale, so even with the opening caption the click takes the
            // closing path, which unlocks Edit2 for typing, enables the confirm and disables this
            // button.
            m_view.setCaption(ctl::SpeedButton10, kAbrir);
            SpeedButton10Click();
            m_view.setChecked(ctl::cbGancheira, false);
        } else {
            m_view.setVisible(ctl::pnlPeso, true);
            // The closing caption makes the click end any open weighing and return to kAbrir. In
            // ModoLeitorBalanca the button was disabled just above, so the click does nothing; the
            // label reading opens the weighing later.
            m_view.setCaption(ctl::SpeedButton10, kEncerrar);
            SpeedButton10Click();
            m_view.setReadOnly(ctl::Edit2, true);
            m_view.setEnabled(ctl::B_Confirma, confirmaManualOuPrix());
        }
        const bool taraLivre = usaBalanca(mode) && !m_state.tara_fixa;
        m_view.setEnabled(ctl::NumEdit1, taraLivre);
        m_view.setEnabled(ctl::lblTaraCarretilha, taraLivre);
        m_view.setEnabled(ctl::edtTaraGancheira, taraLivre);
        m_view.setEnabled(ctl::lblTaraGancheira, taraLivre);
    } else {
        m_view.setVisible(ctl::pnlEnderecamento, false);
        m_view.setVisible(ctl::Panel_Etiqueta, true);
        m_view.setEnabled(ctl::CheckBox1, false);
        m_view.setEnabled(ctl::SpeedButton10, false);
        m_state.Pesando = false;
        m_view.setReadOnly(ctl::Edit2, true);
        m_view.setVisible(ctl::pnlPeso, false);
        m_view.setEnabled(ctl::b_Liga, false);
        setLiga(false);
        m_scales.abrirLeitor();
    }

    // A keyboard-type reader needs the typed entry on for good: the box is ticked, then hidden so
    // the operator cannot untick it, and CheckBox2Click is run by hand to enable and focus Edit6.
    if (usaLeitor(mode) && tipoLeitorTeclado()) {
        m_view.setChecked(ctl::CheckBox2, true);
        m_view.setVisible(ctl::CheckBox2, false);
        m_view.setVisible(ctl::Panel_Etiqueta, true);
        CheckBox2Click();
    }

    // Has the last word on B_Confirma, whatever the clicks above left it at.
    m_view.setEnabled(ctl::B_Confirma, mode == ModoManual || confirmaManualOuPrix());
    m_state.Nova_Pesagem = true;

    habilitaPaineisTara(m_view.text(ctl::Edit3).trimmed());
    SugereRecipienteIndustrial();
    setTaraRecipiente();
}

// F1 as a toggle. It opens only when the caption is kAbrir and the mode uses a scale; every other
// press that passes the checks closes the weighing.
void StationCore::SpeedButton10Click()
{
    if (!m_view.enabled(ctl::SpeedButton10))
        return;
    const int mode = modo();
    // Tested before the caption, so a closed lot ("A") stops a closing press too and disables the
    // station.
    if (m_state.verifica_forma_entrada && m_state.utiliza_controle_producao.toInt() != 1
        && m_list.orderText("SITUACAO") == u"A") {
        platform::operatorInteraction().warning(
            QStringLiteral("Não é possível abrir Pesagem! Lote de Matéria-Prima já encerrado! "));
        m_screen.desabilitarEstacao();
        return;
    }
    if (m_view.caption(ctl::SpeedButton10) == kAbrir && usaBalanca(mode)) {
        setLiga(true);
        m_view.setCaption(ctl::SpeedButton10, kEncerrar);
        m_view.setColour(ctl::SpeedButton10, Colour::Red);
        m_state.Pesando = true;
        return;
    }
    setLiga(false);
    m_view.setCaption(ctl::SpeedButton10, kAbrir);
    m_view.setColour(ctl::SpeedButton10, Colour::Green);
    m_state.Pesando = false;
    const bool gancheira = usaBalanca(mode)
                           || (mode == ModoManual && m_funcionario.PERMITE_PESAGEM_DESOSSA_MANUAL == 1);
    m_view.setEnabled(ctl::cbGancheira, gancheira);
    m_view.setEnabled(ctl::SpinGancheira, gancheira);
    // With typed weights, closing the weighing is what lets the operator enter one: Edit2 is
    // unlocked and focused, and F1 is disabled until the mode is applied again or a label reading
    // re-enables it.
    if (mode == ModoManual || m_view.checked(ctl::ChkPesagemManual)) {
        m_view.setReadOnly(ctl::Edit2, false);
        m_view.setEnabled(ctl::B_Confirma, true);
        m_view.setEnabled(ctl::SpeedButton10, false);
        m_view.focus(ctl::Edit2);
        m_view.setChecked(ctl::cbGancheira, false);
    }
}

// Runs b_LigaOn or b_LigaOff only on a real change, so repeated calls with the same value do not
// reset the weight fields.
void StationCore::setLiga(bool on)
{
    const bool era = m_view.checked(ctl::b_Liga);
    m_view.setChecked(ctl::b_Liga, on);
    if (on && !era)
        b_LigaOn();
    else if (!on && era)
        b_LigaOff();
}

void StationCore::b_LigaOn()
{
    if (!m_state.arquivo_balanca.isEmpty()) {
        // The three remembered weights start at 1, 2 and 3, so no two of them agree before real
        // readings replace them.
        m_state.ligou = 1;
        m_state.contador = 0;
        m_state.nPeso1 = 1;
        m_state.nPeso2 = 2;
        m_state.nPeso3 = 3;
        m_state.xleu_peso1 = false;
        m_state.xleu_peso2 = true;
    }
    m_view.focus(ctl::Edit2);
    m_view.setEnabled(ctl::B_Confirma, confirmaManualOuPrix());
    // Deletes a weight file left from before the switch-on, so that the next reading cannot come
    // from it.
    if (!m_state.arquivo_balanca.isEmpty() && QFile::exists(m_state.arquivo_balanca))
        QFile::remove(m_state.arquivo_balanca);
}

// Shows an empty scale: gross 0 and net minus the tare. With a total tare of 2.5, Edit2 and
// Label22 get -2.5 while Label8 gets 0.
void StationCore::b_LigaOff()
{
    const double tara = totalTara();
    m_view.setValue(ctl::Edit2, -tara);
    m_view.setText(ctl::Label8, devices::formatWeight(0));
    m_view.setColour(ctl::Label22, Colour::Red);
    m_view.setText(ctl::Label22, devices::formatWeight(-tara));
    m_view.setEnabled(ctl::B_Confirma, confirmaManualOuPrix());
    m_state.Nova_Pesagem = false;
}

// Stops the scale without the enabled and closed-lot checks of SpeedButton10Click and without
// unlocking Edit2, for keys that only move the focus.
void StationCore::desligaLeitura()
{
    setLiga(false);
    m_view.setCaption(ctl::SpeedButton10, kAbrir);
    m_view.setColour(ctl::SpeedButton10, Colour::Green);
    m_state.Pesando = false;
}

void StationCore::ChkPesagemManualClick()
{
    if (m_funcionario.PESAGEM_DESOSSA_LEITOR != 1)
        return;
    if (m_view.checked(ctl::ChkPesagemManual)) {
        m_view.setReadOnly(ctl::Edit2, false);
        m_view.setEnabled(ctl::B_Confirma, true);
        setLiga(false);
        m_view.setVisible(ctl::pnlPeso, false);
        m_state.Pesando = false;
    } else {
        m_view.setReadOnly(ctl::Edit2, true);
        setLiga(true);
        // Must follow setLiga(true), because b_LigaOn sets B_Confirma by confirmaManualOuPrix and
        // would leave it enabled when protocoloBalancaPrix is 1.
        m_view.setEnabled(ctl::B_Confirma, false);
        m_view.setVisible(ctl::pnlPeso, true);
        m_state.Pesando = true;
    }
}

// Opens or closes the typed-label field. Unticking clears the text only while Edit6 is enabled.
void StationCore::CheckBox2Click()
{
    if (m_view.checked(ctl::CheckBox2)) {
        m_view.setEnabled(ctl::Edit6, true);
        m_view.setColour(ctl::Edit6, Colour::Window);
        m_view.focus(ctl::Edit6);
    } else if (m_view.enabled(ctl::Edit6)) {
        m_view.setText(ctl::Edit6, QString());
        m_view.setEnabled(ctl::Edit6, false);
        m_view.setColour(ctl::Edit6, Colour::Menu);
    }
}

} // namespace korva::station
