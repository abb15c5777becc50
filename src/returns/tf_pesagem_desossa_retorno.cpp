/*
 * Drives the screen that weighs returned raw material: it takes a product and a label, follows the
 * scale and confirms the weighing. The decisions and the weighing state sit in m_core, while the
 * methods here pass input to it and then copy its results to the controls. Scale readings arrive
 * by TCP or serial port and meet in processaBalanca; labels that are read, typed or searched for
 * meet in edtManualIDExit. The first show opens the channels, and done or the destructor closes
 * them. Reversal and second copy close an open weighing and release the reader first, then restore
 * both on leaving.
 */
#include "returns/tf_pesagem_desossa_retorno.h"

#include "control/credential_check.h"
#include "control/tf_verifica_senha.h"
#include "db/query.h"
#include "devices/rotinas.h"
#include "forms/readable_fonts.h"
#include "forms/tf_pesquisa_global5.h"
#include "devices/weight_acquisition.h"
#include "labels/t_gera_etiqueta_testeira.h"
#include "labels/tf_impressao_2via.h"
#include "platform/formats.h"
#include "platform/operator_interaction.h"
#include "returns/tf_pesagem_desossa_retorno_estorno.h"
#include "services/exception_handler.h"
#include "services/mensagens.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::returns {

namespace {

constexpr auto kAbrirPesagem = "F1-&Abrir Pesagem";
constexpr auto kEncerrarPesagem = "F1-E&ncerrar Pesagem";
constexpr auto kSemPesagens = "ATENÇÃO! Não existe(m) pesagem(s) para esta operação.";
constexpr auto kSemPermissao2Via = "Usuário sem permissão para emitir segunda via de etiqueta! Verifique as "
                                   "permissões no cadastro de funcionário!";

// With points at 0 the label keeps the font it inherits; a positive size also makes it bold.
QLabel* rotulo(QWidget* parent, const char* name, const QString& text = {}, int points = 0)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    if (points > 0) {
        QFont font = label->font();
        font.setPointSize(points);
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

QPushButton* botao(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumHeight(44);
    return button;
}

// Starts disabled, because a search is offered while a weighing is open; btnAbrirPesagemClick
// enables it and pesagemFechada disables it again.
QToolButton* pesquisa(QWidget* parent, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("..."));
    button->setEnabled(false);
    return button;
}

// Uses the C locale, so the decimal mark is a point whatever the machine's settings: 12.5 with
// three decimals gives 12.500.
QString agrupado(double value, int decimals)
{
    return QLocale(QLocale::C).toString(value, 'f', decimals);
}

// Compares user names without regard to case, and grants the second copy when the column holds
// exactly 1.
bool permiteSegundaVia(const QString& usuario)
{
    db::Query query(QStringLiteral("SELECT /*PRG #5107*/ F.PERMITE_IMPRESSAO_2_VIA FROM KORVA_RH.FUNCIONARIO F "
                                   "WHERE UPPER(F.USERNAME) = UPPER(:USERNAME)"));
    query.bind(QStringLiteral("USERNAME"), usuario);
    return query.scalar().toInt() == 1;
}

} // namespace

