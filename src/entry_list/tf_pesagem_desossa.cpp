#include "entry_list/tf_pesagem_desossa.h"

#include "control/tf_controle_parada_producao.h"
#include "control/tf_login_liberacao_pesagem_desossa.h"
#include "entry_list/station_opening.h"
#include "entry_list/tf_pesagem_desossa_impressao.h"
#include "services/server_utilities.h"
#include "platform/clock.h"
#include "platform/formats.h"
#include "platform/operator_interaction.h"

#include "forms/readable_fonts.h"
#include "forms/tool_bar.h"
#include "services/cold_room_style.h"
#include "services/exception_handler.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <utility>

namespace korva::entry_list {

namespace {

constexpr int kRowRole = Qt::UserRole + 1;
// Sizes for a gloved hand in the cold room: large print, large targets.
constexpr int kFontPoints = 12;
constexpr int kToolButtonWidth = 96;
constexpr int kToolButtonHeight = 44;
constexpr int kToolButtonFontPixels = 14;
constexpr int kControlHeight = services::kTouchHeight;
constexpr int kHeaderRowHeight = kControlHeight + 6;
constexpr int kHeaderMargin = 4;
const QColor kSelectedBackground(10, 36, 106); // 6956042

QString dateText(const QVariant& value)
{
    return value.isNull() ? QString() : platform::Formats::dateText(value.toDate());
}

} // namespace

TF_PesagemDesossa::TF_PesagemDesossa(QWidget* parent) : forms::TF_Consult_Form5(parent)
{
    setObjectName(QStringLiteral("F_PesagemDesossa"));
    setWindowTitle(tr("Entrada Produção"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The whole screen, also where no window manager maximises it (the station does the same).
    if (const QScreen* shown = parent ? parent->screen() : QGuiApplication::primaryScreen())
        setGeometry(shown->availableGeometry());
    else
        resize(1280, 800);
    setWindowState(windowState() | Qt::WindowMaximized);
    QFont large = clientArea()->font();
    large.setPointSize(kFontPoints);
    clientArea()->setFont(large);
    auto* client = new QVBoxLayout(clientArea());
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    buildToolbar();
    buildHeader();
    buildGrid();

    openStation = [](TF_PesagemDesossa& list) { abrirEstacao(list); };
    askRelease = [this] {
        control::TF_LoginLiberacaoPesagemDesossa login(this);
        login.exec();
        return login.Conected;
    };
    openReport = [](TF_PesagemDesossa& list) {
        TF_PesagemDesossaImpressao report(list.list(), &list);
        report.exec();
    };
    m_parada = std::make_unique<control::TF_ControleParadaProducao>(this);
    forms::raiseSmallFonts(this);
}

// The base destructor hides the grid, whose header then reports new geometries: by that time this
// part of the form is gone, so the footer must no longer follow the header.
TF_PesagemDesossa::~TF_PesagemDesossa()
{
    if (cxGrid1)
        cxGrid1->header()->disconnect(this);
}

// The base's "&Detalhes" opens the station here; the list's own buttons join the strip and all
// of them take the list's order.
void TF_PesagemDesossa::buildToolbar()
{
    b_detalhe->setText(tr("I&niciar"));
    btnParar = forms::makeSpeedButton(ToolBar1, QStringLiteral("btnParar"), tr("&Parar"));
    B_Encerra = forms::makeSpeedButton(ToolBar1, QStringLiteral("B_Encerra"), tr("Encerrar Ordem"));
    B_EncerrarOP = forms::makeSpeedButton(ToolBar1, QStringLiteral("B_EncerrarOP"), tr("Finalizar"));
    for (QToolButton* added : {btnParar, B_Encerra, B_EncerrarOP})
        m_toolActions.insert(added, ToolBar1->addWidget(added));
    for (QAction* action : ToolBar1->actions())
        if (auto* button = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(action)))
            m_toolActions.insert(button, action);
    for (QToolButton* button : {b_detalhe, btnParar, B_Sair, B_Localiza, b_imprime, B_Encerra, B_EncerrarOP}) {
        button->setMinimumSize(kToolButtonWidth, kToolButtonHeight);
        QFont font = button->font();
        font.setPixelSize(kToolButtonFontPixels);
        button->setFont(font);
        ToolBar1->addAction(m_toolActions.value(button)); // moves it to the end of the strip
    }

    services::connectGuarded(b_detalhe, &QToolButton::clicked, this, [this] { b_detalheClick(); });
    services::connectGuarded(btnParar, &QToolButton::clicked, this, [this] { btnPararClick(); });
    services::connectGuarded(b_imprime, &QToolButton::clicked, this, [this] { b_imprimeClick(); });
    services::connectGuarded(B_Encerra, &QToolButton::clicked, this, [this] { B_EncerraClick(); });
    services::connectGuarded(B_EncerrarOP, &QToolButton::clicked, this, [this] { B_EncerrarOPClick(); });
}

// Toolbar buttons are shown and hidden through their strip actions.
void TF_PesagemDesossa::setToolButtonVisible(QToolButton* button, bool visible)
{
    if (QAction* action = m_toolActions.value(button))
        action->setVisible(visible);
    button->setVisible(visible); // at once, not at the strip's next layout
}

void TF_PesagemDesossa::buildHeader()
{
    pnlHeader = new QWidget(this);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    auto* grid = new QGridLayout(pnlHeader);
    grid->setContentsMargins(8, kHeaderMargin, 8, kHeaderMargin);
    grid->setVerticalSpacing(0);
    grid->setHorizontalSpacing(10);
    cmbLinha = new QComboBox(pnlHeader);
    cmbLinha->setObjectName(QStringLiteral("cmbLinha"));
    cmbLinha->setMinimumWidth(380);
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
    AdrockDateTimeEdit1->setButtonSymbols(QAbstractSpinBox::NoButtons); // a tap on the text never steps the day
    AdrockDateTimeEdit1->installEventFilter(this);
    AdrockDateTimeEdit1->setMinimumWidth(160);
    for (QWidget* control : std::initializer_list<QWidget*>{cmbLinha, cmbProcesso, AdrockDateTimeEdit1})
        control->setMinimumHeight(kControlHeight);
    lblAliasTerminal->setStyleSheet(QStringLiteral("font-weight: bold; color: navy;"));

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
        services::connectGuarded(box, &QCheckBox::toggled, this, [this] { if (!m_filling) B_LocalizaClick(); });
    }

    grid->addWidget(new QLabel(tr("Linha"), pnlHeader), 0, 0);
    grid->addWidget(cmbLinha, 0, 1);
    grid->addWidget(lblTerminal, 0, 2);
    grid->addWidget(lblAliasTerminal, 0, 3);
    grid->addWidget(pnlSituacao, 0, 4);
    grid->setColumnStretch(5, 1);
    layoutHeader();
    static_cast<QVBoxLayout*>(clientArea()->layout())->addWidget(pnlHeader);

    services::connectGuarded(cmbLinha, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        m_list.selectLinha(index);
        Q_LinhaAfterScroll();
        B_LocalizaClick();
    });
    services::connectGuarded(cmbProcesso, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        m_list.selectProcesso(index);
        B_LocalizaClick();
    });
}

