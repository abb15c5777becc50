/*
 * Drives TF_DetailGrid5 through ItemScreen, a small record screen over a table in a test database,
 * with the keys, clicks and answers of a user. Before each test init() leaves one row, (1,
 * Alcatra), and opens m_query on it. A test queues its steps with whileShowing and then calls
 * NovoRegistro or AlteraRegistro, which blocks while the screen is open and runs them. Results are
 * read back from the table with storedName, errors collect in m_reported, and questions are
 * answered and recorded by ScriptedOperator.
 */
#include "db/connection_settings.h"
#include "db/databases.h"
#include "db/query.h"
#include "db/transaction.h"
#include "forms/cached_query.h"
#include "forms/exit_handling.h"
#include "forms/tf_detail_grid5.h"
#include "services/exception_handler.h"
#include "services/language_dispatcher.h"
#include "scripted_operator.h"
#include "test_database.h"
#include "test_registry.h"

#include <QAction>
#include <QFormLayout>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace korva::forms;
using korva::db::Query;
using korva::platform::Answer;

namespace {

constexpr auto kConnection = "detail_grid5_test";

// A record screen over the test table: the edits write their field as the focus leaves them.
class ItemScreen : public TF_DetailGrid5 {
public:
    ItemScreen()
    {
        auto* layout = new QFormLayout(clientArea());
        Edit_Id = new QLineEdit(clientArea());
        Edit_Nome = new QLineEdit(clientArea());
        layout->addRow(QStringLiteral("Código"), Edit_Id);
        layout->addRow(QStringLiteral("Nome"), Edit_Nome);
        // MainTable is looked up when the handler runs, not here, so the handlers can be set
        // before a query is handed to the screen.
        setExitHandler(Edit_Id, [this](QWidget*) { MainTable->setFieldValue(QStringLiteral("id"), Edit_Id->text()); });
        setExitHandler(Edit_Nome, [this](QWidget*) { MainTable->setFieldValue(QStringLiteral("nome"), Edit_Nome->text()); });
        FirstTabField = Edit_Id;
    }
    QLineEdit* Edit_Id;
    QLineEdit* Edit_Nome;

protected:
    // Fills the edits from the current record. Leaving an edit writes its text back even if nobody
    // typed in it, so an edit left empty here would overwrite its field.
    void FormShow() override
    {
        Edit_Id->setText(MainTable->FieldByName(QStringLiteral("id")).toString());
        Edit_Nome->setText(MainTable->FieldByName(QStringLiteral("nome")).toString());
        TF_DetailGrid5::FormShow();
    }
};

// Runs the steps once the modal screen is active; a screen still open afterwards is rejected so
// that a failing test cannot hang.
void whileShowing(QDialog& form, std::function<void()> steps)
{
    // The zero timer is queued before the modal call and fires inside its event loop. With the
    // form as context it is dropped if the form dies first. Steps may capture the test's locals by
    // reference, because the modal call returns before those locals go out of scope.
    QTimer::singleShot(0, &form, [&form, steps = std::move(steps)] {
        // Focus and key handling depend on an active window; without it hasFocus() stays false.
        if (!QTest::qWaitForWindowActive(&form))
            qWarning("screen did not become active");
        else
            steps();
        if (form.isVisible())
            form.reject();
    });
}

void typeInto(QLineEdit* edit, const QString& text)
{
    // Taking the focus makes the edit left behind write its field. The text typed here is still
    // unwritten when this returns; it waits until the focus leaves or a save collects it.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

} // namespace

class DetailGrid5Test : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::TestDatabase> m_database;
    // A copy of the connection handle; cleanupTestCase() has to let go of it before the connection
    // is closed.
    QSqlDatabase m_connection;
    std::unique_ptr<CachedQuery> m_query;
    // Messages that reached the application's exception handler since init() cleared the list.
    QStringList m_reported;

