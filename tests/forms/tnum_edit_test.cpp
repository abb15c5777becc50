/*
 * Tests the numeric edit inside a shown, active window, next to a plain line edit that serves as
 * the place to move the focus to. A fresh window is built before each test, so value, limits and
 * handlers do not carry over. The tests type keys or set values and then compare text, selection,
 * cursor and value, with the point as decimal separator and the comma for thousands.
 */
#include "forms/tnum_edit.h"
#include "platform/formats.h"
#include "test_registry.h"

#include <QClipboard>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using korva::forms::TNumEdit;
using korva::platform::Formats;

// The numeric edit as a widget: real key events, focus changes and the range check.
class TNumEditTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> m_window;
    // Both edits belong to the window and die with it when the next init() replaces it.
    TNumEdit* m_edit = nullptr;
    QLineEdit* m_other = nullptr;

    void focus(QWidget* widget)
    {
        widget->setFocus(Qt::TabFocusReason);
        // Lets work queued by the focus change run before the caller looks at text or focus.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    // Set before the first test so the expected texts do not depend on the machine's locale.
    void initTestCase() { Formats::setSeparators(u'.', u','); }

    void init()
    {
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        m_edit = new TNumEdit(m_window.get());
        m_edit->setObjectName(QStringLiteral("Edit3"));
        m_other = new QLineEdit(m_window.get());
        layout->addWidget(m_edit);
        layout->addWidget(m_other);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void defaults_and_unfocused_painting()
    {
        QCOMPARE(m_edit->Decimals(), 2);
        QCOMPARE(m_edit->Alignment(), Qt::AlignRight);
        QVERIFY(m_edit->ShowSeparator());
        QCOMPARE(m_edit->Value(), 0.0);
        m_edit->setValue(1234.5);
        QCOMPARE(m_edit->paintedText(), QStringLiteral("1,234.50"));
        m_edit->setShowSeparator(false);
        QCOMPARE(m_edit->paintedText(), QStringLiteral("1234.50"));
    }

    void entering_shows_fixed_text_all_selected()
    {
        // The focus starts elsewhere, so the later call really enters the field. Entering drops
        // the thousands separator, fills up to two decimals and selects the result.
        focus(m_other);
        m_edit->setText(QStringLiteral("1,234.5"));
        focus(m_edit);
        QCOMPARE(m_edit->text(), QStringLiteral("1234.50"));
        QCOMPARE(m_edit->selectedText(), QStringLiteral("1234.50"));
    }

    void typed_keys_follow_the_rules()
    {
        focus(m_edit);
        // The comma is taken as the decimal point, 3 and 4 fill the two decimals and 5 is refused,
        // which leaves 12.34.
        QTest::keyClicks(m_edit, QStringLiteral("12,345"));
        QCOMPARE(m_edit->text(), QStringLiteral("12.34"));
        // The cursor stands behind the 1. The minus goes to the front instead of to the cursor,
        // which moves from 1 to 2 and so stays behind the 1; Backspace then removes that digit.
        m_edit->setCursorPosition(1);
        QTest::keyClick(m_edit, Qt::Key_Minus);
        QCOMPARE(m_edit->text(), QStringLiteral("-12.34"));
        QCOMPARE(m_edit->cursorPosition(), 2);
        QTest::keyClick(m_edit, Qt::Key_Backspace);
        QCOMPARE(m_edit->text(), QStringLiteral("-2.34"));
        QCOMPARE(m_edit->Value(), -2.34);
    }

    void key_press_handler_can_swallow_keys()
    {
        // The key comes by reference, and a null character makes the edit drop it.
        m_edit->OnKeyPress = [](QObject*, QChar& key) {
            if (key == u'9')
                key = QChar();
        };
        focus(m_edit);
        QTest::keyClicks(m_edit, QStringLiteral("191"));
        QCOMPARE(m_edit->text(), QStringLiteral("11"));
    }

    void out_of_range_keeps_the_focus_and_reports()
    {
        m_edit->setMinValue(1);
        m_edit->setMaxValue(10);
        QObject* reported = nullptr;
        m_edit->OnOutOfRange = [&](QObject* sender) { reported = sender; };
        focus(m_edit);
        QTest::keyClicks(m_edit, QStringLiteral("11"));
        focus(m_other);
        QCOMPARE(reported, m_edit);
        // The focus may come back later than the report, so this waits for it. The rejected text
        // is selected, and the next typing replaces it.
        QTRY_VERIFY(m_edit->hasFocus());
        QCOMPARE(m_edit->selectedText(), m_edit->text());

        reported = nullptr;
        m_edit->selectAll();
        QTest::keyClicks(m_edit, QStringLiteral("7"));
        focus(m_other);
        QVERIFY(!reported);
        QVERIFY(m_other->hasFocus());
    }

    void read_only_field_refuses_every_typed_key_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("cursor");
        // The cursor counts from 0 in 12.34: 5 is the end, 3 is just behind the point, 2 just
        // before it and 1 between the first two digits.
        QTest::newRow("digits at the end") << QStringLiteral("9") << 5;
        QTest::newRow("digit inside a full decimal part") << QStringLiteral("7") << 3;
        QTest::newRow("minus toggles no sign") << QStringLiteral("-") << 2;
        QTest::newRow("separator moves nothing in") << QStringLiteral(",") << 1;
    }
    void read_only_field_refuses_every_typed_key()
    {
        QFETCH(QString, keys);
        QFETCH(int, cursor);
        m_edit->setValue(12.34);
        m_edit->setReadOnly(true);
        focus(m_edit);
        // Set after the focus change, because entering the field selects the text and would
        // override the position.
        m_edit->setCursorPosition(cursor);
        QTest::keyClicks(m_edit, keys);
        QTest::keyClick(m_edit, Qt::Key_Backspace);
        QTest::keyClick(m_edit, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(m_edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_edit->text(), QStringLiteral("12.34"));
        QCOMPARE(m_edit->Value(), 12.34);
    }

    void read_only_field_still_copies()
    {
        m_edit->setValue(56.7);
        m_edit->setReadOnly(true);
        focus(m_edit);
        // Emptied first so that older clipboard content cannot satisfy the comparison. Entering
        // the field has already selected the text to copy.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(m_edit, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("56.70"));
    }

    void decimals_rewrite_the_text()
    {
        m_edit->setValue(3.14159);
        QCOMPARE(m_edit->text(), QStringLiteral("3.14"));
        m_edit->setDecimals(0);
        QCOMPARE(m_edit->text(), QStringLiteral("3"));
    }
};

KORVA_TEST(TNumEditTest)
#include "tnum_edit_test.moc"
