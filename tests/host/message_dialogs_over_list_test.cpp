/*
 * Provokes two message windows over the modal list and dismisses them by simulated input: the
 * lost-connection error by its button, the close-order question by Escape. No ScriptedOperator is
 * created here, so the windows themselves come up and a whenModal handler must be waiting before
 * the click that raises them. Each handler sets a flag that is checked after the click, so a
 * window that never appeared fails the test.
 */
#include "entry_list/tf_pesagem_desossa.h"
#include "host_harness.h"
#include "services/tf_erro.h"
#include "test_registry.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace korva;
using entry_list::TF_PesagemDesossa;

// The library's own message windows, shown over the list running under exec() as on the
// workstation: they come up in front, take the operator's click or key, and give the list back.
class MessageDialogsOverListTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::HostHarness> m_host;

    static QPoint orderAt(TF_PesagemDesossa& list, double order)
    {
        return list.cxGrid1->visualRect(list.indexOfOrder(order).siblingAtColumn(TF_PesagemDesossa::ColProduto)).center();
    }

private Q_SLOTS:
    void initTestCase() { qputenv("ClientName", "DESOSSA01"); }
    void init() { m_host = std::make_unique<test::HostHarness>(); }
    void cleanup() { m_host.reset(); }

    void the_error_window_takes_the_click_and_the_list_goes_on()
    {
        bool closed = false;
        const bool ran = m_host->runModalList([&](TF_PesagemDesossa& list) {
            test::whenModal<services::TF_Erro>([&](services::TF_Erro& error) {
                // The window must belong to the list, which is what keeps it in front of it.
                QCOMPARE(error.parentWidget(), &list);
                test::click(error.B_OK);
                closed = !error.isVisible();
            });
            m_host->session().terminateSession();
            test::click(list.B_Localiza);
            QVERIFY(closed);
            QVERIFY(list.isVisible());
            test::pressKey(&list, Qt::Key_Escape);
        });
        QVERIFY(ran);
        QVERIFY(closed);
    }

    void a_question_takes_the_key_and_its_answer_counts()
    {
        bool asked = false;
        const bool ran = m_host->runModalList([&](TF_PesagemDesossa& list) {
            // Moves through the lines until one shows the close-order button; the order is read
            // afterwards, from the rows of that line.
            for (int line = 0; line < list.cmbLinha->count() && !list.B_EncerrarOP->isVisible(); ++line)
                list.cmbLinha->setCurrentIndex(line);
            QVERIFY(list.B_EncerrarOP->isVisible());
            const double order = list.list().rows().value(0).value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble();
            test::click(list.cxGrid1->viewport(), orderAt(list, order));
            test::whenModal<QMessageBox>([&](QMessageBox& question) {
                // Only the opening words are compared, so the rest of the question may vary; a
                // different message leaves the flag false.
                asked = question.text().startsWith(QString::fromUtf8("Deseja desativar a Entrada da Produção"));
                test::pressKey(&question, Qt::Key_Escape); // no
            });
            test::click(list.B_EncerrarOP);
            QVERIFY(asked);
            QVERIFY(list.isVisible());
            test::pressKey(&list, Qt::Key_Escape);
        });
        QVERIFY(ran);
        QVERIFY(asked);
    }
};

KORVA_TEST(MessageDialogsOverListTest)
#include "message_dialogs_over_list_test.moc"
