#pragma once

#include <QAbstractItemView>
#include "services/form_dialog.h"
#include <array>
#include <functional>

class QAction;
class QFrame;
class QKeyEvent;
class QMenu;
class QTableView;
class QToolBar;
class QToolButton;

namespace korva::forms {

class CachedQuery;

// The saved state of one control switched off for a read-only display. Entry 0 of the table
// keeps only the form's show handler.
struct TSavedObject {
    QObject* SavedObject = nullptr;
    QString SavedClass;
    bool Enabled = false;
    bool ReadOnly = false;
    QAbstractItemView::EditTriggers EditTriggers; // a grid's own triggers, given back with ReadOnly
    std::function<void()> OnShow;
    std::function<void()> OnEnter;
    std::function<void()> OnExit;
    std::function<void(QKeyEvent*)> OnKeyDown;
};
using TSavedObjects = std::array<TSavedObject, 513>;

// The base of record-editing screens: inserts, changes, views and deletes the current record of
// a cached query, saving inside a database transaction; asks before deleting and before closing
// with unsaved changes. The user's insert/update/delete restrictions come from the server.
class TF_DetailGrid5 : public services::FormDialog {
    Q_OBJECT
public:
    // The answer of a Yes/No question as the callers pass it (6 = Yes).
    static constexpr int kYes = 6;
    static constexpr int kNo = 7;

    explicit TF_DetailGrid5(QWidget* parent = nullptr);
    ~TF_DetailGrid5() override;

    int ShowModal() { return exec(); }
    QWidget* clientArea() const { return m_clientArea; }

    QFrame* Panel_ToolBar = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QFrame* Panel_TopToolBar = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* B_Novo = nullptr;
    QToolButton* B_Grava = nullptr;
    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Novo1 = nullptr;
    QAction* Grava1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Sair1 = nullptr;
    // Grid menu of descendants; the base gives its items no handler.
    QMenu* PopupMenu2 = nullptr;
    QAction* Adiciona1 = nullptr;
    QAction* Modifica1 = nullptr;
    QAction* Exclui1 = nullptr;

    TSavedObjects SavedObjects;
    int SavedObjectsCount = 0;
    bool SaveObjectsNow = false;
    CachedQuery* MainTable = nullptr;
    QWidget* FirstTabField = nullptr;
    // Runs inside the transaction after the changes were applied: true after a deletion.
    std::function<void(bool deleted)> OnCommit;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    // The form's show handler; set aside while the form is read-only.
    std::function<void()> OnShow;

    // Record operations; the first three show the form modally.
    void NovoRegistro(CachedQuery* MTable);
    void AlteraRegistro(CachedQuery* MTable);
    void ConsultaRegistro(CachedQuery* MTable);
    void ExcluiRegistro(CachedQuery* MTable, bool Pergunta, int Retorno = kYes);
    void Novo();
    void Altera();
    void Grava();
    void Cancela();
    // Runs the exit handling of the focused control now and keeps the focus there. False when
    // the control refused its value; an error of its handler propagates.
    bool ExecutaOnExit();
    // Sorts the grid's query by the clicked column, replacing a previous sort.
    static void CliqueTitulo(QTableView* grid, int column);

    virtual void B_NovoClick();
    virtual void B_GravaClick();
    virtual void B_SairClick();
    void Novo1Click();
    void Grava1Click();
    void Sair1Click();

protected:
    // Descendants with creation or show steps of their own call these first. FormCreate runs in
    // the constructor; a descendant designates FirstTabField when it builds its controls.
    virtual void FormCreate();
    virtual void FormShow();
    void FormActivate();
    // False keeps the form open.
    bool FormClose();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildToolBar();
    void buildMenus();
    void retranslateUi();
    void readRestrictions();
    void restoreSavedObjects();
    void saveObject(QObject* object, const QString& className);
    void showModalAndCancelEdit();
    bool editing() const;

    QWidget* m_clientArea = nullptr;
};

} // namespace korva::forms
