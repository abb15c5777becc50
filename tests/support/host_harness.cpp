/*
 * Stands in for the host program and its operator in tests of the library. HostSession opens a
 * database session as the host would and can end it from a separate administrator connection. The
 * input helpers send mouse and key events to a widget's window, and HostHarness loads the library,
 * hands it the session's backend pid and runs the modal list with a scenario inside it. A watchdog
 * closes the windows when a scenario hangs, so that the blocking call returns.
 */
#include "host_harness.h"

#include "db/query.h"
#include "entry_list/tf_pesagem_desossa.h"
#include "host/library.h"

#include <QDialog>
#include <QWindow>

namespace korva::test {

namespace {

QString hostConnectionName() { return QString::fromLatin1(host::kHostConnectionPrefix) + QStringLiteral("_test"); }
QString adminConnectionName() { return QStringLiteral("host_harness_admin"); }

// Gives null while the top-level widget has no native window yet; the input helpers check for that
// before sending anything.
QWindow* windowOf(QWidget* widget)
{
    QWidget* top = widget->window();
    return top->windowHandle();
}

} // namespace

HostSession::HostSession() : m_database(std::make_unique<TestDatabase>())
{
    m_connection = m_database->connectOperator(hostConnectionName());
    m_pid = db::Query(m_connection, QStringLiteral("SELECT pg_backend_pid()")).scalar().toInt();
    // What korva-host does after its login: session formats and the current company.
    db::Query(m_connection, QStringLiteral("SELECT korva.set_nls_parameters()")).exec();
    db::Query(m_connection, QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")).exec();
}

HostSession::~HostSession()
{
    // The binding and the handle are dropped before the connection is closed, since Qt reports a
    // connection as still in use while a QSqlDatabase copy of it exists. The database itself goes
    // last, after both connections.
    db::unbindDatabase(QString::fromLatin1(db::kDataBase));
    m_connection = QSqlDatabase();
    db::closeConnection(hostConnectionName());
    if (m_admin.isValid()) {
        m_admin = QSqlDatabase();
        db::closeConnection(adminConnectionName());
    }
    m_database.reset();
}

void HostSession::bindAsDataBase() { db::bindDatabase(QString::fromLatin1(db::kDataBase), m_connection); }

void HostSession::leaveParameter(const QString& key, const QString& value, int order)
{
    db::Query(m_connection, QStringLiteral("INSERT INTO korva.korva_session (name, n_value, c_value) "
                                           "VALUES (:name, :ordem, :valor)"))
        .bind(QStringLiteral("name"), QStringLiteral("*BDE*") + key)
        .bind(QStringLiteral("ordem"), order)
        .bind(QStringLiteral("valor"), value)
        .exec();
}

void HostSession::admin(const QString& sql)
{
    // The administrator connection is opened on first use and then kept, so sessions that never
    // need it do not open one.
    if (!m_admin.isValid())
        m_admin = m_database->connectAdmin(adminConnectionName());
    db::Query(m_admin, sql).exec();
}

void HostSession::terminateSession()
{
    if (!m_admin.isValid())
        m_admin = m_database->connectAdmin(adminConnectionName());
    // The pid has to be asked for while the session is still alive. The administrator's call then
    // waits up to 5000 ms for the backend to end, so a test can go on with the connection already
    // lost.
    const int pid = db::Query(m_connection, QStringLiteral("SELECT pg_backend_pid()")).scalar().toInt();
    db::Query(m_admin, QStringLiteral("SELECT pg_terminate_backend(:pid, 5000)")).bind(QStringLiteral("pid"), pid).exec();
}

void click(QWidget* widget, QPoint at)
{
    QWindow* window = windowOf(widget);
    QVERIFY2(window, "the widget has no window on screen");
    // A null point means the centre; QPoint(0, 0) is null too, so the top left corner cannot be
    // asked for.
    const QPoint inWidget = at.isNull() ? widget->rect().center() : at;
    QTest::mouseClick(window, Qt::LeftButton, {}, widget->mapTo(widget->window(), inWidget));
}

void doubleClick(QWidget* widget, QPoint at)
{
    QWindow* window = windowOf(widget);
    QVERIFY2(window, "the widget has no window on screen");
    QTest::mouseDClick(window, Qt::LeftButton, {}, widget->mapTo(widget->window(), at));
}

void pressKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers)
{
    QWindow* handle = windowOf(window);
    QVERIFY2(handle, "the widget has no window on screen");
    QTest::keyClick(handle, Qt::Key(key), modifiers);
}

void typeText(QWidget* window, const QString& text)
{
    QWindow* handle = windowOf(window);
    QVERIFY2(handle, "the widget has no window on screen");
    // Qt's key codes for letters are those of the capitals, so 'a' is sent with the code of 'A'
    // while its text stays 'a'.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, handle, Qt::Key(c.toUpper().unicode()), c, {});
}

void closeModalWindows()
{
    // Hiding a dialog ends its exec() and makes the next modal window the active one, so the loop
    // ends when none is left.
    while (QWidget* modal = QApplication::activeModalWidget())
        modal->hide();
}

HostHarness::HostHarness()
{
    host::LibraryLoad();
    host::DBSync(m_session.backendPid());
}

HostHarness::~HostHarness()
{
    // Runs before the m_session member is destroyed, so the library shuts down while the host's
    // connection is still open.
    host::LibExit();
}

bool HostHarness::runModalList(const std::function<void(entry_list::TF_PesagemDesossa&)>& scenario, int timeoutMs)
{
    bool ran = false;
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        closeModalWindows();
    });
    // The scenario and the watchdog are armed before the list opens, because Ex_F_PesagemDesossa
    // blocks until the list closes and both fire from the event loop inside it. That blocking also
    // keeps the locals they capture by reference alive.
    whenModal<entry_list::TF_PesagemDesossa>([&](entry_list::TF_PesagemDesossa& list) {
        ran = true;
        scenario(list);
        closeModalWindows();
    }, timeoutMs);
    watchdog.start(timeoutMs);
    host::Ex_F_PesagemDesossa(true);
    if (timedOut)
        QTest::qFail("the screens did not return in time: a window did not take the operator's input",
                     __FILE__, __LINE__);
    // True only when the scenario ran and the watchdog did not have to close the windows.
    return ran && !timedOut;
}

} // namespace korva::test
