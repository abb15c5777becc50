/*
 * Ends the list's database session at a chosen moment, performs one operator action, and checks
 * that the connection-lost message is recorded while the list stays open and works on the next
 * try. Where a further dialog is involved, its handler is queued with whenModal before the click
 * that opens it, because that click returns only after the dialog closes. The operator object
 * collects message texts, so the tests clear it between phases: a text found afterwards belongs to
 * the latest action, and silence means that the retry met no refusal.
 */
#include "control/tf_controle_parada_producao.h"
#include "control/tf_login_liberacao_pesagem_desossa.h"
#include "db/query.h"
#include "db/connection_loss.h"
#include "entry_list/tf_pesagem_desossa.h"
#include "entry_list/tf_pesagem_desossa_impressao.h"
#include "forms/tf_preview.h"
#include "host_harness.h"
#include "scripted_operator.h"
#include "test_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace korva;
using entry_list::TF_PesagemDesossa;

// The server ends the station's session mid-shift: whatever the operator does next is refused
// with a message saying so, the screen stays usable, and the action after that works again on a
// new session, without restarting the program.
class LostSessionTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ScriptedOperator> m_operator;
    std::unique_ptr<test::HostHarness> m_host;

    // Compares whole entries, not substrings: a longer text that merely includes the
    // lost-connection message does not count.
    static bool toldLost(const QStringList& texts)
    {
        return texts.contains(QString::fromUtf8(db::kConnectionLostMessage));
    }

    // The key goes to the list window rather than to the field, so focus must be moved first for
    // Down to reach the intended control.
    static void pickNext(TF_PesagemDesossa& list, QWidget* field)
    {
        field->setFocus();
        test::pressKey(&list, Qt::Key_Down);
    }

    // The strings must match the rows of the data function below. An unknown one reaches QFAIL,
    // which marks the test failed but returns only from this helper.
    static void act(TF_PesagemDesossa& list, const QString& action)
    {
        if (action == "line")
            pickNext(list, list.cmbLinha);
        else if (action == "process")
            pickNext(list, list.cmbProcesso);
        else if (action == "date") {
            pickNext(list, list.AdrockDateTimeEdit1); // a typed date counts when the list is sought
            test::click(list.B_Localiza);
        }
        else if (action == "situation")
            test::click(list.chkDesativada);
        else if (action == "find")
            test::click(list.B_Localiza);
        else if (action == "stop")
            test::click(list.btnParar);
        else if (action == "close table")
            test::click(list.B_Encerra);
        else if (action == "close order")
            test::click(list.B_EncerrarOP);
        else if (action == "start")
            test::click(list.b_detalhe);
        else if (action == "double-click")
            test::doubleClick(list.cxGrid1->viewport(), firstOrderAt(list));
        else
            QFAIL(qPrintable("unknown action " + action));
    }

    // Where the order's product shows, in a grouped list too.
    static QPoint orderAt(TF_PesagemDesossa& list, double order)
    {
        // The sibling keeps the row and the parent and changes just the column, so an order nested
        // under a group still gives its own product cell.
        const QModelIndex index = list.indexOfOrder(order).siblingAtColumn(TF_PesagemDesossa::ColProduto);
        return list.cxGrid1->visualRect(index).center();
    }
    // First means first in the list's row data, read at the time of the call. Call it again after
    // a change of line, since the rows may then differ.
    static QPoint firstOrderAt(TF_PesagemDesossa& list)
    {
        return orderAt(list, list.list().rows().value(0).value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble());
    }

    // Brings the list to a line where the widget is shown (stages, situations), with the server up.
    static void showLineWith(TF_PesagemDesossa& list, QWidget* widget)
    {
        // Selects nothing when the widget is already visible; otherwise it stops at the first line
        // that shows it. There is no wait, so visibility has to be up to date when setCurrentIndex
        // returns.
        for (int line = 0; line < list.cmbLinha->count() && !widget->isVisible(); ++line)
            list.cmbLinha->setCurrentIndex(line);
        QVERIFY2(widget->isVisible(), qPrintable(widget->objectName() + " is shown on no line"));
    }

    // Does the set-up while the session is still alive, so that the loss is met by the action
    // under test and not by the steps leading to it. Actions not named here run on the list as it
    // opened.
    static void prepare(TF_PesagemDesossa& list, const QString& action)
    {
        if (action == "process")
            showLineWith(list, list.cmbProcesso);
        if (action == "situation")
            showLineWith(list, list.chkDesativada);
        if (action == "close order")
            showLineWith(list, list.B_EncerrarOP);
        // Comes after the line is chosen, because the click position is computed from the orders
        // shown at that moment.
        if (action == "close order" || action == "double-click")
            test::click(list.cxGrid1->viewport(), firstOrderAt(list));
    }

    // The list answers and shows its orders after a lost session was told.
    void expectListUsable(TF_PesagemDesossa& list)
    {
        // Drops the loss message already checked; otherwise the silence required after the new
        // search could not be told from the old text.
        m_operator->clear();
        test::click(list.B_Localiza);
        QVERIFY2(m_operator->texts().isEmpty(), qPrintable(m_operator->texts().join(u'|')));
        QVERIFY(list.isVisible());
    }

