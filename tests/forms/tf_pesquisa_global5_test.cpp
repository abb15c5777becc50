/*
 * Opens the search dialog TF_PesquisaGlobal5 over a small table and checks the value Open returns,
 * the rows left in Query1 and its statement. A test queues its steps with whileShowing, then calls
 * Open, which blocks while they run; locals filled by the steps are checked afterwards. The table
 * is filled once and then just read. Nothing resets m_reported between tests, so a test that
 * provokes an error clears the list itself.
 */
#include "db/connection_settings.h"
#include "db/databases.h"
#include "db/query.h"
#include "forms/cached_query.h"
#include "forms/search_dialogs.h"
#include "services/exception_handler.h"
#include "test_database.h"
#include "test_registry.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace korva::forms;
using korva::db::Query;

namespace {

constexpr auto kConnection = "pesquisa_global5_test";
// The tests bind :excluido to 9, which leaves five of the six rows. A search has to keep that
// condition and its value: "picanha" would otherwise find three rows instead of two.
const QString kItems = QStringLiteral("SELECT id, nome FROM pg5_item WHERE id <> :excluido");

void whileShowing(QDialog& dialog, std::function<void()> steps)
{
    // Fires inside the dialog's own event loop. If the window does not become active the steps are
    // skipped, and start values such as rows = -1 make the test fail instead of hang.
    QTimer::singleShot(0, &dialog, [&dialog, steps = std::move(steps)] {
        if (QTest::qWaitForWindowActive(&dialog))
            steps();
        if (dialog.isVisible())
            dialog.reject();
    });
}

} // namespace

