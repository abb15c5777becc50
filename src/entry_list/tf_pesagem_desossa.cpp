#include "entry_list/tf_pesagem_desossa.h"

#include "control/tf_controle_parada_producao.h"
#include "control/tf_login_liberacao_pesagem_desossa.h"
#include "entry_list/tf_pesagem_desossa_impressao.h"
#include "host/server_utilities.h"
#include "platform/clock.h"
#include "platform/formats.h"
#include "platform/operator_interaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace korva::entry_list {

namespace {

constexpr int kRowRole = Qt::UserRole + 1;
const QColor kSelectedBackground(10, 36, 106); // 6956042

QPushButton* toolButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral("QPushButton { color: navy; font-weight: bold; padding: 4px 10px; }"));
    return button;
}

QString dateText(const QVariant& value)
{
    return value.isNull() ? QString() : platform::Formats::dateText(value.toDate());
}

} // namespace

TF_PesagemDesossa::TF_PesagemDesossa(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_PesagemDesossa"));
    setWindowTitle(tr("Entrada Produção"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1024, 700);
    buildToolbar();
    buildHeader();
    buildGrid();

    openStation = [](TF_PesagemDesossa&) {};
    askRelease = [this] {
        control::TF_LoginLiberacaoPesagemDesossa login(this);
        login.exec();
        return login.Conected;
    };
    openReport = [](TF_PesagemDesossa& list) {
        TF_PesagemDesossaImpressao report(list.list(), &list);
        report.exec();
    };
    m_parada = std::make_unique<control::TF_ControleParadaProducao>();
}

TF_PesagemDesossa::~TF_PesagemDesossa() = default;

void TF_PesagemDesossa::buildToolbar()
{
    auto* toolbar = new QFrame(this);
    toolbar->setObjectName(QStringLiteral("Panel_ToolBar"));
    toolbar->setFixedHeight(37);
    toolbar->setStyleSheet(QStringLiteral("#Panel_ToolBar { background: white; border-bottom: 3px groove #c0c0c0; }"));
    auto* layout = new QHBoxLayout(toolbar);
    layout->setContentsMargins(4, 2, 4, 2);
    b_detalhe = toolButton(QStringLiteral("b_detalhe"), tr("I&niciar"), toolbar);
    btnParar = toolButton(QStringLiteral("btnParar"), tr("&Parar"), toolbar);
    B_Sair = toolButton(QStringLiteral("B_Sair"), tr("&Sair"), toolbar);
    B_Sair->setToolTip(tr("Fechar a tela"));
    B_Localiza = toolButton(QStringLiteral("B_Localiza"), tr("&Localizar"), toolbar);
    B_Localiza->setToolTip(tr("Localiza um registro"));
    b_imprime = toolButton(QStringLiteral("b_imprime"), tr("&Imprime"), toolbar);
    B_Encerra = toolButton(QStringLiteral("B_Encerra"), tr("Encerrar Ordem"), toolbar);
    B_EncerrarOP = toolButton(QStringLiteral("B_EncerrarOP"), tr("Finalizar"), toolbar);
    for (QPushButton* button : {b_detalhe, btnParar, B_Sair, B_Localiza, b_imprime, B_Encerra, B_EncerrarOP})
        layout->addWidget(button);
    layout->addStretch();

    connect(b_detalhe, &QPushButton::clicked, this, &TF_PesagemDesossa::b_detalheClick);
    connect(btnParar, &QPushButton::clicked, this, &TF_PesagemDesossa::btnPararClick);
    connect(B_Sair, &QPushButton::clicked, this, &QDialog::reject);
    connect(B_Localiza, &QPushButton::clicked, this, &TF_PesagemDesossa::B_LocalizaClick);
    connect(b_imprime, &QPushButton::clicked, this, &TF_PesagemDesossa::b_imprimeClick);
    connect(B_Encerra, &QPushButton::clicked, this, &TF_PesagemDesossa::B_EncerraClick);
    connect(B_EncerrarOP, &QPushButton::clicked, this, &TF_PesagemDesossa::B_EncerrarOPClick);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(toolbar);
}

void TF_PesagemDesossa::buildHeader()
{
    pnlHeader = new QWidget(this);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    auto* grid = new QGridLayout(pnlHeader);
    grid->setContentsMargins(8, 4, 8, 4);
    cmbLinha = new QComboBox(pnlHeader);
    cmbLinha->setObjectName(QStringLiteral("cmbLinha"));
    cmbLinha->setMinimumWidth(300);
    lblTerminal = new QLabel(tr("Terminal"), pnlHeader);
    lblAliasTerminal = new QLabel(pnlHeader);
    lblAliasTerminal->setObjectName(QStringLiteral("lblAliasTerminal"));
    lblProcesso = new QLabel(tr("Processo"), pnlHeader);
    cmbProcesso = new QComboBox(pnlHeader);
    cmbProcesso->setObjectName(QStringLiteral("cmbProcesso"));
    AdrockDateTimeEdit1 = new QDateEdit(pnlHeader);
    AdrockDateTimeEdit1->setObjectName(QStringLiteral("AdrockDateTimeEdit1"));
    AdrockDateTimeEdit1->setDisplayFormat(platform::Formats::shortDateFormat());
    AdrockDateTimeEdit1->setCalendarPopup(true);
    AdrockDateTimeEdit1->installEventFilter(this);

    pnlSituacao = new QWidget(pnlHeader);
    pnlSituacao->setObjectName(QStringLiteral("pnlSituacao"));
    auto* situacao = new QHBoxLayout(pnlSituacao);
    situacao->setContentsMargins(0, 0, 0, 0);
    chkProgramada = new QCheckBox(QString::fromUtf8(ProductionEntryList::kProgramada), pnlSituacao);
    chkProgramada->setObjectName(QStringLiteral("chkProgramada"));
    chkAtiva = new QCheckBox(QString::fromUtf8(ProductionEntryList::kAtiva), pnlSituacao);
    chkAtiva->setObjectName(QStringLiteral("chkAtiva"));
    chkAtiva->setChecked(true);
    chkDesativada = new QCheckBox(QString::fromUtf8(ProductionEntryList::kDesativada), pnlSituacao);
    chkDesativada->setObjectName(QStringLiteral("chkDesativada"));
    chkDesativada->setChecked(true);
    for (QCheckBox* box : {chkProgramada, chkAtiva, chkDesativada}) {
        situacao->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this] { if (!m_filling) B_LocalizaClick(); });
    }

    grid->addWidget(new QLabel(tr("Linha"), pnlHeader), 0, 0);
    grid->addWidget(cmbLinha, 0, 1);
    grid->addWidget(lblTerminal, 0, 2);
    grid->addWidget(lblAliasTerminal, 0, 3);
    grid->addWidget(pnlSituacao, 0, 4);
    grid->setColumnStretch(5, 1);
    layoutHeader();
    static_cast<QVBoxLayout*>(layout())->addWidget(pnlHeader);

    connect(cmbLinha, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        m_list.selectLinha(index);
        Q_LinhaAfterScroll();
        B_LocalizaClick();
    });
    connect(cmbProcesso, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        m_list.selectProcesso(index);
        B_LocalizaClick();
    });
}