    // Reads the table directly, past the rows cached in m_query. The column is NOT NULL, so a null
    // result means that the row does not exist.
    QVariant storedName(int id)
    {
        return Query(m_connection, QStringLiteral("SELECT nome FROM dg5_item WHERE id = :id"))
            .bind(QStringLiteral("id"), id)
            .scalar();
    }
    // Writes one flag to all three columns for the database user of this connection. Passing a
    // null makes a row whose flags are null, which is a different case from having no row.
    void restrict(const QVariant& flag)
    {
        Query(m_connection, QStringLiteral("INSERT INTO korva.restricao_usuario VALUES (session_user, :i, :u, :d)"))
            .bind(QStringLiteral("i"), flag)
            .bind(QStringLiteral("u"), flag)
            .bind(QStringLiteral("d"), flag)
            .exec();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<korva::test::TestDatabase>();
        m_connection = m_database->connectAdmin(QString::fromLatin1(kConnection));
        // Must stand before init() opens m_query, which is given no connection of its own.
        korva::db::bindDatabase(QString::fromLatin1(korva::db::kDataBase), m_connection);
        // The primary key is what makes a second record with id 1 fail in the save tests.
        Query(m_connection, QStringLiteral("CREATE TABLE dg5_item (id integer PRIMARY KEY, nome varchar(30) NOT NULL)")).exec();
        korva::services::setApplicationExceptionHandler([this](QObject*, const QString& m) { m_reported << m; });
    }
    void cleanupTestCase()
    {
        // The handler captures this object, so it is removed before the object can go away. The
        // handle is then released before its connection is closed, and the database goes last,
        // when nothing here uses it.
        korva::services::setApplicationExceptionHandler({});
        korva::db::unbindDatabase(QString::fromLatin1(korva::db::kDataBase));
        m_connection = QSqlDatabase();
        korva::db::closeConnection(QString::fromLatin1(kConnection));
        m_database.reset();
    }
    void init()
    {
        Query(m_connection, QStringLiteral("DELETE FROM dg5_item")).exec();
        // Restriction rows from an earlier test would otherwise make the next screen read-only.
        Query(m_connection, QStringLiteral("DELETE FROM korva.restricao_usuario")).exec();
        Query(m_connection, QStringLiteral("INSERT INTO dg5_item VALUES (1, 'Alcatra')")).exec();
        // A new query also drops edits that a failed test left pending.
        m_query = std::make_unique<CachedQuery>();
        m_query->setStatement(QStringLiteral("SELECT id, nome FROM dg5_item ORDER BY id"));
        m_query->setUpdateTable(QStringLiteral("dg5_item"), {QStringLiteral("id")});
        m_query->Open();
        m_reported.clear();
    }

    void new_record_saves_with_ctrl_s_and_closes()
    {
        korva::test::ScriptedOperator scripted;
        ItemScreen screen;
        bool focusedFirst = false;
        whileShowing(screen, [&] {
            focusedFirst = screen.Edit_Id->hasFocus();
            typeInto(screen.Edit_Id, QStringLiteral("2"));
            QTest::keyClick(screen.Edit_Id, Qt::Key_Return); // Enter moves on; the exit handler writes the id
            // A failing QVERIFY leaves just this lambda, not the test; the remaining steps are
            // skipped and whileShowing then closes the screen.
            QVERIFY(screen.Edit_Nome->hasFocus());
            QTest::keyClicks(screen.Edit_Nome, QStringLiteral("Picanha"));
            // The name edit still has the focus, so its text is not in the record yet. Saving has
            // to run the exit handler first, or Picanha would be missing from the row.
            QTest::keyClick(screen.Edit_Nome, Qt::Key_S, Qt::ControlModifier);
        });
        // Blocks until the screen closes, so the locals set by the steps are ready for the checks
        // below.
        screen.NovoRegistro(m_query.get());
        QVERIFY(focusedFirst);
        QCOMPARE(storedName(2), QVariant(QStringLiteral("Picanha")));
        QVERIFY(!m_query->UpdatesPending());
        QVERIFY(scripted.messages().isEmpty());
    }

