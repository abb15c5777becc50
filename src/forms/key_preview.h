#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

namespace korva::forms {

// The form sees every key typed in its window before the focused control does: the handler
// returns true to swallow the key. Active while the form is visible.
class KeyPreview : public QObject {
public:
    using Handler = std::function<bool(QKeyEvent* event)>;
    KeyPreview(QWidget* form, Handler handler);
    ~KeyPreview() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_form;
    Handler m_handler;
};

// Enter in a form: a data grid selects its next column (wrapping to the first), a memo keeps the
// key when `memoKeepsEnter`, any other control passes the focus on in tab order. True when the
// key was used.
bool handleEnterKey(QWidget* form, bool memoKeepsEnter);
// Moves the focus to the next control of the form in tab order.
void focusNextControl(QWidget* form, QWidget* from);
bool isEnterKey(const QKeyEvent* event);

} // namespace korva::forms