// Without production stages the date sits on the second row (52 pixels); with them "Processo"
// takes the second row and the date the third (78 pixels).
void TF_PesagemDesossa::layoutHeader()
{
    auto* grid = static_cast<QGridLayout*>(pnlHeader->layout());
    const bool stages = m_list.possuiEtapas();
    grid->removeWidget(AdrockDateTimeEdit1);
    grid->removeWidget(lblProcesso);
    grid->removeWidget(cmbProcesso);
    if (!lblData)
        lblData = new QLabel(tr("Data"), pnlHeader);
    grid->removeWidget(lblData);
    if (stages) {
        grid->addWidget(lblProcesso, 1, 0);
        grid->addWidget(cmbProcesso, 1, 1);
    }
    grid->addWidget(lblData, stages ? 2 : 1, 0);
    grid->addWidget(AdrockDateTimeEdit1, stages ? 2 : 1, 1, Qt::AlignLeft);
    lblProcesso->setVisible(stages);
    cmbProcesso->setVisible(stages);
    pnlHeader->setFixedHeight(stages ? 78 : 52);
}

void TF_PesagemDesossa::buildGrid()
{
    m_model = new QStandardItemModel(0, ColumnCount, this);
    m_model->setHorizontalHeaderLabels({tr("O. P."), tr("Descrição OP"), tr("Procedência"), tr("Produto"),
                                        tr("Descrição"), tr("Programada"), tr("Realizada"), tr("Und."), tr("Placa"),
                                        tr("Situação"), tr("Situação"), QStringLiteral("SITUACAO"), tr("Data Abate"),
                                        QStringLiteral("DESC_QUEBRA")});
    cxGrid1 = new QTreeView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(m_model);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setAlternatingRowColors(false);
    cxGrid1->setStyleSheet(QStringLiteral("QTreeView::item:selected { background: rgb(10, 36, 106); color: white; }"));
    setColumnVisible(ColSituacao, false);
    setColumnVisible(ColDescQuebra, false);
    setColumnVisible(ColOP, false);

    lblTotalProgramada = new QLabel(this);
    lblTotalProgramada->setObjectName(QStringLiteral("lblTotalProgramada"));
    lblTotalProgramada->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setMaximumHeight(60);

    auto* main = static_cast<QVBoxLayout*>(layout());
    main->addWidget(cxGrid1, 1);
    main->addWidget(lblTotalProgramada);
    main->addWidget(Memo1);

    connect(cxGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                const int row = rowIndexOf(current);
                if (row >= 0) {
                    m_list.setCurrentIndex(row);
                    Q_PesagemDesossaAfterScroll();
                }
            });
    connect(cxGrid1, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (rowIndexOf(index) >= 0)
            b_detalheClick();
    });
}

