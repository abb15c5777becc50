/*
 * Shows a report's pages in a modal viewer with page, zoom and print controls, and lets the
 * keyboard step through tall pages. Execute stores a painting callback; the show event then puts
 * the focus in the page edit, and that focus makes generate set Executed and refresh the viewer,
 * which calls the callback. When the viewer reports a change, the pages are moved apart and the
 * page number and status text refreshed. Preview and printing share one printer. The paging
 * methods turn page positions in the viewer's scene into scroll bar values.
 */
#include "forms/tf_preview.h"

#include "forms/tnum_edit.h"
#include "forms/tool_bar.h"
#include "services/exception_handler.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QGraphicsItem>
#include <QGraphicsScene>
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
#include <algorithm>

namespace korva::forms {
namespace {

// PageUp and PageDown move by at most this many single steps of the scroll bar; they stop earlier
// at the edge of the page.
constexpr int kPageScrollSteps = 10;
constexpr int kPageSpacing = 30; // pixels between pages at normal size
// Indexed by the item number of AdrockComboBox1, so both lists must keep the same order. Items 0
// and 1 are the fit modes, whose zeros are not read; item 6, "75%", gives 75.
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

// Tool bar, viewer and status line are added in their order from top to bottom. buildToolBar has
// to run before the event filter is installed, because it creates NumEdit1.
TF_Preview::TF_Preview(QWidget* parent) : services::FormDialog(parent), m_printer(std::make_unique<QPrinter>())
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
    // The viewer can ask for painting as soon as it becomes visible. Until generate has set
    // Executed such a request paints nothing, so opening the window does not run the report an
    // extra time.
    services::connectGuarded(ppViewer1, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        if (m_report && Executed)
            services::runGuarded(this, [&] { m_report(printer); });
    });
    // A refreshed preview brings new page items at the viewer's own positions, so the spacing has
    // to be applied again each time.
    services::connectGuarded(ppViewer1, &QPrintPreviewWidget::previewChanged, this, [this] {
        layOutPages();
        updatePageViews();
    });
    NumEdit1->installEventFilter(this);
}

// Defined here, where QPrinter is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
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
    // Moves the new button from the tool bar into the group box, so that it is laid out beside the
    // page edit.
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

    services::connectGuarded(B_Sair, &QToolButton::clicked, this, &QDialog::close);
    services::connectGuarded(B_Imprime, &QToolButton::clicked, this, [this] { print(); });
    services::connectGuarded(B_Primeira, &QToolButton::clicked, this, [this] { goToPage(1); });
    // The button needs no check at the ends: on page 1 this asks for page 0, which goToPage raises
    // to 1.
    services::connectGuarded(B_Anterior, &QToolButton::clicked, this, [this] { goToPage(currentPage() - 1); });
    services::connectGuarded(B_Proxima, &QToolButton::clicked, this, [this] { goToPage(currentPage() + 1); });
    services::connectGuarded(B_Ultima, &QToolButton::clicked, this, [this] { goToPage(pageCount()); });
    // Only a choice by the user emits activated; setCurrentIndex does not. The focus goes back to
    // the page edit because the navigation keys are handled there.
    services::connectGuarded(AdrockComboBox1, &QComboBox::activated, this, [this](int item) {
        applyZoom(item);
        NumEdit1->setFocus();
    });
    // While the viewer has its view, pageEditKey takes Enter before the edit sees it, so this
    // serves the case where the edit loses the focus.
    services::connectGuarded(NumEdit1, &QLineEdit::editingFinished, this, [this] { goToPage(int(NumEdit1->Value())); });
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
    // The actions are added to the dialog as well, so that their shortcuts work while the popup
    // menu is closed.
    addActions(PopupMenu1->actions());
    services::connectGuarded(Imprime1, &QAction::triggered, this, [this] { print(); });
    services::connectGuarded(IrParaPagina1, &QAction::triggered, this, [this] { NumEdit1->setFocus(); });
    services::connectGuarded(Zoom1, &QAction::triggered, this, [this] { AdrockComboBox1->setFocus(); });
    services::connectGuarded(Sair1, &QAction::triggered, this, &QDialog::close);
}

// The report is stored before exec, since showing the window starts the generation. The call
// returns when the window is closed.
int TF_Preview::Execute(Report report)
{
    m_report = std::move(report);
    setWindowState(windowState() | Qt::WindowMaximized);
    return exec();
}

