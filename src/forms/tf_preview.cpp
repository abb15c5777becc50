#include "forms/tf_preview.h"

#include "forms/tnum_edit.h"
#include "forms/tool_bar.h"
#include "services/exception_handler.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::forms {
namespace {

constexpr int kPageScrollSteps = 10;
const QList<int> kZoomPercents{0, 0, 100, 10, 25, 50, 75, 100, 150};

QAction* menuAction(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& key)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

} // namespace

TF_Preview::TF_Preview(QWidget* parent) : QDialog(parent), m_printer(std::make_unique<QPrinter>())
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = buildToolBarStrip(this, layout).ToolBar1;

    ppViewer1 = new QPrintPreviewWidget(m_printer.get(), this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setViewMode(QPrintPreviewWidget::SinglePageView);
    ppViewer1->setZoomMode(QPrintPreviewWidget::FitToWidth);
    layout->addWidget(ppViewer1, 1);

    auto* statusPanel = new QWidget(this);
    auto* statusLayout = new QHBoxLayout(statusPanel);
    statusLayout->setContentsMargins(4, 2, 4, 2);
    L_Status = new QLabel(QStringLiteral("..."), statusPanel);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    statusLayout->addWidget(L_Status);
    layout->addWidget(statusPanel);

    buildToolBar();
    buildMenu();
    connect(ppViewer1, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        if (m_report && Executed)
            services::runGuarded(this, [&] { m_report(printer); });
    });
    connect(ppViewer1, &QPrintPreviewWidget::previewChanged, this, [this] { updatePageViews(); });
    NumEdit1->installEventFilter(this);
}

TF_Preview::~TF_Preview() = default;

void TF_Preview::buildToolBar()
{
    B_Sair = addSpeedButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                            QStringLiteral("Fechar a janela"));
    B_Imprime = addSpeedButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                               QStringLiteral("Imprimir o relatório"));

    auto* pages = new QGroupBox(QStringLiteral("Paginação"), ToolBar1);
    pages->setObjectName(QStringLiteral("Paginacao"));
    auto* pagesLayout = new QHBoxLayout(pages);
    pagesLayout->setContentsMargins(2, 0, 2, 0);
    auto pageButton = [&](const QString& name, const QString& caption, const QString& hint) {
        auto* button = makeSpeedButton(ToolBar1, name, caption, hint);
        button->setParent(pages);
        pagesLayout->addWidget(button);
        return button;
    };
    B_Primeira = pageButton(QStringLiteral("B_Primeira"), QStringLiteral("|<"), QStringLiteral("Primeira página"));
    B_Anterior = pageButton(QStringLiteral("B_Anterior"), QStringLiteral("<"), QStringLiteral("Página anterior"));
    NumEdit1 = new TNumEdit(pages);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setDecimals(0);
    NumEdit1->setAlignment(Qt::AlignCenter);
    NumEdit1->setValue(1);
    NumEdit1->setFixedWidth(50);
    pagesLayout->addWidget(NumEdit1);
    B_Proxima = pageButton(QStringLiteral("B_Proxima"), QStringLiteral(">"), QStringLiteral("Próxima página"));
    B_Ultima = pageButton(QStringLiteral("B_Ultima"), QStringLiteral(">|"), QStringLiteral("Última página"));
    ToolBar1->addWidget(pages);

    auto* zoom = new QGroupBox(QStringLiteral("Zoom"), ToolBar1);
    zoom->setObjectName(QStringLiteral("Zoom"));
    auto* zoomLayout = new QHBoxLayout(zoom);
    zoomLayout->setContentsMargins(2, 0, 2, 0);
    AdrockComboBox1 = new QComboBox(zoom);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->addItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                               QStringLiteral("Tamanho Normal"), QStringLiteral("10%"),
                               QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"),
                               QStringLiteral("100%"), QStringLiteral("150%")});
    zoomLayout->addWidget(AdrockComboBox1);
    ToolBar1->addWidget(zoom);
    setTabOrder(NumEdit1, AdrockComboBox1);

    connect(B_Sair, &QToolButton::clicked, this, &QDialog::close);
    connect(B_Imprime, &QToolButton::clicked, this, services::guarded(this, [this] { print(); }));
    connect(B_Primeira, &QToolButton::clicked, this, [this] { goToPage(1); });
    connect(B_Anterior, &QToolButton::clicked, this, [this] { goToPage(currentPage() - 1); });
    connect(B_Proxima, &QToolButton::clicked, this, [this] { goToPage(currentPage() + 1); });
    connect(B_Ultima, &QToolButton::clicked, this, [this] { goToPage(pageCount()); });
    connect(AdrockComboBox1, &QComboBox::activated, this, [this](int item) {
        applyZoom(item);
        NumEdit1->setFocus();
    });
    connect(NumEdit1, &QLineEdit::editingFinished, this, [this] { goToPage(int(NumEdit1->Value())); });
}

