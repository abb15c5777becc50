/*
 * Exercises the keyboard, closing and toolbar behaviour that screens and dialogs inherit from the
 * base forms. A small sample screen supplies the widgets between which focus moves, and counts how
 * often its exit method is called. The filter dialog is tested with an exit handler that throws,
 * whose message must reach the application's exception handler while the dialog stays open. Tests
 * that send keys or check focus wait for an active window first, because no widget has the focus
 * without one.
 */
#include "forms/tf_consult_form5.h"
#include "forms/exit_handling.h"
#include "forms/tf_single_form5.h"
#include "forms/tfilter5.h"
#include "services/exception_handler.h"
#include "test_registry.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace korva::forms;

namespace {

// A screen with an edit, a memo, a grid and a last edit, in that tab order.
class SampleScreen : public TF_Single_Form5 {
public:
    // Widgets enter the tab order as they are created, so the order of the new expressions decides
    // where Enter goes; the layout only places them.
    SampleScreen()
    {
        auto* layout = new QVBoxLayout(clientArea());
        Edit1 = new QLineEdit(clientArea());
        Memo1 = new QPlainTextEdit(clientArea());
        grid = new QTableView(clientArea());
        model.setRowCount(2);
        model.setColumnCount(3);
        grid->setModel(&model);
        Edit2 = new QLineEdit(clientArea());
        // The casts give the list a single element type, without which the loop would not compile.
        for (QWidget* widget : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Memo1),
                                static_cast<QWidget*>(grid), static_cast<QWidget*>(Edit2)})
            layout->addWidget(widget);
    }
    // Counts the call and then hands it on, so that the screen still closes as the base form does
    // it.
    void B_SairClick() override
    {
        ++sairClicks;
        TF_Single_Form5::B_SairClick();
    }
    QLineEdit* Edit1;
    QPlainTextEdit* Memo1;
    QTableView* grid;
    QLineEdit* Edit2;
    QStandardItemModel model;
    int sairClicks = 0;
};

// Reads the captions in the order of the toolbar's actions. An action whose widget is not a tool
// button, such as a separator, is left out.
QStringList captions(QToolBar* toolBar)
{
    QStringList texts;
    for (QAction* action : toolBar->actions())
        if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action)))
            texts << button->text();
    return texts;
}

} // namespace

class BaseFormsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void enter_moves_on_memos_keep_it_grids_wrap()
    {
        SampleScreen screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        screen.Edit1->setFocus();
        QTest::keyClick(screen.Edit1, Qt::Key_Return);
        QVERIFY(screen.Memo1->hasFocus());
        // The letter typed first makes the result plain: "a\n" means that Enter went into the text
        // and did not move the focus.
        QTest::keyClicks(screen.Memo1, QStringLiteral("a"));
        QTest::keyClick(screen.Memo1, Qt::Key_Return);
        QVERIFY(screen.Memo1->hasFocus());
        QCOMPARE(screen.Memo1->toPlainText(), QStringLiteral("a\n"));

        screen.grid->setFocus();
        // Starts in the middle of three columns: Enter goes from column 1 to 2, then back to 0 in
        // the same row, with the focus still in the grid.
        screen.grid->setCurrentIndex(screen.model.index(1, 1));
        QTest::keyClick(screen.grid, Qt::Key_Return);
        QCOMPARE(screen.grid->currentIndex(), screen.model.index(1, 2));
        QTest::keyClick(screen.grid, Qt::Key_Return);
        QCOMPARE(screen.grid->currentIndex(), screen.model.index(1, 0));
        QVERIFY(screen.grid->hasFocus());
    }

    void escape_closes_through_sair()
    {
        SampleScreen screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        screen.Edit2->setFocus();
        QTest::keyClick(screen.Edit2, Qt::Key_Escape);
        // The count shows that Escape went through B_SairClick, and only once; a hidden screen
        // alone would not prove it.
        QCOMPARE(screen.sairClicks, 1);
        QVERIFY(!screen.isVisible());
    }

    void toolbars_carry_their_buttons_in_order()
    {
        TF_Single_Form5 single;
        QCOMPARE(captions(single.ToolBar1), QStringList{QStringLiteral("&Sair")});
        QCOMPARE(single.B_Sair->toolTip(), QStringLiteral("Fechar a tela"));
        TF_Consult_Form5 consult;
        QCOMPARE(captions(consult.ToolBar1),
                 (QStringList{QStringLiteral("&Localizar"), QStringLiteral("&Detalhes"),
                              QStringLiteral("&Imprime"), QStringLiteral("&Sair")}));
        QCOMPARE(consult.b_detalhe->toolTip(), QStringLiteral("Exibir detalhes do item selecionado"));
    }

    void filter_ok_stays_open_when_the_field_refuses()
    {
        TFilter5 dialog;
        auto* layout = new QVBoxLayout(dialog.clientArea());
        auto* edit = new QLineEdit(dialog.clientArea());
        auto* memo = new QPlainTextEdit(dialog.clientArea());
        layout->addWidget(edit);
        layout->addWidget(memo);
        bool refuse = true;
        // Takes refuse by reference, so the same handler can reject the first attempt and accept
        // the second.
        setExitHandler(edit, [&](QWidget*) {
            if (refuse)
                throw std::runtime_error("Lote inválido.");
        });
        QStringList reported;
        korva::services::setApplicationExceptionHandler([&](QObject*, const QString& m) { reported << m; });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus();
        // click() moves no focus by itself, so it is the dialog's own OK handling that brings the
        // focused edit's exit handler to run.
        dialog.SpeedButton2->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(reported, QStringList{QStringLiteral("Lote inválido.")});
        QVERIFY(edit->hasFocus());

        // Cleared before the focus leaves the edit, so that its exit handler no longer throws on
        // the way to the memo.
        refuse = false;
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_Return); // memos do not keep Enter in these dialogs
        QVERIFY(!memo->hasFocus());
        edit->setFocus();
        dialog.SpeedButton2->click();
        // The handler writes to the local list reported, so it must not stay installed once this
        // function has ended.
        korva::services::setApplicationExceptionHandler({});
        QVERIFY(!dialog.isVisible());
        // result() returns an int, and QCOMPARE wants both sides of the same type, hence the
        // conversion.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

KORVA_TEST(BaseFormsTest)
#include "base_forms_test.moc"
