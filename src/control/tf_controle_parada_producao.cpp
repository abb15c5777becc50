#include "control/tf_controle_parada_producao.h"

#include "control/host_logoff.h"
#include "db/db_error.h"
#include "services/exception_handler.h"
#include "services/server_utilities.h"
#include "platform/clock.h"
#include "platform/formats.h"
#include "platform/operator_interaction.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace korva::control {

namespace {

// Panels rest in light rose and turn yellow when chosen. A touched panel flashes in the colour of
// an empty application workspace (the palette's dark role, which Qt paints an empty MDI area
// with) before it shows the choice: a gloved hand feels no button give.
constexpr auto kPanelStyle = "QPushButton { background: #FFCECE; border: 1px solid gray; padding: 6px; }"
                             "QPushButton:checked { background: yellow; }"
                             "QPushButton[flashing=\"true\"] { background: palette(dark); }";
constexpr int kFlashMs = 300;
// Large print and large targets: the screen is used with gloves.
constexpr int kPanelFontPoints = 15;
constexpr int kTextPoints = 14;
constexpr int kCategoryRows = 5;
constexpr int kReasonColumns = 3;
constexpr int kReasonRows = 5;

QFont pointSized(QFont font, int points, bool bold)
{
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// Panels keep one size however many there are, filled from the top left.
void evenGrid(QGridLayout* grid, int rows, int columns)
{
    for (int row = 0; row < rows; ++row)
        grid->setRowStretch(row, 1);
    for (int column = 0; column < columns; ++column)
        grid->setColumnStretch(column, 1);
}

QPushButton* choicePanel(const StopChoice& choice, QWidget* parent)
{
    auto* panel = new QPushButton(parent);
    // The description breaks into lines within the panel.
    auto* label = new QLabel(choice.descricao, panel);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setFont(pointSized(label->font(), kPanelFontPoints, true));
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(label);
    panel->setCheckable(true);
    panel->setMinimumSize(180, 70);
    panel->setStyleSheet(QString::fromLatin1(kPanelStyle));
    panel->setProperty("choiceId", choice.id);
    panel->setObjectName(QStringLiteral("panel_%1").arg(choice.id));
    return panel;
}

void setFlashing(QPushButton* panel, bool flashing)
{
    panel->setProperty("flashing", flashing);
    panel->style()->unpolish(panel);
    panel->style()->polish(panel);
    panel->update();
}

// The flash does not hold the screen: the choice is taken at once and the panel returns to its
// own colour (yellow once chosen) when the flash is over.
void flash(QPushButton* panel)
{
    setFlashing(panel, true);
    QTimer::singleShot(kFlashMs, panel, [panel] { setFlashing(panel, false); });
}

void clearPanels(QWidget* container)
{
    const auto panels = container->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    for (QPushButton* panel : panels)
        delete panel;
}

QString elapsed(const QDateTime& from, const QDateTime& to)
{
    const qint64 seconds = qMax<qint64>(0, from.secsTo(to));
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

TF_ControleParadaProducao::TF_ControleParadaProducao(QWidget* parent) : forms::TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_ControleParadaProducao"));
    setWindowTitle(tr("Controle Parada Produção"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setSizeGripEnabled(false);
    Panel_ToolBar->hide(); // the screen has its own "&Logoff" and "&Voltar"
    QWidget* body = clientArea();
    body->setFont(pointSized(body->font(), kTextPoints, false));

    lblTitulo = new QLabel(tr("Estação de Trabalho Parada"), body);
    lblTitulo->setStyleSheet(QStringLiteral("font-size: 28pt; font-weight: bold; color: #a00000;"));
    lblTitulo->setAlignment(Qt::AlignCenter);
    lblParadoDesde = new QLabel(body);
    lblParadoDesde->setObjectName(QStringLiteral("lblParadoDesde"));
    lblCronometro = new QLabel(QStringLiteral("00:00:00"), body);
    lblCronometro->setObjectName(QStringLiteral("lblCronometro"));
    lblCronometro->setStyleSheet(QStringLiteral("font-size: 36pt; font-weight: bold;"));
    lblCronometro->setAlignment(Qt::AlignCenter);
    pnlCategorias = new QWidget(body);
    pnlCategorias->setObjectName(QStringLiteral("pnlCategorias"));
    evenGrid(new QGridLayout(pnlCategorias), kCategoryRows, 1);
    pnlMotivos = new QWidget(body);
    pnlMotivos->setObjectName(QStringLiteral("pnlMotivos"));
    evenGrid(new QGridLayout(pnlMotivos), kReasonRows, kReasonColumns);
    lblLinhaProducao = new QLabel(body);
    lblEstacaoTrabalho = new QLabel(body);
    lblOperador = new QLabel(body);
    btnLogoff = new QPushButton(tr("&Logoff"), body);
    btnLogoff->setObjectName(QStringLiteral("btnLogoff"));
    btnLogoff->setToolTip(tr("Logoff na aplicação"));
    btnVoltar = new QPushButton(tr("&Voltar"), body);
    btnVoltar->setObjectName(QStringLiteral("btnVoltar"));
    btnVoltar->setToolTip(tr("Fechar a tela"));
    for (QPushButton* button : {btnLogoff, btnVoltar}) {
        button->setMinimumSize(150, 56);
        button->setFont(pointSized(button->font(), kTextPoints, true));
        button->setAutoDefault(false);
    }
    for (QLabel* value : {lblParadoDesde, lblLinhaProducao, lblEstacaoTrabalho, lblOperador})
        value->setFont(pointSized(value->font(), kTextPoints, true));

    auto* choices = new QHBoxLayout;
    choices->addWidget(pnlCategorias, 1);
    choices->addWidget(pnlMotivos, 3);
    auto* footer = new QHBoxLayout;
    footer->addWidget(new QLabel(tr("Linha de Produção"), body));
    footer->addWidget(lblLinhaProducao, 1);
    footer->addWidget(new QLabel(tr("Estação de Trabalho"), body));
    footer->addWidget(lblEstacaoTrabalho, 1);
    footer->addWidget(new QLabel(tr("Operador"), body));
    footer->addWidget(lblOperador, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnLogoff);
    buttons->addWidget(btnVoltar);
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(lblTitulo);
    auto* since = new QHBoxLayout;
    since->addWidget(new QLabel(tr("Parado desde"), body));
    since->addWidget(lblParadoDesde, 1);
    layout->addLayout(since);
    layout->addWidget(lblCronometro);
    layout->addLayout(choices, 1);
    layout->addLayout(footer);
    layout->addLayout(buttons);

    TimerOcioso.setInterval(5000);
    TimerOcioso.setSingleShot(true);
    cronoTimer.setInterval(1000);
    services::connectGuarded(&TimerOcioso, &QTimer::timeout, this, &TF_ControleParadaProducao::TimerOciosoTimer);
    services::connectGuarded(&cronoTimer, &QTimer::timeout, this, &TF_ControleParadaProducao::cronoTimerTimer);
    services::connectGuarded(btnVoltar, &QPushButton::clicked, this, &TF_ControleParadaProducao::btnVoltarClick);
    services::connectGuarded(btnLogoff, &QPushButton::clicked, this, &TF_ControleParadaProducao::btnLogoffClick);

    // Maximised and modal before it appears: shown first and made modal afterwards, the screen
    // would stay blocked under the modal list.
    showModal = [](TF_ControleParadaProducao& screen) {
        if (QScreen* display = screen.screen())
            screen.setGeometry(display->geometry()); // the whole screen, also without a window manager
        screen.setWindowState(screen.windowState() | Qt::WindowMaximized);
        screen.exec();
    };
    endHost = &endHostApplication;
}

TF_ControleParadaProducao::~TF_ControleParadaProducao()
{
    removeHooks();
}

void TF_ControleParadaProducao::gerenciarParada(TPrograma programa, double linhaProducaoDefault)
{
    nomeTerminal = services::Get_NomeEstacao().trimmed();
    programaAtivo = programa;
    vIdLinhaProducaoAtiva = linhaProducaoDefault;
    TimerOcioso.setInterval(production_stop::readIdleIntervalMs(services::Get_EmpresaAtual()));
    installHooks();
    m_stop = production_stop::openStop(nomeTerminal);
    if (!m_stop)
        return;
    // A stop left open by an earlier run: the current user takes it over.
    m_stop->operador = services::Get_Usuario();
    production_stop::setOperador(m_stop->id, m_stop->operador);
    vUltimaCategoriaParadaSelecionada = 0;
    vUltimoMotivoParadaSelecioado = 0;
    dataInicial = m_stop->inicio;
    mostraTela();
}

void TF_ControleParadaProducao::ativaParadaProducao()
{
    dataInicial = services::Get_DataHoraServidor();
    abreParada(true);
}

void TF_ControleParadaProducao::atualizaLinhaProducao(double novaLinha)
{
    vIdLinhaProducaoAtiva = novaLinha;
    TimerOcioso.stop();
    if (m_hooked)
        TimerOcioso.start();
}

// Without an active order nothing is opened, and the watch goes on: the next idle interval is
// checked again. After a stop the watch starts anew from its end.
void TF_ControleParadaProducao::TimerOciosoTimer()
{
    TimerOcioso.stop();
    if (isVisible())
        return;
    auto restart = qScopeGuard([this] {
        if (m_hooked && !isVisible())
            TimerOcioso.start();
    });
    dataInicial = services::Get_DataHoraServidor().addMSecs(-TimerOcioso.interval());
    abreParada(false);
}

void TF_ControleParadaProducao::abreParada(bool avisaSemOrdem)
{
    const auto order = production_stop::activeOrder(nomeTerminal, vIdLinhaProducaoAtiva, vIdTabelaPCP);
    if (!order) {
        if (avisaSemOrdem)
            platform::operatorInteraction().warning(tr("ATENÇÃO! Não existe Ordem de Produção Ativa."));
        return;
    }
    try {
        m_stop = production_stop::insertStop(*order, nomeTerminal, dataInicial, services::Get_Usuario(), programaAtivo);
    } catch (const db::DbError&) {
        platform::operatorInteraction().warning(tr("Erro na inserção da Parada!"));
        return;
    }
    mostraTela();
}

void TF_ControleParadaProducao::mostraTela()
{
    lblParadoDesde->setText(platform::Formats::dateTimeText(m_stop->inicio));
    lblLinhaProducao->setText(m_stop->descricaoLinhaProducao);
    lblEstacaoTrabalho->setText(m_stop->descricaoEstacaoTrabalho);
    lblOperador->setText(m_stop->operador);
    m_categorias = production_stop::categorias();
    pintaCategorias();
    if (!m_categorias.isEmpty()) {
        m_motivos = production_stop::motivos(m_categorias.first().id);
        pintaMotivos();
    }
    m_serverClockOffsetMs = platform::workstationNow().msecsTo(services::Get_DataHoraServidor());
    cronoTimerTimer();
    cronoTimer.start();
    m_leaving = false;
    showModal(*this);
}

// Painting a grid of panels forgets the choice made in it.
void TF_ControleParadaProducao::pintaCategorias()
{
    clearPanels(pnlCategorias);
    auto* grid = static_cast<QGridLayout*>(pnlCategorias->layout());
    for (int i = 0; i < m_categorias.size(); ++i) {
        QPushButton* panel = choicePanel(m_categorias[i], pnlCategorias);
        grid->addWidget(panel, i % kCategoryRows, i / kCategoryRows);
        services::connectGuarded(panel, &QPushButton::clicked, this, [this, panel, id = m_categorias[i].id] {
            flash(panel);
            escolheCategoria(id);
        });
    }
    vUltimaCategoriaParadaSelecionada = 0;
}

void TF_ControleParadaProducao::pintaMotivos()
{
    clearPanels(pnlMotivos);
    auto* grid = static_cast<QGridLayout*>(pnlMotivos->layout());
    for (int i = 0; i < m_motivos.size(); ++i) {
        QPushButton* panel = choicePanel(m_motivos[i], pnlMotivos);
        grid->addWidget(panel, i / kReasonColumns, i % kReasonColumns);
        services::connectGuarded(panel, &QPushButton::clicked, this, [this, panel, id = m_motivos[i].id] {
            flash(panel);
            escolheMotivo(id);
        });
    }
    vUltimoMotivoParadaSelecioado = 0;
}

void TF_ControleParadaProducao::marcaCategoria(double idCategoria)
{
    for (QPushButton* panel : pnlCategorias->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        panel->setChecked(panel->property("choiceId").toDouble() == idCategoria);
}

// The chosen category lights up only once its reasons are read: until then (or when reading
// fails) the panel clicked keeps the category shown before.
void TF_ControleParadaProducao::escolheCategoria(double idCategoria)
{
    marcaCategoria(vUltimaCategoriaParadaSelecionada);
    m_motivos = production_stop::motivos(idCategoria);
    marcaCategoria(idCategoria);
    pintaMotivos();
    vUltimaCategoriaParadaSelecionada = idCategoria;
}

void TF_ControleParadaProducao::escolheMotivo(double idMotivo)
{
    for (QPushButton* panel : pnlMotivos->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        panel->setChecked(panel->property("choiceId").toDouble() == idMotivo);
    vUltimoMotivoParadaSelecioado = idMotivo;
}

// The stopwatch runs on the workstation's clock set to the server's once, when the screen opens:
// it keeps running while the server is out of reach, and never asks it every second.
void TF_ControleParadaProducao::cronoTimerTimer()
{
    lblCronometro->setText(elapsed(dataInicial, platform::workstationNow().addMSecs(m_serverClockOffsetMs)));
}

bool TF_ControleParadaProducao::fechaParada()
{
    if (vUltimaCategoriaParadaSelecionada == 0 || vUltimoMotivoParadaSelecioado == 0) {
        platform::operatorInteraction().warning(tr("ATENÇÃO! É obrigatório informar o motivo da parada!"));
        return false;
    }
    try {
        production_stop::closeStop(m_stop->id, services::Get_Usuario(), services::Get_DataHoraServidor(),
                                   vUltimoMotivoParadaSelecioado);
        m_stop.reset();
    } catch (const db::DbError&) {
        platform::operatorInteraction().error(tr("Erro ao gravar o motivo da parada!"));
    }
    cronoTimer.stop();
    return true;
}

void TF_ControleParadaProducao::btnVoltarClick()
{
    close();
}

void TF_ControleParadaProducao::closeEvent(QCloseEvent* event)
{
    if (m_leaving || !m_stop || fechaParada()) {
        m_leaving = true;
        event->accept();
        TF_Single_Form5::closeEvent(event);
        return;
    }
    event->ignore();
}

void TF_ControleParadaProducao::B_SairClick()
{
    btnVoltarClick();
}

void TF_ControleParadaProducao::btnLogoffClick()
{
    if (!platform::operatorInteraction().confirm(tr("Confirma o Logoff da Aplicação?")))
        return;
    endHost();
}

// Every key press and mouse button press anywhere in the application starts the idle interval
// anew; the timer fires only after a whole interval without them.
bool TF_ControleParadaProducao::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::ContextMenu:
        if (watched->isWidgetType() && m_hooked)
            TimerOcioso.start();
        break;
    default:
        break;
    }
    return TF_Single_Form5::eventFilter(watched, event);
}

void TF_ControleParadaProducao::installHooks()
{
    if (m_hooked)
        return;
    qApp->installEventFilter(this);
    m_hooked = true;
    TimerOcioso.start();
}

void TF_ControleParadaProducao::removeHooks()
{
    if (!m_hooked)
        return;
    qApp->removeEventFilter(this);
    m_hooked = false;
    TimerOcioso.stop();
}

} // namespace korva::control