// Clearing Executed makes each showing generate the report afresh. applyZoom is called directly
// because setCurrentIndex does not emit activated. The focus comes last: it triggers generate
// through eventFilter, when the zoom is already set.
void TF_Preview::showEvent(QShowEvent* event)
{
    Executed = false;
    AdrockComboBox1->setCurrentIndex(0);
    applyZoom(0);
    QDialog::showEvent(event);
    NumEdit1->setFocus();
}

void TF_Preview::contextMenuEvent(QContextMenuEvent* event) { PopupMenu1->exec(event->globalPos()); }

// Executed must be set before updatePreview, because the paint handler ignores requests while it
// is false. It also keeps later focus changes from generating again.
void TF_Preview::generate()
{
    Executed = true;
    ppViewer1->updatePreview();
    updatePageViews();
}

int TF_Preview::currentPage() const { return ppViewer1->currentPage(); }

int TF_Preview::pageCount() const { return ppViewer1->pageCount(); }

// Limits the page to the existing ones: with 12 pages, 99 becomes 12 and 0 becomes 1. The check
// for no pages is needed because std::clamp requires its lower bound not to exceed the upper. The
// final update writes the page reached back into the edit.
void TF_Preview::goToPage(int page)
{
    if (pageCount() > 0) {
        page = std::clamp(page, 1, pageCount());
        ppViewer1->setCurrentPage(page);
        showTopOf(page);
    }
    updatePageViews();
}

// A focused edit that already holds the right number is left alone, so its text is not rewritten
// under the user's cursor.
void TF_Preview::updatePageViews()
{
    if (!NumEdit1->hasFocus() || NumEdit1->Value() != currentPage())
        NumEdit1->setValue(currentPage());
    L_Status->setText(pageCount() > 0
                          ? QStringLiteral("Página %1 de %2").arg(currentPage()).arg(pageCount())
                          : QStringLiteral("..."));
}

// Takes a combo item number, not a percentage: item 4 reads 25 from the table and sets the factor
// 0.25. An item outside the table leaves the zoom as it is.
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

// The viewer does not offer its graphics view publicly, so it is searched for among the child
// objects; the result is null if there is none.
QGraphicsView* TF_Preview::pageView() const { return ppViewer1->findChild<QGraphicsView*>(); }

void TF_Preview::scrollBy(int steps, Qt::Orientation orientation)
{
    QGraphicsView* view = pageView();
    if (!view)
        return;
    QScrollBar* bar = orientation == Qt::Vertical ? view->verticalScrollBar() : view->horizontalScrollBar();
    bar->setValue(bar->value() + steps * bar->singleStep());
}

// The viewer lays its pages out edge to edge; they are moved apart here, keeping their order.
QList<QGraphicsItem*> TF_Preview::pageItems() const
{
    QList<QGraphicsItem*> pages;
    QGraphicsView* view = pageView();
    if (!view || !view->scene())
        return pages;
    // Only items without a parent count as pages; anything nested inside a page would upset the
    // numbering.
    for (QGraphicsItem* item : view->scene()->items())
        if (!item->parentItem())
            pages << item;
    // The scene returns items by stacking order. Sorting by position, top to bottom and then left
    // to right, makes index 0 page 1, which topOf relies on.
    std::sort(pages.begin(), pages.end(), [](const QGraphicsItem* a, const QGraphicsItem* b) {
        return a->pos().y() < b->pos().y() || (a->pos().y() == b->pos().y() && a->pos().x() < b->pos().x());
    });
    return pages;
}

// Height of the whole sheet, margins included, in printer pixels: an 11 inch sheet at 600 dpi
// gives 6600.
qreal TF_Preview::paperHeight() const
{
    return m_printer->pageLayout().fullRectPixels(m_printer->resolution()).height();
}

