#pragma once

#include "db/connection_settings.h"
#include "db/databases.h"
#include "host/host_handle.h"
#include "test_database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <functional>
#include <memory>

namespace korva::entry_list {
class TF_PesagemDesossa;
}

namespace korva::test {

// A test database with a connection opened the way the host opens its own (demo operator,
// host connection name), and optionally bound as the library's "Data_Base".
class HostSession {
public:
    HostSession();
    ~HostSession();

    TestDatabase& database() { return *m_database; }
    QSqlDatabase connection() const { return m_connection; }
    qint32 backendPid() const { return m_pid; }
    void bindAsDataBase();

    // Leaves a connection parameter row the way the host does before DBSync.
    void leaveParameter(const QString& key, const QString& value, int order);

    // Runs a statement as the cluster's administrator on this test database.
    void admin(const QString& sql);
    // Ends the server session behind the host's connection, as a lost connection does.
    void terminateSession();

private:
    std::unique_ptr<TestDatabase> m_database;
    QSqlDatabase m_connection;
    QSqlDatabase m_admin;
    qint32 m_pid = 0;
};

// Input as the operator gives it: through the window system to the widget's window, so that a
// window blocked by a modal one receives nothing, as on a real screen.
void click(QWidget* widget, QPoint at = {});
void doubleClick(QWidget* widget, QPoint at);
void pressKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers = {});
void typeText(QWidget* window, const QString& text);

// Hides every modal window still shown (the innermost first), so that each exec() returns.
void closeModalWindows();

// Runs `step` once a modal window of type T is up and active, from inside its exec(). Call it
// before the action that opens the window. Records a failure when none comes within the time.
template <typename T>
void whenModal(std::function<void(T&)> step, int timeoutMs = 10000)
{
    auto* poll = new QTimer(qApp);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, started, step, timeoutMs] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (window && window->isVisible() && QApplication::activeWindow() != window)
            window->activateWindow();
        if (window && window->isVisible() && QApplication::activeWindow() == window) {
            poll->stop();
            poll->deleteLater();
            step(*window);
        } else if (started->elapsed() > timeoutMs) {
            poll->stop();
            poll->deleteLater();
            QTest::qFail(qPrintable(QStringLiteral("no modal %1 came up").arg(T::staticMetaObject.className())),
                         __FILE__, __LINE__);
        }
    });
    poll->start(20);
}

// The library as the host drives it: DBSync on the host's session, then the list opened modally
// (Ex_F_PesagemDesossa with the modal flag), so that the list runs under exec() as on the
// workstation. `scenario` runs inside that exec() once the list is up; afterwards, or when the
// time runs out (a failure), every window left open is closed and the list returns.
class HostHarness {
public:
    HostHarness();
    ~HostHarness();

    HostSession& session() { return m_session; }
    bool runModalList(const std::function<void(entry_list::TF_PesagemDesossa&)>& scenario,
                      int timeoutMs = 60000);

private:
    HostSession m_session;
};

} // namespace korva::test