// Without production stages the date sits on the second row; with them "Processo" takes the
// second row and the date the third.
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
    pnlHeader->setFixedHeight((stages ? 3 : 2) * kHeaderRowHeight + 2 * kHeaderMargin);
}

void TF_PesagemDesossa::buildGrid()
{
    m_model = new QStandardItemModel(0, ColumnCount, this);
    m_model->setHorizontalHeaderLabels({QString(), tr("O. P."), tr("Descrição OP"), tr("Procedência"), tr("Produto"),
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
    cxGrid1->setUniformRowHeights(true);
    QFont gridFont = cxGrid1->font();
    gridFont.setPointSize(kFontPoints);
    cxGrid1->setFont(gridFont);
    cxGrid1->setStyleSheet(QStringLiteral("QTreeView::item { padding: 5px 4px; border-bottom: 1px solid #d8d8d8; }"
                                          "QTreeView::item:selected { background: rgb(10, 36, 106); color: white; }"
                                          "QHeaderView::section { padding: 4px; }"));
    QFont titleFont = gridFont;
    titleFont.setBold(true);
    cxGrid1->header()->setFont(titleFont);
    cxGrid1->header()->setSectionsMovable(false); // a gloved tap on a title must not move a column
    setColumnVisible(ColGrupo, false);
    setColumnVisible(ColSituacao, false);
    setColumnVisible(ColDescQuebra, false);
    setColumnVisible(ColOP, false);

    pnlFooter = new QFrame(this);
    pnlFooter->setObjectName(QStringLiteral("pnlFooter"));
    pnlFooter->setFrameShape(QFrame::StyledPanel);
    pnlFooter->setFixedHeight(cxGrid1->fontMetrics().height() + 10);
    pnlFooter->installEventFilter(this);
    cxGrid1->viewport()->installEventFilter(this);
    lblTotalProgramada = new QLabel(pnlFooter);
    lblTotalProgramada->setObjectName(QStringLiteral("lblTotalProgramada"));
    lblTotalProgramada->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = lblTotalProgramada->font();
    bold.setBold(true);
    lblTotalProgramada->setFont(bold);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus); // shows the observation only
    Memo1->setMaximumHeight(60);

    auto* main = static_cast<QVBoxLayout*>(clientArea()->layout());
    main->addWidget(cxGrid1, 1);
    main->addWidget(pnlFooter);
    main->addWidget(Memo1);

    services::connectGuarded(cxGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                const int row = rowIndexOf(current);
                if (row >= 0) {
                    m_list.setCurrentIndex(row);
                    Q_PesagemDesossaAfterScroll();
                }
            });
    QHeaderView* header = cxGrid1->header();
    services::connectGuarded(header, &QHeaderView::sectionResized, this, &TF_PesagemDesossa::placeFooter);
    services::connectGuarded(header, &QHeaderView::sectionMoved, this, &TF_PesagemDesossa::placeFooter);
    services::connectGuarded(header, &QHeaderView::geometriesChanged, this, &TF_PesagemDesossa::placeFooter);
    services::connectGuarded(cxGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TF_PesagemDesossa::placeFooter);
    services::connectGuarded(cxGrid1, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (rowIndexOf(index) >= 0)
            b_detalheClick();
    });
}

