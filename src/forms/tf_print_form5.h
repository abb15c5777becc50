#pragma once

#include "forms/tf_preview.h"

#include "services/form_dialog.h"
#include <functional>

class QFrame;
class QPrinter;
class QToolBar;
class QToolButton;

namespace korva::forms {

// The base of report forms: "&Visualiza", "&Imprime" and "&Sair". The derived form gives the
// view and print buttons their actions in `EventoVisualizaFilho` and `EventoImprimeFilho`; the
// base runs them guarded, so that a second click while a report runs is ignored. Enter moves to
// the next control (grids move to their next column, memos keep the key).
class TF_Print_Form5 : public services::FormDialog {
    Q_OBJECT
public:
    using ButtonAction = std::function<void(QObject* sender)>;

    explicit TF_Print_Form5(QWidget* parent = nullptr);
    ~TF_Print_Form5() override;

    int ShowModal() { return exec(); }
    QWidget* clientArea() const { return m_clientArea; }

    QFrame* Panel_ToolBar = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QFrame* Panel_TopToolBar = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* B_Visualiza = nullptr;
    QToolButton* B_Imprime = nullptr;
    QToolButton* B_Sair = nullptr;

    bool BotaoClicado = false;
    ButtonAction EventoVisualizaFilho;
    ButtonAction EventoImprimeFilho;

    // The print set-up (page numbers): shows the dialog; false when cancelled.
    bool PrintDialog1();
    QPrinter* printer() const { return m_printer.get(); }

    // Shows the report in a preview window of its own, released afterwards.
    static void Preview(QObject* Sender, TF_Preview::Report Report);

    virtual void B_SairClick();

protected:
    virtual void FormCreate();
    // The guarded action of the view and print buttons.
    void BotaoProtegido(QObject* sender, const ButtonAction& action);

private:
    QWidget* m_clientArea = nullptr;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace korva::forms