    void failed_save_keeps_the_record_in_editing()
    {
        korva::test::ScriptedOperator scripted;
        ItemScreen screen;
        bool stillOpen = false;
        whileShowing(screen, [&] {
            typeInto(screen.Edit_Id, QStringLiteral("1")); // the key exists already
            typeInto(screen.Edit_Nome, QStringLiteral("Repetido"));
            // click() does not move the focus, so here too the save must fetch the name from the
            // focused edit.
            screen.B_Grava->click();
            stillOpen = screen.isVisible();
            // Queued before the click, because the question is asked while the click is still
            // being handled.
            scripted.answerNext(Answer::No);
            screen.B_Sair->click();
        });
        screen.NovoRegistro(m_query.get());
        QVERIFY(stillOpen);
        QCOMPARE(m_reported.size(), 1);
        QCOMPARE(storedName(1), QVariant(QStringLiteral("Alcatra")));
        // Discarding takes the unsaved record out of the cached rows as well, leaving the one from
        // init().
        QCOMPARE(m_query->RecordCount(), 1);
    }

    // A screen saving inside a transaction its caller holds (a hook rack, a pallet): a refused
    // save is corrected and saved again, and the caller's transaction keeps everything.
    void failed_save_inside_the_callers_transaction_can_be_corrected()
    {
        korva::test::ScriptedOperator scripted;
        ItemScreen screen;
        bool stillOpen = false;
        {
            // Stays open across both saves. If the refused insert of id 1 spoiled it, rows 3 and 7
            // would both be missing after the commit.
            korva::db::Transaction outer(m_connection);
            Query(m_connection, QStringLiteral("INSERT INTO dg5_item VALUES (:id, :nome)"))
                .bind(QStringLiteral("id"), 7)
                .bind(QStringLiteral("nome"), QStringLiteral("Cupim"))
                .exec();
            whileShowing(screen, [&] {
                typeInto(screen.Edit_Id, QStringLiteral("1")); // the key exists already
                typeInto(screen.Edit_Nome, QStringLiteral("Fraldinha"));
                screen.B_Grava->click();
                stillOpen = screen.isVisible();
                typeInto(screen.Edit_Id, QStringLiteral("3"));
                // Moves the focus out of the id edit so that 3 replaces the refused 1 in the
                // record; the name is still there from the first attempt.
                screen.Edit_Nome->setFocus();
                screen.B_Grava->click();
            });
            screen.NovoRegistro(m_query.get());
            outer.commit();
        }
        QVERIFY(stillOpen);
        // One message belongs to the first save; a second would mean that the corrected save
        // failed too.
        QCOMPARE(m_reported.size(), 1);
        QCOMPARE(storedName(3), QVariant(QStringLiteral("Fraldinha")));
        QCOMPARE(storedName(7), QVariant(QStringLiteral("Cupim")));
    }