TF_PesagemDesossaRetorno::TF_PesagemDesossaRetorno(station::ListContext& list,
                                                   const devices::TParametrizacaoPeriferico& parametros,
                                                   double taraCarrinho, const QString& portaImpressora, QWidget* parent)
    : forms::TF_Single_Form5(parent), m_list(list), m_parametros(parametros), m_core(list)
{
    setObjectName(QStringLiteral("F_PesagemDesossaRetorno"));
    setWindowTitle(tr("Pesagem Retorno de Matéria-Prima"));
    platform::Formats::setSeparators(u'.', u',');
    // The tare must be in the core before buildEntry runs, since edtTara takes its starting value
    // from there.
    m_core.tara = taraCarrinho;
    m_core.portaImpressora = portaImpressora;

    auto* grid = new QGridLayout(clientArea());
    buildEntry(grid);
    buildWeights(grid);
    lblMensagem = rotulo(clientArea(), "lblMensagem", {}, 12);
    grid->addWidget(lblMensagem, 6, 0, 1, 4);
    grdRetornos = new QTableView(clientArea());
    grdRetornos->setObjectName(QStringLiteral("grdRetornos"));
    grdRetornos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRetornos->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_model = new QStandardItemModel(0, 6, this);
    m_model->setHorizontalHeaderLabels({tr("Número Caixa"), tr("Produto"), tr("Produção"), tr("Validade"),
                                        tr("Peso Retornado"), tr("Peças")});
    grdRetornos->setModel(m_model);
    grdRetornos->horizontalHeader()->setStretchLastSection(true);
    grid->addWidget(rotulo(clientArea(), "bandRetornos", tr("Pesagem Retorno Produção"), 11), 7, 0, 1, 4);
    grid->addWidget(grdRetornos, 8, 0, 1, 4);
    grid->setRowStretch(8, 1);
    buildKeys();
    // Runs once all the controls exist, and before the resize, so that the size hint already
    // counts the enlarged fonts.
    forms::raiseSmallFonts(this);
    resize(sizeHint()); // the whole screen, toolbar included, on first show

    // The device signals are connected here, before showEvent opens any channel, so no early
    // reading is missed. Each slot is wrapped by guarded, as the button handlers are.
    connect(&ssClientBalanca, &devices::TcpChannel::textReceived, this,
            services::guarded(this, [this](const QString& text) { ssClientBalancaRead(text); }));
    connect(&m_pacoteBalanca, &devices::PacketReader::packet, this,
            services::guarded(this, [this](const QString& text) { ComDataPacketBalancaPacket(text); }));
    connect(&ComDataPacketLeitor, &devices::PacketReader::packet, this,
            services::guarded(this, [this](const QString& text) { ComDataPacketLeitorPacket(text); }));
    m_core.retornoGravado = [this] { abreRetornos(); };
    // The default way to print a second copy: the dialog asks for the reason, a cancel ends it
    // without printing, and the core builds the request from the listed return. It is a
    // replaceable function, like the hooks given to m_core below.
    segundaVia = [this](const Row& retorno) {
        labels::TF_Impressao2Via dialogo(this);
        dialogo.idLoteEntrada = retorno.value(QStringLiteral("ID_LOTE_ENTRADA")).toDouble();
        if (dialogo.ShowModal() != QDialog::Accepted)
            return;
        const ReturnLabelRequest pedido = m_core.pedidoSegundaVia(retorno, dialogo.edtMotivo->text().trimmed().toDouble(),
                                                                  dialogo.idLoteEntrada);
        if (m_core.gerarEtiqueta)
            m_core.gerarEtiqueta(pedido);
    };
    m_core.pesquisar = [this](const QString& sql, const ReturnWeighing::Parametros& valores, int coluna, int inicial,
                              int operador) {
        forms::TF_PesquisaGlobal5 pesquisa(this);
        return pesquisa.Open(sql, coluna, inicial, operador, forms::pgStyle::pgWordSearch, QString(), valores);
    };
    m_core.gerarEtiqueta = [](const ReturnLabelRequest& etiqueta) { labels::TGeraEtiquetaTesteira::CriarEtq(etiqueta); };
    // Asks the scale for a weight by sending the single command byte from the parameters. It goes
    // out on the serial port alone, and nothing is sent while that port is closed.
    m_core.solicitarPeso = [this] {
        if (m_portaBalanca.isConnected())
            m_portaBalanca.write(QByteArray(1, char(m_parametros.ComandoLeituraPrix)));
    };
}

// Covers a screen destroyed without passing through done; after done this call returns at once
// because m_closed is set.
TF_PesagemDesossaRetorno::~TF_PesagemDesossaRetorno() { fechaCanais(); }

// The list is built on the first call and shared afterwards. Its names are the object names given
// in the build methods, so a control renamed there, or given a handler for another event, needs
// its entry changed here too.
const QList<station::ControlSpec>& TF_PesagemDesossaRetorno::controlCatalogue()
{
    using K = station::ControlKind;
    static const QList<station::ControlSpec> catalogue{
        {QStringLiteral("edtProduto"), K::Edit, station::OnExit},
        {QStringLiteral("lblDescricaoProduto"), K::Display},
        {QStringLiteral("btnPesquisaProduto"), K::Button, station::OnClick},
        {QStringLiteral("chkManual"), K::Check, station::OnClick},
        {QStringLiteral("edtManualID"), K::Edit, station::OnExit},
        {QStringLiteral("btnPesquisaEtiqueta"), K::Button, station::OnClick},
        {QStringLiteral("edtTara"), K::SpinEdit, station::OnChange},
        {QStringLiteral("edtPecas"), K::SpinEdit, station::OnChange},
        {QStringLiteral("chkPesagemAuto"), K::Check, station::OnChange},
        {QStringLiteral("btnConfirma"), K::Button, station::OnClick},
        {QStringLiteral("LedConfirma"), K::Display},
        {QStringLiteral("lblAguardandoPesagem"), K::Display},
        {QStringLiteral("btnAbrirPesagem"), K::Button, station::OnClick},
        {QStringLiteral("btnEstorno"), K::Button, station::OnClick},
        {QStringLiteral("btnSegundaViaGarrao"), K::Button, station::OnClick},
        {QStringLiteral("txtPesoBruto"), K::Display},
        {QStringLiteral("txtTara"), K::Display},
        {QStringLiteral("txtPesoLiquido"), K::Display},
        {QStringLiteral("lblPesoBruto"), K::Display},
        {QStringLiteral("lblTara"), K::Display},
        {QStringLiteral("lblPesoLiquido"), K::Display},
        {QStringLiteral("lblPesagemDesativada"), K::Display},
        {QStringLiteral("lblDataProducao"), K::Display},
        {QStringLiteral("lblDataValidade"), K::Display},
        {QStringLiteral("lblPesoEtiqueta"), K::Display},
        {QStringLiteral("lblMensagem"), K::Display},
        {QStringLiteral("grdRetornos"), K::Grid},
    };
    return catalogue;
}

