/*
 * Drives a modal print preview with key events sent to its page edit and checks which page, and
 * which part of it, the graphics view then shows. Each test hands its steps to show(), which
 * builds the window, schedules the steps and blocks in Execute until the window is dismissed. The
 * steps compare the visible stretch of the scene with the tops of the pages. They only record
 * results in locals of the test; the assertions follow once show() has returned, because a failing
 * QVERIFY inside a lambda would leave just the lambda.
 */
#include "forms/tf_preview.h"
#include "forms/tnum_edit.h"
#include "test_registry.h"

#include <QComboBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>
#include <algorithm>

using namespace korva::forms;

namespace {

constexpr int kPages = 3;

// A report of three pages with a line of text in the middle of each.
void threePages(QPrinter* printer)
{
    // The painter spans the whole report, and its destructor ends the print job. newPage() is
    // called between pages only; a call before page 1 would put an empty sheet in front and make
    // the count 4.
    QPainter painter(printer);
    for (int page = 1; page <= kPages; ++page) {
        if (page > 1)
            printer->newPage();
        const QRect area = painter.viewport();
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("Página %1").arg(page));
    }
}

// Runs the steps once the modal window is active, then closes it.
void whileShowing(QDialog& dialog, std::function<void()> steps)
{
    // The zero timer can fire only once an event loop runs, so it is set before the blocking
    // Execute call. Having the dialog as context drops the timer if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, steps = std::move(steps)] {
        if (!QTest::qWaitForWindowActive(&dialog))
            qWarning("preview did not become active");
        else
            steps();
        // Runs also when activation failed, so the modal loop ends and the test fails on its
        // recorded values instead of hanging. Steps that closed the window themselves are left
        // alone.
        if (dialog.isVisible())
            dialog.reject();
    });
}

} // namespace

// The preview window as the report forms open it: modal, maximised, driven by the page edit's keys.
class PreviewTest : public QObject {
    Q_OBJECT
    TF_Preview* m_preview = nullptr;