class PesquisaGlobal5Test : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::TestDatabase> m_database;
    QSqlDatabase m_connection;
    QStringList m_reported;

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<korva::test::TestDatabase>();
        m_connection = m_database->connectAdmin(QString::fromLatin1(kConnection));
        korva::db::bindDatabase(QString::fromLatin1(korva::db::kDataBase), m_connection);
        Query(m_connection, QStringLiteral("CREATE TABLE pg5_item (id integer PRIMARY KEY, nome varchar(30))")).exec();
        // The names cover the search cases: an apostrophe, one name in mixed case, and two rows
        // that share a word. Row 9 exists to be excluded.
        Query(m_connection, QStringLiteral("INSERT INTO pg5_item VALUES (1, 'ALCATRA'), (2, 'PICANHA'), "
                                           "(3, 'PICANHA FATIADA'), (4, 'COXÃO D''AGUA'), (5, 'Maminha'), (9, 'PICANHA 9')"))
            .exec();
        korva::services::setApplicationExceptionHandler([this](QObject*, const QString& m) { m_reported << m; });
    }
    void cleanupTestCase()
    {
        korva::services::setApplicationExceptionHandler({});
        korva::db::unbindDatabase(QString::fromLatin1(korva::db::kDataBase));
        // The handle is dropped before its connection is closed, and the database is removed after
        // that.
        m_connection = QSqlDatabase();
        korva::db::closeConnection(QString::fromLatin1(kConnection));
        m_database.reset();
    }

    void word_search_data()
    {
        QTest::addColumn<QString>("word");
        // Counts from 1, while the index of ComboBox2 counts from 0: "=" is 4 here and index 3 in
        // the tests below.
        QTest::addColumn<int>("searchOperator");
        QTest::addColumn<QString>("letterCase");
        QTest::addColumn<int>("rowsLeft");
        QTest::addColumn<QVariant>("result");
        // Two hits leave the dialog open for a choice; Escape then gives a null result although a
        // row is selected. A single hit closes the dialog and returns its id, as in the next row.
        QTest::newRow("contains, lower case typed") << QStringLiteral("picanha") << 3 << "RadioMaiuscula" << 2 << QVariant();
        QTest::newRow("quote in the word") << QStringLiteral("d'agua") << 3 << "RadioMaiuscula" << 1 << QVariant(4);
        // The blanks around the word must be trimmed, or no name would end with it.
        QTest::newRow("ends with") << QStringLiteral(" fatiada ") << 2 << "RadioMaiuscula" << 1 << QVariant(3);
        // The stored name is Maminha, so the small m finds nothing when case counts, and the
        // dialog stays open with no rows.
        QTest::newRow("identical case differs") << QStringLiteral("maminha") << 1 << "RadioIdentico" << 0 << QVariant();
        QTest::newRow("identical equals") << QStringLiteral("Maminha") << 4 << "RadioIdentico" << 1 << QVariant(5);
        QTest::newRow("lower case") << QStringLiteral("MAM") << 1 << "RadioMinuscula" << 1 << QVariant(5);
        QTest::newRow("number compared") << QStringLiteral("3") << 8 << "RadioIdentico" << 3 << QVariant();
    }
    void word_search()
    {
        QFETCH(QString, word);
        QFETCH(int, searchOperator);
        QFETCH(QString, letterCase);
        QFETCH(int, rowsLeft);
        QFETCH(QVariant, result);
        TF_PesquisaGlobal5 dialog;
        int rows = -1;
        whileShowing(dialog, [&] {
            // The column holds the object name of the radio button, so renaming a button in the
            // dialog breaks the lookup.
            dialog.findChild<QRadioButton*>(letterCase)->setChecked(true);
            // Moves the search from the name to the id column, where 3 is compared as a number.
            if (searchOperator == 8)
                dialog.ComboBox1->setCurrentIndex(0);
            QTest::keyClicks(dialog.Word_Search, word);
            QTest::keyClick(dialog.Word_Search, Qt::Key_Return);
            rows = dialog.Query1->RecordCount();
            // Already closed if there was exactly one hit, so Escape is sent just when a choice is
            // still open.
            if (dialog.isVisible())
                QTest::keyClick(dialog.DBGrid1, Qt::Key_Escape); // a row is selected, yet cancelled
        });
        const QVariant chosen = dialog.Open(kItems, 1, 2, searchOperator, pgStyle::pgWordSearch, {},
                                            {{QStringLiteral("excluido"), 9}});
        QCOMPARE(rows, rowsLeft);
        QCOMPARE(chosen.isNull(), result.isNull());
        // Compared as numbers, so the exact type the driver gives the id does not matter.
        if (!result.isNull())
            QCOMPARE(chosen.toInt(), result.toInt());
        QVERIFY(m_reported.isEmpty());
    }

    void enter_on_the_grid_chooses_the_row_sorted_by_title()
    {
        TF_PesquisaGlobal5 dialog;
        QStringList statement;
        whileShowing(dialog, [&] {
            // Emits the header's signal as a click on the second column would. Two clicks must
            // still leave a single ORDER BY, and the second one does not reverse the order.
            dialog.DBGrid1->horizontalHeader()->sectionClicked(1);
            dialog.DBGrid1->horizontalHeader()->sectionClicked(1);
            statement = dialog.Query1->SQL;
            dialog.DBGrid1->setFocus();
            QTest::keyClick(dialog.DBGrid1, Qt::Key_Return);
        });
        // The second argument picks the result column, counted from 1: with 2 the name comes back
        // instead of the id.
        const QVariant chosen = dialog.Open(kItems, 2, 2, 1, pgStyle::pgWordSearch, QStringLiteral("id"),
                                            {{QStringLiteral("excluido"), 9}});
        QCOMPARE(chosen, QVariant(QStringLiteral("ALCATRA")));
        QCOMPARE(statement.join(u'\n').count(QStringLiteral("ORDER BY \"")), 1);
        QCOMPARE(statement.constLast(), QStringLiteral("ORDER BY \"nome\""));
    }

    void rowid_is_hidden_and_not_searchable()
    {
        TF_PesquisaGlobal5 dialog;
        QStringList columns;
        bool hidden = false;
        bool panelShown = true;
        whileShowing(dialog, [&] {
            // Collects the searchable columns; the one named rowid must be missing here although
            // the grid's model still has it, hidden, as column 0.
            for (int i = 0; i < dialog.ComboBox1->count(); ++i)
                columns << dialog.ComboBox1->itemText(i);
            hidden = dialog.DBGrid1->isColumnHidden(0);
            panelShown = dialog.Word_Search->isVisible();
        });
        dialog.Open(QStringLiteral("SELECT id AS rowid, nome FROM pg5_item"), 1, 2, 1, pgStyle::pgWordSearch, {});
        QCOMPARE(columns, QStringList{QStringLiteral("nome")});
        QVERIFY(hidden);
        QVERIFY(panelShown);
        // The same dialog is opened again in another style, so the search controls shown the first
        // time have to disappear. Either one still visible fails the check.
        whileShowing(dialog, [&] { panelShown = dialog.Word_Search->isVisible() || dialog.B_Localizar->isVisible(); });
        dialog.Open(QStringLiteral("SELECT id, nome FROM pg5_item"), 1, 2, 1, pgStyle::pgSingle, {});
        QVERIFY(!panelShown);
    }

    void failing_search_leaves_the_dialog_as_it_was()
    {
        TF_PesquisaGlobal5 dialog;
        int rows = -1;
        whileShowing(dialog, [&] {
            dialog.RadioIdentico->setChecked(true);
            dialog.ComboBox1->setCurrentIndex(0); // id, a number
            dialog.ComboBox2->setCurrentIndex(3); // "="
            // Letters compared with an integer column make the server refuse the statement.
            QTest::keyClicks(dialog.Word_Search, QStringLiteral("abc"));
            dialog.B_Localizar->click();
            rows = dialog.Query1->RecordCount();
        });
        dialog.Open(kItems, 1, 2, 1, pgStyle::pgWordSearch, {}, {{QStringLiteral("excluido"), 9}});
        // The five rows from opening are still there, neither emptied nor filtered.
        QCOMPARE(rows, 5);
        QCOMPARE(m_reported.size(), 1);
        m_reported.clear();
    }

    void failing_search_after_a_successful_one_keeps_its_rows()
    {
        TF_PesquisaGlobal5 dialog;
        QStringList names;
        QStringList statementBefore;
        QStringList statementAfter;
        whileShowing(dialog, [&] {
            QTest::keyClicks(dialog.Word_Search, QStringLiteral("picanha"));
            // Two hits keep the dialog open, which the second search needs; a single hit would
            // have closed it.
            dialog.B_Localizar->click(); // "Contendo": two rows left
            statementBefore = dialog.Query1->SQL;
            dialog.RadioIdentico->setChecked(true);
            dialog.ComboBox1->setCurrentIndex(0); // id, a number
            dialog.ComboBox2->setCurrentIndex(3); // "="
            // Selected so that abc replaces the earlier word instead of being added to it.
            dialog.Word_Search->selectAll();
            QTest::keyClicks(dialog.Word_Search, QStringLiteral("abc"));
            dialog.B_Localizar->click();
            statementAfter = dialog.Query1->SQL;
            for (int row = 0; row < dialog.Query1->RecordCount(); ++row)
                names << dialog.Query1->data(dialog.Query1->index(row, 1)).toString();
        });
        dialog.Open(kItems, 1, 2, 3, pgStyle::pgWordSearch, {}, {{QStringLiteral("excluido"), 9}});
        // The opening gives no sort column, so the names are put in a fixed order before the
        // comparison.
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("PICANHA"), QStringLiteral("PICANHA FATIADA")}));
        // The statement must go back together with the rows; otherwise a later sort would build on
        // the refused condition.
        QCOMPARE(statementAfter, statementBefore);
        QCOMPARE(m_reported.size(), 1);
        // The message has to name the refused value, which ties it to this search and not to some
        // other error.
        QVERIFY2(m_reported.first().contains(QLatin1String("abc")), qPrintable(m_reported.first()));
        m_reported.clear();
    }
};

KORVA_TEST(PesquisaGlobal5Test)
#include "tf_pesquisa_global5_test.moc"
