#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <type_traits>
#include <utility>

namespace korva::services {

// The library's application-wide handler of exceptions that escape a screen's event handlers.
using ExceptionHandler = std::function<void(QObject* sender, const QString& message)>;

void setApplicationExceptionHandler(ExceptionHandler handler);
bool hasApplicationExceptionHandler();
// Hands the message to the installed handler; without one it is logged.
void handleApplicationException(QObject* sender, const QString& message);

// Runs an event handler and hands any exception it throws (DbError, std::exception, anything
// else) to the application handler, so that no exception crosses Qt's event loop. Returns false
// when the handler failed. The handler's own changes up to the failure stay as they are.
bool runGuarded(QObject* sender, const std::function<void()>& handler);

// A handler run through runGuarded; it takes as many of the signal's arguments as it accepts.
template <typename Handler>
class GuardedHandler {
public:
    GuardedHandler(QObject* sender, Handler handler) : m_sender(sender), m_handler(std::move(handler)) {}

    template <typename... Args, typename = std::enable_if_t<std::is_invocable_v<Handler&, Args...>>>
    void operator()(Args&&... args)
    {
        runGuarded(m_sender, [&] { std::invoke(m_handler, std::forward<Args>(args)...); });
    }

private:
    QObject* m_sender;
    Handler m_handler;
};

template <typename Handler>
GuardedHandler<Handler> guarded(QObject* sender, Handler handler)
{
    return GuardedHandler<Handler>(sender, std::move(handler));
}

// The one way our screens connect a handler to a signal: whatever the handler throws reaches the
// application's error handler and never Qt's event loop. The handler lives as long as `context`.
//   connectGuarded(button, &QToolButton::clicked, this, [this] { B_ConfirmaClick(); });
//   connectGuarded(grid, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) { ... });
template <typename Sender, typename Signal, typename Handler>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, QObject* context, Handler handler)
{
    return QObject::connect(sender, signal, context, guarded(context, std::move(handler)));
}

// The same for a member function of the context object.
template <typename Sender, typename Signal, typename Receiver, typename Owner, typename Result, typename... Params>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, Receiver* context,
                                       Result (Owner::*member)(Params...))
{
    return QObject::connect(sender, signal, context,
                            guarded(context, [context, member](Params... args) {
                                (static_cast<Owner*>(context)->*member)(std::forward<Params>(args)...);
                            }));
}

} // namespace korva::services