// Builds the entry rows from 0 to 4 of the grid, then connects the handlers. The connections come
// last, so setting the starting values triggers none of them.
void TF_PesagemDesossaRetorno::buildEntry(QGridLayout* grid)
{
    QWidget* area = clientArea();
    grid->addWidget(rotulo(area, "lblProduto", tr("Produto:"), 12), 0, 0);
    edtProduto = new QLineEdit(area);
    edtProduto->setObjectName(QStringLiteral("edtProduto"));
    grid->addWidget(edtProduto, 0, 1);
    btnPesquisaProduto = pesquisa(area, "btnPesquisaProduto");
    grid->addWidget(btnPesquisaProduto, 0, 2);
    lblDescricaoProduto = rotulo(area, "lblDescricaoProduto", {}, 12);
    grid->addWidget(lblDescricaoProduto, 0, 3);

    chkManual = new QCheckBox(tr("<F6>Etiqueta:"), area);
    chkManual->setObjectName(QStringLiteral("chkManual"));
    grid->addWidget(chkManual, 1, 0);
    edtManualID = new QLineEdit(area);
    edtManualID->setObjectName(QStringLiteral("edtManualID"));
    edtManualID->setReadOnly(true);
    grid->addWidget(edtManualID, 1, 1);
    btnPesquisaEtiqueta = pesquisa(area, "btnPesquisaEtiqueta");
    grid->addWidget(btnPesquisaEtiqueta, 1, 2);
    lblDataProducao = rotulo(area, "lblDataProducao");
    lblDataValidade = rotulo(area, "lblDataValidade");
    lblPesoEtiqueta = rotulo(area, "lblPesoEtiqueta");
    auto* etiqueta = new QGridLayout;
    etiqueta->addWidget(new QLabel(tr("Data Produção:"), area), 0, 0);
    etiqueta->addWidget(lblDataProducao, 0, 1);
    etiqueta->addWidget(new QLabel(tr("Data Validade:"), area), 1, 0);
    etiqueta->addWidget(lblDataValidade, 1, 1);
    etiqueta->addWidget(new QLabel(tr("Peso Etiqueta:"), area), 2, 0);
    etiqueta->addWidget(lblPesoEtiqueta, 2, 1);
    grid->addLayout(etiqueta, 1, 3, 3, 1);

    grid->addWidget(new QLabel(tr("Tara:"), area), 2, 0);
    edtTara = new QDoubleSpinBox(area);
    edtTara->setObjectName(QStringLiteral("edtTara"));
    // A QDoubleSpinBox starts with two decimals and a range of 0 to 99.99. Both are widened before
    // the value is set, as a tare of 125.500 would otherwise be clamped to 99.99.
    edtTara->setDecimals(3);
    edtTara->setRange(-99999, 99999);
    edtTara->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edtTara->setGroupSeparatorShown(true);
    edtTara->setLocale(QLocale::c());
    edtTara->setValue(m_core.tara);
    grid->addWidget(edtTara, 2, 1);
    grid->addWidget(new QLabel(tr("Peças:"), area), 3, 0);
    edtPecas = new QSpinBox(area);
    edtPecas->setObjectName(QStringLiteral("edtPecas"));
    edtPecas->setRange(1, 9999);
    edtPecas->setValue(1);
    grid->addWidget(edtPecas, 3, 1);

    chkPesagemAuto = new QCheckBox(tr("Pesagem Automática"), area);
    chkPesagemAuto->setObjectName(QStringLiteral("chkPesagemAuto"));
    grid->addWidget(chkPesagemAuto, 4, 0);
    auto* botoes = new QHBoxLayout;
    btnConfirma = botao(area, "btnConfirma", tr("<F5> - &Confirma"));
    LedConfirma = rotulo(area, "LedConfirma");
    LedConfirma->setFixedSize(24, 24);
    lblAguardandoPesagem = rotulo(area, "lblAguardandoPesagem", tr("Aguardando Pesagem..."), 12);
    lblAguardandoPesagem->setVisible(false);
    btnAbrirPesagem = botao(area, "btnAbrirPesagem", tr(kAbrirPesagem));
    btnEstorno = botao(area, "btnEstorno", tr("Ctrl+F2-&E&storno"));
    btnSegundaViaGarrao = botao(area, "btnSegundaViaGarrao", tr("F10-2ª Via"));
    // The casts give the list elements one common type, without which the loop's braced list could
    // not be deduced.
    for (QWidget* widget : {static_cast<QWidget*>(btnAbrirPesagem), static_cast<QWidget*>(btnConfirma),
                            static_cast<QWidget*>(LedConfirma), static_cast<QWidget*>(lblAguardandoPesagem),
                            static_cast<QWidget*>(btnEstorno),
                            static_cast<QWidget*>(btnSegundaViaGarrao)})
        botoes->addWidget(widget);
    grid->addLayout(botoes, 4, 1, 1, 3);

    services::connectGuarded(btnAbrirPesagem, &QPushButton::clicked, this, [this] { btnAbrirPesagemClick(); });
    services::connectGuarded(btnConfirma, &QPushButton::clicked, this, [this] { btnConfirmaClick(); });
    services::connectGuarded(btnEstorno, &QPushButton::clicked, this, [this] { btnEstornoClick(); });
    services::connectGuarded(btnSegundaViaGarrao, &QPushButton::clicked, this, [this] { btnSegundaViaGarraoClick(); });
    services::connectGuarded(btnPesquisaProduto, &QToolButton::clicked, this, [this] { btnPesquisaProdutoClick(); });
    services::connectGuarded(btnPesquisaEtiqueta, &QToolButton::clicked, this, [this] { btnPesquisaEtiquetaClick(); });
    // F3 opens the search that belongs to the edit holding the focus. The widget context is what
    // lets two shortcuts share the key without becoming ambiguous.
    for (auto [edit, button] : {std::pair{edtProduto, btnPesquisaProduto}, std::pair{edtManualID, btnPesquisaEtiqueta}}) {
        auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), edit);
        f3->setContext(Qt::WidgetShortcut);
        services::connectGuarded(f3, &QShortcut::activated, this, [button] {
            if (button->isEnabled())
                button->click();
        });
    }
    // clicked fires for the operator's own click and not for setChecked. Code that changes the
    // box, such as F6 and showEvent, therefore has to call chkManualClick itself.
    services::connectGuarded(chkManual, &QCheckBox::clicked, this, [this] { chkManualClick(); });
    // editingFinished comes on Enter and can come again when the focus leaves, so the exit
    // handlers must tolerate being called twice for one entry.
    services::connectGuarded(edtProduto, &QLineEdit::editingFinished, this, [this] { edtProdutoExit(); });
    services::connectGuarded(edtManualID, &QLineEdit::editingFinished, this, [this] { edtManualIDExit(); });
    // toggled, unlike clicked, also reports changes made by code, so the unticking in
    // pesagemFechada reaches the core as well.
    services::connectGuarded(chkPesagemAuto, &QCheckBox::toggled, this,
                             [this](bool ticked) { m_core.pesagemAutomatica = ticked; });
    services::connectGuarded(edtTara, &QDoubleSpinBox::valueChanged, this, [this](double value) { m_core.tara = value; });
    services::connectGuarded(edtPecas, &QSpinBox::valueChanged, this, [this](int value) { m_core.pecas = value; });
}