// Columns as wide as their texts. The product's description tells one cut from another, so it
// keeps its text: when the grid is too narrow the other long texts give way down to their titles,
// and the description takes any room left.
void TF_PesagemDesossa::fitColumns()
{
    QHeaderView* header = cxGrid1->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int column = 0; column < ColumnCount; ++column)
        if (isColumnVisible(Column(column)))
            cxGrid1->resizeColumnToContents(column);
    header->resizeSection(ColGrupo, cxGrid1->indentation() + 6);
    int excess = header->length() - cxGrid1->viewport()->width();
    for (Column giving : {ColDescricaoOP, ColProcedencia}) {
        if (excess <= 0 || !isColumnVisible(giving))
            continue;
        const int floor = header->sectionSizeHint(giving);
        const int given = qMin(excess, header->sectionSize(giving) - floor);
        if (given > 0) {
            header->resizeSection(giving, header->sectionSize(giving) - given);
            excess -= given;
        }
    }
    if (excess < 0)
        header->resizeSection(ColDescricao, header->sectionSize(ColDescricao) - excess);
    keepColumnOrder();
    placeFooter();
}

// Columns stay in their own order whatever was hidden for an earlier line. A spanned group row
// ends at the visually last column, so that one must be shown: the last shown column goes to the
// end, past hidden ones, which changes nothing on screen.
void TF_PesagemDesossa::keepColumnOrder()
{
    QHeaderView* header = cxGrid1->header();
    for (int column = 0; column < ColumnCount; ++column)
        if (header->visualIndex(column) != column)
            header->moveSection(header->visualIndex(column), column);
    for (int column = ColumnCount - 1; column >= 0; --column) {
        if (!header->isSectionHidden(column)) {
            header->moveSection(header->visualIndex(column), ColumnCount - 1);
            break;
        }
    }
}

// The footer's sum sits under the "Programada" column, wherever that column is.
void TF_PesagemDesossa::placeFooter()
{
    if (!pnlFooter)
        return;
    const bool shown = isColumnVisible(ColProgramada);
    lblTotalProgramada->setVisible(shown);
    if (!shown)
        return;
    QHeaderView* header = cxGrid1->header();
    const QPoint left = cxGrid1->viewport()->mapTo(this, QPoint(header->sectionViewportPosition(ColProgramada), 0));
    const int x = left.x() - pnlFooter->mapTo(this, QPoint(0, 0)).x();
    lblTotalProgramada->setGeometry(x, 0, header->sectionSize(ColProgramada) - 4, pnlFooter->height());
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
    if (column == ColProgramada)
        placeFooter();
}

bool TF_PesagemDesossa::isColumnVisible(Column column) const
{
    return !cxGrid1->isColumnHidden(column);
}

