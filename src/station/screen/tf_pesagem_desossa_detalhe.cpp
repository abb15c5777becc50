/*
 * Builds the weighing station's window and connects its widgets to StationCore, which holds the
 * station's rules and state. The constructor creates the view, weighing, device and core objects,
 * lays out the controls, and then applies starting states, handlers and captions. Object names,
 * mostly from ctl, are the shared key: the layout code sets them and later code finds controls by
 * them. Clicks, keys and scanned labels go to the core or to m_later, and calls such as
 * pesagensMudaram() bring results back to the grid and totals. FormShow() opens the core and
 * starts the device polling, done() closes the core once, and the destructor runs its final step.
 */
#include "station/screen/tf_pesagem_desossa_detalhe.h"

#include "control/tf_controle_parada_producao.h"
#include "control/tf_mensagens_pesagem_desossa.h"
#include "control/weighing_message_host.h"
#include "forms/key_preview.h"
#include "forms/readable_fonts.h"
#include "labels/tf_impressao_etiqueta_interna_grf.h"
#include "labels/tf_pesagem_quarteio_impressora.h"
#include "forms/tf_pesquisa_global5.h"
#include "forms/tnum_edit.h"
#include "platform/operator_interaction.h"
#include "services/exception_handler.h"
#include "station/controls.h"
#include "station/station_core.h"
#include "station/screen/serial_port_dialog.h"
#include "station/confirm.h"
#include "station/label_reading.h"
#include "station/station_devices.h"
#include "station/station_labels.h"
#include "station/station_operations.h"
#include "station/station_weighing.h"
#include "station/screen/widget_control_view.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::station {