void TF_PesagemDesossaRetorno::buildWeights(QGridLayout* grid)
{
    QWidget* area = clientArea();
    auto* pesos = new QGridLayout;
    txtPesoBruto = rotulo(area, "txtPesoBruto", {}, 14);
    txtTara = rotulo(area, "txtTara", {}, 14);
    txtPesoLiquido = rotulo(area, "txtPesoLiquido", {}, 14);
    lblPesoBruto = rotulo(area, "lblPesoBruto", {}, 28);
    lblTara = rotulo(area, "lblTara", {}, 28);
    lblPesoLiquido = rotulo(area, "lblPesoLiquido", {}, 28);
    pesos->addWidget(txtPesoBruto, 0, 0);
    pesos->addWidget(txtTara, 0, 1);
    pesos->addWidget(txtPesoLiquido, 0, 2);
    pesos->addWidget(lblPesoBruto, 1, 0);
    pesos->addWidget(lblTara, 1, 1);
    pesos->addWidget(lblPesoLiquido, 1, 2);
    lblPesagemDesativada = rotulo(area, "lblPesagemDesativada", tr("Pesagem Desativada"), 28);
    lblPesagemDesativada->setAlignment(Qt::AlignCenter);
    lblPesagemDesativada->setAutoFillBackground(true); // covers the weights it lies across
    // Shares the six cells of the weights and their titles, so showing or hiding this one label
    // switches the whole area between closed and open.
    pesos->addWidget(lblPesagemDesativada, 0, 0, 2, 3);
    grid->addLayout(pesos, 5, 0, 1, 4);
}

// Gives the window its function keys. The actions call the handlers directly instead of clicking
// the buttons, so each one that stands for a button tests the button's state first.
void TF_PesagemDesossaRetorno::buildKeys()
{
    const auto tecla = [this](const QKeySequence& key, std::function<void()> action) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        services::connectGuarded(shortcut, &QShortcut::activated, this, action);
    };
    tecla(QKeySequence(Qt::Key_F1), [this] {
        if (btnAbrirPesagem->isEnabled())
            btnAbrirPesagemClick();
    });
    tecla(QKeySequence(Qt::Key_F2), [this] { chkManual->setFocus(); });
    tecla(QKeySequence(Qt::CTRL | Qt::Key_F2), [this] {
        if (btnEstorno->isEnabled())
            btnEstornoClick();
    });
    tecla(QKeySequence(Qt::Key_F5), [this] {
        if (btnConfirma->isEnabled())
            btnConfirmaClick();
    });
    tecla(QKeySequence(Qt::Key_F6), [this] {
        // setChecked does not emit clicked, so the handler is called by hand after the box has
        // changed; it reads the new state.
        chkManual->setChecked(!chkManual->isChecked());
        chkManualClick();
    });
    tecla(QKeySequence(Qt::Key_F8), [this] { edtTara->setFocus(); });
    tecla(QKeySequence(Qt::Key_F10), [this] {
        // The second copy key depends on the button being visible, not on its being enabled.
        if (btnSegundaViaGarrao->isVisible())
            btnSegundaViaGarraoClick();
    });
}

