#include "control/tf_controle_parada_producao.h"

#include "control/host_logoff.h"
#include "db/db_error.h"
#include "host/server_utilities.h"
#include "platform/formats.h"
#include "platform/operator_interaction.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korva::control {

namespace {

constexpr auto kPanelStyle = "QPushButton { background: #CECEFF; border: 1px solid gray; font-size: 14pt; padding: 6px; }"
                             "QPushButton:checked { background: yellow; }";

QPushButton* choicePanel(const StopChoice& choice, QWidget* parent)
{
    auto* panel = new QPushButton(parent);
    // The description breaks into lines within the panel.
    auto* label = new QLabel(choice.descricao, panel);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(label);
    panel->setCheckable(true);
    panel->setMinimumSize(180, 70);
    panel->setStyleSheet(QString::fromLatin1(kPanelStyle));
    panel->setProperty("choiceId", choice.id);
    panel->setObjectName(QStringLiteral("panel_%1").arg(choice.id));
    return panel;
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

TF_ControleParadaProducao::TF_ControleParadaProducao(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_ControleParadaProducao"));
    setWindowTitle(tr("Controle Parada Produção"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);

    lblTitulo = new QLabel(tr("Estação de Trabalho Parada"), this);
    lblTitulo->setStyleSheet(QStringLiteral("font-size: 28pt; font-weight: bold; color: #a00000;"));
    lblTitulo->setAlignment(Qt::AlignCenter);
    lblParadoDesde = new QLabel(this);
    lblParadoDesde->setObjectName(QStringLiteral("lblParadoDesde"));
    lblCronometro = new QLabel(QStringLiteral("00:00:00"), this);
    lblCronometro->setObjectName(QStringLiteral("lblCronometro"));
    lblCronometro->setStyleSheet(QStringLiteral("font-size: 36pt; font-weight: bold;"));
    lblCronometro->setAlignment(Qt::AlignCenter);
    pnlCategorias = new QWidget(this);
    pnlCategorias->setObjectName(QStringLiteral("pnlCategorias"));
    new QGridLayout(pnlCategorias);
    pnlMotivos = new QWidget(this);
    pnlMotivos->setObjectName(QStringLiteral("pnlMotivos"));
    new QGridLayout(pnlMotivos);
    lblLinhaProducao = new QLabel(this);
    lblEstacaoTrabalho = new QLabel(this);
    lblOperador = new QLabel(this);
    btnLogoff = new QPushButton(tr("&Logoff"), this);
    btnLogoff->setObjectName(QStringLiteral("btnLogoff"));
    btnLogoff->setToolTip(tr("Logoff na aplicação"));
    btnVoltar = new QPushButton(tr("&Voltar"), this);
    btnVoltar->setObjectName(QStringLiteral("btnVoltar"));
    btnVoltar->setToolTip(tr("Fechar a tela"));

    auto* choices = new QHBoxLayout;
    choices->addWidget(pnlCategorias, 1);
    choices->addWidget(pnlMotivos, 3);
    auto* footer = new QHBoxLayout;
    footer->addWidget(new QLabel(tr("Linha de Produção"), this));
    footer->addWidget(lblLinhaProducao, 1);
    footer->addWidget(new QLabel(tr("Estação de Trabalho"), this));
    footer->addWidget(lblEstacaoTrabalho, 1);
    footer->addWidget(new QLabel(tr("Operador"), this));
    footer->addWidget(lblOperador, 1);
    footer->addWidget(btnLogoff);
    footer->addWidget(btnVoltar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitulo);
    auto* since = new QHBoxLayout;
    since->addWidget(new QLabel(tr("Parado desde"), this));
    since->addWidget(lblParadoDesde, 1);
    layout->addLayout(since);
    layout->addWidget(lblCronometro);
    layout->addLayout(choices, 1);
    layout->addLayout(footer);

    TimerOcioso.setInterval(5000);
    TimerOcioso.setSingleShot(true);
    cronoTimer.setInterval(1000);
    connect(&TimerOcioso, &QTimer::timeout, this, &TF_ControleParadaProducao::TimerOciosoTimer);
    connect(&cronoTimer, &QTimer::timeout, this, &TF_ControleParadaProducao::cronoTimerTimer);
    connect(btnVoltar, &QPushButton::clicked, this, &TF_ControleParadaProducao::btnVoltarClick);
    connect(btnLogoff, &QPushButton::clicked, this, &TF_ControleParadaProducao::btnLogoffClick);

    showModal = [](TF_ControleParadaProducao& screen) { screen.showMaximized(); screen.exec(); };
    endHost = &endHostApplication;
}

TF_ControleParadaProducao::~TF_ControleParadaProducao()
{
    removeHooks();
}

void TF_ControleParadaProducao::gerenciarParada(TPrograma programa, double linhaProducaoDefault)
{
    nomeTerminal = host::Get_NomeEstacao().trimmed();
    programaAtivo = programa;
    vIdLinhaProducaoAtiva = linhaProducaoDefault;
    TimerOcioso.setInterval(production_stop::readIdleIntervalMs(host::Get_EmpresaAtual()));
    installHooks();
    m_stop = production_stop::openStop(nomeTerminal);
    if (!m_stop)
        return;
    // A stop left open by an earlier run: the current user takes it over.
    m_stop->operador = host::Get_Usuario();
    production_stop::setOperador(m_stop->id, m_stop->operador);
    vUltimaCategoriaParadaSelecionada = 0;
    vUltimoMotivoParadaSelecioado = 0;
    dataInicial = m_stop->inicio;
    mostraTela();
}

void TF_ControleParadaProducao::ativaParadaProducao()
{
    dataInicial = host::Get_DataHoraServidor();
    abreParada(true);
}

void TF_ControleParadaProducao::atualizaLinhaProducao(double novaLinha)
{
    vIdLinhaProducaoAtiva = novaLinha;
    TimerOcioso.stop();
    if (m_hooked)
        TimerOcioso.start();
}

void TF_ControleParadaProducao::TimerOciosoTimer()
{
    TimerOcioso.stop();
    if (isVisible())
        return;
    dataInicial = host::Get_DataHoraServidor().addMSecs(-TimerOcioso.interval());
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
        m_stop = production_stop::insertStop(*order, nomeTerminal, dataInicial, host::Get_Usuario(), programaAtivo);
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
        grid->addWidget(panel, i % 5, i / 5);
        connect(panel, &QPushButton::clicked, this, [this, id = m_categorias[i].id] { escolheCategoria(id); });
    }
    vUltimaCategoriaParadaSelecionada = 0;
}

void TF_ControleParadaProducao::pintaMotivos()
{
    clearPanels(pnlMotivos);
    auto* grid = static_cast<QGridLayout*>(pnlMotivos->layout());
    for (int i = 0; i < m_motivos.size(); ++i) {
        QPushButton* panel = choicePanel(m_motivos[i], pnlMotivos);
        grid->addWidget(panel, i / 3, i % 3);
        connect(panel, &QPushButton::clicked, this, [this, id = m_motivos[i].id] { escolheMotivo(id); });
    }
    vUltimoMotivoParadaSelecioado = 0;
}

void TF_ControleParadaProducao::escolheCategoria(double idCategoria)
{
    for (QPushButton* panel : pnlCategorias->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        panel->setChecked(panel->property("choiceId").toDouble() == idCategoria);
    m_motivos = production_stop::motivos(idCategoria);
    pintaMotivos();
    vUltimaCategoriaParadaSelecionada = idCategoria;
}

void TF_ControleParadaProducao::escolheMotivo(double idMotivo)
{
    for (QPushButton* panel : pnlMotivos->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        panel->setChecked(panel->property("choiceId").toDouble() == idMotivo);
    vUltimoMotivoParadaSelecioado = idMotivo;
}

void TF_ControleParadaProducao::cronoTimerTimer()
{
    lblCronometro->setText(elapsed(dataInicial, host::Get_DataHoraServidor()));
}

bool TF_ControleParadaProducao::fechaParada()
{
    if (vUltimaCategoriaParadaSelecionada == 0 || vUltimoMotivoParadaSelecioado == 0) {
        platform::operatorInteraction().warning(tr("ATENÇÃO! É obrigatório informar o motivo da parada!"));
        return false;
    }
    try {
        production_stop::closeStop(m_stop->id, host::Get_Usuario(), host::Get_DataHoraServidor(),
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
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
}

// Esc goes the way of "&Voltar" (the choice is still required).
void TF_ControleParadaProducao::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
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
    return QDialog::eventFilter(watched, event);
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