void TF_PesagemDesossa::showEvent(QShowEvent* event)
{
    TF_Consult_Form5::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        services::runGuarded(this, [this] { FormShow(); });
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
    setToolButtonVisible(B_Encerra, !yield);
    setColumnVisible(ColSituacaoTabela, yield);
    m_paradaAtiva = m_list.utilizaControleParadas();
    setToolButtonVisible(btnParar, m_paradaAtiva);
    if (m_paradaAtiva)
        m_parada->gerenciarParada(control::TPrograma::EntradaProducao, m_list.defaultLinhaId().toDouble());
    B_LocalizaClick();
    cxGrid1->setFocus(); // the operator picks an order with the arrows and starts it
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
    if (m_paradaAtiva)
        m_parada->atualizaLinhaProducao(m_list.line().value(QStringLiteral("ID_LINHA_PRODUCAO")).toDouble());
}

ProductionEntryList::Filter TF_PesagemDesossa::filter() const
{
    return {m_list.tipoProcesso() == u"I", chkProgramada->isChecked(), chkAtiva->isChecked(), chkDesativada->isChecked()};
}

void TF_PesagemDesossa::AdrockDateTimeEdit1Exit()
{
    const QString refusal = ProductionEntryList::futureDateRefusal(AdrockDateTimeEdit1->date(),
                                                                   services::Get_DataHoraServidor().date());
    if (!refusal.isEmpty()) {
        platform::operatorInteraction().error(refusal);
        AdrockDateTimeEdit1->setFocus();
        return;
    }
    if (AdrockDateTimeEdit1->date() != m_list.data())
        B_LocalizaClick();
}

// A whole date typed at once, "16/12/2026", "16122026" or "1/2/2026"; invalid when it is no date.
QDate TF_PesagemDesossa::typedDate(const QString& text)
{
    for (const QString& format : {QStringLiteral("dd/MM/yyyy"), QStringLiteral("d/M/yyyy"), QStringLiteral("ddMMyyyy")}) {
        const QDate date = QDate::fromString(text, format);
        if (date.isValid())
            return date;
    }
    return {};
}

void TF_PesagemDesossa::showDateText(const QString& text)
{
    auto* editor = AdrockDateTimeEdit1->findChild<QLineEdit*>();
    const QSignalBlocker quiet(editor);
    editor->setText(text);
    editor->setCursorPosition(text.size());
}

// Digits and slashes typed into the date are kept as typed, so a whole date can be typed at once,
// and read when the date is left or Enter is pressed. True when the key was taken.
bool TF_PesagemDesossa::typeIntoDate(const QKeyEvent* key)
{
    const QString text = key->text();
    if (key->key() == Qt::Key_Backspace && !m_typedDate.isEmpty()) {
        m_typedDate.chop(1);
    } else if (key->key() == Qt::Key_Escape && !m_typedDate.isEmpty()) {
        m_typedDate.clear();
        showDateText(platform::Formats::dateText(AdrockDateTimeEdit1->date()));
        return true;
    } else if (text.size() == 1 && (text.front().isDigit() || text.front() == u'/') && m_typedDate.size() < 10) {
        m_typedDate += text;
    } else {
        return false;
    }
    showDateText(m_typedDate);
    return true;
}

// The typed text becomes the date; text that is no date is refused and the date stays as it was.
bool TF_PesagemDesossa::commitTypedDate()
{
    if (m_typedDate.isEmpty())
        return true;
    const QString typed = std::exchange(m_typedDate, QString());
    const QDate date = typedDate(typed);
    if (date.isValid())
        AdrockDateTimeEdit1->setDate(date);
    showDateText(platform::Formats::dateText(AdrockDateTimeEdit1->date()));
    if (!date.isValid())
        platform::operatorInteraction().warning(tr("Data inválida: ") + typed);
    return date.isValid();
}

bool TF_PesagemDesossa::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pnlFooter && event->type() == QEvent::Resize)
        placeFooter();
    if (cxGrid1 && watched == cxGrid1->viewport() && event->type() == QEvent::Resize && !m_fitting) {
        m_fitting = true;
        fitColumns();
        m_fitting = false;
    }
    if (watched == AdrockDateTimeEdit1 && event->type() == QEvent::FocusIn)
        m_typedDate.clear();
    if (watched == AdrockDateTimeEdit1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            services::runGuarded(this, [this] { commitTypedDate(); });
        else if (typeIntoDate(key))
            return true;
    }
    if (watched == AdrockDateTimeEdit1 && event->type() == QEvent::FocusOut && !m_typedDate.isEmpty())
        services::runGuarded(this, [this] { commitTypedDate(); });
    if (watched == AdrockDateTimeEdit1 && event->type() == QEvent::FocusOut && m_shown && !m_filling) {
        // Leaving for another control of the list, not for a message box or the calendar.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            services::runGuarded(this, [this] { AdrockDateTimeEdit1Exit(); });
    }
    return TF_Consult_Form5::eventFilter(watched, event);
}