private Q_SLOTS:
    void initTestCase() { qputenv("ClientName", "DESOSSA01"); }
    // Qt Test calls this before each data row as well as each plain test, so a session ended in
    // one row is never inherited by the next.
    void init()
    {
        m_operator = std::make_unique<test::ScriptedOperator>();
        m_host = std::make_unique<test::HostHarness>();
    }
    // Reverses init(): the host goes first, while the operator is still there for anything it may
    // raise on the way out.
    void cleanup()
    {
        m_host.reset();
        m_operator.reset();
    }

    void every_list_action_tells_the_loss_and_the_list_goes_on_data()
    {
        QTest::addColumn<QString>("action");
        // Each string is both the row's label in the test output and the value that prepare() and
        // act() branch on, so a new action needs a branch in act() too.
        for (const char* action : {"line", "process", "date", "situation", "find", "stop", "close table",
                                   "close order", "start", "double-click"})
            QTest::newRow(action) << QString::fromLatin1(action);
    }
    void every_list_action_tells_the_loss_and_the_list_goes_on()
    {
        QFETCH(QString, action);
        const bool ran = m_host->runModalList([&](TF_PesagemDesossa& list) {
            prepare(list, action);
            m_operator->clear();
            m_operator->answerNext(platform::Answer::Yes); // a question the action may ask first
            m_host->session().terminateSession();
            act(list, action);
            // Looks for the loss among the texts instead of demanding it alone, since a question
            // may have been recorded before it.
            QVERIFY2(toldLost(m_operator->texts()), qPrintable(m_operator->texts().join(u'|')));
            expectListUsable(list);
            // Escape closes the list, which lets runModalList return.
            test::pressKey(&list, Qt::Key_Escape);
        });
        QVERIFY(ran);
    }

    void the_report_form_tells_the_loss_and_previews_after()
    {
        bool previewed = false;
        // Done before the list runs, so that it loads order 1 already closed; 'A' is also the
        // value the closing test below expects for order 5.
        m_host->session().admin("UPDATE korva_pcp.ordem_producao SET situacao = 'A' WHERE id_ordem_producao = 1");
        const bool ran = m_host->runModalList([&](TF_PesagemDesossa& list) {
            test::whenModal<entry_list::TF_PesagemDesossaImpressao>([&](entry_list::TF_PesagemDesossaImpressao& report) {
                // Ended only once the report form is up, so opening the form succeeds and the
                // preview request is what meets the loss.
                m_host->session().terminateSession();
                test::click(report.B_Visualiza);
                QVERIFY2(toldLost(m_operator->texts()), qPrintable(m_operator->texts().join(u'|')));
                QVERIFY(report.isVisible());
                m_operator->clear();
                // Queued only after the refused attempt, so it serves the second click. That click
                // stays inside the preview until Escape closes it.
                test::whenModal<forms::TF_Preview>([&](forms::TF_Preview& preview) {
                    previewed = true;
                    test::pressKey(&preview, Qt::Key_Escape);
                });
                test::click(report.B_Visualiza);
                QVERIFY2(m_operator->texts().isEmpty(), qPrintable(m_operator->texts().join(u'|')));
                test::click(report.B_Sair);
            });
            test::click(list.cxGrid1->viewport(), orderAt(list, 1)); // a closed order prints
            // A disabled button would swallow the click below, and the report handler with its
            // checks would never run.
            QVERIFY(list.b_imprime->isEnabled());
            test::click(list.b_imprime);
            expectListUsable(list);
            test::pressKey(&list, Qt::Key_Escape);
        });
        QVERIFY(ran);
        // No message on the retry would also fit a click that did nothing; this flag shows that a
        // preview really came up.
        QVERIFY(previewed);
    }

    void the_release_dialog_and_closing_the_order_tell_the_loss_then_close_it()
    {
        auto releaseAsSupervisor = [](control::TF_LoginLiberacaoPesagemDesossa& login) {
            test::click(login.Edit1);
            // Selects whatever the user field already holds, so the typed name replaces it instead
            // of being added to it.
            test::pressKey(&login, Qt::Key_A, Qt::ControlModifier);
            test::typeText(&login, "supervisor");
            test::click(login.Edit2);
            test::typeText(&login, "supervisor");
            test::pressKey(&login, Qt::Key_Return);
        };
        const bool ran = m_host->runModalList([&](TF_PesagemDesossa& list) {
            test::click(list.cxGrid1->viewport(), orderAt(list, 5));
            test::whenModal<control::TF_LoginLiberacaoPesagemDesossa>([&](control::TF_LoginLiberacaoPesagemDesossa& login) {
                // The session ends with the dialog already open, so the loss falls on the release
                // itself. The second pass below runs the same steps without ending it.
                m_host->session().terminateSession();
                releaseAsSupervisor(login);
            });
            test::click(list.B_Encerra);
            QVERIFY2(toldLost(m_operator->texts()), qPrintable(m_operator->texts().join(u'|')));
            QVERIFY(list.isVisible());

            m_operator->clear();
            test::whenModal<control::TF_LoginLiberacaoPesagemDesossa>(releaseAsSupervisor);
            test::click(list.B_Encerra);
            QVERIFY2(m_operator->texts().isEmpty(), qPrintable(m_operator->texts().join(u'|')));
            test::pressKey(&list, Qt::Key_Escape);
        });
        QVERIFY(ran);
        // Reads the table itself, since a silent second attempt does not yet prove that order 5
        // was closed.
        QCOMPARE(db::Query(m_host->session().connection(),
                           "SELECT situacao FROM korva_pcp.ordem_producao WHERE id_ordem_producao = 5")
                     .scalar()
                     .toString(),
                 QString("A"));
    }

    void the_stop_screen_tells_the_loss_and_takes_the_reason_after()
    {
        bool left = false;
        const bool ran = m_host->runModalList([&](TF_PesagemDesossa& list) {
            const QModelIndex order = list.indexOfOrder(1).siblingAtColumn(TF_PesagemDesossa::ColProduto);
            test::click(list.cxGrid1->viewport(), list.cxGrid1->visualRect(order).center());
            test::whenModal<control::TF_ControleParadaProducao>([&](control::TF_ControleParadaProducao& stop) {
                // Searches within one container because ids repeat across them: id 1 gives
                // "panel_1" both among the categories and among the reasons.
                auto panel = [&stop](QWidget* container, int id) {
                    return container->findChild<QPushButton*>(QStringLiteral("panel_%1").arg(id));
                };
                m_host->session().terminateSession();
                // The stopwatch goes on by itself: no tick asks the server.
                const QString shownBefore = stop.lblCronometro->text();
                // Waits up to three seconds for the displayed time to change, with the session
                // already gone; the empty texts that follow show that ticking provoked no message.
                QVERIFY(QTest::qWaitFor([&] { return stop.lblCronometro->text() != shownBefore; }, 3000));
                QVERIFY2(m_operator->texts().isEmpty(), qPrintable(m_operator->texts().join(u'|')));
                test::click(panel(stop.pnlCategorias, 2));
                QVERIFY(!panel(stop.pnlCategorias, 2)->isChecked()); // its reasons could not be read
                QVERIFY2(toldLost(m_operator->texts()), qPrintable(m_operator->texts().join(u'|')));
                m_operator->clear();
                // Picks another category than the refused one; its reasons have to load on a new
                // session before panel_1 can exist among them.
                test::click(panel(stop.pnlCategorias, 1));
                QVERIFY2(m_operator->texts().isEmpty(), qPrintable(m_operator->texts().join(u'|')));
                QVERIFY(stop.isVisible());
                QVERIFY(panel(stop.pnlCategorias, 1)->isChecked());
                QVERIFY(panel(stop.pnlMotivos, 1));
                test::click(panel(stop.pnlMotivos, 1));
                test::click(stop.btnVoltar);
                QVERIFY2(m_operator->texts().isEmpty(), qPrintable(m_operator->texts().join(u'|')));
                // Last step of the handler: a check failing earlier returns from this lambda and
                // leaves the flag false, which the checks outside then catch.
                left = !stop.isVisible();
            });
            test::click(list.btnParar);
            QVERIFY(left);
            expectListUsable(list);
            test::pressKey(&list, Qt::Key_Escape);
        });
        QVERIFY(ran);
        QVERIFY(left);
    }
};

KORVA_TEST(LostSessionTest)
#include "lost_session_test.moc"
