/*
 * Drives a modal form that edits one record of a cached query and saves it inside a database
 * transaction. NovoRegistro and AlteraRegistro read the user's restrictions, start an insert or an
 * edit on MainTable and run the dialog; its buttons and shortcuts lead to Grava or to closeEvent,
 * where FormClose settles unsaved changes. With the update restriction, AlteraRegistro only raises
 * SaveObjectsNow; FormActivate then switches the controls off and records their states in
 * SavedObjects, and the next NovoRegistro gives them back. MainTable is the caller's query and
 * must be set before Novo, Altera, Grava or Cancela runs.
 */
#include "forms/tf_detail_grid5.h"

#include "db/query.h"
#include "db/transaction.h"
#include "forms/cached_query.h"
#include "forms/exit_handling.h"
#include "forms/key_preview.h"
#include "forms/tf_consult_form5.h"
#include "forms/tool_bar.h"
#include "services/control_utilities.h"
#include "services/exception_handler.h"
#include "platform/operator_interaction.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::forms {
namespace {

// Must equal the context given to each QT_TRANSLATE_NOOP here; otherwise Qt finds no translation
// and tr5 returns the Portuguese source text.
constexpr auto kContext = "TF_DetailGrid5";
const char* const IDS_0 = QT_TRANSLATE_NOOP("TF_DetailGrid5", "Deseja excluir registro?");
const char* const IDS_1 = QT_TRANSLATE_NOOP("TF_DetailGrid5", "Dados alterados. Deseja gravar o registro?");

QString tr5(const char* source) { return QCoreApplication::translate(kContext, source); }

// The kinds of control a read-only display switches off, by exact class name.
constexpr auto kSpeedButton = "QToolButton";
constexpr auto kMenuItem = "QAction";
constexpr auto kDataGrid = "QTableView";

// Compares the exact name, unlike qobject_cast: a grid subclass with its own Q_OBJECT reports its
// own name, does not match and keeps its state. The static casts in restoreSavedObjects rely on
// these names.
bool hasClass(const QObject* object, const char* className)
{
    return qstrcmp(object->metaObject()->className(), className) == 0;
}

QAction* addMenuItem(QMenu* menu, const QString& objectName, const QKeySequence& shortcut)
{
    QAction* item = menu->addAction(QString());
    item->setObjectName(objectName);
    item->setShortcut(shortcut);
    item->setShortcutContext(Qt::WindowShortcut);
    return item;
}

} // namespace

TF_DetailGrid5::TF_DetailGrid5(QWidget* parent) : services::FormDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const ToolBarStrip strip = buildToolBarStrip(this, layout);
    Panel_ToolBar = strip.Panel_ToolBar;
    Bevel_Panel = strip.Bevel_Panel;
    Panel_TopToolBar = strip.Panel_TopToolBar;
    ToolBar1 = strip.ToolBar1;
    m_clientArea = new QWidget(this);
    m_clientArea->setObjectName(QStringLiteral("ClientArea"));
    layout->addWidget(m_clientArea, 1);
    buildToolBar();
    buildMenus();
    // Has to follow both builders: it writes the captions of buttons and actions that they created
    // without text.
    retranslateUi();
    OnShow = [this] { FormShow(); };
    new KeyPreview(this, [this](QKeyEvent* event) { return isEnterKey(event) && handleEnterKey(this, true); });
    // Virtual calls in a constructor stop at the class under construction, so this runs the base
    // FormCreate even when a descendant overrides it. FormShow, called later through OnShow, does
    // reach the override.
    FormCreate();
}

TF_DetailGrid5::~TF_DetailGrid5() = default;

void TF_DetailGrid5::buildToolBar()
{
    B_Novo = addSpeedButton(ToolBar1, QStringLiteral("B_Novo"), QString());
    B_Grava = addSpeedButton(ToolBar1, QStringLiteral("B_Grava"), QString());
    B_Sair = addSpeedButton(ToolBar1, QStringLiteral("B_Sair"), QString());
    connect(B_Novo, &QToolButton::clicked, this, services::guarded(this, [this] { B_NovoClick(); }));
    connect(B_Grava, &QToolButton::clicked, this, services::guarded(this, [this] { B_GravaClick(); }));
    connect(B_Sair, &QToolButton::clicked, this, services::guarded(this, [this] { B_SairClick(); }));
}