// Starts the screen on its first show. Later shows, for example after being hidden, stop at
// m_shown, so the devices are not opened twice and a weighing in progress is not reset.
void TF_PesagemDesossaRetorno::showEvent(QShowEvent* event)
{
    forms::TF_Single_Form5::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    services::runGuarded(this, [this] {
        abreRetornos();
        // The scale object and the prix flag are set before the channels open, because the first
        // reading may need them, and resetAposPesagem and pesagemFechada below also read prix.
        devices::ConfigurarObjBalanca(objBalanca, m_parametros);
        m_core.prix = m_parametros.protocoloBalancaPrix == 1;
        m_core.Estorno = false;
        m_core.PesoMinimoNovaPesagem = 0;
        edtTara->setEnabled(false); // until F1 opens or closes weighing
        edtProduto->setFocus();
        abreCanais();
        // Reader type "L" works through the label edit and not through the serial reader, so
        // manual entry is ticked from the start.
        if (m_parametros.TipoLeitor == QLatin1String("L")) {
            chkManual->setChecked(true);
            chkManualClick();
        }
        // The order matters: resetAposPesagem hides the "Pesagem Desativada" label and fills in
        // the weights, and pesagemFechada then puts the screen back into the closed state it must
        // start in.
        resetAposPesagem();
        pesagemFechada();
    });
}

void TF_PesagemDesossaRetorno::abreCanais()
{
    // A terminal marked with 1 opens no scale channel, and that includes the TCP one. Otherwise
    // "I" selects TCP and "S" the serial port. The label reader below is decided separately by its
    // own type.
    if (m_parametros.TerminalSemPortaSerial != 1) {
        if (m_parametros.balancaComunicacao == QLatin1String("I")) {
            devices::AbrirPortaBalanca(ssClientBalanca, m_parametros);
            devices::VerificarConexaoBalanca(ssClientBalanca);
        } else if (m_parametros.balancaComunicacao == QLatin1String("S")) {
            // A start or stop character of 0 means none is configured, and is passed as an empty
            // string, not as a string holding a NUL. The marks are set before the reader is
            // attached, so the first bytes are already split by them.
            m_pacoteBalanca.setStartString(m_parametros.CaracterInicio ? QString(QChar(m_parametros.CaracterInicio)) : QString());
            m_pacoteBalanca.setStopString(m_parametros.CaracterFim ? QString(QChar(m_parametros.CaracterFim)) : QString());
            if (devices::AbrirPortaBalanca(m_portaBalanca, m_parametros))
                m_pacoteBalanca.attach(&m_portaBalanca);
        }
    }
    if (m_parametros.TipoLeitor == QLatin1String("S"))
        abreLeitor();
}

// Does nothing for other reader types, so callers such as chkManualClick and the scope guards need
// not test the type.
void TF_PesagemDesossaRetorno::abreLeitor()
{
    if (m_parametros.TipoLeitor == QLatin1String("S"))
        devices::AbrirPortaLeitor(ComPortLeitor, ComDataPacketLeitor, m_parametros);
}

// Does nothing when the port is already closed, so it may be called again, as happens when the
// manual box is ticked before a reversal.
void TF_PesagemDesossaRetorno::fechaLeitor()
{
    if (m_parametros.TipoLeitor == QLatin1String("S") && ComPortLeitor.isConnected())
        devices::FecharPorta(ComPortLeitor);
}

// Closes the devices once; done and the destructor both come here. Nothing in these methods clears
// m_closed or m_shown, so a screen that has been closed does not open its channels again.
void TF_PesagemDesossaRetorno::fechaCanais()
{
    if (m_closed)
        return;
    m_closed = true;
    // Cleared first, so that a reading delivered during the closing is dropped by processaBalanca.
    // The packet reader is then detached before its port closes.
    m_core.Pesando = false;
    m_pacoteBalanca.detach();
    if (m_portaBalanca.isConnected())
        devices::FecharPorta(m_portaBalanca);
    ssClientBalanca.close();
    fechaLeitor();
}

void TF_PesagemDesossaRetorno::done(int result)
{
    fechaCanais();
    forms::TF_Single_Form5::done(result);
}

// Reloads the list of returns from the core and rebuilds the grid from it. Grid row and index in
// m_retornos must stay equal, because btnSegundaViaGarraoClick uses the selected row number to
// pick the record; sorting the grid alone would break that.
void TF_PesagemDesossaRetorno::abreRetornos()
{
    m_retornos = m_core.retornos();
    m_model->removeRows(0, m_model->rowCount());
    for (const Row& row : std::as_const(m_retornos)) {
        QList<QStandardItem*> items{
            new QStandardItem(row.value(QStringLiteral("NUMERO_CAIXA")).toString()),
            new QStandardItem(row.value(QStringLiteral("CODIGO_PRODUTO")).toString() + QStringLiteral(" - ")
                              + row.value(QStringLiteral("DESCRICAO")).toString()),
            new QStandardItem(platform::Formats::dateText(row.value(QStringLiteral("DATA_PRODUCAO")).toDate())),
            new QStandardItem(platform::Formats::dateText(row.value(QStringLiteral("DATA_VALIDADE")).toDate())),
            new QStandardItem(agrupado(row.value(QStringLiteral("PESO_RETORNO")).toDouble(), 3)),
            new QStandardItem(agrupado(row.value(QStringLiteral("QTDE_PECAS_RETORNO")).toDouble(), 0))};
        items[4]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        items[5]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_model->appendRow(items);
    }
    grdRetornos->resizeColumnsToContents(); // box numbers and products whole at 12 points
    // Each reload moves the selection to the first row, so a row chosen earlier is not kept.
    if (!m_retornos.isEmpty())
        grdRetornos->setCurrentIndex(m_model->index(0, 0));
}