bool TF_PesagemDesossa::B_LocalizaClick()
{
    if (!commitTypedDate() || !TF_Consult_Form5::B_LocalizaClick())
        return false;
    // A future date leaves the list as it was; a missing place closes it.
    const QString future = ProductionEntryList::futureDateRefusal(AdrockDateTimeEdit1->date(),
                                                                  services::Get_DataHoraServidor().date());
    if (!future.isEmpty()) {
        platform::operatorInteraction().error(future);
        AdrockDateTimeEdit1->setFocus();
        return false;
    }
    if (const QString noPlace = m_list.placeRefusal(); !noPlace.isEmpty()) {
        m_list.search(QDate(), {});
        fillGrid();
        b_detalhe->setEnabled(false);
        platform::operatorInteraction().error(noPlace);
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
    setColumnVisible(ColGrupo, m_grouped);
    setColumnVisible(ColOP, !m_grouped);
    setColumnVisible(ColDescricaoOP, !m_grouped);
    setColumnVisible(ColSituacaoOP, m_grouped);
    setColumnVisible(ColSituacaoTabela, !m_grouped);
    setToolButtonVisible(B_EncerrarOP, m_grouped);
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

// A group row spans the grid from ColGrupo; its caption is set once the columns are fitted.
QStandardItem* TF_PesagemDesossa::groupRow()
{
    QList<QStandardItem*> items;
    QFont bold = cxGrid1->font();
    bold.setBold(true);
    for (int column = 0; column < ColumnCount; ++column) {
        auto* item = new QStandardItem;
        item->setFont(bold);
        items.append(item);
    }
    m_model->appendRow(items);
    return items.first();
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
            QString(), value("ID_TABELA_PCP").toString(), value("DESCRICAO_TABELA_PCP").toString(),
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
            if (!parent)
                parent = groupRow();
            parent->appendRow(items);
        } else {
            m_model->appendRow(items);
        }
    }
    cxGrid1->setRootIsDecorated(m_grouped);
    cxGrid1->expandAll();
    fitColumns();
    // Captions after fitting: a group's caption spans the row and must not widen a column.
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        group.value()->setText(group.key());
        cxGrid1->setFirstColumnSpanned(group.value()->row(), QModelIndex(), true);
    }
    lblTotalProgramada->setText(ProductionEntryList::formatQuantity(m_list.totalProgramada()));
    m_filling = false;

    if (!rows.isEmpty()) {
        const QModelIndex first = m_grouped ? m_model->index(0, 0, m_model->index(0, 0)) : m_model->index(0, 0);
        cxGrid1->setCurrentIndex(first);
    }
    m_list.setCurrentIndex(rows.isEmpty() ? -1 : 0);
    Q_PesagemDesossaAfterScroll();
}

QModelIndex TF_PesagemDesossa::indexOfOrder(double idOrdemProducao) const
{
    const auto find = [this, idOrdemProducao](const QModelIndex& parent) {
        for (int r = 0; r < m_model->rowCount(parent); ++r) {
            const QModelIndex index = m_model->index(r, 0, parent);
            const int row = rowIndexOf(index);
            if (row >= 0 && m_list.rows()[row].value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble() == idOrdemProducao)
                return index;
        }
        return QModelIndex();
    };
    QModelIndex found = find({});
    for (int group = 0; !found.isValid() && group < m_model->rowCount(); ++group)
        found = find(m_model->index(group, 0));
    return found;
}

void TF_PesagemDesossa::selectOrder(double idOrdemProducao)
{
    const QModelIndex index = indexOfOrder(idOrdemProducao);
    if (index.isValid())
        cxGrid1->setCurrentIndex(index);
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
    // Back on the order the station worked on last.
    const QVariant order = m_list.currentRow().value(QStringLiteral("ID_ORDEM_PRODUCAO"));
    if (B_LocalizaClick() && !order.isNull())
        selectOrder(order.toDouble());
}

void TF_PesagemDesossa::B_EncerraClick()
{
    const Row row = m_list.currentRow();
    if (row.isEmpty() || !askRelease())
        return;
    if (m_list.encerraOrdem(services::Get_Usuario()) == ProductionEntryList::CloseResult::AlreadyClosed)
        platform::operatorInteraction().information(tr("Ordem Já Encerrada ou Finalizada Automaticamente!"));
    // The closed order turns grey; the operator stays on it to close the next one.
    if (B_LocalizaClick())
        selectOrder(row.value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble());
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
