/*
 * Works out the tare of a weighing and keeps the tare and net displays in step with it. The
 * trolley, the hook rack, the container with its varas and the balancim each add a part to the
 * total. Company parameters and product data fill these parts, and the operator can type over the
 * fields that are enabled. The container panel takes the place of the trolley and hook rack tares.
 * The handlers at the end decide when a typed weight or a finished rack reading leads to the
 * confirm.
 */
#include "station/station_core.h"

#include "db/query.h"
#include "devices/weight_acquisition.h"
#include "platform/operator_interaction.h"
#include "station/controls.h"
#include "station/query_rows.h"

namespace korva::station {

using db::Query;

namespace {

QString tres(double value) { return QString::number(value, 'f', 3); }

void recusaTaraNegativa(const QString& texto)
{
    platform::Message message;
    message.kind = platform::MessageKind::MessageWindow;
    message.text = texto;
    message.fontSize = 20;
    message.buttons = {platform::Answer::Ok};
    platform::operatorInteraction().show(message);
}

void exibirMensagem(const QString& texto, int fonte)
{
    platform::Message message;
    message.kind = platform::MessageKind::MessageWindow;
    message.text = texto;
    message.fontSize = fonte;
    platform::operatorInteraction().show(message);
}

} // namespace

// Sums the trolley, hook rack and balancim fields and the container tare held in the state: 12.5 +
// 3 + 0 + 0 gives 15.5. Visibility is not looked at, so a part that no longer applies has to be
// set to zero, as setTaraRecipiente does with the trolley and hook rack.
double StationCore::totalTara() const
{
    return m_view.value(ctl::NumEdit1) + m_view.value(ctl::edtTaraGancheira) + m_state.vTaraTotalRecipiente
           + m_view.value(ctl::edtTaraBalancim);
}

// The minus belongs to the text: a total of 15.5 is written as "-15.500", and whoever reads
// Label19 as a number gets a negative value.
void StationCore::mostraTara()
{
    m_view.setText(ctl::Label19, QStringLiteral("-") + tres(totalTara()));
}

// Takes the gross from its display, so a gross of 100 with a tare of 15.5 leaves 84.5. Text that
// is not a number counts as 0, and the net is then minus the tare.
void StationCore::mostraLiquido()
{
    const double bruto = m_view.text(ctl::Label8).toDouble();
    m_view.setText(ctl::Label22, devices::formatWeight(bruto - totalTara()));
}

// Writes the net as if the scale were empty: the gross in Label8 is ignored until mostraLiquido or
// edtTaraGancheiraExit brings it back in.
void StationCore::liquidoComoMenosTara()
{
    mostraTara();
    m_view.setText(ctl::Label22, QStringLiteral("-") + tres(totalTara()));
}

// Loads the company's fixed tares into the trolley and hook rack fields and locks them when the
// flag is 1. Without the flag, or without a parameter row, the fields keep their values and stay
// open for typing.
void StationCore::CarregaTaraFixa()
{
    // With the container panel shown the trolley and hook rack tares do not apply, so their
    // remembered values go to zero. The fields and tara_fixa stay as they are.
    if (m_view.visible(ctl::pnlRecipienteIndustrial)) {
        m_state.tara_carretilha_produto = 0;
        m_state.tara_gancheira_produto = 0;
        return;
    }
    // Cleared ahead of the query so that a company without a parameter row ends up with no fixed
    // tare.
    m_state.tara_fixa = false;
    Query query(QStringLiteral(" SELECT /*PRG #5107*/ TARA_FIXA_DESOSSA, TARA_CARRETILHA, TARA_GANCHEIRA"
                               "    FROM KORVA_PCP.Parametros   WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    query.bind(QStringLiteral("CODIGO_EMPRESA"), m_list.codigoEmpresa());
    const Row row = fetchRow(query);
    if (!row.isEmpty()) {
        const bool fixa = row.value(QStringLiteral("TARA_FIXA_DESOSSA")).toInt() == 1;
        if (fixa) {
            m_view.setValue(ctl::NumEdit1, row.value(QStringLiteral("TARA_CARRETILHA")).toDouble());
            m_view.setValue(ctl::edtTaraGancheira, row.value(QStringLiteral("TARA_GANCHEIRA")).toDouble());
        }
        m_state.tara_fixa = fixa;
        m_view.setEnabled(ctl::NumEdit1, !fixa);
        m_view.setEnabled(ctl::edtTaraGancheira, !fixa);
    } else {
        m_view.setEnabled(ctl::NumEdit1, true);
        m_view.setEnabled(ctl::edtTaraGancheira, true);
    }
    // Read from the fields, not from the row, so that a tare already typed is remembered as well
    // as one just loaded.
    m_state.tara_carretilha_produto = m_view.value(ctl::NumEdit1);
    m_state.tara_gancheira_produto = m_view.value(ctl::edtTaraGancheira);
}

// For the trolley and the hook rack alike, the product's own tare wins when it is above zero, then
// the company parameter if tares are fixed, and otherwise the field keeps its value. A product
// tare of 3 beats a parameter of 5; with a product tare of 0 the field becomes 5 only while
// tara_fixa is set.
void StationCore::aplicaTarasProduto(const Row& produto)
{
    if (m_view.visible(ctl::pnlRecipienteIndustrial))
        return;
    if (m_view.visible(ctl::NumEdit1)) {
        const double tara = produto.value(QStringLiteral("TARA_CARRETILHA")).toDouble();
        if (tara > 0)
            m_view.setValue(ctl::NumEdit1, tara);
        else if (m_state.tara_fixa)
            m_view.setValue(ctl::NumEdit1, ParametroProducao(QStringLiteral("TARA_CARRETILHA")));
        // Remembered for cbGancheiraClick, which copies it into the hook rack field when the rack
        // is ticked.
        m_state.vTaraCarretilha = m_view.value(ctl::NumEdit1);
    }
    m_state.vTaraBalancim = produto.value(QStringLiteral("TARA_BALANCIM")).toDouble();
    // Reads vTaraBalancim, which therefore has to be set first. It also leaves the net display at
    // minus the tare, and the mostraLiquido call below puts the gross back into it.
    chkBalancimClick();
    if (m_view.visible(ctl::edtTaraGancheira)) {
        const double tara = produto.value(QStringLiteral("TARA_GANCHEIRA")).toDouble();
        if (tara > 0)
            m_view.setValue(ctl::edtTaraGancheira, tara);
        else if (m_state.tara_fixa)
            m_view.setValue(ctl::edtTaraGancheira, ParametroProducao(QStringLiteral("TARA_GANCHEIRA")));
    }
    mostraTara();
    mostraLiquido();
    m_state.tara_carretilha_produto = m_view.value(ctl::NumEdit1);
    m_state.tara_gancheira_produto = m_view.value(ctl::edtTaraGancheira);
}

// Switches between two panels that exclude each other. The container panel needs a product flagged
// 1 and a mode other than ModoLeitor; an unknown product gives an empty row, whose flag reads as
// 0, and so gets the hook rack panel.
void StationCore::habilitaPaineisTara(const QString& vCodigoProduto)
{
    // NULLIF turns a blank code into null, which matches no product, where casting an empty text
    // to numeric would raise an error.
    Query query(QStringLiteral("Select /*PRG #5107*/ p.utiliza_recipiente_industrial, p.tara_vara from korva_ven.produto p\n"
                               " where p.codigo_produto = CAST(NULLIF(:CODIGO_PRODUTO, '') AS numeric)"));
    query.bind(QStringLiteral("CODIGO_PRODUTO"), vCodigoProduto.trimmed());
    const Row produto = fetchRow(query);
    if (produto.value(QStringLiteral("UTILIZA_RECIPIENTE_INDUSTRIAL")).toInt() != 1 || modo() == ModoLeitor) {
        m_view.setVisible(ctl::pnlRecipienteIndustrial, false);
        m_view.setVisible(ctl::pnlTaraGancheira, true);
        m_state.vtaraVara = 0;
        return;
    }
    m_view.setVisible(ctl::pnlTaraGancheira, false);
    m_view.setVisible(ctl::pnlRecipienteIndustrial, true);
    Query recipientes(QStringLiteral("select /*PRG #5107*/ r.codigo, r.descricao, r.peso, r.id_recipiente_industrial\n"
                                     "  from korva_pcp.recipiente_industrial r order by r.codigo"));
    m_recipientes = fetchRows(recipientes);
    m_view.setItems(ctl::cmbRecipienteIndustrial, columnTexts(m_recipientes, QStringLiteral("DESCRICAO")));
    // The index may come from an earlier, longer list. With three rows an index of 3 falls back to
    // 0, and with no rows the choice becomes -1.
    if (m_view.index(ctl::cmbRecipienteIndustrial) < 0 || m_view.index(ctl::cmbRecipienteIndustrial) >= m_recipientes.size())
        m_view.setIndex(ctl::cmbRecipienteIndustrial, m_recipientes.isEmpty() ? -1 : 0);
    // Needed before setTaraRecipiente, which multiplies it by the number of varas.
    m_state.vtaraVara = produto.value(QStringLiteral("TARA_VARA")).toDouble();
    setTaraRecipiente();
}

// Recomputes the container tare as varas times the tare of one vara, plus the weight of the chosen
// container: 4 varas of 1.5 and a container of 20 give 6 + 20 = 26. The trolley and hook rack
// fields are zeroed because totalTara would add them on top. With the panel hidden or no
// containers loaded, the container part and the vara count go to zero and the other tares stay.
void StationCore::setTaraRecipiente()
{
    const int escolhido = m_view.index(ctl::cmbRecipienteIndustrial);
    double peso = 0;
    if (!m_recipientes.isEmpty() && m_view.visible(ctl::pnlRecipienteIndustrial)) {
        // With no container chosen the index is -1 and peso stays 0, so the varas alone make up
        // the tare.
        if (escolhido >= 0 && escolhido < m_recipientes.size())
            peso = m_recipientes.at(escolhido).value(QStringLiteral("PESO")).toDouble();
        const double varas = m_view.value(ctl::edtVaras);
        m_state.vTaraTotalVara = varas * m_state.vtaraVara;
        m_state.vTaraTotalRecipiente = m_state.vTaraTotalVara + peso;
        m_view.setValue(ctl::NumEdit1, 0);
        m_view.setValue(ctl::edtTaraGancheira, 0);
    } else {
        m_state.vTaraTotalRecipiente = 0;
        m_state.vTaraTotalVara = 0;
        m_view.setValue(ctl::edtVaras, 0);
    }
    m_view.setCaption(ctl::lblTaraCarrinho, tres(peso));
    m_view.setCaption(ctl::lblTaraVara, tres(m_state.vTaraTotalVara));
    m_view.setCaption(ctl::lblTaraTotalRecipiente, tres(peso + m_state.vTaraTotalVara));
    // The net of a weighing is the gross minus the tare display: it shows the whole tare, so that
    // a trolley or hook rack without a container still counts after a mode switch.
    mostraTara();
}

// Proposes the container and vara count used in the latest weighing of the same product on the
// same production line. The date filter compares whole days against the database's clock, so a
// weighing from yesterday proposes nothing, and the highest weighing id counts as the latest.
void StationCore::SugereRecipienteIndustrial()
{
    if (!m_view.visible(ctl::pnlRecipienteIndustrial))
        return;
    Query query(QStringLiteral(
        "SELECT /*PRG #5107*/ PD.ID_RECIPIENTE_INDUSTRIAL, PD.QTDE_VARA\n"
        "  FROM KORVA_PEC.PESAGEM_DESOSSA PD\n"
        "  JOIN KORVA_PCP.ORDEM_PRODUCAO O ON O.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO\n"
        "  JOIN KORVA_PCP.TABELA_PCP T ON T.ID_TABELA_PCP = O.ID_TABELA_PCP\n"
        "  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO\n"
        " WHERE P.CODIGO_PRODUTO = CAST(NULLIF(:CODIGO_PRODUTO, '') AS numeric)\n"
        "   AND T.ID_LINHA_PRODUCAO = CAST(:ID_LINHA_PRODUCAO AS numeric)\n"
        "   AND date_trunc('day', PD.DATA_MOVIMENTO) >= CAST(clock_timestamp() AS date)\n"
        " ORDER BY PD.ID_PESAGEM_DESOSSA DESC LIMIT 1"));
    query.bind(QStringLiteral("CODIGO_PRODUTO"), m_view.text(ctl::Edit3).trimmed())
        .bind(QStringLiteral("ID_LINHA_PRODUCAO"), m_list.idLinhaProducao());
    const Row ultima = fetchRow(query);
    // Null both when no weighing was found and when the one found had no container; in either case
    // the vara count is left alone too.
    const QVariant recipiente = ultima.value(QStringLiteral("ID_RECIPIENTE_INDUSTRIAL"));
    if (recipiente.isNull())
        return; // the container list stays on its current row
    m_view.setValue(ctl::edtVaras, ultima.value(QStringLiteral("QTDE_VARA")).toDouble());
    // The rows are matched by id because the weighing holds no list position. An id that is not in
    // the loaded list leaves the current choice, although the vara count has already been
    // replaced.
    for (int i = 0; i < m_recipientes.size(); ++i)
        if (m_recipientes[i].value(QStringLiteral("ID_RECIPIENTE_INDUSTRIAL")).toDouble() == recipiente.toDouble())
            m_view.setIndex(ctl::cmbRecipienteIndustrial, i);
}

// Refuses a negative trolley tare: v_erro is raised, false is returned and the displays keep their
// old values. Zero is accepted.
bool StationCore::NumEdit1Exit()
{
    if (m_view.value(ctl::NumEdit1) < 0) {
        recusaTaraNegativa(QStringLiteral("Valor da tara carretilha não pode ser menor que zero!"));
        TocarSom(1);
        // Fixed tares disable this field, so focus goes back to it only when it can be typed in.
        if (m_view.enabled(ctl::NumEdit1))
            m_view.focus(ctl::NumEdit1);
        m_state.v_erro = true;
        return false;
    }
    if (m_view.enabled(ctl::cmbEspecie))
        m_view.focus(ctl::Edit3);
    mostraTara();
    mostraLiquido();
    return true;
}

// Refuses a negative hook rack tare as NumEdit1Exit does for the trolley. A valid one also puts
// the new net into the weight field Edit2, a step the trolley's handler does not take.
bool StationCore::edtTaraGancheiraExit()
{
    if (m_view.value(ctl::edtTaraGancheira) < 0) {
        recusaTaraNegativa(QStringLiteral("Valor da tara gancheira não pode ser menor que zero!"));
        TocarSom(1);
        if (m_view.enabled(ctl::edtTaraGancheira))
            m_view.focus(ctl::edtTaraGancheira);
        m_state.v_erro = true;
        return false;
    }
    if (!m_view.visible(ctl::pnlRecipienteIndustrial))
        mostraTara();
    const double liquido = m_view.text(ctl::Label8).toDouble() - totalTara();
    // Pads with zeros to eight characters, sign included: 84.5 becomes "0084.500" and -15.5
    // becomes "-015.500".
    m_view.setText(ctl::Label22, QString::asprintf("%08.3f", liquido));
    m_view.setValue(ctl::Edit2, liquido);
    return true;
}

// Applies the state of the hook rack box to the piece count, the tare field and the displays. The
// alterandoGancheira flag keeps a change of the box made in here from running the handler again
// inside itself, so it must be cleared on the way out.
void StationCore::cbGancheiraClick()
{
    if (m_state.alterandoGancheira)
        return;
    m_state.alterandoGancheira = true;
    bool marcado = m_view.checked(ctl::cbGancheira);
    // LerEtiquetaRastreabilidade depends on this box while it collects a rack's labels, so the box
    // is put back to its former state. The steps after this branch then run with the restored
    // value.
    if (resumoLeituraAberto) {
        exibirMensagem(QStringLiteral("Está iniciado a leitura de Etiquetas da Rastreabilidade!\r"
                                      "Termine esse processo para poder alterar a gancheira!"),
                       25);
        marcado = !marcado;
        m_view.setChecked(ctl::cbGancheira, marcado);
    } else {
        m_view.setEnabled(ctl::SpinGancheira, marcado);
        // Without a rack the count goes back to a single piece, and the count control is locked by
        // the line above.
        if (!marcado)
            m_view.setValue(ctl::SpinGancheira, 1);
    }
    m_view.setVisible(ctl::edtTaraGancheira, marcado);
    m_view.setVisible(ctl::lblTaraGancheira, marcado);
    m_view.setValue(ctl::edtTaraGancheira, marcado ? m_state.vTaraCarretilha : 0);
    liquidoComoMenosTara();
    m_state.alterandoGancheira = false;
}

// Toggles the hook rack. On switching it on, the tare is the product's own if above zero, else the
// company parameter when tares are fixed and the call came from the key, else 0. On switching it
// off, cbGancheiraClick zeroes the field.
void StationCore::SpeedButton4Click(bool pelaTecla)
{
    if (!m_state.Pesando)
        desligaLeitura();
    if (m_view.checked(ctl::cbGancheira)) {
        m_view.setChecked(ctl::cbGancheira, false);
    } else {
        if (m_view.visible(ctl::pnlTara) && m_view.enabled(ctl::SpinGancheira))
            m_view.focus(ctl::SpinGancheira);
        m_view.setVisible(ctl::lblTaraGancheira, false);
        m_view.setChecked(ctl::cbGancheira, true);
        Query query(QStringLiteral("Select /*PRG #5107*/ p.tara_gancheira, p.tara_balancim from korva_ven.produto p\n"
                                   " where p.codigo_produto = CAST(NULLIF(:CODIGO_PRODUTO, '') AS numeric)"));
        query.bind(QStringLiteral("CODIGO_PRODUTO"), m_view.text(ctl::Edit3).trimmed());
        const Row produto = fetchRow(query);
        const double taraProduto = produto.value(QStringLiteral("TARA_GANCHEIRA")).toDouble();
        if (taraProduto > 0) {
            m_view.setValue(ctl::edtTaraGancheira, taraProduto);
            platform::operatorInteraction().information(QStringLiteral(
                "A tara da Gancheira foi fixada nos parâmetros com o valor atual de acordo com o produto informado!"));
        } else if (m_state.tara_fixa && pelaTecla) {
            m_view.setValue(ctl::edtTaraGancheira, ParametroProducao(QStringLiteral("TARA_GANCHEIRA")));
            platform::operatorInteraction().information(
                QStringLiteral("A tara da Gancheira foi fixada nos parâmetros com o valor atual!"));
        } else {
            m_view.setValue(ctl::edtTaraGancheira, 0);
        }
        m_view.setValue(ctl::edtTaraBalancim, produto.value(QStringLiteral("TARA_BALANCIM")).toDouble());
    }
    // Saved before cbGancheiraClick overwrites the field. With a rack tare of 3 and a trolley tare
    // of 12, the field goes to 12 and then back to 3; with a rack tare of 0 the 12 stays.
    const double taraDigitada = m_view.value(ctl::edtTaraGancheira);
    cbGancheiraClick();
    // The switch puts the trolley's value in the field; a tare read above for the rack stays.
    if (m_view.checked(ctl::cbGancheira) && taraDigitada > 0)
        m_view.setValue(ctl::edtTaraGancheira, taraDigitada);
    // Comes last because cbGancheiraClick has left the net display at minus the tare; this works
    // the gross and the final rack tare into it.
    edtTaraGancheiraExit();
}

void StationCore::SpeedButton2Click(bool pelaTecla)
{
    if (!m_state.Pesando)
        desligaLeitura();
    if (m_view.visible(ctl::pnlRecipienteIndustrial))
        m_view.focus(ctl::cmbRecipienteIndustrial);
    else if (m_state.tara_fixa && pelaTecla)
        platform::operatorInteraction().information(
            QStringLiteral("A tara da Carretilha foi fixada nos parâmetros com o valor atual!"));
    else
        m_view.focus(ctl::NumEdit1);
}

// A tick is refused, by clearing the box, when no product is typed or when the product's balancim
// tare is not above zero. Callers must therefore have set vTaraBalancim for the current product.
void StationCore::chkBalancimClick()
{
    if (m_view.checked(ctl::chkBalancim)) {
        m_view.setVisible(ctl::edtTaraBalancim, true);
        if (m_view.text(ctl::Edit3).trimmed().isEmpty()) {
            exibirMensagem(QStringLiteral("É Necessário informar o produto!"), 18);
            m_view.setChecked(ctl::chkBalancim, false);
        } else if (m_state.vTaraBalancim <= 0) {
            exibirMensagem(QStringLiteral("Produto não possui tara balancim cadastrada!"), 18);
            m_view.setChecked(ctl::chkBalancim, false);
        } else {
            m_view.setValue(ctl::edtTaraBalancim, m_state.vTaraBalancim);
        }
    }
    // The box is read again, where an else would not do, so that a tick refused just above also
    // zeroes and hides the field.
    if (!m_view.checked(ctl::chkBalancim)) {
        m_view.setValue(ctl::edtTaraBalancim, 0);
        m_view.setVisible(ctl::edtTaraBalancim, false);
    }
    liquidoComoMenosTara();
}

// Goes on after the last label, by entry mode. With reader and scale, the product is validated and
// SpeedButton10 pressed from code; if manual weighing is ticked, the operator is sent to the
// weight field and a new weighing is armed. In the other modes it confirms at once, but only while
// a hook rack is being read.
void StationCore::ConcluiLeituraGancheira()
{
    if (m_state.versaoControleEstoque == 2)
        m_view.setVisible(ctl::pnlMensagem, true);
    m_screen.esconderResumoLeitura();
    const bool manual = m_view.checked(ctl::ChkPesagemManual);
    if (modo() == ModoLeitorBalanca && !manual) {
        m_later.validaProduto();
        m_view.setEnabled(ctl::SpeedButton10, true);
        m_view.setCaption(ctl::SpeedButton10, QStringLiteral("F1-&Abrir"));
        SpeedButton10Click();
    } else if (modo() == ModoLeitorBalanca && manual) {
        m_view.focus(ctl::Edit2);
        m_state.Nova_Pesagem = true;
    } else if (m_state.lendo_gancheira) {
        m_view.setEnabled(ctl::B_Confirma, true);
        m_later.B_ConfirmaClick();
    }
}

// Leaving the weight field confirms a manual weight above zero, so the operator need not press the
// button.
void StationCore::Edit2Exit()
{
    const bool manual = m_view.checked(ctl::ChkPesagemManual);
    if (manual && m_view.value(ctl::Edit2) > 0) {
        m_later.B_ConfirmaClick();
        if (!m_state.PermiteGravar)
            m_view.setValue(ctl::Edit2, m_view.text(ctl::Label19).toDouble());
        if (m_state.leitor_usb) {
            m_view.setEnabled(ctl::Edit6, true);
            m_view.focus(ctl::Edit6);
        }
    }
    // Independent of the confirm above, so it also runs when the weight was left at zero. For such
    // an employee the weight field and the confirm button stay usable and the station stops
    // counting as weighing.
    if (m_funcionario.PESAGEM_DESOSSA_LEITOR == 1 && manual) {
        m_view.setReadOnly(ctl::Edit2, false);
        m_view.setEnabled(ctl::B_Confirma, true);
        setLiga(false);
        m_view.setVisible(ctl::pnlPeso, false);
        m_state.Pesando = false;
    }
}

void StationCore::nEdtQtdManualExit()
{
    // Both values must be above zero, so leaving the quantity before a weight has been typed
    // confirms nothing.
    if (modo() == ModoManual && m_view.value(ctl::Edit2) > 0 && m_view.value(ctl::nEdtQtdManual) > 0)
        m_later.B_ConfirmaClick();
}

} // namespace korva::station