namespace {

constexpr int kFontPoints = 12;
constexpr int kDisplayPoints = 44;  // the weights, readable from two metres
constexpr int kKeyHeight = 48;      // function-key buttons for a gloved finger, two rows on 800 pixels
// buildKeys() places thirteen buttons and the stop panel, fourteen cells, which fill exactly two
// rows of seven. One more key would start a third row.
constexpr int kKeysPerRow = 7;
constexpr int kCodeFieldWidth = 130; // a product or lot code, typed with gloves
constexpr int kNoticePoints = 18;   // "Peso Confirmado!", "Aguardando Pesagem ..."

// Returns the widget with its own type, so that it can be created, named and added to a layout in
// one expression. A control left without its name is not found by the findChild() calls that
// connect it.
template <typename W>
W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

// Most labels are created empty: retranslateUi() gives them their text by name, also after a
// change of language. A label that needs no later access can go without a name.
QLabel* label(QWidget* parent, const QString& text, const QString& name = {})
{
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

// A product's or lot's description beside its code: it takes the room left and never squeezes
// the code field the operator types into.
QLabel* descricao(QWidget* parent, const QString& name)
{
    QLabel* l = label(parent, QString(), name);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

// The number of decimals depends on the field: 0 for counts such as rods and pieces, 1 or 3 for
// weights.
forms::TNumEdit* numEdit(QWidget* parent, const QString& name, int decimals)
{
    auto* edit = named(new forms::TNumEdit(parent), name);
    edit->setDecimals(decimals);
    edit->setMinimumHeight(32);
    return edit;
}

// The locale is fixed to English, so the figures do not follow the workstation's regional
// settings: 1234.5 with two decimals becomes "1,234.50".
QString formatted(double value, int decimals)
{
    QLocale english(QLocale::English);
    return english.toString(value, 'f', decimals);
}

// F3 alone with the field as the window's focus (the window may not be the active one yet).
bool f3NoCampo(const QKeyEvent* event, const QWidget* focused, const QString& campo)
{
    // Only Ctrl, Alt and Shift rule the key out; other modifier flags are ignored. With no focus
    // widget the answer is false, and the pointer is tested before its name is read.
    return event->key() == Qt::Key_F3
           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) && focused
           && focused->objectName() == campo;
}

} // namespace

// Without a `later` the window creates its own StationOperations and uses it as m_later. With one
// handed in, m_operations stays null and the object remains the caller's, which is why later code
// tests m_operations before using it. The initialiser of m_later reads m_operations, so
// m_operations has to be declared before it in the class.
TF_PesagemDesossaDetalhe::TF_PesagemDesossaDetalhe(ListContext& list, LaterParts* later,
                                                   control::TF_ControleParadaProducao* parada, QWidget* parent)
    : forms::TF_DetailGrid5(parent), m_list(list),
      m_operations(later ? nullptr : std::make_unique<StationOperations>()),
      m_later(later ? later : m_operations.get()), m_parada(parada)
{
    setObjectName(QStringLiteral("F_PesagemDesossaDetalhe"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);
    // The whole screen, also where no window manager maximises it.
    if (const QScreen* shown = parent ? parent->screen() : QGuiApplication::primaryScreen())
        setGeometry(shown->availableGeometry());
    else
        resize(1280, 800);
    // The maximised flag is added to the present state, and the geometry set before it still
    // covers the screen when the flag has no effect.
    setWindowState(windowState() | Qt::WindowMaximized);
    // The base's "&Novo" and "&Grava" do nothing here.
    for (QAction* action : ToolBar1->actions())
        if (ToolBar1->widgetForAction(action) == B_Novo || ToolBar1->widgetForAction(action) == B_Grava)
            action->setVisible(false);
    Novo1->setVisible(false);
    Grava1->setVisible(false);
    B_Sair->setMinimumSize(96, 44);

    QFont font = clientArea()->font();
    font.setPointSize(kFontPoints);
    clientArea()->setFont(font);

    // The order of creation matters: the devices are given the weighing object and the view, and
    // the core is given the view and the devices. The permission callback reads m_core, which does
    // not exist yet at this point, so it must not be called before the core has been created
    // below.
    m_view = std::make_unique<WidgetControlView>(this);
    m_weighing = std::make_unique<StationWeighing>();
    m_devices = std::make_unique<StationDevices>(list.codigoEmpresa(), list.nomeTerminal(), *m_weighing, *m_view, [this] {
        return m_core->funcionario().PERMITIR_PESAGEM_DESOSSA_AUT == 1;
    });
    m_core = std::make_unique<StationCore>(list, *m_view, *m_devices, *this, *m_later);
    // The weighing object and the operations were built before the core they work with, so it is
    // handed to them afterwards. In both cases this happens before any handler is connected.
    m_weighing->setCore(*m_core);
    if (m_operations)
        m_operations->attach(*m_core);

    auto* outer = new QVBoxLayout(clientArea());
    outer->setContentsMargins(6, 4, 6, 4);
    outer->setSpacing(4);
    auto* top = new QGridLayout;
    buildHeader(top);
    outer->addLayout(top);
    auto* middle = new QGridLayout;
    middle->setHorizontalSpacing(10);
    buildWeights(middle);
    buildTares(middle);
    buildEntry(middle);
    middle->setColumnStretch(0, 3);
    middle->setColumnStretch(1, 2);
    outer->addLayout(middle);
    auto* bottom = new QGridLayout;
    buildGridAndTotals(bottom);
    outer->addLayout(bottom, 1);
    buildKeys();
    // buildKeys() creates the key panel without putting it into a layout; it is fetched by name
    // here, so the two calls cannot be swapped.
    outer->addWidget(findChild<QWidget*>(QStringLiteral("pnlTeclas")));
    // Starting states are applied by name, so this loop has to follow the build methods. The two
    // flags are independent bits and one control may carry both.
    for (const ControlSpec& spec : controlCatalogue()) {
        if (spec.starts & StartsReadOnly)
            m_view->setReadOnly(spec.name, true);
        if (spec.starts & StartsDisabled)
            m_view->setEnabled(spec.name, false);
    }

    // Timer1 takes the "Peso Confirmado!" notice away after three seconds and stops itself, so it
    // acts once per start. Starting it again while it runs begins the three seconds anew: a second
    // weighing after two seconds keeps the notice up for five in total.
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(3000);
    services::connectGuarded(m_timer1, &QTimer::timeout, this, [this] {
        m_view->setVisible(ctl::lblPesoConfirmado, false);
        m_timer1->stop();
    });
    // The device poll is only prepared here. FormShow() starts it, since before the opening there
    // is no device state worth showing.
    m_status = new QTimer(this);
    m_status->setInterval(500);
    services::connectGuarded(m_status, &QTimer::timeout, this, [this] { updateDeviceStatus(); });

    // Every control exists by now. Handlers and captions come before FormCreate(), so the core
    // starts on a window that is complete; captions set after it could overwrite a text the core
    // had chosen.
    keepPlacesOfHiddenFields();
    connectHandlers();
    retranslateUi();
    forms::raiseSmallFonts(this);
    m_core->FormCreate();
    OnShow = [this] { FormShow(); };
}

namespace {

// The weighing message acts on the station's core: Cancelou and the log of the refused weighing.
class CoreMessageHost : public control::WeighingMessageHost {
public:
    // The host only borrows the core. It lives on the stack of mostrarMensagemPesagem() for the
    // time of one message.
    explicit CoreMessageHost(StationCore& core) : m_core(core) {}
    // The flag goes straight into the station's state, so it is still there after the message and
    // its host are gone.
    void setCancelou(bool cancelou) override { m_core.state().Cancelou = cancelou; }
    bool cancelou() const override { return m_core.state().Cancelou; }
    void GravaLog() override { m_core.GravaLog(); }

private:
    StationCore& m_core;
};

} // namespace

// "&Impressora": the label printer's port, starting from the station's choice; the choice holds
// until the station closes.
void TF_PesagemDesossaDetalhe::mostrarImpressora()
{
    labels::TF_PesagemQuarteioImpressora impressora(this);
    impressora.setPorta(m_core->state().portaImpressora);
    impressora.exec();
    // What exec() returns is not looked at: the dialog's port decides. An empty one leaves the
    // station's earlier choice in force.
    if (!impressora.porta().isEmpty())
        m_core->state().portaImpressora = impressora.porta();
}

void TF_PesagemDesossaDetalhe::iniciarTimer1() { m_timer1->start(); }

// The stop control is optional. Without it, activity and table ids are dropped silently here and
// in informaParada(), and abrirParada() does nothing.
void TF_PesagemDesossaDetalhe::mensagemParada()
{
    if (m_parada)
        m_parada->registraAtividade();
}

// The request-driven protocol waits for the scale as the station always has: holding the screen.
void TF_PesagemDesossaDetalhe::esperar(int ms) { QThread::msleep(ulong(ms)); }

// Timers, clicks and scanner packets can run inside this call. Code that calls it in the middle of
// a weighing must expect the station's state to have changed when it returns.
void TF_PesagemDesossaDetalhe::processarMensagens() { QCoreApplication::processEvents(); }

// The reading summary and the reversal dialog are reached through callables held by the window.
// One that is not set is skipped, so the station also works where no such dialog is attached.
void TF_PesagemDesossaDetalhe::mostrarResumoLeitura(const QList<Row>& etiquetas, int esperadas)
{
    if (abrirResumoLeitura)
        abrirResumoLeitura(etiquetas, esperadas);
}

void TF_PesagemDesossaDetalhe::esconderResumoLeitura()
{
    if (fecharResumoLeitura)
        fecharResumoLeitura();
}

void TF_PesagemDesossaDetalhe::mostrarDialogoEstorno()
{
    if (abrirDialogoEstorno)
        abrirDialogoEstorno();
}

void TF_PesagemDesossaDetalhe::desabilitarEstacao() { desabilitaControles(); }

void TF_PesagemDesossaDetalhe::informaParada(double idTabelaPcp)
{
    if (m_parada)
        m_parada->setIdTabelaPCP(idTabelaPcp);
}

// Unlike informaParada(), which only passes the table id on, this also starts the stop. The id
// goes first so that the stop begins with the right table.
void TF_PesagemDesossaDetalhe::abrirParada(double idTabelaPcp)
{
    if (!m_parada)
        return;
    m_parada->setIdTabelaPCP(idTabelaPcp);
    m_parada->ativaParadaProducao();
}

// Grid and totals are both read from the core again, so it must have updated its weighings and
// totals before it calls this.
void TF_PesagemDesossaDetalhe::pesagensMudaram()
{
    fillGrid();
    fillTotals();
}

QVariant TF_PesagemDesossaDetalhe::pesquisar(const QString& sql, const Parametros& valores, int coluna,
                                             int colunaInicial, int operador)
{
    // One search window serves repeated searches: a direct child with this name is reused,
    // otherwise a new one is created. Its parent is the station, which deletes it.
    auto* pesquisa = findChild<forms::TF_PesquisaGlobal5*>(QStringLiteral("F_PesquisaGlobal5"), Qt::FindDirectChildrenOnly);
    if (!pesquisa)
        pesquisa = new forms::TF_PesquisaGlobal5(this);
    return pesquisa->Open(sql, coluna, colunaInicial, operador, forms::pgStyle::pgWordSearch, QString(), valores);
}

// The weighing message with its close button only: closing it sets Cancelou and logs Mensagem.
void TF_PesagemDesossaDetalhe::mostrarMensagemPesagem(const QString& texto, int fonte)
{
    CoreMessageHost host(*m_core);
    control::TF_MensagensPesagemDesossa mensagem(host, this);
    QFont font = mensagem.Label1->font();
    font.setPointSize(fonte);
    mensagem.Label1->setFont(font);
    mensagem.Label1->setText(texto);
    mensagem.B_Continuar->setVisible(false);
    // Cancelou is set before the message opens, so the weighing already counts as cancelled
    // however the message is closed, unless the dialog changes the flag through its host.
    m_core->state().Cancelou = true;
    mensagem.exec();
}

// The poll stops first, so that it cannot ask the devices while they are going away. FormDestroy()
// runs in the destructor's body because the members and the child widgets still exist there; they
// are destroyed after it.
TF_PesagemDesossaDetalhe::~TF_PesagemDesossaDetalhe()
{
    m_status->stop();
    if (m_devices)
        m_core->FormDestroy();
}

// Only positions, sizes and names are settled here. Several labels stay empty until
// retranslateUi() or the core writes their text.
void TF_PesagemDesossaDetalhe::buildHeader(QGridLayout* layout)
{
    QWidget* area = clientArea();
    layout->addWidget(label(area, QString(), QStringLiteral("lblOrdem")), 0, 0);
    auto* ordens = named(new QComboBox(area), ctl::cmbOrdemProducao);
    ordens->setMinimumHeight(36);
    ordens->setMinimumWidth(420);
    layout->addWidget(ordens, 0, 1, 1, 3);
    layout->addWidget(label(area, QString(), ctl::lblTabelaPcp), 0, 4);
    auto* terminal = new QVBoxLayout;
    terminal->addWidget(label(area, QString(), ctl::lblTerminal));
    terminal->addWidget(label(area, QString(), ctl::lblAliasTerminal));
    layout->addLayout(terminal, 0, 5);
    auto* grf = named(new QPushButton(area), ctl::B_CarregarGRF);
    grf->setMinimumHeight(40);
    layout->addWidget(grf, 0, 6);

    auto* modos = named(new QGroupBox(area), ctl::cxRadioGroup1);
    auto* modosLayout = new QHBoxLayout(modos);
    m_modes = new QButtonGroup(modos);
    // The button ids 0 to 3 are the entry mode numbers: retranslateUi() asks
    // StationCore::legendaModo() for the text of the same index. Reordering the buttons means
    // reordering those texts too.
    for (int i = 0; i < 4; ++i) {
        auto* radio = named(new QRadioButton(modos), QStringLiteral("cxRadioGroup1Item%1").arg(i));
        radio->setMinimumHeight(32);
        m_modes->addButton(radio, i);
        modosLayout->addWidget(radio);
    }
    // Registering the button group under the group box's name lets the view handle the four radio
    // buttons as one control, beside the box that carries the caption.
    m_view->addRadioGroup(ctl::cxRadioGroup1, m_modes);
    layout->addWidget(modos, 1, 0, 1, 4);

    layout->addWidget(label(area, QString(), ctl::lblBalanca), 1, 4);
    auto* balancas = named(new QComboBox(area), ctl::cmbBalanca);
    balancas->setMinimumHeight(36);
    layout->addWidget(balancas, 1, 5);
    auto* status = new QVBoxLayout;
    status->addWidget(label(area, QString(), ctl::lblStatusBalanca));
    status->addWidget(label(area, QString(), ctl::lblStatusLeitor));
    layout->addLayout(status, 1, 6);
    auto* leitor = named(new QPushButton(area), ctl::B_ConfLeitor);
    auto* impressora = named(new QPushButton(area), ctl::B_Impressora);
    for (QPushButton* b : {leitor, impressora})
        b->setMinimumHeight(40);
    layout->addWidget(leitor, 0, 7);
    layout->addWidget(impressora, 1, 7);
    layout->setColumnStretch(3, 1);
}

void TF_PesagemDesossaDetalhe::buildWeights(QGridLayout* layout)
{
    QWidget* area = clientArea();
    auto* painel = named(new QFrame(area), ctl::pnlPeso);
    painel->setStyleSheet(QStringLiteral("#pnlPeso { background: #101418; border-radius: 6px; }"));
    auto* grid = new QGridLayout(painel);
    // Both arrays run in the order gross, tare, net, and the loop pairs them by index. The colour
    // choice below relies on it too: index 2, the net weight, is the green one.
    const QString names[3] = {ctl::Label8, ctl::Label19, ctl::Label22};
    const char* titles[3] = {"lblBruto", "lblTara", "lblLiquido"};
    for (int i = 0; i < 3; ++i) {
        auto* title = label(painel, QString(), QString::fromLatin1(titles[i]));
        title->setStyleSheet(QStringLiteral("color: #c8d0d8; font-size: 16pt; font-weight: bold;"));
        title->setAlignment(Qt::AlignCenter);
        auto* display = label(painel, QStringLiteral("0.0"), names[i]);
        QFont big = display->font();
        big.setPointSize(kDisplayPoints);
        big.setBold(true);
        big.setFamily(QStringLiteral("DejaVu Sans Mono"));
        display->setFont(big);
        display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        display->setMinimumWidth(220);
        QPalette palette = display->palette();
        palette.setColor(QPalette::WindowText, i == 2 ? QColor(0x10, 0xd0, 0x40) : QColor(0xf0, 0xf0, 0xf0));
        display->setPalette(palette);
        grid->addWidget(title, 0, i);
        grid->addWidget(display, 1, i);
    }
    layout->addWidget(painel, 0, 0, 1, 1);

    // "Peso Confirmado!" and "Aguardando Pesagem ..." take turns in one place of a fixed height:
    // a notice coming or going moves nothing else on the screen.
    auto* avisos = named(new QWidget(area), QStringLiteral("pnlAvisos"));
    auto* linha = new QGridLayout(avisos);
    linha->setContentsMargins(0, 0, 0, 0);
    m_pesoConfirmado = label(avisos, QString(), ctl::lblPesoConfirmado);
    m_pesoConfirmado->setStyleSheet(QStringLiteral("color: #108030;"));
    m_aguardando = label(avisos, QString(), ctl::lblAguardandoPesagem);
    m_aguardando->setStyleSheet(QStringLiteral("color: #c06000;"));
    for (QLabel* aviso : {m_pesoConfirmado, m_aguardando}) {
        QFont font = aviso->font();
        font.setPointSize(kNoticePoints);
        font.setBold(true);
        aviso->setFont(font);
        // The filter sees the moment a notice is shown and hides the other one, which matters
        // because both occupy the same grid cell.
        aviso->installEventFilter(this);
        linha->addWidget(aviso, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    }
    auto* mensagem = named(new QFrame(area), ctl::pnlMensagem);
    auto* mensagemLayout = new QHBoxLayout(mensagem);
    mensagemLayout->setContentsMargins(0, 0, 0, 0);
    mensagemLayout->addWidget(label(mensagem, QString(), QStringLiteral("lblMensagem")));
    linha->addWidget(mensagem, 0, 1);
    linha->setColumnStretch(1, 1);
    // The height is taken from the notice font, so this line has to come after the loop that
    // enlarges it. The extra 8 pixels leave a margin around the text.
    avisos->setFixedHeight(QFontMetrics(m_pesoConfirmado->font()).height() + 8);
    layout->addWidget(avisos, 1, 0);
}

void TF_PesagemDesossaDetalhe::buildTares(QGridLayout* layout)
{
    QWidget* area = clientArea();
    auto* tara = named(new QGroupBox(area), ctl::pnlTara);
    auto* grid = new QGridLayout(tara);
    grid->addWidget(label(tara, QString(), ctl::lblTaraCarretilha), 0, 0);
    grid->addWidget(numEdit(tara, ctl::NumEdit1, 1), 0, 1);
    auto* gancheira = named(new QCheckBox(tara), ctl::cbGancheira);
    grid->addWidget(gancheira, 0, 2);
    auto* spin = named(new QSpinBox(tara), ctl::SpinGancheira);
    spin->setRange(1, 12);
    spin->setMinimumHeight(32);
    grid->addWidget(spin, 0, 3);
    grid->addWidget(named(new QCheckBox(tara), ctl::chkBalancim), 1, 2);
    grid->addWidget(numEdit(tara, ctl::edtTaraBalancim, 3), 1, 3);

    // Label and field sit in one frame, so a single call hides or shows both.
    // keepPlacesOfHiddenFields() reserves the room for the frame as a whole.
    auto* rack = named(new QFrame(tara), ctl::pnlTaraGancheira);
    auto* rackLayout = new QHBoxLayout(rack);
    rackLayout->setContentsMargins(0, 0, 0, 0);
    rackLayout->addWidget(label(rack, QString(), ctl::lblTaraGancheira));
    rackLayout->addWidget(numEdit(rack, ctl::edtTaraGancheira, 1));
    grid->addWidget(rack, 1, 0, 1, 2);

    auto* recipiente = named(new QFrame(tara), ctl::pnlRecipienteIndustrial);
    auto* rec = new QGridLayout(recipiente);
    rec->setContentsMargins(0, 0, 0, 0);
    rec->addWidget(label(recipiente, QString(), QStringLiteral("lblRecipiente")), 0, 0);
    rec->addWidget(named(new QComboBox(recipiente), ctl::cmbRecipienteIndustrial), 0, 1);
    rec->addWidget(label(recipiente, QString(), QStringLiteral("lblVaras")), 0, 2);
    rec->addWidget(numEdit(recipiente, ctl::edtVaras, 0), 0, 3);
    rec->addWidget(label(recipiente, QStringLiteral("0.000"), ctl::lblTaraCarrinho), 1, 1);
    rec->addWidget(label(recipiente, QStringLiteral("0.000"), ctl::lblTaraVara), 1, 2);
    rec->addWidget(label(recipiente, QStringLiteral("0.000"), ctl::lblTaraTotalRecipiente), 1, 3);
    // The container panel starts hidden. It is not in the list of keepPlacesOfHiddenFields(), so
    // it takes no height until it is shown.
    recipiente->setVisible(false);
    grid->addWidget(recipiente, 2, 0, 1, 4);
    layout->addWidget(tara, 2, 0);
}

void TF_PesagemDesossaDetalhe::buildEntry(QGridLayout* layout)
{
    QWidget* area = clientArea();
    auto* entrada = new QGridLayout;
    entrada->addWidget(label(area, QString(), QStringLiteral("lblProduto")), 0, 0);
    auto* produto = named(new QLineEdit(area), ctl::Edit3);
    produto->setMinimumHeight(34);
    produto->setMinimumWidth(kCodeFieldWidth);
    // eventFilter() needs this to notice the focus entering the product field, which switches
    // weighing off.
    produto->installEventFilter(this);
    entrada->addWidget(produto, 0, 1);
    auto* busca = named(new QPushButton(QStringLiteral("..."), area), ctl::SpeedButton1);
    busca->setFixedWidth(44);
    entrada->addWidget(busca, 0, 2);
    entrada->addWidget(descricao(area, ctl::lblDescricaoProduto), 0, 3, 1, 3);

    entrada->addWidget(label(area, QString(), QStringLiteral("lblLote")), 1, 0);
    auto* lote = named(new QLineEdit(area), ctl::Edit4);
    lote->setMinimumHeight(34);
    lote->setMinimumWidth(kCodeFieldWidth);
    entrada->addWidget(lote, 1, 1);
    auto* buscaLote = named(new QPushButton(QStringLiteral("..."), area), ctl::SpeedButton3);
    buscaLote->setFixedWidth(44);
    entrada->addWidget(buscaLote, 1, 2);
    entrada->addWidget(descricao(area, ctl::lblDescricaoLote), 1, 3, 1, 3);

    entrada->addWidget(label(area, QString(), QStringLiteral("lblNumero")), 2, 0);
    entrada->addWidget(numEdit(area, ctl::Edit1, 0), 2, 1);
    entrada->addWidget(label(area, QString(), QStringLiteral("lblPesoCampo")), 2, 2);
    auto* peso = numEdit(area, ctl::Edit2, 3);
    peso->setMinimumWidth(kCodeFieldWidth);
    entrada->addWidget(peso, 2, 3);
    auto* quantidade = named(new QFrame(area), ctl::pnlQtdManual);
    auto* qtdLayout = new QHBoxLayout(quantidade);
    qtdLayout->setContentsMargins(0, 0, 0, 0);
    qtdLayout->addWidget(label(quantidade, QString(), QStringLiteral("lblQuantidade")));
    qtdLayout->addWidget(numEdit(quantidade, ctl::nEdtQtdManual, 0));
    entrada->addWidget(quantidade, 2, 4, 1, 2);

    // The label field, the lot button and the manual check box share a frame and so appear and
    // vanish together; btnOp can also be hidden alone.
    auto* etiqueta = named(new QFrame(area), ctl::Panel_Etiqueta);
    auto* etqLayout = new QHBoxLayout(etiqueta);
    etqLayout->setContentsMargins(0, 0, 0, 0);
    etqLayout->addWidget(label(etiqueta, QString(), QStringLiteral("lblEtiqueta")));
    auto* codigo = named(new QLineEdit(etiqueta), ctl::Edit6);
    codigo->setMinimumHeight(34);
    etqLayout->addWidget(codigo, 1);
    etqLayout->addWidget(named(new QPushButton(QStringLiteral("OP"), etiqueta), ctl::btnOp));
    etqLayout->addWidget(named(new QCheckBox(etiqueta), ctl::CheckBox2));
    entrada->addWidget(etiqueta, 3, 0, 1, 6);

    auto* opcoes = new QHBoxLayout;
    opcoes->addWidget(named(new QCheckBox(area), ctl::ChkPesagemManual));
    opcoes->addWidget(named(new QCheckBox(area), ctl::CheckBox1));
    opcoes->addWidget(named(new QCheckBox(area), ctl::b_Liga));
    auto* endereco = named(new QFrame(area), ctl::pnlEnderecamento);
    auto* endLayout = new QHBoxLayout(endereco);
    endLayout->setContentsMargins(0, 0, 0, 0);
    endLayout->addWidget(label(endereco, QString(), QStringLiteral("lblEndereco")));
    endLayout->addWidget(named(new QComboBox(endereco), ctl::cmbEnderecamento), 1);
    opcoes->addWidget(endereco, 1);
    entrada->addLayout(opcoes, 4, 0, 1, 6);

    auto* especie = named(new QFrame(area), ctl::pnlDadosEspecie);
    auto* espLayout = new QHBoxLayout(especie);
    espLayout->setContentsMargins(0, 0, 0, 0);
    // The three choices have no labels of their own. They share the row's width equally through
    // the same stretch factor.
    for (const QString& name : {ctl::cmbEspecie, ctl::cmbTipificacao, ctl::cmbQualidade}) {
        auto* combo = named(new QComboBox(especie), name);
        combo->setMinimumHeight(34);
        espLayout->addWidget(combo, 1);
    }
    entrada->addWidget(especie, 5, 0, 1, 6);
    entrada->setColumnStretch(3, 1);
    layout->addLayout(entrada, 0, 1, 3, 1);
    // The check box is created and then hidden rather than left out: its caption and its click
    // handler are still attached by name.
    findChild<QCheckBox*>(ctl::ChkPesagemManual)->setVisible(false);
}

void TF_PesagemDesossaDetalhe::buildGridAndTotals(QGridLayout* layout)
{
    QWidget* area = clientArea();
    m_grid = named(new QTableView(area), ctl::DBGrid1);
    // The model belongs to the grid view and goes with it. It is also the model that fetches
    // further rows, through the two callables set in connectHandlers().
    m_model = new WeighingGridModel(m_grid);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Whole rows can be selected, several at a time; the cells themselves cannot be edited.
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setMinimumHeight(90);
    layout->addWidget(m_grid, 0, 0, 1, 3);

    // The day's, the order's and the product's totals in one strip under the grid, each on a line.
    const QString panels[3] = {ctl::pnlTotalDia, ctl::pnlTotalOP, ctl::pnlTotalProduto};
    for (int i = 0; i < 3; ++i) {
        // Registered over remaining, so that a third of a 1280 screen holds both at 12 points.
        auto* box = named(new QGroupBox(area), panels[i]);
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(6, 2, 6, 2);
        grid->setVerticalSpacing(0);
        // The four labels are named after their panel plus a suffix: Reg and Rest for the
        // captions, RegValor and RestValor for the figures. retranslateUi() and fillTotals()
        // address them that way, so a changed suffix has to be changed there as well.
        grid->addWidget(label(box, QString(), panels[i] + QStringLiteral("Reg")), 0, 0);
        grid->addWidget(label(box, QString(), panels[i] + QStringLiteral("RegValor")), 0, 1, Qt::AlignRight);
        grid->addWidget(label(box, QString(), panels[i] + QStringLiteral("Rest")), 1, 0);
        grid->addWidget(label(box, QString(), panels[i] + QStringLiteral("RestValor")), 1, 1, Qt::AlignRight);
        grid->setColumnStretch(1, 1);
        layout->addWidget(box, 1, i);
        layout->setColumnStretch(i, 1);
    }
    // The product's quantities: in the product panel's strip, never loose over the form's corner.
    auto* produto = findChild<QGroupBox*>(ctl::pnlTotalProduto);
    auto* qtd = named(new QFrame(produto), ctl::pnlQtdProduto);
    // The frame is empty here and serves as a switch: fillTotals() shows the product's piece
    // counts only while the view reports it visible.
    qtd->setVisible(false);
    produto->layout()->addWidget(qtd);
}

void TF_PesagemDesossaDetalhe::buildKeys()
{
    auto* painel = named(new QFrame(clientArea()), QStringLiteral("pnlTeclas"));
    painel->setStyleSheet(QStringLiteral("#pnlTeclas QPushButton { padding: 4px 6px; }"));
    // Two rows, so that every key keeps a caption and a gloved finger's width on a 1280 screen.
    auto* keys = new QGridLayout(painel);
    keys->setContentsMargins(0, 0, 0, 0);
    keys->setSpacing(4);
    int position = 0;
    // The running position gives row and column: the ninth key has position 8, so it lands in row
    // 8 / 7 = 1 and column 8 % 7 = 1. The stop panel, placed last at position 13, takes the end of
    // the second row.
    const auto place = [keys, &position](QWidget* key) {
        keys->addWidget(key, position / kKeysPerRow, position % kKeysPerRow);
        keys->setColumnStretch(position % kKeysPerRow, 1);
        ++position;
    };
    // The order of the names is the order on the screen. Moving one shifts every key after it.
    const QString names[] = {ctl::SpeedButton10, ctl::btnProduto, ctl::btnEspecie, ctl::btnTipificacao,
                             ctl::B_Confirma, ctl::btnQualidade, ctl::btnPeso, ctl::SpeedButton4,
                             ctl::SpeedButton2, ctl::btnUltima, ctl::btnEstornoEtiqueta, ctl::btnLote,
                             ctl::btnRetornarMateriaPrima};
    for (const QString& name : names) {
        auto* button = named(new QPushButton(painel), name);
        button->setMinimumHeight(kKeyHeight);
        // Without a focus policy a click leaves the cursor in the field being typed into. It also
        // means that such a click does not end the editing there, so the field's exit handler is
        // not started by it.
        button->setFocusPolicy(Qt::NoFocus);
        QFont f = button->font();
        f.setPointSize(11);
        f.setBold(true);
        button->setFont(f);
        place(button);
        m_keyButtons << button;
    }
    auto* parar = named(new QFrame(painel), ctl::pnlParar);
    auto* pararLayout = new QHBoxLayout(parar);
    pararLayout->setContentsMargins(0, 0, 0, 0);
    auto* b = named(new QPushButton(parar), ctl::b_parar);
    b->setMinimumHeight(kKeyHeight);
    b->setFocusPolicy(Qt::NoFocus);
    pararLayout->addWidget(b);
    place(parar);
}

// Called by the constructor and again on each change of language. It needs the core, the mode
// buttons and the grid model, so it cannot run before they are built.
void TF_PesagemDesossaDetalhe::retranslateUi()
{
    setWindowTitle(tr("Detalhes Entrada Produção"));
    auto caption = [this](const QString& name, const QString& text) { m_view->setCaption(name, text); };
    caption(QStringLiteral("lblOrdem"), tr("O.P.:"));
    caption(ctl::cxRadioGroup1, tr("Forma Entrada"));
    // The core supplies the text in the source language and tr() looks it up at run time, which is
    // why it is passed on as UTF-8 bytes.
    for (int i = 0; i < 4; ++i)
        m_modes->button(i)->setText(tr(StationCore::legendaModo(i).toUtf8().constData()));
    caption(ctl::lblBalanca, tr("Balança"));
    caption(ctl::lblTerminal, tr("Terminal"));
    caption(ctl::B_ConfLeitor, tr("&Leitor"));
    caption(ctl::B_Impressora, tr("&Impressora"));
    caption(ctl::B_CarregarGRF, tr("&Carregar GRF"));
    caption(QStringLiteral("lblBruto"), tr("Bruto"));
    caption(QStringLiteral("lblTara"), tr("Tara"));
    caption(QStringLiteral("lblLiquido"), tr("Líquido"));
    caption(ctl::lblPesoConfirmado, tr("Peso Confirmado!"));
    caption(ctl::lblAguardandoPesagem, tr("Aguardando Pesagem ..."));
    caption(ctl::pnlTara, tr("Tara"));
    caption(ctl::lblTaraCarretilha, tr("Tara Carretilha"));
    caption(ctl::cbGancheira, tr("Gancheira"));
    caption(ctl::lblTaraGancheira, tr("Tara Gancheira"));
    caption(ctl::chkBalancim, tr("Balancim"));
    caption(QStringLiteral("lblRecipiente"), tr("Recipiente"));
    caption(QStringLiteral("lblVaras"), tr("Varas"));
    caption(QStringLiteral("lblProduto"), tr("Produto"));
    caption(QStringLiteral("lblLote"), tr("Lote"));
    caption(QStringLiteral("lblNumero"), tr("Número"));
    caption(QStringLiteral("lblPesoCampo"), tr("Peso"));
    caption(QStringLiteral("lblQuantidade"), tr("Quantidade"));
    caption(QStringLiteral("lblEtiqueta"), tr("Etiqueta"));
    caption(ctl::CheckBox2, tr("F12 - Manual "));
    caption(ctl::ChkPesagemManual, tr("Pesagem Manual"));
    caption(ctl::CheckBox1, tr("&Pesagem Automática"));
    caption(ctl::b_Liga, tr("Pesagem"));
    caption(QStringLiteral("lblEndereco"), tr("Endereço"));
    caption(ctl::pnlTotalDia, tr("Dia"));
    caption(ctl::pnlTotalOP, tr("O.P."));
    caption(ctl::pnlTotalProduto, tr("Produto"));
    for (const QString& panel : {ctl::pnlTotalDia, ctl::pnlTotalOP, ctl::pnlTotalProduto}) {
        caption(panel + QStringLiteral("Reg"), tr("Registrado"));
        caption(panel + QStringLiteral("Rest"), tr("Restante"));
    }
    // F1's caption is its state: set again in its source language, shown in the active one.
    const QString f1 = m_view->caption(ctl::SpeedButton10);
    // This caption is set without tr(), unlike its neighbours: FormShow() compares it with
    // "F1-E&ncerrar", and a translated text would not match. When no caption has been set yet, F1
    // starts as "F1-&Abrir".
    caption(ctl::SpeedButton10, f1.isEmpty() ? QStringLiteral("F1-&Abrir") : f1);
    caption(ctl::btnProduto, tr("F2-P&roduto"));
    caption(ctl::btnEspecie, tr("F3-&Espécie"));
    caption(ctl::btnTipificacao, tr("F4-&Tipif."));
    caption(ctl::B_Confirma, tr("F5 - &Confirma"));
    caption(ctl::btnQualidade, tr("F6-&Qual."));
    caption(ctl::btnPeso, tr("F7-Pe&so"));
    caption(ctl::SpeedButton4, tr("F8-&Gancheira"));
    caption(ctl::SpeedButton2, tr("F9-&Tara"));
    caption(ctl::btnUltima, tr("F10-&Ultima"));
    findChild<QWidget*>(ctl::btnUltima)->setToolTip(tr("Estorna última Pesagem"));
    findChild<QWidget*>(ctl::btnEstornoEtiqueta)->setToolTip(tr("Estornar Etiqueta Lida"));
    caption(ctl::btnEstornoEtiqueta, tr("Alt+F10-Et&iq."));
    caption(ctl::btnLote, tr("F11-&Lote"));
    caption(ctl::b_parar, tr("Alt+F12-Parar"));
    caption(ctl::btnRetornarMateriaPrima, tr("&Retornar Matéria-Prima"));
    // Nine columns; the last one, index 8, takes its title from the core and is set again in
    // FormShow().
    const QStringList headers{tr("Produto"), tr("Espécie"), tr("Número"), tr("Peso"), tr("Tipificação"),
                              tr("Qualidade"), tr("Lote"), tr("Entrada"),
                              tr(m_core->ultimaColunaGrid().toUtf8().constData())};
    m_model->setHorizontalHeaderLabels(headers);
    // The two connection texts are translated as they are written, so a change of language has to
    // write them again.
    updateDeviceStatus();
}

void TF_PesagemDesossaDetalhe::changeEvent(QEvent* event)
{
    forms::TF_DetailGrid5::changeEvent(event);
    // Change events can reach the window while it is still being constructed. Without the test for
    // the core, a language change at that time would use objects that do not exist yet.
    if (event->type() == QEvent::LanguageChange && m_core)
        retranslateUi();
}

void TF_PesagemDesossaDetalhe::connectHandlers()
{
    using services::guarded;
    // The handlers below keep a reference to the core, so the object behind m_core must stay the
    // same one for as long as the window is connected.
    StationCore& core = *m_core;
    // idClicked reports the operator's clicks and not a mode chosen by the program, and the
    // `activated` signals of the combos behave alike. The core can therefore set these controls
    // without starting their handlers.
    services::connectGuarded(m_modes, &QButtonGroup::idClicked, this, guarded(this, [&core] { core.cxRadioGroup1Click(); }));
    services::connectGuarded(findChild<QComboBox*>(ctl::cmbBalanca), &QComboBox::activated, this,
            guarded(this, [this] { m_devices->cmbBalancaClick(m_view->index(ctl::cmbBalanca)); }));
    services::connectGuarded(findChild<QComboBox*>(ctl::cmbOrdemProducao), &QComboBox::activated, this, guarded(this, [this, &core] {
                // The combo holds only a row number; the order's id comes from the same row of the
                // core's list, so both must keep the same order. An index of -1, or one past the
                // end of the list, is ignored.
                const int i = m_view->index(ctl::cmbOrdemProducao);
                if (i >= 0 && i < core.ordens().size())
                    core.cmbOrdemProducaoClick(core.ordens()[i].value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble());
            }));
    // Searching for QAbstractButton covers push buttons and check boxes alike. A name without a
    // button is passed over silently, so a misspelt name shows up only as a key that does nothing.
    auto click = [this](const QString& name, std::function<void()> handler) {
        if (auto* button = findChild<QAbstractButton*>(name))
            services::connectGuarded(button, &QAbstractButton::clicked, this, guarded(this, std::move(handler)));
    };
    // These buttons feed their key into FormKeyDown(), so a click and the key press go through the
    // same rules of the core. The other buttons call their action directly.
    auto key = [&core](int k, Qt::KeyboardModifiers m = {}) { return [&core, k, m] { core.FormKeyDown(k, m); }; };
    click(ctl::SpeedButton10, [&core] { core.SpeedButton10Click(); });
    click(ctl::btnProduto, key(Qt::Key_F2));
    click(ctl::btnEspecie, key(Qt::Key_F3));
    click(ctl::btnTipificacao, key(Qt::Key_F4));
    click(ctl::B_Confirma, [this] { m_later->B_ConfirmaClick(); });
    click(ctl::btnQualidade, key(Qt::Key_F6));
    click(ctl::btnPeso, key(Qt::Key_F7));
    click(ctl::SpeedButton4, [&core] { core.SpeedButton4Click(true); });
    click(ctl::SpeedButton2, [&core] { core.SpeedButton2Click(true); });
    click(ctl::btnUltima, [this] { m_later->estornaUltimaPesagem(); });
    click(ctl::btnEstornoEtiqueta, [this] { m_later->estornaEtiqueta(); });
    click(ctl::btnLote, key(Qt::Key_F11));
    click(ctl::b_parar, [&core] { core.b_pararClick(); });
    click(ctl::SpeedButton1, [&core] { core.SpeedButton1Click(); });
    click(ctl::SpeedButton3, [&core] { core.SpeedButton12Click(); });
    click(ctl::btnOp, [&core] { core.btnOpClick(); });
    click(ctl::ChkPesagemManual, [&core] { core.ChkPesagemManualClick(); });
    click(ctl::CheckBox2, [&core] { core.CheckBox2Click(); });
    click(ctl::cbGancheira, [&core] { core.cbGancheiraClick(); });
    click(ctl::chkBalancim, [&core] { core.chkBalancimClick(); });
    // The devices receive a function that shows the port dialog for the present settings and
    // returns the chosen ones, or nothing on cancel. That keeps the dialog out of the device code.
    click(ctl::B_ConfLeitor, [this] {
        m_devices->configurarLeitor([this](const devices::SerialSettings& current) {
            return SerialPortDialog::ask(current, this);
        });
    });
    click(ctl::B_CarregarGRF, [this] {
        // The labels part belongs to the window's own StationOperations. With a LaterParts handed
        // in from outside there is none, and the button has no effect.
        if (!m_operations)
            return;
        m_operations->etiquetas().B_CarregarGRFClick();
        labels::TF_ImpressaoEtiquetaInternaGRF pacotes(this);
        pacotes.exec();
    });
    click(ctl::B_Impressora, [this] { mostrarImpressora(); });
    services::connectGuarded(findChild<QComboBox*>(ctl::cmbRecipienteIndustrial), &QComboBox::activated, this,
            guarded(this, [&core] { core.setTaraRecipiente(); }));
    // editingFinished comes on Enter as well as on leaving the field, so these handlers have to
    // cope with being run for a value that has not changed.
    auto exit = [this](const QString& name, std::function<void()> handler) {
        if (auto* edit = findChild<QLineEdit*>(name))
            services::connectGuarded(edit, &QLineEdit::editingFinished, this, guarded(this, std::move(handler)));
    };
    exit(ctl::edtVaras, [&core] { core.setTaraRecipiente(); });
    exit(ctl::NumEdit1, [&core] { core.NumEdit1Exit(); });
    exit(ctl::edtTaraGancheira, [&core] { core.edtTaraGancheiraExit(); });
    exit(ctl::Edit2, [&core] { core.Edit2Exit(); });
    exit(ctl::nEdtQtdManual, [&core] { core.nEdtQtdManualExit(); });
    exit(ctl::Edit4, [&core] { core.Edit4Exit(); });
    exit(ctl::Edit3, [this] { m_later->validaProduto(); });
    // The label field reacts to Enter only, so moving the focus away does not consume a half-typed
    // label. The window's own operations handle the field themselves; otherwise the trimmed text
    // takes the same path as a scanned label, and an empty one is ignored.
    if (auto* codigo = findChild<QLineEdit*>(ctl::Edit6))
        services::connectGuarded(codigo, &QLineEdit::returnPressed, this, guarded(this, [this, codigo] {
                    if (m_operations) {
                        m_operations->Edit6Exit();
                        return;
                    }
                    const QString texto = codigo->text().trimmed();
                    if (!texto.isEmpty())
                        m_later->LerCodigoBarraAcumulado(texto);
                }));
    // The station may itself be the active modal window, so only another modal window blocks the
    // reading. A refused label is announced with the error sound and is not kept for later.
    services::connectGuarded(&m_devices->leitor(), &devices::PacketReader::packet, this, [this](const QString& texto) {
        // A label read while a message is over the station is not read: a second window would
        // stack on the first. The operator answers the message and reads the label again.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
            platform::operatorInteraction().play(platform::Sound::Error);
            return;
        }
        services::runGuarded(this, [&] { m_later->LerCodigoBarraAcumulado(texto); });
    });

    // The grid is filled in pages: the model asks the core whether more weighings exist and, when
    // it wants them, calls back to have the next page appended.
    m_model->haMais = [&core] { return core.haMaisPesagens(); };
    m_model->lerMais = [this] { fillNextGridPage(); };
    // repaint() draws at once, while update() would wait for the event loop. During esperar() that
    // loop stands still, and a new weight would otherwise stay unseen until the wait is over.
    m_weighing->onRepaint = [this] {
        for (const QString& name : {ctl::Label8, ctl::Label22})
            if (QWidget* w = findChild<QWidget*>(name))
                w->repaint();
    };
    new forms::KeyPreview(this, [this](QKeyEvent* event) { return previewKey(event); });
}

// Decides whether a key is consumed before the focused field gets it. F3 depends on the focus: in
// the lot or label field it opens a lot list if the matching button is available, and elsewhere it
// goes to the core, like the species button. F3 in the lot field with SpeedButton3 disabled
// therefore reaches FormKeyDown() as usual.
bool TF_PesagemDesossaDetalhe::previewKey(QKeyEvent* event)
{
    bool handled = false;
    const bool ran = services::runGuarded(this, [&] {
        // F3 in the lot field opens the lot search while its button is enabled.
        if (f3NoCampo(event, focusWidget(), ctl::Edit4) && m_view->enabled(ctl::SpeedButton3)) {
            m_core->SpeedButton12Click();
            handled = true;
        } else if (f3NoCampo(event, focusWidget(), ctl::Edit6) && m_view->visible(ctl::btnOp)) {
            // F3 in the label field lists the lots of a product moved by lot (Edit6KeyDown).
            m_core->btnOpClick();
            handled = true;
        } else {
            handled = m_core->FormKeyDown(event->key(), event->modifiers());
        }
    });
    // A key whose action failed is spent: passed on, it would start the action again from
    // wherever the focus went meanwhile.
    return handled || !ran;
}

// The fields the modes, the balancim and the product show and hide keep their places, so that
// nothing the operator knows where to find moves from one label to the next.
void TF_PesagemDesossaDetalhe::keepPlacesOfHiddenFields()
{
    for (const QString& name : {ctl::edtTaraBalancim, ctl::pnlTaraGancheira, ctl::Panel_Etiqueta, ctl::btnOp,
                                ctl::pnlQtdManual, ctl::pnlEnderecamento, ctl::pnlDadosEspecie, ctl::CheckBox1,
                                ctl::b_Liga, ctl::pnlPeso, ctl::lblBalanca, ctl::cmbBalanca}) {
        if (QWidget* w = findChild<QWidget*>(name)) {
            // sizePolicy() returns a copy, so the changed policy has to be set again to take
            // effect. The rest of the widget's policy is kept.
            QSizePolicy policy = w->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            w->setSizePolicy(policy);
        }
    }
}

// Watches the two notices and the product field without swallowing their events. The focus rule
// waits for m_opened, so the focus moving about while the window opens does not touch the weighing
// switch.
bool TF_PesagemDesossaDetalhe::eventFilter(QObject* watched, QEvent* event)
{
    // One notice at a time: the newer one takes the place of the other.
    if (event->type() == QEvent::Show && (watched == m_pesoConfirmado || watched == m_aguardando)) {
        // Hiding the other notice raises no Show event, so the two cannot keep switching each
        // other.
        QLabel* outro = watched == m_pesoConfirmado ? m_aguardando : m_pesoConfirmado;
        if (!outro->isHidden())
            m_view->setVisible(outro->objectName(), false);
    }
    // Entering the product field switches weighing off.
    if (event->type() == QEvent::FocusIn && watched->objectName() == ctl::Edit3 && m_opened)
        services::runGuarded(this, [this] { m_core->setLiga(false); });
    // The base class has the last word on whether the event goes further; nothing above stops it.
    return forms::TF_DetailGrid5::eventFilter(watched, event);
}

void TF_PesagemDesossaDetalhe::FormShow()
{
    // The opening runs once per window: being shown again after a hide must not open the core a
    // second time.
    if (m_opened)
        return;
    forms::TF_DetailGrid5::FormShow();
    setWindowState(windowState() | Qt::WindowMaximized);
    m_timer1->stop();
    // m_opened is still false during this call, so any status update made meanwhile reports both
    // devices as disconnected and does not try to reconnect the scale.
    m_core->FormShow();
    // F1 opens in the colour of its caption, whichever caption the entry mode left on it.
    const bool encerrar = m_view->caption(ctl::SpeedButton10) == QLatin1String("F1-E&ncerrar");
    m_view->setColour(ctl::SpeedButton10, encerrar ? Colour::Red : Colour::Green);
    // The title of the last column was first asked for in the constructor; the core's opening may
    // have changed the answer.
    m_model->setHeaderData(8, Qt::Horizontal, tr(m_core->ultimaColunaGrid().toUtf8().constData()));
    m_opened = true;
    // The first tick would come after half a second, so the status is also written once directly.
    m_status->start();
    updateDeviceStatus();
}

// Replaces all rows with the core's present list and puts the selection on the first one. With an
// empty list nothing is selected.
void TF_PesagemDesossaDetalhe::fillGrid()
{
    m_model->mostrar(m_core->pesagens());
    m_grid->resizeColumnsToContents();
    if (m_model->rowCount() > 0)
        m_grid->selectRow(0);
}

void TF_PesagemDesossaDetalhe::fillNextGridPage()
{
    services::runGuarded(this, [this] {
        // The count is taken before the core reads on, because it marks where the new rows begin:
        // with 50 weighings before and 80 after, the model is told to append from index 50. When
        // nothing was read the model stays untouched.
        const qsizetype lidas = m_core->pesagens().size();
        if (m_core->lerMaisPesagens() > 0)
            m_model->acrescentar(m_core->pesagens(), lidas);
    });
}

void TF_PesagemDesossaDetalhe::fillTotals()
{
    const Totals& t = m_core->totais();
    // Quantities count pieces; weights are in kilograms, an industrial order's product in its own
    // unit, whose quantities are not shown.
    auto texto = [](double qtde, double peso, const QString& unidadePeso, bool comQuantidade) {
        // A quantity of 7 with 1234.5 KG gives "0007 PC   1,234.50 KG", and without quantity
        // "1,234.50 KG". The count is rounded to a whole number and padded to four digits, so the
        // strip keeps its width up to 9999.
        const QString valor = formatted(peso, 2) + u' ' + unidadePeso;
        if (!comQuantidade)
            return valor;
        return QStringLiteral("%1 PC   %2").arg(qRound(qtde), 4, 10, QLatin1Char('0')).arg(valor);
    };
    auto show = [this, &texto](const QString& panel, double qtde, double peso, double qtdeRest, double pesoRest,
                               const QString& unidadePeso, bool comQuantidade) {
        m_view->setCaption(ctl::totalPart(panel, "RegValor"), texto(qtde, peso, unidadePeso, comQuantidade));
        m_view->setCaption(ctl::totalPart(panel, "RestValor"), texto(qtdeRest, pesoRest, unidadePeso, comQuantidade));
    };
    const QString kg = QStringLiteral("KG");
    show(ctl::pnlTotalDia, t.QTDE_REG_DIA, t.PESO_REG_DIA, t.QTDE_REST_DIA, t.PESO_REST_DIA, kg, true);
    show(ctl::pnlTotalOP, t.QTDE_REG_OP, t.PESO_REG_OP, t.QTDE_REST_OP, t.PESO_REST_OP, kg, true);
    // Only the product's strip varies: its unit comes from the core, and its counts appear while
    // the quantity frame is visible. The day and the order are shown in kilograms with counts.
    show(ctl::pnlTotalProduto, t.QTDE_REG_PRODUTO, t.PESO_REG_PRODUTO, t.QTDE_REST_PRODUTO, t.PESO_REST_PRODUTO,
         m_core->unidadeProduto(), m_view->visible(ctl::pnlQtdProduto));
}

void TF_PesagemDesossaDetalhe::updateDeviceStatus()
{
    // retranslateUi() and the timer both come here, and FormShow() once more. Until the window is
    // opened, both devices count as disconnected and are not asked.
    if (!m_devices)
        return;
    // Runs on each tick of the poll, twice a second, so a scale that dropped out can come back
    // without the operator doing anything.
    if (m_opened)
        m_devices->religarBalanca();
    const bool balanca = m_opened && m_devices->balancaConectada();
    const bool leitor = m_opened && m_devices->leitorConectado();
    // A scale that went away leaves no weight behind that looks like one still being read.
    if (m_balancaConectada && !balanca)
        for (const QString& peso : {ctl::Label8, ctl::Label22})
            m_view->setCaption(peso, QStringLiteral("---"));
    // The last state is remembered so that the dashes are written only at the moment the scale is
    // lost. Ticks that follow leave the display alone, and a weight shown later is not wiped by
    // them.
    m_balancaConectada = balanca;
    m_view->setCaption(ctl::lblStatusBalanca, balanca ? tr("Balança: conectada") : tr("Balança: desconectada"));
    m_view->setCaption(ctl::lblStatusLeitor, leitor ? tr("Leitor: conectado") : tr("Leitor: desconectado"));
    m_view->setColour(ctl::lblStatusBalanca, balanca ? Colour::Green : Colour::Red);
    m_view->setColour(ctl::lblStatusLeitor, leitor ? Colour::Green : Colour::Red);
}

// Blocks input fields, buttons and choices in the client area; grid and labels are left as they
// are, so the weighings stay readable.
void TF_PesagemDesossaDetalhe::desabilitaControles()
{
    for (QWidget* w : clientArea()->findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)
            || qobject_cast<QSpinBox*>(w))
            w->setEnabled(false);
    // The exit button is enabled explicitly, so the operator can leave a station that has been
    // blocked.
    B_Sair->setEnabled(true);
}

void TF_PesagemDesossaDetalhe::done(int result)
{
    // The flag is set before FormClose() is called, so a second done() arriving while the core
    // closes, or later, does not close it again. The poll is stopped beforehand, which keeps it
    // from reconnecting a scale that is being released.
    if (!m_closed) {
        m_closed = true;
        m_status->stop();
        services::runGuarded(this, [this] { m_core->FormClose(); });
    }
    forms::TF_DetailGrid5::done(result);
}

} // namespace korva::station
