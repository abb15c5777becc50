/*
 * Holds a control in place until its own check and its exit handler have both gone through.
 * Setting a handler attaches a watcher object to the control as a child; the watcher filters the
 * focus-out event, calls runExitHandling under the guard and asks for the focus back when that
 * fails. The handler is stored in the watcher, so reading or taking it starts with finding that
 * child by name.
 */
#include "forms/exit_handling.h"

#include "forms/tnum_edit.h"
#include "services/exception_handler.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace korva::forms {
namespace {

constexpr auto kWatcherName = "korva_exit_watcher";

// Watches one control's focus-out and runs its exit handling there.
class ExitWatcher : public QObject {
public:
    explicit ExitWatcher(QWidget* control) : QObject(control), m_control(control)
    {
        setObjectName(QString::fromLatin1(kWatcherName));
        control->installEventFilter(this);
    }

    ExitHandler handler;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_control || event->type() != QEvent::FocusOut)
            return false;
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the window or opening a menu is not leaving the control.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        // An exception skips the assignment, so a throwing handler ends up like a refused value:
        // the focus comes back.
        bool accepted = false;
        services::runGuarded(m_control, [&] { accepted = runExitHandling(m_control); });
        if (!accepted)
            keepFocus();
        // The event is passed on even after a refusal, so the control still does its own focus-out
        // work.
        return false;
    }

private:
    void keepFocus()
    {
        // The focus change is still under way here, so the return waits for the event loop. By
        // then the handler may have disabled, hidden or destroyed the control, hence the guarded
        // pointer and the checks.
        QPointer<QWidget> control = m_control;
        QTimer::singleShot(0, control, [control] {
            if (control && control->isEnabled() && control->isVisible())
                control->setFocus(Qt::OtherFocusReason);
        });
    }

    QWidget* m_control;
};

ExitWatcher* watcherOf(QWidget* control, bool create)
{
    if (!control)
        return nullptr;
    auto* watcher = control->findChild<ExitWatcher*>(QString::fromLatin1(kWatcherName),
                                                     Qt::FindDirectChildrenOnly);
    if (!watcher && create)
        watcher = new ExitWatcher(control);
    return watcher;
}

} // namespace

void setExitHandler(QWidget* control, ExitHandler handler)
{
    if (auto* watcher = watcherOf(control, true))
        watcher->handler = std::move(handler);
}

ExitHandler exitHandler(QWidget* control)
{
    auto* watcher = watcherOf(control, false);
    return watcher ? watcher->handler : ExitHandler{};
}

ExitHandler takeExitHandler(QWidget* control)
{
    auto* watcher = watcherOf(control, false);
    // The watcher stays installed with an empty handler, so the control's own check goes on
    // running at focus-out.
    return watcher ? std::exchange(watcher->handler, {}) : ExitHandler{};
}

bool controlAcceptsExit(QWidget* control)
{
    if (auto* numEdit = qobject_cast<TNumEdit*>(control))
        return numEdit->checkRange();
    return true;
}

bool runExitHandling(QWidget* control)
{
    if (!control)
        return true;
    if (!controlAcceptsExit(control))
        return false;
    // The call runs on a copy, so a handler may replace or detach itself without destroying the
    // function being executed.
    if (const ExitHandler handler = exitHandler(control))
        handler(control);
    return true;
}

} // namespace korva::forms
