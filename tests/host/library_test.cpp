/*
 * Tests the library from the host's side, on a real database session. LibraryTest links the code
 * directly: each test gets a new host session and a loaded library, hands the session over through
 * DBSync by its server process id, and then looks at language, parameters, error handling and the
 * list's clock check. OwnConnectionTest drives the data module alone, opening its own connection.
 * ExportsTest loads the built shared library and calls its entry points as plain functions. In all
 * of them the library lets go of a session before the test closes it.
 */
#include "db/db_error.h"
#include "db/query.h"
#include "db/transaction.h"
#include "entry_list/tf_pesagem_desossa.h"
#include "host/data_module_library.h"
#include "services/exception_handler.h"
#include "host/library.h"
#include "services/server_utilities.h"
#include "services/tf_erro.h"
#include "host_fixture.h"
#include "platform/clock.h"
#include "platform/formats.h"
#include "scripted_operator.h"
#include "test_registry.h"

#include <QLibrary>
#include <QTimer>
#include <QtTest>

using namespace korva::host;
using namespace korva::services;
using korva::db::DbError;
using korva::db::Query;

namespace {

// Tells which translation is in force: with none installed translate() hands back the Portuguese
// source text, with the English one "Do you delete record?".
QString englishProbe() { return QCoreApplication::translate("TF_DetailGrid5", "Deseja excluir registro?"); }

// Closes the modal list as soon as it shows (the form may run pending events while it is being
// built, so the closer keeps looking until the list is on screen); tells whether it showed. The
// timer dies with the closer when no modal loop ran.
struct ModalCloser {
    // Stays false when the list never came up, which is how the clock tests see a refusal.
    bool opened = false;
    QTimer timer;
    ModalCloser()
    {
        // The lambda keeps this, so a closer must stay where it was built and not be copied or
        // moved.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (F_PesagemDesossa && F_PesagemDesossa->isVisible()) {
                opened = true;
                timer.stop();
                F_PesagemDesossa->reject();
            }
        });
        // A zero interval fires on each pass of the event loop, including the one the modal list
        // runs. The closer therefore has to exist before the call that opens the list, since that
        // call blocks until the list is closed.
        timer.start(0);
    }
};

} // namespace

// Runs with a host present. No test depends on another, because session and library are made anew
// around each one.
class LibraryTest : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::HostSession> m_session;

    // The host session's clock shown near noon, so that three hours either way stay on its day:
    // a workstation on another day meets the list's date checks, not the clock's.
    void serverClockAtNoon()
    {
        // At 15:40 UTC this gives -3 and the zone UTC3, three hours west, so the session shows
        // 12:40; at 02:10 it gives 10 and UTC-10, so 12:10. The false in set_config keeps the zone
        // for the whole session instead of one transaction.
        const int hoursAhead = 12 - QDateTime::currentDateTimeUtc().time().hour();
        korva::db::Query(m_session->connection(), QStringLiteral("SELECT set_config('TimeZone', :ZONE, false)"))
            .bind(QStringLiteral("ZONE"), QStringLiteral("UTC%1").arg(-hoursAhead, 0, 10)) // POSIX: west is positive
            .exec();
    }

