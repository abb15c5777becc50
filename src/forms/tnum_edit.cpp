/*
 * Keeps a number as plain text in a line edit and draws it differently depending on focus. While
 * the field has focus, the text is edited without thousands separators, and keys that type
 * something pass through the rules in num_edit before they change it. Without focus, the field
 * paints a formatted copy and leaves the text alone. No number is stored beside the text: each
 * reading parses it again, so whatever setText writes becomes the value.
 */
#include "forms/tnum_edit.h"

#include "forms/exit_handling.h"
#include "forms/num_edit_rules.h"
#include "platform/formats.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFrame>

namespace korva::forms {
namespace {

QChar decimalSeparator() { return platform::Formats::decimalSeparator(); }

// The character a key event types, as the typing rules see it; a null QChar for keys that type
// nothing (arrows, Delete, Home...), which go to the edit unchanged.
QChar typedCharacter(const QKeyEvent* event)
{
    // Tested first because Backspace types a control character, which the check for characters
    // below the space would drop.
    if (event->key() == Qt::Key_Backspace)
        return QChar(num_edit::kBackspace);
    if (event->modifiers() & Qt::ControlModifier) {
        // With Ctrl held, the key code decides, since the text is then a control character or
        // empty. Other combinations, such as Ctrl+A, give a null character and go straight to the
        // edit.
        switch (event->key()) {
        case Qt::Key_C: return QChar(num_edit::kCopy);
        case Qt::Key_V: return QChar(num_edit::kPaste);
        case Qt::Key_X: return QChar(num_edit::kCut);
        default: return {};
        }
    }
    const QString text = event->text();
    if (text.isEmpty() || text.at(0) < u' ')
        return {};
    return text.at(0);
}

} // namespace

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent)
{
    QLineEdit::setAlignment(m_alignment | Qt::AlignVCenter);
    setExitHandler(this, {}); // the range check runs as the focus leaves
}

void TNumEdit::setAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    // Only the part passed in is stored, so Alignment() returns what the caller set; vertical
    // centring is added wherever the value is used.
    m_alignment = alignment;
    QLineEdit::setAlignment(alignment | Qt::AlignVCenter);
    selectAllIfFocused();
}

void TNumEdit::setDecimals(int decimals)
{
    const double value = Value();
    // A count of -1 becomes 0 and 300 becomes 255. The value was read above from the old text and
    // is written back with the new count.
    m_decimals = std::clamp(decimals, 0, 255);
    setText(fixed(value));
    selectAllIfFocused();
    update();
}

void TNumEdit::setShowSeparator(bool show)
{
    if (show == m_showSeparator)
        return;
    m_showSeparator = show;
    update();
}

double TNumEdit::Value() const { return num_edit::valueOf(text(), decimalSeparator()); }

void TNumEdit::setValue(double value)
{
    setText(fixed(value));
    selectAllIfFocused();
    update();
}

QString TNumEdit::fixed(double value) const
{
    return num_edit::fixedText(value, m_decimals, decimalSeparator());
}

QString TNumEdit::paintedText() const
{
    // With comma and point as separators, 1234.5 at two places gives 1234,50 here and 1.234,50
    // below.
    if (!m_showSeparator)
        return fixed(Value());
    return num_edit::numberText(Value(), m_decimals, decimalSeparator(),
                                platform::Formats::thousandSeparator());
}

void TNumEdit::selectAllIfFocused()
{
    if (hasFocus())
        selectAll();
}

bool TNumEdit::checkRange()
{
    if (num_edit::inRange(Value(), m_minValue, m_maxValue))
        return true;
    if (OnOutOfRange)
        OnOutOfRange(this);
    else
        QApplication::beep();
    // Selecting everything lets the next typed digit replace the refused number.
    selectAll();
    return false;
}

void TNumEdit::focusInEvent(QFocusEvent* event)
{
    setText(fixed(Value()));
    QLineEdit::focusInEvent(event);
    // Comes after the base class, whose own selection depends on how the focus arrived.
    selectAll();
}

void TNumEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    update();
}

void TNumEdit::mousePressEvent(QMouseEvent* event)
{
    const bool hadFocus = hasFocus();
    QLineEdit::mousePressEvent(event);
    if (!hadFocus)
        selectAll();
}

void TNumEdit::keyPressEvent(QKeyEvent* event)
{
    QChar key = typedCharacter(event);
    if (key.isNull()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event); // the edit copies and moves, and changes nothing
        return;
    }
    // The hook runs after the read-only branch, so it sees no keys of a read-only field. It may
    // also replace the character, and the replacement is what the typing rules receive.
    if (OnKeyPress) {
        OnKeyPress(this, key);
        if (key.isNull()) {
            event->accept();
            return;
        }
    }
    typeCharacter(event, key);
}

void TNumEdit::typeCharacter(QKeyEvent* event, QChar key)
{
    num_edit::EditState state;
    state.text = text();
    state.cursor = cursorPosition();
    // Without a selection, selectionStart() is -1, so the cursor position stands in for it.
    state.selectionStart = hasSelectedText() ? selectionStart() : state.cursor;
    state.selectionLength = int(selectedText().length());
    const auto outcome = num_edit::typeKey(state, key, m_decimals, decimalSeparator());
    event->accept();
    if (outcome.beep)
        QApplication::beep();
    // setText moves the cursor to the end and drops the selection, so both are set again from the
    // outcome afterwards.
    if (outcome.state.text != state.text)
        setText(outcome.state.text);
    if (outcome.state.selectionLength > 0)
        setSelection(outcome.state.selectionStart, outcome.state.selectionLength);
    else if (outcome.state.text != state.text || outcome.state.cursor != state.cursor
             || outcome.state.selectionLength != state.selectionLength)
        setCursorPosition(outcome.state.cursor);
    if (!outcome.passes)
        return;
    // Editing keys need the original event for the base class to act on. Other characters are
    // inserted from the outcome, because OnKeyPress may have changed them and the event still
    // carries the old text.
    switch (outcome.key.unicode()) {
    case num_edit::kBackspace:
    case num_edit::kCopy:
    case num_edit::kPaste:
    case num_edit::kCut: QLineEdit::keyPressEvent(event); break;
    default: insert(QString(outcome.key));
    }
}

void TNumEdit::paintEvent(QPaintEvent* event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame frame;
    initStyleOption(&frame);
    painter.fillRect(rect(), palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                             QPalette::Base));
    if (hasFrame())
        style()->drawPrimitive(QStyle::PE_FrameLineEdit, &frame, &painter, this);
    const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &frame, this)
                           .marginsRemoved(textMargins());
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   QPalette::Text));
    const int margin = hasFrame() ? 2 : 0;
    painter.setClipRect(area);
    // With a frame, the text area loses 2 pixels on the left and 3 on the right; a number too long
    // for it is clipped.
    painter.drawText(area.adjusted(margin, 0, -margin - 1, 0), int(m_alignment | Qt::AlignVCenter),
                     paintedText());
}

} // namespace korva::forms