    void closing_with_changes_asks_to_save_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("closedAtOnce");
        QTest::newRow("yes saves") << Answer::Yes << QStringLiteral("Fraldinha") << true;
        QTest::newRow("no discards") << Answer::No << QStringLiteral("Alcatra") << true;
        // The stored name stays Alcatra because the test ends this row with a second Escape
        // answered No.
        QTest::newRow("cancel stays open") << Answer::Cancel << QStringLiteral("Alcatra") << false;
    }
    void closing_with_changes_asks_to_save()
    {
        QFETCH(Answer, answer);
        QFETCH(QString, stored);
        QFETCH(bool, closedAtOnce);
        korva::test::ScriptedOperator scripted;
        ItemScreen screen;
        bool closed = false;
        whileShowing(screen, [&] {
            typeInto(screen.Edit_Nome, QStringLiteral("Fraldinha"));
            scripted.answerNext(answer);
            QTest::keyClick(screen.Edit_Nome, Qt::Key_Escape);
            // Taken right after the first Escape, before the cancel row closes the screen in its
            // second round.
            closed = !screen.isVisible();
            if (!closed) {
                scripted.answerNext(Answer::No);
                QTest::keyClick(screen.Edit_Nome, Qt::Key_Escape);
            }
        });
        screen.AlteraRegistro(m_query.get());
        QCOMPARE(closed, closedAtOnce);
        // The cancel row asks twice, so the first question is the one compared.
        QCOMPARE(scripted.texts().first(), QStringLiteral("Dados alterados. Deseja gravar o registro?"));
        QCOMPARE(scripted.messages().first().buttons, (QList<Answer>{Answer::Yes, Answer::No, Answer::Cancel}));
        QCOMPARE(storedName(1), QVariant(stored));
        // The cached record must agree with the table: after No the typed name is undone in
        // m_query too.
        QCOMPARE(m_query->FieldByName(QStringLiteral("nome")), QVariant(stored));
    }

    void delete_asks_first_data()
    {
        QTest::addColumn<bool>("ask");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("retorno");
        QTest::addColumn<bool>("deleted");
        // retorno stands in for the answer when nobody is asked: 6 deletes, 7 does not. Each row
        // gives the unused source the opposite meaning, so it passes only if the right one
        // decides. Here the operator says yes while 7 would keep the record.
        QTest::newRow("asked, yes") << true << Answer::Yes << 7 << true;
        QTest::newRow("asked, no") << true << Answer::No << 6 << false;
        QTest::newRow("not asked, yes") << false << Answer::No << 6 << true;
        QTest::newRow("not asked, no") << false << Answer::Yes << 7 << false;
    }
    void delete_asks_first()
    {
        QFETCH(bool, ask);
        QFETCH(Answer, answer);
        QFETCH(int, retorno);
        QFETCH(bool, deleted);
        korva::test::ScriptedOperator scripted;
        scripted.answerNext(answer);
        ItemScreen screen;
        bool committedAsDeletion = false;
        // Stays false when nothing is deleted, since a declined deletion must not report one.
        screen.OnCommit = [&](bool deletion) { committedAsDeletion = deletion; };
        screen.ExcluiRegistro(m_query.get(), ask, retorno);
        QCOMPARE(scripted.texts(), ask ? QStringList{QStringLiteral("Deseja excluir registro?")} : QStringList{});
        QCOMPARE(storedName(1).isNull(), deleted);
        QCOMPARE(committedAsDeletion, deleted);
        // The deletion has to reach the table at once instead of waiting in the cache.
        QVERIFY(!m_query->UpdatesPending());
    }

    void restrictions_come_from_the_server_data()
    {
        QTest::addColumn<QVariant>("flag");
        QTest::addColumn<bool>("restricted");
        QTest::newRow("no row") << QVariant() << false;
        // Valid but null, so the isValid() test below still inserts a row; null flags must
        // restrict nothing.
        QTest::newRow("null flags") << QVariant(QMetaType(QMetaType::Int)) << false;
        QTest::newRow("restricted") << QVariant(1) << true;
    }
    void restrictions_come_from_the_server()
    {
        QFETCH(QVariant, flag);
        QFETCH(bool, restricted);
        if (flag.isValid())
            restrict(flag);
        korva::test::ScriptedOperator scripted;
        ItemScreen screen;
        QList<bool> enabledWhileShown;
        whileShowing(screen, [&] {
            // Buttons and menu entries are reached through QObject and its "enabled" property,
            // which serves both kinds. The order matters: the first four follow the restriction,
            // while the last two, for leaving, stay enabled.
            for (QObject* control : {static_cast<QObject*>(screen.B_Novo), static_cast<QObject*>(screen.B_Grava),
                                     static_cast<QObject*>(screen.Novo1), static_cast<QObject*>(screen.Grava1),
                                     static_cast<QObject*>(screen.B_Sair), static_cast<QObject*>(screen.Sair1)})
                enabledWhileShown << control->property("enabled").toBool();
            // On a restricted screen this typing must change nothing, so Ctrl+S stores nothing and
            // Escape finds no change to ask about.
            typeInto(screen.Edit_Nome, QStringLiteral("Maminha"));
            QTest::keyClick(screen.Edit_Nome, Qt::Key_S, Qt::ControlModifier);
            // A spare answer in case a question does come up; the check for empty messages then
            // fails the test.
            scripted.answerNext(Answer::No);
            QTest::keyClick(screen.Edit_Nome, Qt::Key_Escape);
        });
        screen.AlteraRegistro(m_query.get());
        QCOMPARE(screen.NO_Insert, restricted);
        QCOMPARE(screen.NO_Update, restricted);
        QCOMPARE(screen.NO_Delete, restricted);
        QCOMPARE(enabledWhileShown, (QList<bool>{!restricted, !restricted, !restricted, !restricted, true, true}));
        QCOMPARE(storedName(1), QVariant(restricted ? QStringLiteral("Alcatra") : QStringLiteral("Maminha")));
        QCOMPARE(scripted.messages().isEmpty(), true); // saved by Ctrl+S, or closed without asking

        // The next new record gives the switched-off controls their states back.
        whileShowing(screen, [] {});
        // The restriction row is still in the table, so the states come back through opening a new
        // record and not through a lifted restriction.
        screen.NovoRegistro(m_query.get());
        QVERIFY(screen.B_Novo->isEnabled() && screen.B_Grava->isEnabled() && screen.Grava1->isEnabled());
        // Zero means that no saved control state is left waiting to be restored.
        QCOMPARE(screen.SavedObjectsCount, 0);
    }

    void read_only_display_gives_the_grid_its_own_edit_triggers_back_data()
    {
        using Triggers = QAbstractItemView::EditTriggers;
        QTest::addColumn<int>("flags");
        QTest::newRow("double click and edit key") << int(Triggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed));
        QTest::newRow("selected click only") << int(Triggers(QAbstractItemView::SelectedClicked));
        // Catches a screen that puts back default triggers instead of the remembered ones: this
        // grid must stay read-only afterwards.
        QTest::newRow("read-only grid") << int(Triggers(QAbstractItemView::NoEditTriggers));
    }
    void read_only_display_gives_the_grid_its_own_edit_triggers_back()
    {
        using Triggers = QAbstractItemView::EditTriggers;
        QFETCH(int, flags);
        const Triggers triggers(flags);
        restrict(1);
        korva::test::ScriptedOperator scripted;
        ItemScreen screen;
        // Added after the screen was built, so the screen has to find the grid when it is shown,
        // not in its constructor.
        auto* grid = new QTableView(screen.clientArea());
        screen.clientArea()->layout()->addWidget(grid);
        grid->setEditTriggers(triggers);
        // Starts with the grid's own triggers, so in the first two rows the check fails if the
        // steps never ran.
        Triggers whileShown = triggers;
        whileShowing(screen, [&] { whileShown = grid->editTriggers(); });
        screen.AlteraRegistro(m_query.get());
        QCOMPARE(whileShown, Triggers(QAbstractItemView::NoEditTriggers));

        whileShowing(screen, [] {});
        screen.NovoRegistro(m_query.get());
        QCOMPARE(grid->editTriggers(), triggers);
    }

    void english_texts_follow_the_language()
    {
        korva::services::LanguageDispatcher dispatcher;
        korva::test::ScriptedOperator scripted;
        ItemScreen screen;
        dispatcher.setActiveLanguage(3);
        // The new texts arrive with posted LanguageChange events. No event loop runs here, so they
        // are delivered by hand before the texts are compared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(screen.B_Novo->text(), QStringLiteral("&New"));
        QCOMPARE(screen.Grava1->text(), QStringLiteral("&Save"));
        QCOMPARE(screen.B_Sair->toolTip(), QStringLiteral("Close the window"));
        // No keeps the record, which the editing step below still needs.
        scripted.answerNext(Answer::No);
        screen.ExcluiRegistro(m_query.get(), true);
        whileShowing(screen, [&] {
            typeInto(screen.Edit_Nome, QStringLiteral("Cupim"));
            scripted.answerNext(Answer::No);
            // The typed name is still in the focused edit at this click; the screen must notice
            // it, or the second question would not appear.
            screen.B_Sair->click();
        });
        screen.AlteraRegistro(m_query.get());
        QCOMPARE(scripted.texts(), (QStringList{QStringLiteral("Do you delete record?"), QStringLiteral("Do you save record?")}));

        dispatcher.setActiveLanguage(1);
        // The same screen has to switch back, so the texts cannot be fixed when it is built.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(screen.B_Novo->text(), QStringLiteral("&Novo"));
    }
};

KORVA_TEST(DetailGrid5Test)
#include "tf_detail_grid5_test.moc"
