#pragma once

#include <QList>
#include <QString>

// Object names of the station's controls, shared by the rules and the form.
namespace korva::station::ctl {

#define KORVA_CONTROL(name) inline const QString name = QStringLiteral(#name)

// Entry mode and devices
KORVA_CONTROL(cxRadioGroup1);      // "Forma Entrada"
KORVA_CONTROL(cxRadioGroup1Item1); // its "Manual" item
KORVA_CONTROL(cmbBalanca);
KORVA_CONTROL(lblBalanca);
KORVA_CONTROL(lblAguardandoPesagem);
KORVA_CONTROL(ChkPesagemManual);   // "Pesagem Manual"
KORVA_CONTROL(CheckBox1);          // "&Pesagem Automática"
KORVA_CONTROL(CheckBox2);          // "F12 - Manual "
KORVA_CONTROL(b_Liga);
KORVA_CONTROL(B_ConfLeitor);       // "&Leitor"
KORVA_CONTROL(B_Impressora);       // "&Impressora"
KORVA_CONTROL(B_CarregarGRF);      // "&Carregar GRF"
KORVA_CONTROL(lblStatusBalanca);
KORVA_CONTROL(lblStatusLeitor);

// Panels
KORVA_CONTROL(Panel_Etiqueta);
KORVA_CONTROL(pnlQtdManual);
KORVA_CONTROL(pnlTara);
KORVA_CONTROL(pnlEnderecamento);
KORVA_CONTROL(pnlPeso);            // the large weight displays
KORVA_CONTROL(pnlMensagem);
KORVA_CONTROL(pnlParar);
KORVA_CONTROL(pnlDadosEspecie);
KORVA_CONTROL(pnlRecipienteIndustrial);
KORVA_CONTROL(pnlTaraGancheira);
KORVA_CONTROL(pnlTotalDia);
KORVA_CONTROL(pnlTotalOP);
KORVA_CONTROL(pnlTotalProduto);
KORVA_CONTROL(pnlQtdProduto);

// Fields
KORVA_CONTROL(Edit1);              // weighing number
KORVA_CONTROL(Edit2);              // weight
KORVA_CONTROL(Edit3);              // product
KORVA_CONTROL(Edit4);              // lot
KORVA_CONTROL(Edit6);              // label
KORVA_CONTROL(lblDescricaoProduto);
KORVA_CONTROL(lblDescricaoLote);
KORVA_CONTROL(lblTabelaPcp);
KORVA_CONTROL(lblTerminal);
KORVA_CONTROL(lblAliasTerminal);
KORVA_CONTROL(lblPesoConfirmado);  // "Peso Confirmado!"
KORVA_CONTROL(nEdtQtdManual);
KORVA_CONTROL(cmbOrdemProducao);
KORVA_CONTROL(cmbEnderecamento);
KORVA_CONTROL(cmbEspecie);
KORVA_CONTROL(cmbTipificacao);
KORVA_CONTROL(cmbQualidade);
KORVA_CONTROL(DBGrid1);

// Tares
KORVA_CONTROL(NumEdit1);           // trolley tare
KORVA_CONTROL(lblTaraCarretilha);
KORVA_CONTROL(cbGancheira);
KORVA_CONTROL(SpinGancheira);
KORVA_CONTROL(edtTaraGancheira);
KORVA_CONTROL(lblTaraGancheira);
KORVA_CONTROL(chkBalancim);
KORVA_CONTROL(edtTaraBalancim);
KORVA_CONTROL(cmbRecipienteIndustrial);
KORVA_CONTROL(edtVaras);
KORVA_CONTROL(lblTaraCarrinho);
KORVA_CONTROL(lblTaraVara);
KORVA_CONTROL(lblTaraTotalRecipiente);
KORVA_CONTROL(Label8);             // gross
KORVA_CONTROL(Label19);            // tare
KORVA_CONTROL(Label22);            // net

// Function-key buttons
KORVA_CONTROL(SpeedButton10);      // F1
KORVA_CONTROL(btnProduto);         // F2
KORVA_CONTROL(btnEspecie);         // F3
KORVA_CONTROL(btnTipificacao);     // F4
KORVA_CONTROL(B_Confirma);         // F5
KORVA_CONTROL(btnQualidade);       // F6
KORVA_CONTROL(btnPeso);            // F7
KORVA_CONTROL(SpeedButton4);       // F8
KORVA_CONTROL(SpeedButton2);       // F9
KORVA_CONTROL(btnUltima);          // F10
KORVA_CONTROL(btnEstornoEtiqueta); // Alt+F10
KORVA_CONTROL(btnLote);            // F11
KORVA_CONTROL(b_parar);            // Alt+F12
KORVA_CONTROL(SpeedButton1);       // product search
KORVA_CONTROL(SpeedButton3);       // lot search
KORVA_CONTROL(btnOp);              // lots of a product moved by lot
KORVA_CONTROL(btnRetornarMateriaPrima);
KORVA_CONTROL(B_Sair);

// Captions and strips the form places around them
KORVA_CONTROL(lblOrdem);
KORVA_CONTROL(lblBruto);
KORVA_CONTROL(lblTara);
KORVA_CONTROL(lblLiquido);
KORVA_CONTROL(lblMensagem);
KORVA_CONTROL(lblRecipiente);
KORVA_CONTROL(lblVaras);
KORVA_CONTROL(lblProduto);
KORVA_CONTROL(lblLote);
KORVA_CONTROL(lblNumero);
KORVA_CONTROL(lblPesoCampo);
KORVA_CONTROL(lblQuantidade);
KORVA_CONTROL(lblEtiqueta);
KORVA_CONTROL(lblEndereco);
KORVA_CONTROL(pnlTeclas);

#undef KORVA_CONTROL

// The captions and values of a totals panel: "<panel>Reg", "<panel>RegValor", "<panel>Rest",
// "<panel>RestValor".
inline QString totalPart(const QString& panel, const char* part) { return panel + QLatin1String(part); }

} // namespace korva::station::ctl

