/*
 * Shows a form the key presses of its window ahead of the focused control, and supplies the Enter
 * navigation a key handler can use. KeyPreview filters the events of the whole application,
 * narrows them to its own window and returns the handler's verdict, where true stops delivery.
 * handleEnterKey chooses by the type of the focused widget and falls back on focusNextControl.
 */
#include "forms/key_preview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace korva::forms {

KeyPreview::KeyPreview(QWidget* form, Handler handler)
    : QObject(form), m_form(form), m_handler(std::move(handler))
{
    qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() { qApp->removeEventFilter(this); }

bool KeyPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_form->isVisible())
        return false;
    // The test compares with window(), so the form has to be a top-level widget for its keys to
    // match.
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != m_form)
        return false;
    // A key travels up the parents it is not used by; the form looks at it only once.
    QWidget* focused = QApplication::focusWidget();
    if (target != (focused && focused->window() == m_form ? focused : m_form))
        return false;
    return m_handler(static_cast<QKeyEvent*>(event));
}

bool isEnterKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

void focusNextControl(QWidget* form, QWidget* from)
{
    QWidget* start = from ? from : form;
    // The focus chain is a ring: coming back to the start means no other control qualifies, and
    // the focus stays put.
    for (QWidget* next = start->nextInFocusChain(); next && next != start;
         next = next->nextInFocusChain()) {
        if (next->window() == form && next->isVisible() && next->isEnabled()
            && (next->focusPolicy() & Qt::TabFocus) && !next->focusProxy()) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool handleEnterKey(QWidget* form, bool memoKeepsEnter)
{
    QWidget* active = QApplication::focusWidget();
    if (active && active->window() != form)
        active = nullptr;
    if (auto* grid = qobject_cast<QAbstractItemView*>(active); grid && grid->model()) {
        const QModelIndex current = grid->currentIndex();
        const int columns = grid->model()->columnCount(current.parent());
        // With 3 columns, column 2 wraps to 0 in the same row. Without a current cell, row and
        // column are -1, which leads to row 0, column 0.
        const int next = current.column() + 1 < columns ? current.column() + 1 : 0;
        grid->setCurrentIndex(grid->model()->index(std::max(current.row(), 0), next, current.parent()));
        return true;
    }
    if (memoKeepsEnter && (qobject_cast<QPlainTextEdit*>(active) || qobject_cast<QTextEdit*>(active)))
        return false;
    focusNextControl(form, active);
    return true;
}

} // namespace korva::forms