private Q_SLOTS:
    void init()
    {
        m_session = std::make_unique<korva::test::HostSession>();
        LibraryLoad();
    }
    void cleanup()
    {
        // The library goes before the session it may have adopted. libexit_frees_everything has
        // already called LibExit by then, so a second call must do no harm. Resetting the clock
        // keeps one test's fixed time out of the next.
        LibExit();
        korva::platform::setWorkstationClock({});
        m_session.reset();
    }

    void load_creates_the_library_wide_objects()
    {
        QVERIFY(F_PesquisaGlobal && F_PesquisaGlobal2 && F_PesquisaGlobal5 && F_PesquisaGlobal5Report);
        QVERIFY(F_Erro && DataModule_Library);
        QCOMPARE(DataModule_Library->siLangDispatcher_Main.activeLanguage(), 1);
        QCOMPARE(korva::platform::Formats::dateText(QDate(2026, 1, 2)), QString("02/01/2026"));
    }

    void dbsync_adopts_the_host_session()
    {
        // A setting lives only in the server session that made it. Reading it back through a Query
        // without a connection, together with the same process id, proves that DBSync took over
        // this session and did not open another.
        Query(m_session->connection(), "SELECT set_config('korva.marca_do_host', 'visto', false)").exec();
        m_session->leaveParameter("USER NAME", "operador", 2);
        m_session->leaveParameter("LANGUAGE", "3", 1);

        DBSync(m_session->backendPid());

        QCOMPARE(Query("SELECT pg_backend_pid()").scalar().toInt(), m_session->backendPid());
        QCOMPARE(Query("SELECT current_setting('korva.marca_do_host')").scalar().toString(), QString("visto"));
        // The rows were left in reverse, so the result shows that they are read by their order
        // number and arrive without the prefix they were stored with.
        QCOMPARE(DataModule_Library->Database1.params(), QStringList({"LANGUAGE=3", "USER NAME=operador"}));
        QCOMPARE(DataModule_Library->siLangDispatcher_Main.activeLanguage(), 3);
        QCOMPARE(englishProbe(), QString("Do you delete record?"));
        // The parameters are consumed: DBSync leaves the table empty for the next call.
        QCOMPARE(Query(m_session->connection(), "SELECT count(*) FROM korva.korva_session").scalar().toInt(), 0);
    }

    void second_dbsync_finds_no_parameters()
    {
        m_session->leaveParameter("LANGUAGE", "2", 1);
        DBSync(m_session->backendPid());
        QCOMPARE(DataModule_Library->siLangDispatcher_Main.activeLanguage(), 2);
        // The first call emptied the table, so this one finds no LANGUAGE and falls back to 1, and
        // the probe returns the source text again instead of keeping the earlier language.
        DBSync(m_session->backendPid());
        QVERIFY(DataModule_Library->Database1.params().isEmpty());
        QCOMPARE(DataModule_Library->siLangDispatcher_Main.activeLanguage(), 1);
        QCOMPARE(englishProbe(), QString("Deseja excluir registro?"));
    }

    void language_value_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("language");
        QTest::newRow("missing") << QString() << 1;
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("not a number") << "EN" << 1;
        QTest::newRow("out of range") << "9" << 1;
        QTest::newRow("spanish") << "2" << 2;
        QTest::newRow("english with blanks") << " 3 " << 3;
    }
    void language_value()
    {
        QFETCH(QString, value);
        // A null value stands for a parameter that the host never left; the other rows do write
        // one.
        if (!value.isNull())
            m_session->leaveParameter("LANGUAGE", value, 1);
        DBSync(m_session->backendPid());
        QTEST(DataModule_Library->siLangDispatcher_Main.activeLanguage(), "language");
    }

    void dbsync_refuses_a_handle_of_no_session_of_the_host()
    {
        // Neither number is the process id of the host's session, and DBSync must throw rather
        // than bind something else.
        QVERIFY_THROWS_EXCEPTION(DbError, DBSync(m_session->backendPid() + 100000));
        QVERIFY_THROWS_EXCEPTION(DbError, DBSync(0));
    }

    void dbsync_installs_the_error_dialog_as_handler()
    {
        DBSync(m_session->backendPid());
        korva::test::ScriptedOperator op;
        QString accountingRun;
        // The handler has to be installed by DBSync first. The text contains CTB_ONLINE, and the
        // test expects it to reach this hook whole, with no message shown to the operator.
        F_Erro->setAccountingRunHook([&](const QString& message) { accountingRun = message; });
        handleApplicationException(nullptr, "ORA-20001: falha CTB_ONLINE no lote");
        QVERIFY(op.messages().isEmpty());
        QCOMPARE(accountingRun, QString("ORA-20001: falha CTB_ONLINE no lote"));
    }

    void clock_window_data()
    {
        QTest::addColumn<qint64>("offsetSeconds");
        QTest::addColumn<bool>("within");
        QTest::newRow("same time") << qint64(0) << true;
        // Both limits belong to the window: 10800 seconds either way is accepted, 10801 is not.
        QTest::newRow("exactly three hours ahead") << qint64(3 * 3600) << true;
        QTest::newRow("exactly three hours behind") << qint64(-3 * 3600) << true;
        QTest::newRow("one minute past, ahead") << qint64(3 * 3600 + 60) << false;
        QTest::newRow("one minute past, behind") << qint64(-3 * 3600 - 60) << false;
        QTest::newRow("one second past") << qint64(3 * 3600 + 1) << false;
    }
    void clock_window()
    {
        QFETCH(qint64, offsetSeconds);
        const QDateTime server(QDate(2026, 12, 15), QTime(10, 0));
        QTEST(clockWithinWindow(server, server.addSecs(offsetSeconds)), "within");
    }

    // Server and workstation clocks read inside one transaction, where the server's time stands
    // still, so the offset the test gives is exactly the difference the list sees.
    void modal_list_checks_the_clock_data()
    {
        QTest::addColumn<qint64>("offsetSeconds");
        QTest::addColumn<bool>("opens");
        // The server's clock moves on between statements, so the exact limits are left to clock_window.
        QTest::newRow("server 10:00, local 12:59") << qint64(3 * 3600 - 60) << true;
        // The workstation time is frozen while the server's runs on, so this gap shrinks during
        // the test and the one behind grows. The minute on either side of the limit absorbs that.
        QTest::newRow("server 10:00, local 13:01") << qint64(3 * 3600 + 60) << false;
        QTest::newRow("local 2h59 behind") << qint64(-3 * 3600 + 60) << true;
        QTest::newRow("local 3h01 behind") << qint64(-3 * 3600 - 60) << false;
    }
    void modal_list_checks_the_clock()
    {
        QFETCH(qint64, offsetSeconds);
        QFETCH(bool, opens);
        serverClockAtNoon();
        DBSync(m_session->backendPid());
        // Taken from the server after its zone was set, so the offset counts from the time the
        // list will compare with. From 12:00 to 12:59 the four rows reach from 08:59 to 16:00, all
        // on the same day.
        const QDateTime local = Get_DataHoraServidor().addSecs(offsetSeconds);
        // Checks the premise: if the zone had not taken effect, a later failure would look like
        // one of the clock check.
        QVERIFY(qAbs(local.addSecs(-offsetSeconds).time().hour() - 12) <= 1);
        korva::platform::setWorkstationClock([=] { return local; });
        korva::test::ScriptedOperator op;
        ModalCloser closer;

        Ex_F_PesagemDesossa(true);

        QCOMPARE(closer.opened, opens);
        // A refusal shows the clock warning as its one message; an accepted clock shows none.
        QCOMPARE(op.texts(), opens ? QStringList() : QStringList{QString::fromUtf8(kClockWarning)});
        QVERIFY(F_PesagemDesossa == nullptr); // freed in both cases
    }

    void modeless_list_opens_whatever_the_clock()
    {
        // No closer is needed here: the modeless call returns with the list still on screen, and
        // cleanup frees it through LibExit.
        DBSync(m_session->backendPid());
        // Five hours off, towards the same day: a clock on another day meets the list's date checks.
        const int offset = QTime::currentTime().hour() < 12 ? 5 * 3600 : -5 * 3600;
        korva::platform::setWorkstationClock([offset] { return QDateTime::currentDateTime().addSecs(offset); });
        korva::test::ScriptedOperator op;

        Ex_F_PesagemDesossa(false);

        QVERIFY(F_PesagemDesossa && F_PesagemDesossa->isVisible());
        QCOMPARE(F_PesagemDesossa->windowTitle(), QString::fromUtf8("Entrada Produção"));
        QVERIFY2(op.messages().isEmpty(), qPrintable(op.texts().join(u'|')));
    }

    void libexit_frees_everything()
    {
        DBSync(m_session->backendPid());
        ModalCloser closer;
        Ex_F_PesagemDesossa(true);
        QVERIFY(closer.opened);
        LibExit();
        QVERIFY(!F_PesquisaGlobal && !F_PesquisaGlobal2 && !F_PesquisaGlobal5 && !F_PesquisaGlobal5Report);
        QVERIFY(!F_Erro && !DataModule_Library && !F_PesagemDesossa);
        QVERIFY(!korva::db::isBound(korva::db::kDataBase));
        QVERIFY(m_session->connection().isOpen()); // the host's connection stays the host's
    }
};

