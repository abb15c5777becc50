/*
 * Adds one way out to the plain screens: button, menu entry and Esc all end in the virtual
 * B_SairClick. It also handles Enter as a move between controls and lets descendants place their
 * buttons before the exit button.
 */
#include "forms/tf_single_form5.h"

#include "forms/key_preview.h"
#include "forms/tool_bar.h"
#include "services/exception_handler.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace korva::forms {

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent)
{
    setSizeGripEnabled(true);
    B_Sair = addToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                           QStringLiteral("Fechar a tela"));
    services::connectGuarded(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    Sair1->setShortcutContext(Qt::WindowShortcut);
    addAction(Sair1); // the shortcut works anywhere on the form
    services::connectGuarded(Sair1, &QAction::triggered, this, [this] { Sair1Click(); });

    enableKeyPreview();
    // During construction this runs the version of this class, not an override; a descendant has
    // to call its own creation step itself.
    FormCreate();
}

// Brings the screens already open up to date (layout and painting) before this one is built.
// No nested event loop here: timers and device events must not run inside a constructor.
void TF_Single_Form5::FormCreate()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

// A descendant that overrides this changes the button, the menu entry and Esc together.
void TF_Single_Form5::B_SairClick() { close(); }

// Clicking the button instead of closing directly keeps the guarded path, and a disabled button
// blocks Esc as well.
void TF_Single_Form5::Sair1Click() { B_Sair->click(); }

bool TF_Single_Form5::previewKey(QKeyEvent* event)
{
    return isEnterKey(event) && handleEnterKey(this, true);
}

void TF_Single_Form5::contextMenuEvent(QContextMenuEvent* event)
{
    PopupMenu3->exec(event->globalPos());
}

// Finds the tool bar action that wraps B_Sair, because insertWidget takes an action as its
// position. Adding A and then B gives A, B, B_Sair. If the action is not found, the null position
// appends the button at the end.
QToolButton* TF_Single_Form5::insertToolButton(const QString& objectName, const QString& caption,
                                               const QString& hint)
{
    QToolButton* button = makeSpeedButton(ToolBar1, objectName, caption, hint);
    QAction* sair = nullptr;
    for (QAction* action : ToolBar1->actions())
        if (ToolBar1->widgetForAction(action) == B_Sair)
            sair = action;
    ToolBar1->insertWidget(sair, button);
    return button;
}

} // namespace korva::forms
