/*
 * Holds the one table that describes the controls of the station's form: for each name its kind,
 * the events the rules handle, its fixed item count and how it starts. controlCatalogue() builds
 * the table on its first call and hands out that same list afterwards, and findControl() searches
 * it by name. ControlRecorder judges names, properties and combo indexes by these entries, so a
 * control missing here is refused there even when its name exists in controls.h.
 */
#include "station/controls.h"

namespace korva::station {

namespace {

using K = ControlKind;

// Each entry fills ControlSpec in the order name, kind, events, fixedItems, starts, and what is
// left out falls back to NoEvent, 0 and StartsNormal. To give a start state, the two fields before
// it must be written too, as with b_Liga: NoEvent, 0, StartsDisabled.
QList<ControlSpec> buildCatalogue()
{
    // The 4 of cxRadioGroup1 is its fixed item count, so ControlRecorder takes indexes -1 to 3 for
    // it and refuses 4. Combos carry no count here and have 0 items until setItems() fills them.
    QList<ControlSpec> c{
        // Entry mode and devices
        {ctl::cxRadioGroup1, K::RadioGroup, OnClick, 4},
        {ctl::cxRadioGroup1Item1, K::RadioItem},
        {ctl::cmbBalanca, K::Combo, OnChange},
        {ctl::lblBalanca, K::Display},
        {ctl::lblAguardandoPesagem, K::Display},
        {ctl::ChkPesagemManual, K::Check, OnClick},
        {ctl::CheckBox1, K::Check},
        {ctl::CheckBox2, K::Check, OnClick},
        {ctl::b_Liga, K::Check, NoEvent, 0, StartsDisabled},
        {ctl::B_ConfLeitor, K::Button, OnClick},
        {ctl::B_Impressora, K::Button, OnClick},
        {ctl::B_CarregarGRF, K::Button, OnClick},
        {ctl::lblStatusBalanca, K::Display},
        {ctl::lblStatusLeitor, K::Display},
        // Panels
        {ctl::Panel_Etiqueta, K::Panel},
        {ctl::pnlQtdManual, K::Panel},
        {ctl::pnlTara, K::Panel},
        {ctl::pnlEnderecamento, K::Panel},
        {ctl::pnlPeso, K::Panel},
        {ctl::pnlMensagem, K::Panel},
        {ctl::pnlParar, K::Panel},
        {ctl::pnlDadosEspecie, K::Panel},
        {ctl::pnlRecipienteIndustrial, K::Panel},
        {ctl::pnlTaraGancheira, K::Panel},
        {ctl::pnlQtdProduto, K::Panel},
        {ctl::pnlTeclas, K::Panel},
        // Fields
        {ctl::Edit1, K::NumericEdit, NoEvent, 0, StartsReadOnly},
        {ctl::Edit2, K::NumericEdit, OnExit, 0, StartsReadOnly},
        {ctl::Edit3, K::Edit, OnExit},
        {ctl::Edit4, K::Edit, OnExit},
        {ctl::Edit6, K::Edit, OnExit, 0, StartsDisabled},
        {ctl::lblDescricaoProduto, K::Display},
        {ctl::lblDescricaoLote, K::Display},
        {ctl::lblTabelaPcp, K::Display},
        {ctl::lblTerminal, K::Display},
        {ctl::lblAliasTerminal, K::Display},
        {ctl::lblPesoConfirmado, K::Display},
        {ctl::nEdtQtdManual, K::NumericEdit, OnExit},
        {ctl::cmbOrdemProducao, K::Combo, OnChange},
        {ctl::cmbEnderecamento, K::Combo},
        {ctl::cmbEspecie, K::Combo},
        {ctl::cmbTipificacao, K::Combo},
        {ctl::cmbQualidade, K::Combo},
        {ctl::DBGrid1, K::Grid},
        // Tares
        {ctl::NumEdit1, K::NumericEdit, OnExit},
        {ctl::lblTaraCarretilha, K::Display},
        {ctl::cbGancheira, K::Check, OnClick},
        {ctl::SpinGancheira, K::SpinEdit},
        {ctl::edtTaraGancheira, K::NumericEdit, OnExit},
        {ctl::lblTaraGancheira, K::Display},
        {ctl::chkBalancim, K::Check, OnClick},
        {ctl::edtTaraBalancim, K::NumericEdit, NoEvent, 0, StartsReadOnly},
        {ctl::cmbRecipienteIndustrial, K::Combo, OnChange},
        {ctl::edtVaras, K::NumericEdit, OnExit},
        {ctl::lblTaraCarrinho, K::Display},
        {ctl::lblTaraVara, K::Display},
        {ctl::lblTaraTotalRecipiente, K::Display},
        {ctl::Label8, K::Display},
        {ctl::Label19, K::Display},
        {ctl::Label22, K::Display},
        // Function keys and the buttons beside the fields
        {ctl::SpeedButton10, K::Button, OnClick},
        {ctl::btnProduto, K::Button, OnClick},
        {ctl::btnEspecie, K::Button, OnClick},
        {ctl::btnTipificacao, K::Button, OnClick},
        {ctl::B_Confirma, K::Button, OnClick},
        {ctl::btnQualidade, K::Button, OnClick},
        {ctl::btnPeso, K::Button, OnClick},
        {ctl::SpeedButton4, K::Button, OnClick},
        {ctl::SpeedButton2, K::Button, OnClick},
        {ctl::btnUltima, K::Button, OnClick},
        {ctl::btnEstornoEtiqueta, K::Button, OnClick},
        {ctl::btnLote, K::Button, OnClick},
        {ctl::b_parar, K::Button, OnClick},
        {ctl::SpeedButton1, K::Button, OnClick},
        {ctl::SpeedButton3, K::Button, OnClick},
        {ctl::btnOp, K::Button, OnClick},
        {ctl::btnRetornarMateriaPrima, K::Button, OnClick},
        {ctl::B_Sair, K::Button, OnClick},
        // Captions
        {ctl::lblOrdem, K::Display},
        {ctl::lblBruto, K::Display},
        {ctl::lblTara, K::Display},
        {ctl::lblLiquido, K::Display},
        {ctl::lblMensagem, K::Display},
        {ctl::lblRecipiente, K::Display},
        {ctl::lblVaras, K::Display},
        {ctl::lblProduto, K::Display},
        {ctl::lblLote, K::Display},
        {ctl::lblNumero, K::Display},
        {ctl::lblPesoCampo, K::Display},
        {ctl::lblQuantidade, K::Display},
        {ctl::lblEtiqueta, K::Display},
        {ctl::lblEndereco, K::Display},
    };
    // The three totals panels share one shape, so their entries are generated: the panel and four
    // displays each, 15 entries in all. The names come from totalPart(), for example pnlTotalDia
    // with "RegValor" gives "pnlTotalDiaRegValor". A suffix changed here must also change wherever
    // that name is put together.
    for (const QString& panel : {ctl::pnlTotalDia, ctl::pnlTotalOP, ctl::pnlTotalProduto}) {
        c.append({panel, K::Panel});
        for (const char* part : {"Reg", "RegValor", "Rest", "RestValor"})
            c.append({ctl::totalPart(panel, part), K::Display});
    }
    return c;
}

} // namespace

// The local static is built once, on first use, and C++ guards that step against concurrent
// callers. The list is const and lives until the program ends, so pointers to its entries stay
// valid.
const QList<ControlSpec>& controlCatalogue()
{
    static const QList<ControlSpec> catalogue = buildCatalogue();
    return catalogue;
}

// Compares names exactly, with case: "b_parar" is found, "B_Parar" is not. The search runs through
// the list in order, and the first entry wins if a name is listed twice.
const ControlSpec* findControl(const QString& name)
{
    for (const ControlSpec& spec : controlCatalogue())
        if (spec.name == name)
            return &spec;
    return nullptr;
}

} // namespace korva::station