// Keeps the first page in place and puts each next one a sheet height plus the gap below. At 600
// dpi on a 96 dpi screen the gap is 30 * 600 / 96 = 187.5, so with 6600 high sheets starting at 0
// the tops are 0, 6787.5 and 13575. A second run moves nothing.
void TF_Preview::layOutPages()
{
    const QList<QGraphicsItem*> pages = pageItems();
    if (pages.isEmpty())
        return;
    // Scene units are printer pixels; at normal size the view shows them at the screen's density.
    const qreal spacing = kPageSpacing * qreal(m_printer->logicalDpiY()) / ppViewer1->logicalDpiY();
    qreal top = pages.first()->pos().y();
    bool moved = false;
    for (QGraphicsItem* page : pages) {
        // qFuzzyCompare is unreliable when one value is zero, as the first top may be; adding 1 to
        // both sides avoids that.
        if (!qFuzzyCompare(page->pos().y() + 1, top + 1)) {
            page->setPos(page->pos().x(), top);
            moved = true;
        }
        top += paperHeight() + spacing;
    }
    // The scene rectangle determines the scroll range, so it has to grow with the moved pages or
    // the last ones could not be fully reached.
    if (moved)
        pageView()->scene()->setSceneRect(pageView()->scene()->itemsBoundingRect());
}

// mapFromScene gives the page's distance from the visible top edge; adding the current scroll
// value makes it an absolute position. At value 500 with the page 120 pixels lower, the result is
// 620. An unknown page returns the current value, so nothing scrolls. The view must exist, which
// the callers check.
int TF_Preview::topOf(int page) const
{
    const QList<QGraphicsItem*> pages = pageItems();
    QGraphicsView* view = pageView();
    if (page < 1 || page > pages.size())
        return view->verticalScrollBar()->value();
    return view->verticalScrollBar()->value() + view->mapFromScene(pages.at(page - 1)->pos()).y();
}

// m22 is the vertical scale, turning the sheet height into screen pixels. With the top at 620, a
// height of 1000 and a viewport of 400, the result is 1220. A page shorter than the viewport gives
// its top instead.
int TF_Preview::bottomOf(int page) const
{
    QGraphicsView* view = pageView();
    const int height = int(paperHeight() * view->transform().m22());
    return std::max(topOf(page), topOf(page) + height - view->viewport()->height());
}

void TF_Preview::showTopOf(int page)
{
    if (QGraphicsView* view = pageView())
        view->verticalScrollBar()->setValue(topOf(page));
}

void TF_Preview::showBottomOf(int page)
{
    if (QGraphicsView* view = pageView())
        view->verticalScrollBar()->setValue(bottomOf(page));
}

// Scrolls inside the page first and changes page only once its bottom is showing. With the bottom
// at 1220, a value of 1100 and single steps of 20, the target 1300 is cut to 1220; the next press
// goes to the next page.
void TF_Preview::pageDown()
{
    QScrollBar* bar = pageView()->verticalScrollBar();
    const int page = currentPage();
    if (bar->value() < bottomOf(page))
        bar->setValue(std::min(bar->value() + kPageScrollSteps * bar->singleStep(), bottomOf(page)));
    else if (page < pageCount())
        goToPage(page + 1);
    else
        showTopOf(page); // the last page: its top again
}

// The mirror of pageDown, but it enters the previous page at its bottom, so that reading backwards
// continues without a jump. At the top of page 1 nothing happens.
void TF_Preview::pageUp()
{
    QScrollBar* bar = pageView()->verticalScrollBar();
    const int page = currentPage();
    if (bar->value() > topOf(page)) {
        bar->setValue(std::max(bar->value() - kPageScrollSteps * bar->singleStep(), topOf(page)));
    } else if (page > 1) {
        ppViewer1->setCurrentPage(page - 1);
        showBottomOf(page - 1);
    }
}

// True makes eventFilter swallow the key, so arrows, Home and End scroll the report instead of
// moving the cursor in the edit. Digits and other keys return false and reach the edit. Without a
// view every key is left to it.
bool TF_Preview::pageEditKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (!pageView())
        return false;
    switch (key) {
    case Qt::Key_PageUp: pageUp(); return true;
    case Qt::Key_PageDown: pageDown(); return true;
    case Qt::Key_End:
        if (ctrl)
            goToPage(pageCount());
        else
            showBottomOf(currentPage());
        return true;
    case Qt::Key_Home:
        if (ctrl)
            goToPage(1);
        else
            showTopOf(currentPage());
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

// The focus event is only observed and still reaches the edit, while a key press is consumed
// whenever pageEditKey used it.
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

// Runs the report again on the printer the viewer uses, with the settings just accepted in the
// dialog. Without a report, accepting the dialog prints nothing.
void TF_Preview::print()
{
    QPrintDialog dialog(m_printer.get(), this);
    if (dialog.exec() == QDialog::Accepted && m_report)
        m_report(m_printer.get());
}

} // namespace korva::forms
