/*
 * Plays an operator closing an order from the weighing list and has the server's accounting refuse
 * it, to see the whole path through the user interface. The click on the close button leads to the
 * supervisor login and then to the inconsistency form, each answered by a handler set up
 * beforehand. What the form shows is copied out while it is open and compared after the list has
 * closed, together with the state left in the database.
 */
#include "control/tf_login_liberacao_pesagem_desossa.h"
#include "control/tf_processar_contabilizacao_inconsistencia.h"
#include "db/query.h"
#include "entry_list/tf_pesagem_desossa.h"
#include "host_harness.h"
#include "scripted_operator.h"
#include "test_registry.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace korva;
using control::TF_ProcessarContabilizacaoInconsistencia;
using entry_list::TF_PesagemDesossa;

// A posting refused by the server's online accounting, met the way the operator meets it: closing
// the demo's export order 12 from the list under the host's exec() fails with an error marked CTB_ONLINE.
class AccountingFromListTest : public QObject {
    Q_OBJECT

    static void releaseAsSupervisor(control::TF_LoginLiberacaoPesagemDesossa& login)
    {
        test::click(login.Edit1);
        // Selecting all first makes the typed name replace whatever the field already holds.
        test::pressKey(&login, Qt::Key_A, Qt::ControlModifier);
        test::typeText(&login, "supervisor");
        test::click(login.Edit2);
        test::typeText(&login, "supervisor");
        test::pressKey(&login, Qt::Key_Return);
    }

    // Reads over the host session's own connection, so it sees that session's uncommitted changes
    // as well.
    static QString scalar(test::HostHarness& host, const QString& sql)
    {
        return db::Query(host.session().connection(), sql).scalar().toString();
    }

private Q_SLOTS:
    void a_refused_posting_shows_the_inconsistencies_then_clears_them()
    {
        test::ScriptedOperator op;
        test::HostHarness host;
        QStringList linha;
        QString gravadasDuranteAExibicao;
        const bool ran = host.runModalList([&](TF_PesagemDesossa& list) {
            // The row is found by order, then moved to the product column to get a cell whose
            // centre can be clicked.
            const QModelIndex ordem = list.indexOfOrder(12).siblingAtColumn(TF_PesagemDesossa::ColProduto);
            QVERIFY(ordem.isValid());
            test::click(list.cxGrid1->viewport(), list.cxGrid1->visualRect(ordem).center());
            // Both handlers must be in place before the click on B_Encerra: modal forms run their
            // own event loop, so the test can't act on them in the lines after the click.
            test::whenModal<control::TF_LoginLiberacaoPesagemDesossa>(releaseAsSupervisor);
            test::whenModal<TF_ProcessarContabilizacaoInconsistencia>([&](TF_ProcessarContabilizacaoInconsistencia& form) {
                QCOMPARE(form.windowTitle(), QStringLiteral("Inconsistências Contábeis"));
                const QAbstractItemModel* grade = form.cxGrid1->model();
                for (int coluna = 0; coluna < grade->columnCount(); ++coluna)
                    linha << grade->index(0, coluna).data().toString();
                // Counted while the form is still up. The same count is 1 here and 0 after the
                // list has closed, which shows the rows are recorded for the display and then
                // cleared.
                gravadasDuranteAExibicao = scalar(host, QStringLiteral("SELECT count(*) FROM korva_fis.inconsistencia_contabilizacao"));
                form.close();
            });
            test::click(list.B_Encerra);
            // The refusal must leave the list open; Escape then closes it so that the modal run
            // can return.
            QVERIFY(list.isVisible());
            test::pressKey(&list, Qt::Key_Escape);
        });
        QVERIFY(ran);
        // value() gives an empty string for a missing column, so a form that never appeared fails
        // the comparison instead of reading out of range.
        QCOMPARE(linha.value(3), QStringLiteral("DES"));
        QCOMPARE(linha.value(4), QStringLiteral("7"));
        QCOMPARE(linha.value(5), QStringLiteral("Conta contábil não configurada para o tipo de movimento 200."));
        QCOMPARE(gravadasDuranteAExibicao, QStringLiteral("1"));
        QCOMPARE(scalar(host, QStringLiteral("SELECT count(*) FROM korva_fis.inconsistencia_contabilizacao")), QStringLiteral("0"));
        // The coalesce turns a null situacao into "-", to tell it from an empty one.
        QCOMPARE(scalar(host, QStringLiteral("SELECT coalesce(situacao, '-') FROM korva_pcp.ordem_producao WHERE id_ordem_producao = 12")),
                 QStringLiteral("-")); // the closing was refused
        QVERIFY2(op.texts().isEmpty(), qPrintable(op.texts().join(u'|'))); // no error dialog beside the form
    }
};

KORVA_TEST(AccountingFromListTest)
#include "accounting_from_list_test.moc"