void TF_Preview::buildMenu()
{
    PopupMenu1 = new QMenu(this);
    Imprime1 = menuAction(PopupMenu1, QStringLiteral("Imprime1"), QStringLiteral("Imprime"),
                          QKeySequence(Qt::CTRL | Qt::Key_P));
    IrParaPagina1 = menuAction(PopupMenu1, QStringLiteral("IrParaPagina1"),
                               QStringLiteral("Ir para página ..."), QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = menuAction(PopupMenu1, QStringLiteral("Zoom1"), QStringLiteral("Zoom"),
                       QKeySequence(Qt::CTRL | Qt::Key_Z));
    Sair1 = menuAction(PopupMenu1, QStringLiteral("Sair1"), QStringLiteral("Sair"),
                       QKeySequence(Qt::Key_Escape));
    addActions(PopupMenu1->actions());
    connect(Imprime1, &QAction::triggered, this, services::guarded(this, [this] { print(); }));
    connect(IrParaPagina1, &QAction::triggered, this, [this] { NumEdit1->setFocus(); });
    connect(Zoom1, &QAction::triggered, this, [this] { AdrockComboBox1->setFocus(); });
    connect(Sair1, &QAction::triggered, this, &QDialog::close);
}

int TF_Preview::Execute(Report report)
{
    m_report = std::move(report);
    setWindowState(windowState() | Qt::WindowMaximized);
    return exec();
}

void TF_Preview::showEvent(QShowEvent* event)
{
    Executed = false;
    AdrockComboBox1->setCurrentIndex(0);
    applyZoom(0);
    QDialog::showEvent(event);
    NumEdit1->setFocus();
}

void TF_Preview::contextMenuEvent(QContextMenuEvent* event) { PopupMenu1->exec(event->globalPos()); }

void TF_Preview::generate()
{
    Executed = true;
    ppViewer1->updatePreview();
    updatePageViews();
}

int TF_Preview::currentPage() const { return ppViewer1->currentPage(); }

int TF_Preview::pageCount() const { return ppViewer1->pageCount(); }

void TF_Preview::goToPage(int page)
{
    if (pageCount() > 0)
        ppViewer1->setCurrentPage(std::clamp(page, 1, pageCount()));
    updatePageViews();
}

void TF_Preview::updatePageViews()
{
    if (!NumEdit1->hasFocus() || NumEdit1->Value() != currentPage())
        NumEdit1->setValue(currentPage());
    L_Status->setText(pageCount() > 0
                          ? QStringLiteral("Página %1 de %2").arg(currentPage()).arg(pageCount())
                          : QStringLiteral("..."));
}

void TF_Preview::applyZoom(int item)
{
    switch (item) {
    case 0: ppViewer1->setZoomMode(QPrintPreviewWidget::FitToWidth); break;
    case 1: ppViewer1->setZoomMode(QPrintPreviewWidget::FitInView); break;
    default:
        if (item > 1 && item < kZoomPercents.size()) {
            ppViewer1->setZoomMode(QPrintPreviewWidget::CustomZoom);
            ppViewer1->setZoomFactor(kZoomPercents.at(item) / 100.0);
        }
    }
}

QGraphicsView* TF_Preview::pageView() const { return ppViewer1->findChild<QGraphicsView*>(); }

void TF_Preview::scrollBy(int steps, Qt::Orientation orientation)
{
    QGraphicsView* view = pageView();
    if (!view)
        return;
    QScrollBar* bar = orientation == Qt::Vertical ? view->verticalScrollBar() : view->horizontalScrollBar();
    bar->setValue(bar->value() + steps * bar->singleStep());
}

bool TF_Preview::pageEditKey(int key, Qt::KeyboardModifiers modifiers)
{
    QGraphicsView* view = pageView();
    QScrollBar* bar = view ? view->verticalScrollBar() : nullptr;
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_PageUp:
        if (bar && bar->value() > bar->minimum()) {
            scrollBy(-kPageScrollSteps, Qt::Vertical);
        } else if (currentPage() > 1) {
            goToPage(currentPage() - 1);
            if (bar)
                bar->setValue(bar->maximum());
        }
        return true;
    case Qt::Key_PageDown:
        if (bar && bar->value() < bar->maximum()) {
            scrollBy(kPageScrollSteps, Qt::Vertical);
        } else if (currentPage() < pageCount()) {
            goToPage(currentPage() + 1);
            if (bar)
                bar->setValue(bar->minimum());
        }
        return true;
    case Qt::Key_End:
        if (ctrl)
            goToPage(pageCount());
        else if (bar)
            bar->setValue(bar->maximum());
        return true;
    case Qt::Key_Home:
        if (ctrl)
            goToPage(1);
        else if (bar)
            bar->setValue(bar->minimum());
        return true;
    case Qt::Key_Left: scrollBy(-1, Qt::Horizontal); return true;
    case Qt::Key_Right: scrollBy(1, Qt::Horizontal); return true;
    case Qt::Key_Up: scrollBy(-1, Qt::Vertical); return true;
    case Qt::Key_Down: scrollBy(1, Qt::Vertical); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: goToPage(int(NumEdit1->Value())); return true;
    default: return false;
    }
}

bool TF_Preview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == NumEdit1) {
        if (event->type() == QEvent::FocusIn && !Executed)
            services::runGuarded(this, [this] { generate(); });
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            return pageEditKey(key->key(), key->modifiers());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_Preview::print()
{
    QPrintDialog dialog(m_printer.get(), this);
    if (dialog.exec() == QDialog::Accepted && m_report)
        m_report(m_printer.get());
}

} // namespace korva::forms