void TF_DetailGrid5::buildMenus()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Novo1 = addMenuItem(PopupMenu1, QStringLiteral("Novo1"), QKeySequence(Qt::Key_Insert));
    Grava1 = addMenuItem(PopupMenu1, QStringLiteral("Grava1"), QKeySequence(Qt::CTRL | Qt::Key_S));
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    // As an action shortcut, Escape ends in close() and so passes through FormClose; QDialog's own
    // Escape handling would reject the form without a close event.
    Sair1 = addMenuItem(PopupMenu1, QStringLiteral("Sair1"), QKeySequence(Qt::Key_Escape));
    addActions({Novo1, Grava1, Sair1}); // the shortcuts work anywhere on the form
    connect(Novo1, &QAction::triggered, this, services::guarded(this, [this] { Novo1Click(); }));
    connect(Grava1, &QAction::triggered, this, services::guarded(this, [this] { Grava1Click(); }));
    connect(Sair1, &QAction::triggered, this, services::guarded(this, [this] { Sair1Click(); }));

    // The grid menu's shortcuts act where a descendant attaches the menu (its grid).
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Adiciona1 = addMenuItem(PopupMenu2, QStringLiteral("Adiciona1"), QKeySequence(Qt::Key_Insert));
    Modifica1 = addMenuItem(PopupMenu2, QStringLiteral("Modifica1"), QKeySequence(Qt::Key_Return));
    Exclui1 = addMenuItem(PopupMenu2, QStringLiteral("Exclui1"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    for (QAction* item : {Adiciona1, Modifica1, Exclui1})
        item->setShortcutContext(Qt::WidgetShortcut);
}

void TF_DetailGrid5::retranslateUi()
{
    B_Novo->setText(tr5(QT_TRANSLATE_NOOP("TF_DetailGrid5", "&Novo")));
    B_Novo->setToolTip(tr5(QT_TRANSLATE_NOOP("TF_DetailGrid5", "Gravar e inserir um registro")));
    B_Grava->setText(tr5(QT_TRANSLATE_NOOP("TF_DetailGrid5", "&Grava")));
    B_Grava->setToolTip(tr5(QT_TRANSLATE_NOOP("TF_DetailGrid5", "Gravar e fechar a tela")));
    B_Sair->setText(tr5(QT_TRANSLATE_NOOP("TF_DetailGrid5", "&Sair")));
    B_Sair->setToolTip(tr5(QT_TRANSLATE_NOOP("TF_DetailGrid5", "Fechar a janela")));
    // The menu copies the buttons' captions, so these must be translated first.
    Novo1->setText(B_Novo->text());
    Grava1->setText(B_Grava->text());
    Sair1->setText(B_Sair->text());
    Adiciona1->setText(tr5(QT_TRANSLATE_NOOP("TF_DetailGrid5", "&Adiciona")));
    Modifica1->setText(tr5(QT_TRANSLATE_NOOP("TF_DetailGrid5", "&Modifica")));
    Exclui1->setText(tr5(QT_TRANSLATE_NOOP("TF_DetailGrid5", "&Exclui")));
}

void TF_DetailGrid5::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void TF_DetailGrid5::FormCreate()
{
    // Grava and ExcluiRegistro call OnCommit without testing it, and an empty std::function would
    // throw and roll the save back. A replacement must therefore be callable too.
    OnCommit = [](bool) {};
}

void TF_DetailGrid5::FormShow()
{
    // isVisibleTo asks whether the field shows once the form does, so the answer does not depend
    // on the form being on screen already.
    if (FirstTabField && FirstTabField->isEnabled() && FirstTabField->isVisibleTo(this))
        FirstTabField->setFocus(Qt::OtherFocusReason);
}

void TF_DetailGrid5::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (OnShow)
        services::runGuarded(this, OnShow);
}

bool TF_DetailGrid5::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void TF_DetailGrid5::contextMenuEvent(QContextMenuEvent* event)
{
    PopupMenu1->exec(event->globalPos());
}

// --- restrictions and saved states ------------------------------------------------------------

void TF_DetailGrid5::readRestrictions()
{
    db::Query query(QStringLiteral(
        "SELECT coalesce(korva.pkg_korva__get_no_insert(), 0) AS no_insert,"
        " coalesce(korva.pkg_korva__get_no_update(), 0) AS no_update,"
        " coalesce(korva.pkg_korva__get_no_delete(), 0) AS no_delete"));
    query.exec();
    query.next();
    // Only the value 1 restricts; a null from the server becomes 0 through coalesce and leaves the
    // operation allowed.
    NO_Insert = query.value(0).toInt() == 1;
    NO_Update = query.value(1).toInt() == 1;
    NO_Delete = query.value(2).toInt() == 1;
}