// The library's own connection, for deployments without a host.
class OwnConnectionTest : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::TestDatabase> m_database;
    // Declared after the database so that it is destroyed first. A new module is made for each
    // test, while the database serves the whole class.
    std::unique_ptr<TDataModule_Library> m_module;

    // The password is passed to openOwnConnection separately, so the wrong-password test differs
    // from the good one in that argument alone.
    QString operatorUrl() const
    {
        auto settings = m_database->settingsFor("operador", "");
        return settings.toUrl();
    }

private Q_SLOTS:
    void initTestCase() { m_database = std::make_unique<korva::test::TestDatabase>(); }
    void init() { m_module = std::make_unique<TDataModule_Library>(); }
    void cleanup() { m_module.reset(); }
    void cleanupTestCase() { m_database.reset(); }

    void after_connect_prepares_the_session_data()
    {
        QTest::addColumn<QString>("defaultCompany");
        QTest::addColumn<int>("company");
        QTest::newRow("given") << "2" << 2;
        QTest::newRow("missing") << QString() << 1;
        QTest::newRow("not a number") << "dois" << 1;
    }
    void after_connect_prepares_the_session()
    {
        QFETCH(QString, defaultCompany);
        // The parameters must be in place before the connection opens, because the company is set
        // up as part of opening. Without the parameter, or with text such as "dois", it becomes 1.
        m_module->Database1.setParams(defaultCompany.isNull() ? QStringList()
                                                              : QStringList{"DEFAULT COMPANY=" + defaultCompany});
        m_module->openOwnConnection(operatorUrl(), "operador");
        QTEST(Get_EmpresaAtual(), "company");
        // The login and the working role differ: the server runs the session as korva_user while
        // Get_Usuario still names the operator who logged in.
        QCOMPARE(Query("SELECT current_user").scalar().toString(), QString("korva_user"));
        QCOMPARE(Get_Usuario(), QString("operador"));
        QVERIFY(Query("SHOW datestyle").scalar().toString().contains("DMY"));
    }

    void wrong_password_binds_nothing()
    {
        QVERIFY_THROWS_EXCEPTION(DbError, m_module->openOwnConnection(operatorUrl(), "errada"));
        // A failed login must not leave a half-open connection bound, or later queries would find
        // it under the library's database name.
        QVERIFY(!korva::db::isBound(korva::db::kDataBase));
    }

    void component_translation_loads_from_the_executable_folder()
    {
        const QString path = QCoreApplication::applicationDirPath() + "/"
                             + TDataModule_Library::kComponentTranslationFile;
        QFile existing(path);
        const QByteArray shipped = existing.open(QIODevice::ReadOnly) ? existing.readAll() : QByteArray();
        existing.close();
        // A failing QVERIFY returns from the function at once, so the file is put back by a guard
        // and not by closing lines. The guard uses path and shipped by reference, and both are
        // declared before it.
        auto restore = qScopeGuard([&] {
            QFile::remove(path);
            if (!shipped.isEmpty()) {
                QFile file(path);
                if (file.open(QIODevice::WriteOnly))
                    file.write(shipped);
            }
        });

        // Clears the way for both halves: the first module must find no file, and QFile::copy
        // fails when its target already exists. Each state of the file is checked with a module
        // built after the change.
        QFile::remove(path);
        QVERIFY(!TDataModule_Library().componentTranslationActive());

        QVERIFY(QFile::copy(":/i18n/korva_desossa_en.qm", path));
        TDataModule_Library withTranslation;
        QVERIFY(withTranslation.componentTranslationActive());
        QCOMPARE(englishProbe(), QString("Do you delete record?"));
    }
};