int TF_PesagemDesossa::rowIndexOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    const QVariant row = m_model->data(index.siblingAtColumn(0), kRowRole);
    return row.isValid() ? row.toInt() : -1;
}

void TF_PesagemDesossa::setColumnVisible(Column column, bool visible)
{
    cxGrid1->setColumnHidden(column, !visible);
}

bool TF_PesagemDesossa::isColumnVisible(Column column) const
{
    return !cxGrid1->isColumnHidden(column);
}

void TF_PesagemDesossa::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TF_PesagemDesossa::FormShow()
{
    m_list.open();
    m_filling = true;
    cmbLinha->clear();
    for (const Row& linha : m_list.linhas())
        cmbLinha->addItem(linha.value(QStringLiteral("DESCRICAO")).toString(), linha.value(QStringLiteral("ID_LINHA_PRODUCAO")));
    cmbLinha->setCurrentIndex(m_list.linhaIndex());
    AdrockDateTimeEdit1->setDate(platform::workstationNow().date());
    m_filling = false;
    Q_LinhaAfterScroll();

    const bool yield = m_list.yieldControl();
    B_Encerra->setVisible(!yield);
    setColumnVisible(ColSituacaoTabela, yield);
    btnParar->setVisible(m_list.utilizaControleParadas());
    if (btnParar->isVisible())
        m_parada->gerenciarParada(control::TPrograma::EntradaProducao, m_list.defaultLinhaId().toDouble());
    B_LocalizaClick();
}

void TF_PesagemDesossa::Q_LinhaAfterScroll()
{
    m_filling = true;
    cmbProcesso->clear();
    for (const Row& processo : m_list.processos())
        cmbProcesso->addItem(processo.value(QStringLiteral("DESCRICAO_PROCESSO")).toString(), processo.value(QStringLiteral("ID_PROCESSO")));
    cmbProcesso->setCurrentIndex(m_list.processoIndex());
    m_filling = false;
    layoutHeader();
    setColumnVisible(ColUnd, m_list.line().value(QStringLiteral("GERA_MATERIA_PRIMA_PRODUTO")).toInt() == 1);
    pnlSituacao->setVisible(m_list.tipoProcesso() == u"I");
    if (btnParar->isVisible())
        m_parada->atualizaLinhaProducao(m_list.line().value(QStringLiteral("ID_LINHA_PRODUCAO")).toDouble());
}

ProductionEntryList::Filter TF_PesagemDesossa::filter() const
{
    return {m_list.tipoProcesso() == u"I", chkProgramada->isChecked(), chkAtiva->isChecked(), chkDesativada->isChecked()};
}

