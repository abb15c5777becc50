/*
 * Checks the behaviour a report form inherits: a guard against a second click while an action
 * runs, the exit check of the focused field before an action, and Return as the key that moves on.
 * A sample form records the sender of each action it runs, and can spin a nested event loop or
 * throw on request. Exceptions reported to the application handler are collected in a list that is
 * emptied before each test.
 */
#include "forms/exit_handling.h"
#include "forms/tf_print_form5.h"
#include "services/exception_handler.h"
#include "test_registry.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace korva::forms;

namespace {

// A report form whose view and print buttons share one action, told apart by the sender. The
// action runs a nested event loop, as generating a report does, and may fail.
class SampleReport : public TF_Print_Form5 {
public:
    SampleReport()
    {
        auto* layout = new QVBoxLayout(clientArea());
        Edit1 = new QLineEdit(clientArea());
        grid = new QTableView(clientArea());
        model.setRowCount(2);
        model.setColumnCount(2);
        grid->setModel(&model);
        Edit2 = new QLineEdit(clientArea());
        for (QWidget* widget : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(grid), static_cast<QWidget*>(Edit2)})
            layout->addWidget(widget);
        EventoVisualizaFilho = [this](QObject* sender) { run(sender); };
        // Both buttons get the same function, so only the recorded sender tells which one started
        // it.
        EventoImprimeFilho = EventoVisualizaFilho;
    }
    void run(QObject* sender)
    {
        senders << sender;
        if (whileRunning) {
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                // The hook is emptied before it is called, so it runs once even if a click inside
                // it starts the action again. Such a click would then show up as an extra sender.
                std::exchange(whileRunning, {})();
                loop.quit();
            });
            loop.exec();
        }
        if (fail)
            throw std::runtime_error("Relatório sem dados.");
    }
    QLineEdit* Edit1;
    QTableView* grid;
    QLineEdit* Edit2;
    QStandardItemModel model;
    QList<QObject*> senders;
    std::function<void()> whileRunning;
    bool fail = false;
};

} // namespace

class PrintForm5Test : public QObject {
    Q_OBJECT
    QStringList m_reported;

private Q_SLOTS:
    void init()
    {
        m_reported.clear();
        korva::services::setApplicationExceptionHandler([this](QObject*, const QString& m) { m_reported << m; });
    }
    // The handler captures this test object, so it is taken out after each test, failed ones
    // included.
    void cleanup() { korva::services::setApplicationExceptionHandler({}); }

    void second_click_while_running_is_ignored_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("action succeeds") << false;
        QTest::newRow("action fails") << true;
    }
    void second_click_while_running_is_ignored()
    {
        QFETCH(bool, fail);
        SampleReport report;
        report.show();
        QVERIFY(QTest::qWaitForWindowActive(&report));
        report.fail = fail;
        // Called from inside the running action, while the first click has not yet returned.
        // Neither of these two clicks may add a sender.
        report.whileRunning = [&] {
            QVERIFY(report.BotaoClicado);
            report.B_Visualiza->click();
            report.B_Imprime->click();
        };
        report.B_Visualiza->click();
        QCOMPARE(report.senders, QList<QObject*>{report.B_Visualiza});
        QVERIFY(!report.BotaoClicado);
        // Only the action's own exception is reported; the ignored clicks report nothing.
        QCOMPARE(m_reported.size(), fail ? 1 : 0);

        report.fail = false;
        report.B_Imprime->click(); // the guard is free again, also after a failure
        QCOMPARE(report.senders, (QList<QObject*>{report.B_Visualiza, report.B_Imprime}));
    }

    void field_refusing_its_value_stops_the_action()
    {
        SampleReport report;
        report.show();
        QVERIFY(QTest::qWaitForWindowActive(&report));
        // The focused field's handler throws, so the click must end in one reported message, with
        // no action run and the guard released.
        setExitHandler(report.Edit1, [](QWidget*) { throw std::runtime_error("Data inválida."); });
        report.Edit1->setFocus();
        report.B_Visualiza->click();
        QVERIFY(report.senders.isEmpty());
        QCOMPARE(m_reported, QStringList{QStringLiteral("Data inválida.")});
        QVERIFY(!report.BotaoClicado);
    }

    void enter_moves_on_and_wraps_grid_columns()
    {
        SampleReport report;
        report.show();
        QVERIFY(QTest::qWaitForWindowActive(&report));
        report.Edit1->setFocus();
        QTest::keyClick(report.Edit1, Qt::Key_Return);
        QVERIFY(report.grid->hasFocus());
        // Column 1 is the last of the two, so Return has to go back to column 0 of the same row.
        report.grid->setCurrentIndex(report.model.index(0, 1));
        QTest::keyClick(report.grid, Qt::Key_Return);
        QCOMPARE(report.grid->currentIndex(), report.model.index(0, 0));
    }
};

KORVA_TEST(PrintForm5Test)
#include "tf_print_form5_test.moc"