// The shared library as the host sees it: the three C entry points.
class ExportsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void host_calls_the_exports_in_order()
    {
        // Declared before the library so that the session outlives it.
        korva::test::HostSession session;
        session.leaveParameter("LANGUAGE", "1", 1);
        QLibrary library(KORVA_LIBRARY_PATH);
        QVERIFY2(library.load(), qPrintable(library.errorString()));
        using DBSyncFn = void (*)(int32_t, int32_t, int32_t);
        using ExFn = void (*)(int32_t, uint8_t);
        using ExitFn = void (*)();
        // resolve() returns an untyped address, so the compiler cannot check these signatures;
        // they have to be changed together with the exported functions.
        auto dbSync = reinterpret_cast<DBSyncFn>(library.resolve("DBSync"));
        auto exList = reinterpret_cast<ExFn>(library.resolve("Ex_F_PesagemDesossa"));
        auto libExit = reinterpret_cast<ExitFn>(library.resolve("LibExit"));
        QVERIFY(dbSync && exList && libExit);

        // The process id travels as the second argument; the emptied parameter table shows that
        // the call reached this session.
        dbSync(0, session.backendPid(), 0);
        QCOMPARE(Query(session.connection(), "SELECT count(*) FROM korva.korva_session").scalar().toInt(), 0);
        // The exception has to cross the library's boundary and still be caught as std::exception,
        // with a message that names the handle.
        try {
            dbSync(0, 0, 0);
            QFAIL("a bad handle was adopted");
        } catch (const std::exception& error) {
            QVERIFY(QString::fromUtf8(error.what()).contains("handle"));
        }
        // The library's objects must be gone before unload, because their code disappears with it.
        libExit();
        QVERIFY(library.unload());
    }
};

// The moc file is included at the end because these Q_OBJECT classes are declared in a source file
// and not in a header.
KORVA_TEST(LibraryTest)
KORVA_TEST(OwnConnectionTest)
KORVA_TEST(ExportsTest)
#include "library_test.moc"