void TF_PesagemDesossa::AdrockDateTimeEdit1Exit()
{
    const QString refusal = ProductionEntryList::futureDateRefusal(AdrockDateTimeEdit1->date(),
                                                                   host::Get_DataHoraServidor().date());
    if (!refusal.isEmpty()) {
        platform::operatorInteraction().error(refusal);
        AdrockDateTimeEdit1->setFocus();
        return;
    }
    B_LocalizaClick();
}

bool TF_PesagemDesossa::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == AdrockDateTimeEdit1 && event->type() == QEvent::FocusOut && m_shown && !m_filling)
        AdrockDateTimeEdit1Exit();
    return QDialog::eventFilter(watched, event);
}

bool TF_PesagemDesossa::B_LocalizaClick()
{
    const QString refusal = m_list.searchRefusal(AdrockDateTimeEdit1->date());
    if (!refusal.isEmpty()) {
        m_list.search(QDate(), {}); // closes the list: no rows for an invalid date
        fillGrid();
        platform::operatorInteraction().error(refusal);
        if (refusal.startsWith(u"Data"))
            AdrockDateTimeEdit1->setFocus();
        return false;
    }
    m_list.search(AdrockDateTimeEdit1->date(), filter());
    const bool terminal = m_list.controlaProducaoTerminal();
    lblTerminal->setVisible(terminal);
    lblAliasTerminal->setVisible(terminal);
    lblAliasTerminal->setText(m_list.aliasTerminal());
    b_detalhe->setEnabled(!m_list.rows().isEmpty());
    setColumnVisible(ColProgramada, m_list.line().value(QStringLiteral("EXIBIR_QNTD_PROG_ENT_PROD")).toInt() == 1);
    Q_PesagemDesossaAfterOpen();
    return true;
}

void TF_PesagemDesossa::Q_PesagemDesossaAfterOpen()
{
    const QString tipo = m_list.tipoProcesso();
    setColumnVisible(ColDataAbate, tipo == u"D");
    setColumnVisible(ColPlaca, tipo == u"D");
    m_grouped = tipo == u"I";
    setColumnVisible(ColOP, !m_grouped);
    setColumnVisible(ColDescricaoOP, !m_grouped);
    setColumnVisible(ColSituacaoOP, m_grouped);
    setColumnVisible(ColSituacaoTabela, !m_grouped);
    B_EncerrarOP->setVisible(m_grouped);
    fillGrid();
}

TF_PesagemDesossa::CellColours TF_PesagemDesossa::cellColours(const Row& row, bool selected, bool yieldControl)
{
    if (selected)
        return {Qt::white, kSelectedBackground};
    const QString situacao = row.value(QStringLiteral("SITUACAO")).toString();
    const QString tabela = row.value(QStringLiteral("SITUACAO_TABELA_PCP")).toString();
    if (situacao == u"A")
        return {Qt::gray, {}};
    if (situacao == u"P" && yieldControl && tabela == QLatin1String(ProductionEntryList::kProgramada))
        return {Qt::black, {}};
    if (situacao == u"P" && yieldControl && tabela == QLatin1String(ProductionEntryList::kIniciada))
        return {Qt::darkGreen, {}};
    if (situacao == u"P" && !yieldControl)
        return {Qt::black, {}};
    return {};
}