// Sets the controls to the closed state and does not touch the core's weighing;
// btnAbrirPesagemClick calls fechaPesagem before it. The product edit is made read-only instead of
// disabled, so it can still hold the focus.
void TF_PesagemDesossaRetorno::pesagemFechada()
{
    btnAbrirPesagem->setText(tr(kAbrirPesagem));
    btnAbrirPesagem->setStyleSheet(QStringLiteral("color: green;"));
    edtPecas->setVisible(false);
    lblPesagemDesativada->setVisible(true);
    for (QLabel* label : {txtPesoBruto, txtTara, txtPesoLiquido, lblPesoBruto, lblTara, lblPesoLiquido})
        label->clear();
    // Lifts the label above the weights, which occupy the same grid cells.
    lblPesagemDesativada->raise();
    edtProduto->clear();
    edtProduto->setReadOnly(true);
    edtProduto->setStyleSheet(QStringLiteral("background: #d4d0c8;"));
    lblDescricaoProduto->clear();
    btnPesquisaProduto->setEnabled(false);
    btnPesquisaEtiqueta->setEnabled(false);
    // With prix set, automatic weighing is not offered: the box is disabled and unticked, and the
    // untick sets pesagemAutomatica to false through the toggled connection.
    chkPesagemAuto->setEnabled(!m_core.prix);
    if (m_core.prix)
        chkPesagemAuto->setChecked(false);
    edtManualID->setReadOnly(true);
}

// Works as a switch: it closes the weighing if one is open and opens one otherwise. Callers that
// want a given state must test pesagemAberta first, as the reversal and the second copy do.
void TF_PesagemDesossaRetorno::btnAbrirPesagemClick()
{
    if (!btnAbrirPesagem->isEnabled())
        return;
    // A label the reader delivered before the weighing was opened is read again once it is open,
    // instead of being dropped with the fields the opening clears.
    const QString lidaAntes = !m_core.pesagemAberta() && !m_core.etiqueta().isEmpty() ? m_core.CodBarra : QString();
    chkPesagemAuto->setEnabled(!m_core.prix);
    edtTara->setEnabled(true);
    edtManualID->clear();
    edtProduto->clear();
    if (m_core.pesagemAberta()) {
        m_core.fechaPesagem();
        pesagemFechada();
    } else {
        btnAbrirPesagem->setText(tr(kEncerrarPesagem));
        btnAbrirPesagem->setStyleSheet(QStringLiteral("color: red;"));
        // Opens the weighing in the core before the screen is filled, since the weights, product
        // code and description shown below are read from it.
        m_core.abrePesagem();
        lblPesagemDesativada->setVisible(false);
        edtPecas->setVisible(true);
        mostraPesos();
        edtProduto->setText(m_core.codigoProduto());
        lblDescricaoProduto->setText(m_core.descricaoProduto());
        abreRetornos();
        edtProduto->setReadOnly(false);
        edtProduto->setStyleSheet(QStringLiteral("background: white;"));
        btnPesquisaProduto->setEnabled(true);
        btnPesquisaEtiqueta->setEnabled(true);
    }
    // Comes after the state has changed, because whether the label edit accepts typing depends on
    // pesagemAberta. It also opens or closes the serial reader to match the manual box.
    chkManualClick();
    // Must follow chkManualClick, which empties the label edit. The saved code is empty when a
    // weighing is being closed, so this step belongs to opening alone.
    if (!lidaAntes.isEmpty()) {
        edtManualID->setText(lidaAntes);
        edtManualIDExit();
    }
}

// Switches between typing and the serial reader, so the two do not feed the label edit together.
// Typing needs an open weighing as well as the tick; without the tick the edit is read-only and
// the reader fills it.
void TF_PesagemDesossaRetorno::chkManualClick()
{
    if (chkManual->isChecked()) {
        edtManualID->setReadOnly(!m_core.pesagemAberta());
        edtManualID->clear();
        fechaLeitor();
    } else {
        edtManualID->setReadOnly(true);
        abreLeitor();
    }
    edtManualID->setFocus();
    lblMensagem->clear();
}

void TF_PesagemDesossaRetorno::edtProdutoExit()
{
    if (edtProduto->isReadOnly() || edtProduto->text().trimmed().isEmpty())
        return;
    // The same product already found is not looked up again, which absorbs a repeated
    // editingFinished. A code whose description came back empty is tried once more.
    if (edtProduto->text().trimmed() == m_core.codigoProduto() && !m_core.descricaoProduto().isEmpty())
        return;
    m_core.escolheProduto(edtProduto->text());
    lblDescricaoProduto->setText(m_core.descricaoProduto());
    abreRetornos();
}