    QGraphicsView* view() const { return m_preview->ppViewer1->findChild<QGraphicsView*>(); }
    // The pages' tops in the scene, first page first.
    QList<qreal> pageTops() const
    {
        QList<qreal> tops;
        // Child items are skipped because their positions are relative to the parent. The scene
        // returns items in stacking order, hence the sort.
        for (QGraphicsItem* item : view()->scene()->items())
            if (!item->parentItem())
                tops << item->pos().y();
        std::sort(tops.begin(), tops.end());
        return tops;
    }
    qreal shownTop() const { return view()->mapToScene(QPoint(0, 0)).y(); }
    qreal shownBottom() const { return view()->mapToScene(QPoint(0, view()->viewport()->height() - 1)).y(); }
    // One scene unit in pixels of the view.
    qreal scale() const { return view()->transform().m22(); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Events are processed right after the key so that scrolling and repositioning it queued
        // are done before a caller reads the view.
        QTest::keyClick(m_preview->NumEdit1, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
    void goTo(int page)
    {
        m_preview->NumEdit1->setFocus();
        // Selecting the old number makes the typed one replace it: with 1 shown, typing 2 gives 2
        // and not 12.
        m_preview->NumEdit1->selectAll();
        QTest::keyClicks(m_preview->NumEdit1, QString::number(page));
        key(Qt::Key_Return);
    }
    // "Tamanho Normal" in the zoom choice, chosen with the keyboard.
    void normalSize()
    {
        // The two Down presses count from the current entry, so this works once per window, from
        // the choice it opens with. The tests call it before they move to a page.
        m_preview->AdrockComboBox1->setFocus();
        QTest::keyClick(m_preview->AdrockComboBox1, Qt::Key_Down);
        QTest::keyClick(m_preview->AdrockComboBox1, Qt::Key_Down);
        QCoreApplication::processEvents();
    }
    bool showsTopOf(int page) const
    {
        // Pages count from 1, the list from 0. The distance is turned into pixels so the tolerance
        // does not depend on zoom: at scale 0.1, 10 scene units are 1 pixel and pass, 20 are 2
        // pixels and fail.
        return qAbs(shownTop() - pageTops().at(page - 1)) * scale() <= 1.5;
    }

    void show(std::function<void()> steps)
    {
        TF_Preview preview;
        // The pointer is valid only while Execute runs, so the helpers above may be called from
        // the steps alone.
        m_preview = &preview;
        whileShowing(preview, std::move(steps));
        preview.Execute(threePages);
        m_preview = nullptr;
    }

private Q_SLOTS:
    void opening_generates_the_report_on_page_one()
    {
        // The start values differ from the expected ones, so steps that never ran cannot pass.
        int pages = 0;
        double shownPage = 0;
        bool executed = false;
        show([&] {
            executed = m_preview->Executed;
            pages = m_preview->pageCount();
            shownPage = m_preview->NumEdit1->Value();
        });
        QVERIFY(executed);
        QCOMPARE(pages, kPages);
        QCOMPARE(shownPage, 1.0);
    }

    // Page Down scrolls through the page before it turns it; at the bottom of the last page it
    // stays there and shows the page's top.
    void page_down_walks_through_each_page()
    {
        QList<int> pagesSeen;
        bool scrolledWithinPage = true;
        bool nextPageFromItsTop = true;
        bool lastPageTopAgain = false;
        int lastPage = 0;
        show([&] {
            normalSize();
            // The limit of 60 presses ends the loop if a key stops turning pages; pagesSeen then
            // lacks a page and the comparison fails. The pass that records page 3 still presses
            // Page Down once, so scrolling is checked there too.
            for (int press = 0; press < 60 && pagesSeen.size() < kPages; ++press) {
                const int page = m_preview->currentPage();
                if (pagesSeen.isEmpty() || pagesSeen.last() != page)
                    pagesSeen << page;
                const qreal before = shownTop();
                key(Qt::Key_PageDown);
                if (m_preview->currentPage() == page)
                    scrolledWithinPage = scrolledWithinPage && shownTop() > before;
                else
                    nextPageFromItsTop = nextPageFromItsTop && showsTopOf(m_preview->currentPage());
            }
            // End goes to the bottom of page 3, where the next Page Down has nothing left to
            // scroll.
            key(Qt::Key_End);
            key(Qt::Key_PageDown);
            lastPage = m_preview->currentPage();
            lastPageTopAgain = showsTopOf(kPages);
        });
        QCOMPARE(pagesSeen, (QList<int>{1, 2, 3}));
        QVERIFY(scrolledWithinPage);
        QVERIFY(nextPageFromItsTop);
        QCOMPARE(lastPage, kPages);
        QVERIFY(lastPageTopAgain);
    }

    void page_up_shows_the_previous_page_from_its_bottom()
    {
        int page = 0;
        bool bottomOfPageOne = false;
        show([&] {
            normalSize();
            goTo(2);
            key(Qt::Key_PageUp);
            page = m_preview->currentPage();
            const QList<qreal> tops = pageTops();
            // Scene y grows downwards. The last visible row lies above the top of page 2, and the
            // first visible row lies below the top of page 1, so the view is not at the start of
            // page 1.
            bottomOfPageOne = shownBottom() < tops.at(1) && shownTop() > tops.at(0);
        });
        QCOMPARE(page, 1);
        QVERIFY(bottomOfPageOne);
    }

    // Home and End move within the page shown; with Ctrl they go to the first and last page.
    void home_and_end_stay_on_the_page()
    {
        int pageAfterEnd = 0;
        bool endShowsBottomOfPage = false;
        int pageAfterHome = 0;
        bool homeShowsTopOfPage = false;
        int pageAfterCtrlEnd = 0;
        int pageAfterCtrlHome = 0;
        bool ctrlHomeShowsTop = false;
        show([&] {
            normalSize();
            goTo(2);
            key(Qt::Key_End);
            pageAfterEnd = m_preview->currentPage();
            const QList<qreal> tops = pageTops();
            endShowsBottomOfPage = shownTop() > tops.at(1) && shownBottom() < tops.at(2);
            key(Qt::Key_Home);
            pageAfterHome = m_preview->currentPage();
            homeShowsTopOfPage = showsTopOf(2);
            // The page is 2 at this point, so Ctrl+End has to change it; Ctrl+Home then starts
            // from the last page.
            key(Qt::Key_End, Qt::ControlModifier);
            pageAfterCtrlEnd = m_preview->currentPage();
            key(Qt::Key_Home, Qt::ControlModifier);
            pageAfterCtrlHome = m_preview->currentPage();
            ctrlHomeShowsTop = showsTopOf(1);
        });
        QCOMPARE(pageAfterEnd, 2);
        QVERIFY(endShowsBottomOfPage);
        QCOMPARE(pageAfterHome, 2);
        QVERIFY(homeShowsTopOfPage);
        QCOMPARE(pageAfterCtrlEnd, kPages);
        QCOMPARE(pageAfterCtrlHome, 1);
        QVERIFY(ctrlHomeShowsTop);
    }

    // At normal size the pages lie 30 pixels apart on the screen.
    void pages_are_thirty_pixels_apart()
    {
        int gap = -1;
        show([&] {
            normalSize();
            goTo(2);
            // Three steps up from the top of page 2 bring the gap and the bottom edge of page 1
            // into the picture.
            key(Qt::Key_Up);
            key(Qt::Key_Up);
            key(Qt::Key_Up);
            const QImage image = view()->viewport()->grab().toImage();
            const int bottom = image.height() - 1;
            int x = 0;
            // The bottom row crosses page 2, so its first white pixel is that page's left edge.
            // Five pixels further in, the column is clear of the edge and still far from the
            // centred text.
            while (x < image.width() && image.pixelColor(x, bottom) != Qt::white)
                ++x;
            x += 5;
            int y = 0;
            while (y < image.height() && image.pixelColor(x, y) != Qt::white)
                ++y; // the bottom of page 1
            while (y < image.height() && image.pixelColor(x, y) == Qt::white)
                ++y;
            const int gapStart = y;
            while (y < image.height() && image.pixelColor(x, y) != Qt::white)
                ++y; // the top of page 2
            // If page 1 ends at row 40 and page 2 begins at row 70, the gap is 30. A scan that
            // runs off the image leaves -1, which fails.
            if (y < image.height())
                gap = y - gapStart;
        });
        QVERIFY2(gap >= 28 && gap <= 32, qPrintable(QString::number(gap)));
    }
};

KORVA_TEST(PreviewTest)
#include "tf_preview_test.moc"