// Undoes FormActivate: entry 0 returns the show handler, the others return the enabled flag or
// edit triggers according to the recorded class. With a count of 0 nothing is touched, so the
// current OnShow survives.
void TF_DetailGrid5::restoreSavedObjects()
{
    for (int i = 0; i < SavedObjectsCount; ++i) {
        TSavedObject& saved = SavedObjects[size_t(i)];
        if (i == 0) {
            OnShow = saved.OnShow;
            continue;
        }
        if (saved.SavedClass == QLatin1String(kSpeedButton))
            static_cast<QToolButton*>(saved.SavedObject)->setEnabled(saved.Enabled);
        else if (saved.SavedClass == QLatin1String(kMenuItem))
            static_cast<QAction*>(saved.SavedObject)->setEnabled(saved.Enabled);
        else if (saved.SavedClass == QLatin1String(kDataGrid))
            static_cast<QTableView*>(saved.SavedObject)->setEditTriggers(saved.EditTriggers);
    }
    SavedObjectsCount = 0;
    SaveObjectsNow = false;
}

void TF_DetailGrid5::saveObject(QObject* object, const QString& className)
{
    if (SavedObjectsCount >= int(SavedObjects.size()))
        return; // beyond the table's room: left as it is
    TSavedObject& saved = SavedObjects[size_t(SavedObjectsCount++)];
    saved = TSavedObject{};
    saved.SavedObject = object;
    saved.SavedClass = className;
    if (auto* button = qobject_cast<QToolButton*>(object)) {
        saved.Enabled = button->isEnabled();
        button->setEnabled(false);
    } else if (auto* item = qobject_cast<QAction*>(object)) {
        saved.Enabled = item->isEnabled();
        item->setEnabled(false);
    } else if (auto* grid = qobject_cast<QTableView*>(object)) {
        saved.EditTriggers = grid->editTriggers();
        saved.ReadOnly = saved.EditTriggers == QAbstractItemView::NoEditTriggers;
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
}

// Only after AlteraRegistro with the update restriction: everything but "&Sair" is switched off
// and the show handler is set aside until the next NovoRegistro.
void TF_DetailGrid5::FormActivate()
{
    // The flag is lowered after one pass. Without that, switching away and back would record the
    // disabled controls as their original state.
    if (!SaveObjectsNow)
        return;
    SavedObjects[0] = TSavedObject{};
    // The exchange leaves OnShow empty, so showEvent and B_NovoClick skip it. Entry 0 is taken
    // even if there was no handler, hence the count of 1: saveObject fills from index 1, which
    // leaves room for 512 of the 513 entries.
    SavedObjects[0].OnShow = std::exchange(OnShow, {});
    SavedObjectsCount = 1;
    for (QObject* object : findChildren<QObject*>()) {
        if (hasClass(object, kSpeedButton) && object != B_Sair)
            saveObject(object, QLatin1String(kSpeedButton));
        else if (hasClass(object, kMenuItem) && object != Sair1)
            saveObject(object, QLatin1String(kMenuItem));
        else if (hasClass(object, kDataGrid))
            saveObject(object, QLatin1String(kDataGrid));
    }
    SaveObjectsNow = false;
}

// --- record operations -----------------------------------------------------------------------

bool TF_DetailGrid5::editing() const
{
    const auto state = MainTable ? MainTable->state() : db::RecordSource::State::Closed;
    return state == db::RecordSource::State::Edit || state == db::RecordSource::State::Insert;
}

// The dialog can close with the record still in edit or insert state, for instance when FormClose
// lets a restricted form go without a question; the open edit is then dropped here.
void TF_DetailGrid5::showModalAndCancelEdit()
{
    ShowModal();
    if (editing())
        MainTable->Cancel();
}

void TF_DetailGrid5::NovoRegistro(CachedQuery* MTable)
{
    MainTable = MTable;
    readRestrictions();
    // Must come before the dialog is shown, so that showEvent finds the handler again and the
    // controls of an earlier read-only display work.
    restoreSavedObjects();
    Novo();
    showModalAndCancelEdit();
}

void TF_DetailGrid5::AlteraRegistro(CachedQuery* MTable)
{
    MainTable = MTable;
    readRestrictions();
    // An earlier read-only display left OnShow empty; it is taken back from entry 0 so that
    // showEvent can run it this time.
    if (!OnShow && SavedObjectsCount > 0)
        OnShow = SavedObjects[0].OnShow;
    // Nothing is switched off yet. ShowModal brings first the show event, which still runs OnShow,
    // and then the window activation, where FormActivate sees the flag.
    SaveObjectsNow = NO_Update;
    Altera();
    showModalAndCancelEdit();
}

// Shows the record without starting an insert or edit. The save and new buttons and their menu
// items are off while the dialog runs, and each then returns to the state it had before, which may
// itself have been disabled.
void TF_DetailGrid5::ConsultaRegistro(CachedQuery* MTable)
{
    MainTable = MTable;
    const bool gravaEnabled = B_Grava->isEnabled();
    const bool novoEnabled = B_Novo->isEnabled();
    const bool grava1Enabled = Grava1->isEnabled();
    const bool novo1Enabled = Novo1->isEnabled();
    for (QWidget* button : {static_cast<QWidget*>(B_Grava), static_cast<QWidget*>(B_Novo)})
        button->setEnabled(false);
    Grava1->setEnabled(false);
    Novo1->setEnabled(false);
    ShowModal();
    B_Grava->setEnabled(gravaEnabled);
    B_Novo->setEnabled(novoEnabled);
    Grava1->setEnabled(grava1Enabled);
    Novo1->setEnabled(novo1Enabled);
}

// With Pergunta the operator's answer replaces Retorno; otherwise the caller's value decides.
// ExcluiRegistro(table, false) deletes at once because Retorno defaults to 6, while a passed 7
// returns before MainTable is changed.
void TF_DetailGrid5::ExcluiRegistro(CachedQuery* MTable, bool Pergunta, int Retorno)
{
    if (Pergunta)
        Retorno = platform::operatorInteraction().confirm(tr5(IDS_0)) ? kYes : kNo;
    if (Retorno != kYes)
        return;
    MainTable = MTable;
    db::Transaction transaction(MainTable->connection(), db::Transaction::Savepoint);
    try {
        // OnCommit runs before the commit, so an error it throws also undoes the deletion. On
        // failure the transaction is rolled back first, then Cancela drops the cached deletion,
        // and the caller gets the error.
        MainTable->Delete();
        MainTable->ApplyUpdates();
        OnCommit(true);
        transaction.commit();
    } catch (...) {
        transaction.rollback();
        Cancela();
        throw;
    }
    MainTable->CommitUpdates();
}

void TF_DetailGrid5::Novo() { MainTable->Insert(); }

void TF_DetailGrid5::Altera() { MainTable->Edit(); }

// Posts the record, applies it and lets OnCommit add its own work, all in one transaction. An
// error leaves by exception after the rollback, so callers such as B_NovoClick and B_GravaClick do
// not go on to the next record or close the form.
void TF_DetailGrid5::Grava()
{
    db::Transaction transaction(MainTable->connection(), db::Transaction::Savepoint);
    try {
        MainTable->Post();
        MainTable->ApplyUpdates();
        OnCommit(false);
        transaction.commit();
    } catch (...) {
        transaction.rollback();
        try {
            Altera(); // back to editing, so the operator corrects the record
        } catch (...) {
            // nothing left to edit: the save's own error is the one to report
        }
        throw;
    }
    // Reached only after the transaction was committed, since each failure above rethrows.
    MainTable->CommitUpdates();
}

void TF_DetailGrid5::Cancela() { MainTable->CancelUpdates(); }

bool TF_DetailGrid5::ExecutaOnExit()
{
    QWidget* active = QApplication::focusWidget();
    // With no focus, or with the focus in another window, there is no value of this form to check,
    // and that counts as success.
    if (!active || active->window() != this)
        return true;
    return runExitHandling(active);
}

void TF_DetailGrid5::CliqueTitulo(QTableView* grid, int column)
{
    TF_Consult_Form5::CliqueTitulo(grid, column);
}

// --- handlers --------------------------------------------------------------------------------

void TF_DetailGrid5::B_NovoClick()
{
    if (!ExecutaOnExit())
        return;
    Grava();
    Novo();
    // The form stays open, so no show event comes; calling the handler again prepares it for the
    // next record.
    if (OnShow)
        OnShow();
}

void TF_DetailGrid5::B_GravaClick()
{
    if (!ExecutaOnExit())
        return;
    Grava();
    close();
}

void TF_DetailGrid5::B_SairClick() { close(); }

// Goes through the button because click() does nothing on a disabled one: the menu item obeys the
// button's state, and an overridden B_NovoClick is reached.
void TF_DetailGrid5::Novo1Click() { B_Novo->click(); }

void TF_DetailGrid5::Grava1Click() { B_Grava->click(); }

void TF_DetailGrid5::Sair1Click() { B_Sair->click(); }

// The focused control's exit handling comes before the check for changes, so a value just typed
// can count as one. Yes saves, No discards the cached changes, and any other answer keeps the form
// open.
bool TF_DetailGrid5::FormClose()
{
    if (!MainTable || NO_Update)
        return true;
    if (editing() && !ExecutaOnExit())
        return false;
    if (!MainTable->UpdatesPending() && !services::RegistroAlterado(MainTable))
        return true;
    switch (platform::operatorInteraction().askYesNoCancel(tr5(IDS_1))) {
    case platform::Answer::Yes:
        Grava();
        return true;
    case platform::Answer::No:
        Cancela();
        return true;
    default:
        return false;
    }
}

void TF_DetailGrid5::closeEvent(QCloseEvent* event)
{
    // Starts as false, so an error thrown in FormClose, such as a failed save after Yes, leaves
    // the form open with the record.
    bool mayClose = false;
    services::runGuarded(this, [&] { mayClose = FormClose(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace korva::forms