// The common path for a label, whether typed, read, found by search or kept from before the
// opening. The core receives the text and the manual flag, and the text it returns replaces what
// was in the edit.
void TF_PesagemDesossaRetorno::edtManualIDExit()
{
    if (edtManualID->text().trimmed().isEmpty())
        return;
    const QString lida = m_core.leEtiqueta(edtManualID->text(), chkManual->isChecked());
    edtManualID->setText(lida);
    mostraEtiqueta();
    // If the core has not started weighing, the focus returns to the edit for another label.
    if (!m_core.Pesando)
        edtManualID->setFocus();
}

void TF_PesagemDesossaRetorno::btnPesquisaProdutoClick()
{
    if (m_core.pesquisaProduto()) {
        edtProduto->setText(m_core.codigoProduto());
        lblDescricaoProduto->setText(m_core.descricaoProduto());
        abreRetornos();
    }
}

void TF_PesagemDesossaRetorno::btnPesquisaEtiquetaClick()
{
    if (edtProduto->text().trimmed().isEmpty())
        m_core.escolheProduto(QString()); // a product edit emptied since its last exit
    // An empty number means there is nothing to take over, and the label already in the edit
    // stays. Otherwise the number follows the same path as a typed one.
    const QString numero = m_core.pesquisaEtiqueta();
    if (numero.isEmpty())
        return;
    edtManualID->setText(numero);
    edtManualIDExit();
}

void TF_PesagemDesossaRetorno::ComDataPacketLeitorPacket(const QString& packet)
{
    QString text = packet;
    // NULs go before the trim because trimmed does not treat them as blanks. In "0123", CR, NUL
    // the final NUL would shield the CR; removed first, it leaves 0123.
    text.remove(QChar(u'\0'));
    text = text.trimmed();
    if (text.isEmpty())
        return;
    edtManualID->setText(text);
    edtManualIDExit();
    focusNextChild();
    // Drops what the port collected while this label was being handled, so it is not taken as the
    // next one.
    ComPortLeitor.clearBuffers();
}

void TF_PesagemDesossaRetorno::ComDataPacketBalancaPacket(const QString& packet)
{
    if (m_parametros.TerminalSemPortaSerial == 1)
        return;
    // Set again for each reading, so the parsing does not depend on what was set since the
    // constructor ran.
    platform::Formats::setSeparators(u'.', u',');
    processaBalanca(packet, true);
    // Under prix the packet is the scale's answer to a request, so it leads straight to the
    // confirmation. The weight is processed first, so that the confirmation works with this
    // reading and not the previous one.
    if (m_core.prix)
        btnConfirmaClick(true);
}

void TF_PesagemDesossaRetorno::ssClientBalancaRead(const QString& text)
{
    platform::Formats::setSeparators(u'.', u',');
    processaBalanca(text, false);
}

// Takes a reading from either channel. Outside a weighing it is dropped; otherwise the core gets
// the weight and its stability, and its answer says whether to confirm without the operator.
void TF_PesagemDesossaRetorno::processaBalanca(const QString& text, bool daPortaSerial)
{
    Q_UNUSED(daPortaSerial);
    if (!m_core.Pesando)
        return;
    // The confirmation runs inside the try too, so a failure there is shown under this same
    // message and does not leave the slot.
    try {
        objBalanca.processarString(text);
        const bool confirmar = m_core.processaLeitura(objBalanca.Peso(), objBalanca.PesoEstavel());
        mostraPesos();
        mostraEstado();
        if (confirmar)
            btnConfirmaClick();
    } catch (const std::exception& failure) {
        platform::operatorInteraction().error(QStringLiteral("Erro na Rotina de Pesagem Genérica. Erro:")
                                              + QString::fromUtf8(failure.what()));
    }
}

// Gross and net come from the core and the tare from its edit, which feeds the core on each
// change. A tare of 1.5 is shown as -1.500, to read as a deduction.
void TF_PesagemDesossaRetorno::mostraPesos()
{
    txtPesoBruto->setText(tr("Peso Bruto"));
    txtTara->setText(tr("Tara"));
    txtPesoLiquido->setText(tr("Líquido"));
    lblPesoBruto->setText(devices::formatWeight(m_core.pesoBruto));
    lblTara->setText(QStringLiteral("-") + QString::number(edtTara->value(), 'f', 3));
    lblPesoLiquido->setText(devices::formatWeight(m_core.pesoLiquido));
}

// The core decides whether confirming is allowed, whether the lamp is lit and what the message
// says; this only copies it. It therefore has to run after each core call that may change them.
void TF_PesagemDesossaRetorno::mostraEstado()
{
    btnConfirma->setEnabled(m_core.confirmaHabilitado);
    LedConfirma->setStyleSheet(m_core.lampada ? QStringLiteral("background: lime; border-radius: 12px;")
                                              : QStringLiteral("background: gray; border-radius: 12px;"));
    lblMensagem->setText(m_core.lblMensagem);
}

