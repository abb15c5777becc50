/*
 * Checks the server clock and the error dialog against a test database. The operator's connection
 * is opened once and bound under the program's database name, because the clock function takes no
 * connection of its own. The error test swaps Qt's message handler for one that collects log
 * lines, and a scripted operator receives the dialog's message.
 */
#include "db/databases.h"
#include "db/transaction.h"
#include "services/server_utilities.h"
#include "services/tf_erro.h"
#include "scripted_operator.h"
#include "test_database.h"
#include "test_registry.h"

#include <QtTest>

using korva::platform::MessageKind;
using korva::services::TF_Erro;

namespace {

constexpr auto kConnection = "server_time_and_errors";

// Qt's message handler is a plain function that can capture nothing, so the list is reached
// through this pointer. It is null except while the error test collects.
QStringList* g_logged = nullptr;

void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (g_logged)
        *g_logged << text;
}

} // namespace

// The server's clock as the screens read it, and errors of the accounting run while it is not
// installed.
class ServerTimeAndErrorsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::TestDatabase> m_database;
    QSqlDatabase m_connection;

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<korva::test::TestDatabase>();
        m_connection = m_database->connectOperator(QString::fromLatin1(kConnection));
        korva::db::bindDatabase(QString::fromLatin1(korva::db::kDataBase), m_connection);
    }
    void cleanupTestCase()
    {
        korva::db::unbindDatabase(QString::fromLatin1(korva::db::kDataBase));
        // The handle is dropped before the connection closes, because a QSqlDatabase copy keeps it
        // in use; the database itself goes last.
        m_connection = QSqlDatabase();
        korva::db::closeConnection(QString::fromLatin1(kConnection));
        m_database.reset();
    }

    // A hook rack holds one transaction across many weighings: each reading is its own moment.
    void server_time_moves_on_inside_a_transaction()
    {
        // In PostgreSQL now() stands still for a whole transaction, so a clock built on it would
        // give a difference of 0 ms here.
        korva::db::Transaction transaction(m_connection);
        const QDateTime first = korva::services::Get_DataHoraServidor();
        QTest::qSleep(50);
        const QDateTime second = korva::services::Get_DataHoraServidor();
        // 40 ms are asked for after a sleep of 50, which leaves some room for rounding.
        QVERIFY2(first.msecsTo(second) >= 40,
                 qPrintable(first.toString(Qt::ISODateWithMs) + " / " + second.toString(Qt::ISODateWithMs)));
        // Within a minute of the local clock, which would show up a reading shifted by a time
        // zone.
        QVERIFY(qAbs(second.secsTo(QDateTime::currentDateTime())) < 60);
    }

    // Until the accounting run is installed, its errors are logged and shown like any other.
    void accounting_run_errors_without_the_run_are_logged_and_shown()
    {
        QStringList logged;
        g_logged = &logged;
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        korva::test::ScriptedOperator op;
        TF_Erro dialog;
        const QString raw = QStringLiteral("ERRO: inconsistência CTB_ONLINE na conta 4");
        dialog.Translate(nullptr, raw);
        // Handler and pointer are put back before the checks: a failing check returns at once, and
        // the pointer would then refer to a list that is gone.
        qInstallMessageHandler(previous);
        g_logged = nullptr;
        QCOMPARE(op.messages().size(), 1);
        QCOMPARE(op.lastMessage().kind, MessageKind::ErrorDialog);
        QCOMPARE(op.lastMessage().technicalText, raw);
        QVERIFY(!op.lastMessage().text.isEmpty());
        QVERIFY2(logged.join(u'\n').contains(QLatin1String("CTB_ONLINE")), qPrintable(logged.join(u'\n')));
    }
};

KORVA_TEST(ServerTimeAndErrorsTest)
#include "server_time_and_errors_test.moc"