namespace korva::station {

// What a control is on the form: which properties it has and which widget holds it.
enum class ControlKind {
    Edit,        // QLineEdit: text, read-only
    NumericEdit, // TNumEdit: value, read-only
    SpinEdit,    // a spin box (QSpinBox, QDoubleSpinBox): value, maximum
    Combo,       // QComboBox: items, index, read-only
    Check,       // QCheckBox: checked, caption
    RadioGroup,  // a group box whose radio buttons are its items: index, caption
    RadioItem,   // one radio button of a group
    Button,      // a push or tool button: caption
    Display,     // QLabel: caption, text
    Panel,       // QFrame or QGroupBox: caption (the group box's title)
    Grid,        // QTableView
};

// The events of a control that the station's rules handle.
enum ControlEvent : unsigned {
    NoEvent = 0,
    OnExit = 1,   // the field is left (editing finished, Enter on the label field)
    OnClick = 2,  // a button or check box is clicked, a mode chosen
    OnChange = 4, // a choice is made in a combo, a value in a spin box, a check box is toggled
};

// How a control starts when the form is built, before any rule ran.
enum ControlStart : unsigned {
    StartsNormal = 0,
    StartsReadOnly = 1,
    StartsDisabled = 2,
};

struct ControlSpec {
    QString name;
    ControlKind kind;
    unsigned events = NoEvent;
    int fixedItems = 0; // the items a radio group always has; combos are filled at run time
    unsigned starts = StartsNormal;
};

// Every control of the station's form, for the form and for the test double alike.
const QList<ControlSpec>& controlCatalogue();
// The control's entry; null when the form has no control of that name.
const ControlSpec* findControl(const QString& name);

} // namespace korva::station