void TF_PesagemDesossaRetorno::mostraEtiqueta()
{
    const Row& etiqueta = m_core.etiqueta();
    lblDataProducao->setText(platform::Formats::dateText(etiqueta.value(QStringLiteral("DATA_PRODUCAO")).toDate()));
    lblDataValidade->setText(platform::Formats::dateText(etiqueta.value(QStringLiteral("DATA_VALIDADE")).toDate()));
    // Without a label the weight is left blank, so that it is not mistaken for a label weighing
    // 0.000.
    lblPesoEtiqueta->setText(etiqueta.isEmpty() ? QString()
                                                : agrupado(etiqueta.value(QStringLiteral("PESO_DESOSSA")).toDouble(), 3));
}

// Resets the core first and then redraws from it, so the list, label data and weights shown belong
// to the new state. It prepares the screen for a next weighing and moves the focus to the product.
void TF_PesagemDesossaRetorno::resetAposPesagem()
{
    m_core.resetAposPesagem();
    abreRetornos();
    mostraEtiqueta();
    edtProduto->setFocus();
    lblPesagemDesativada->setVisible(false);
    mostraPesos();
    lblPesoLiquido->setStyleSheet(QStringLiteral("color: lime; background: black;"));
    // With the capture protocol the screen waits for the operator's F5 and the scale's answer.
    lblAguardandoPesagem->setVisible(m_core.prix);
    mostraEstado();
}

// Serves the button, F5, automatic confirmation and the scale's answer; daBalanca is true for the
// last of these and is passed on to the core.
void TF_PesagemDesossaRetorno::btnConfirmaClick(bool daBalanca)
{
    if (m_core.prix && daBalanca)
        lblAguardandoPesagem->setVisible(false);
    // etiquetaDigitada carries the label text both ways: the core gets what is in the edit, and
    // whatever it leaves there after confirming is put back.
    m_core.etiquetaDigitada = edtManualID->text();
    m_core.confirma(daBalanca);
    edtManualID->setText(m_core.etiquetaDigitada);
    mostraEtiqueta();
    mostraPesos();
    mostraEstado();
    lblAguardandoPesagem->setVisible(m_core.prix); // shown again by the reset, or still waiting for the answer
    // Returns the focus to the label after a bar code error, so it can be entered again. With
    // reader type "L" it returns whenever the edit can take text, ready for the next label.
    if (m_core.erro_codigo_barras
        || (edtManualID->isVisible() && edtManualID->isEnabled() && !edtManualID->isReadOnly()
            && m_parametros.TipoLeitor == QLatin1String("L")))
        edtManualID->setFocus();
}

void TF_PesagemDesossaRetorno::btnEstornoClick()
{
    if (!btnEstorno->isEnabled())
        return;
    if (m_retornos.isEmpty()) {
        services::ExibirMensagemPadrao(QString::fromUtf8(kSemPesagens), 24, true);
        return;
    }
    // Remembered before closing, so that a weighing the operator had open is opened again
    // afterwards, and a closed one stays closed.
    const bool aberta = m_core.pesagemAberta();
    if (aberta)
        btnAbrirPesagemClick();
    fechaLeitor(); // after closing the weighing, which opens the reader again
    // Runs on leaving the method, after an exception too. The dialog is declared later and so
    // destroyed earlier, which means the reader is opened again once the dialog is gone. The
    // weighing is tested again because btnAbrirPesagemClick would otherwise close one already
    // open.
    const auto depois = qScopeGuard([this, aberta] {
        abreLeitor();
        resetAposPesagem();
        if (aberta && !m_core.pesagemAberta())
            btnAbrirPesagemClick();
    });
    TF_PesagemDesossaRetornoEstorno dialog(m_core, m_parametros, m_list.codigoEmpresa(), this);
    dialog.ShowModal();
}

void TF_PesagemDesossaRetorno::btnSegundaViaGarraoClick()
{
    if (m_retornos.isEmpty()) {
        services::ExibirMensagemPadrao(QString::fromUtf8(kSemPesagens), 24, true);
        return;
    }
    // With no current row the index gives -1, which becomes 0, the first return in the list.
    const int linha = qMax(0, grdRetornos->currentIndex().row());
    // A copy, taken before the weighing is closed and the dialogs run, so a reload of m_retornos
    // in the meantime cannot change which return is printed.
    const Row row = m_retornos.value(linha);
    const bool aberta = m_core.pesagemAberta();
    if (aberta)
        btnAbrirPesagemClick();
    fechaLeitor(); // after closing the weighing, which opens the reader again
    // Restores the reader and the weighing on each way out below: failed login, missing
    // permission, cancelled reason or finished print.
    const auto depois = qScopeGuard([this, aberta] {
        abreLeitor();
        resetAposPesagem();
        if (aberta && !m_core.pesagemAberta())
            btnAbrirPesagemClick();
    });
    control::TF_VerificaSenha senha(this);
    senha.exec();
    if (!senha.Conectou)
        return;
    // The permission checked is that of the person who has just logged in through the dialog,
    // whose typed name is first turned into a role name.
    if (!permiteSegundaVia(control::roleNameFor(senha.Usuario->text().trimmed()))) {
        services::ExibirMensagemPadrao(QString::fromUtf8(kSemPermissao2Via), 27, true);
        return;
    }
    if (segundaVia)
        segundaVia(row);
}

} // namespace korva::returns