void TF_PesagemDesossa::fillGrid()
{
    m_filling = true;
    m_model->removeRows(0, m_model->rowCount());
    QHash<QString, QStandardItem*> groups;
    const auto& rows = m_list.rows();
    for (int i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const auto value = [&row](const char* column) { return row.value(QString::fromLatin1(column)); };
        QList<QStandardItem*> items;
        const QStringList texts{
            value("ID_TABELA_PCP").toString(), value("DESCRICAO_TABELA_PCP").toString(),
            value("DESCRICAO_PROCEDENCIA").toString(), value("CODIGO_PRODUTO").toString(),
            value("DESCRICAO_PRODUTO").toString(), ProductionEntryList::formatQuantity(value("QUANTIDADE").toDouble()),
            ProductionEntryList::formatQuantity(value("PESADAS").toDouble()), value("CODIGO_UNIDADE_MEDIDA").toString(),
            value("PLACA").toString(), value("SITUACAO_TABELA_PCP").toString(), value("SITUACAO_OP").toString(),
            value("SITUACAO").toString(), dateText(value("DATA_ABATE")), value("DESC_QUEBRA").toString()};
        const auto colours = cellColours(row, false, m_list.yieldControl());
        for (int column = 0; column < ColumnCount; ++column) {
            auto* item = new QStandardItem(texts[column]);
            if (column == ColProgramada || column == ColRealizada)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (colours.font.isValid())
                item->setForeground(colours.font);
            items.append(item);
        }
        items.first()->setData(i, kRowRole);
        if (m_grouped) {
            const QString group = value("DESC_QUEBRA").toString();
            QStandardItem*& parent = groups[group];
            if (!parent) {
                parent = new QStandardItem(group);
                m_model->appendRow(parent);
            }
            parent->appendRow(items);
        } else {
            m_model->appendRow(items);
        }
    }
    cxGrid1->setRootIsDecorated(m_grouped);
    cxGrid1->expandAll();
    for (QStandardItem* group : std::as_const(groups))
        cxGrid1->setFirstColumnSpanned(group->row(), QModelIndex(), true);
    lblTotalProgramada->setText(ProductionEntryList::formatQuantity(m_list.totalProgramada()));
    m_filling = false;

    if (!rows.isEmpty()) {
        const QModelIndex first = m_grouped ? m_model->index(0, 0, m_model->index(0, 0)) : m_model->index(0, 0);
        cxGrid1->setCurrentIndex(first);
    }
    m_list.setCurrentIndex(rows.isEmpty() ? -1 : 0);
    Q_PesagemDesossaAfterScroll();
}

void TF_PesagemDesossa::Q_PesagemDesossaAfterScroll()
{
    const Row row = m_list.currentRow();
    b_imprime->setEnabled(row.value(QStringLiteral("SITUACAO")).toString() == u"A");
    Memo1->setPlainText(row.value(QStringLiteral("OBSERVACAO_ORDEM_PRODUCAO")).toString());
}

void TF_PesagemDesossa::b_detalheClick()
{
    const QString refusal = m_list.stationRefusal();
    if (refusal.isEmpty())
        openStation(*this);
    else if (refusal.startsWith(u"Operação"))
        platform::operatorInteraction().warning(refusal);
    else
        platform::operatorInteraction().error(refusal);
    B_LocalizaClick();
}

void TF_PesagemDesossa::B_EncerraClick()
{
    if (m_list.currentRow().isEmpty() || !askRelease())
        return;
    if (m_list.encerraOrdem(host::Get_Usuario()) == ProductionEntryList::CloseResult::AlreadyClosed)
        platform::operatorInteraction().information(tr("Ordem Já Encerrada ou Finalizada Automaticamente!"));
    Q_PesagemDesossaAfterScroll();
}

void TF_PesagemDesossa::B_EncerrarOPClick()
{
    const Row row = m_list.currentRow();
    if (row.isEmpty())
        return;
    const QString tabela = row.value(QStringLiteral("ID_TABELA_PCP")).toString();
    if (!platform::operatorInteraction().confirm(tr("Deseja desativar a Entrada da Produção da O.P. ") + tabela + tr(" ? ")))
        return;
    const QString situacao = row.value(QStringLiteral("SITUACAO_TABELA_PCP")).toString();
    if (m_list.situacaoTabelaAtual(row.value(QStringLiteral("ID_TABELA_PCP")).toDouble()) != situacao) {
        platform::operatorInteraction().warning(
            tr("A OP ") + tabela
                + tr(" pode ter sido alterada por outro programa e não está com a situação correta! Para prosseguir é necessário atualizar a tela."),
            tr("Atenção!"));
        B_LocalizaClick();
        return;
    }
    if (situacao != QLatin1String(ProductionEntryList::kIniciada)) {
        platform::operatorInteraction().error(tr("Atenção! A O. P. ") + tabela + tr(" não esta iniciada. Por favor, verifique!"));
        return;
    }
    m_list.finalizaTabela(row.value(QStringLiteral("ID_TABELA_PCP")).toDouble());
    B_LocalizaClick();
}

void TF_PesagemDesossa::btnPararClick()
{
    m_parada->setIdTabelaPCP(m_list.currentRow().value(QStringLiteral("ID_TABELA_PCP")).toDouble());
    m_parada->ativaParadaProducao();
}

void TF_PesagemDesossa::b_imprimeClick()
{
    openReport(*this);
}

} // namespace korva::entry_list
