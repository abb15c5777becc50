/*
 * Provides the frame of a filter dialog: OK and Cancel buttons above a client area. Both buttons
 * go through finishWith, which lets the focused control run its exit handling before the dialog
 * closes with its result. Enter does not confirm the dialog but moves between controls.
 */
#include "forms/tfilter5.h"

#include "forms/exit_handling.h"
#include "forms/key_preview.h"
#include "forms/tool_bar.h"
#include "services/exception_handler.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::forms {

TFilter5::TFilter5(QWidget* parent) : services::FormDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const ToolBarStrip strip = buildToolBarStrip(this, layout);
    Panel_ToolBar = strip.Panel_ToolBar;
    Bevel_Panel = strip.Bevel_Panel;
    Panel_TopToolBar = strip.Panel_TopToolBar;
    ToolBar1 = strip.ToolBar1;
    SpeedButton2 = addSpeedButton(ToolBar1, QStringLiteral("SpeedButton2"), QStringLiteral("&OK"), {}, 76);
    SpeedButton1 = addSpeedButton(ToolBar1, QStringLiteral("SpeedButton1"), QStringLiteral("&Cancela"), {}, 76);
    m_clientArea = new QWidget(this);
    m_clientArea->setObjectName(QStringLiteral("ClientArea"));
    layout->addWidget(m_clientArea, 1);
    services::connectGuarded(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    services::connectGuarded(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    new KeyPreview(this, [this](QKeyEvent* event) { return previewKey(event); });
}

// The active control's exit handling runs first; a refusal returns, a failure propagates to the
// guarded click, and in both cases the dialog stays open with no result.
void TFilter5::finishWith(int result)
{
    QWidget* active = QApplication::focusWidget();
    if (active && active->window() == this && !runExitHandling(active))
        return;
    // Closes the dialog and makes the result the return value of exec.
    done(result);
}

void TFilter5::SpeedButton2Click() { finishWith(QDialog::Accepted); }

void TFilter5::SpeedButton1Click() { finishWith(QDialog::Rejected); }

// Returns true when the key has been used up. Keys other than Enter, and Enter while the focus is
// outside this dialog, are passed on.
bool TFilter5::previewKey(QKeyEvent* event)
{
    if (!isEnterKey(event))
        return false;
    QWidget* active = QApplication::focusWidget();
    if (!active || active->window() != this)
        return false;
    // Item views go to the shared Enter handling, whose answer decides whether the key is used up.
    if (qobject_cast<QAbstractItemView*>(active))
        return handleEnterKey(this, false);
    try {
        focusNextControl(this, active);
    } catch (...) {
        // A failure while moving the focus is ignored here.
    }
    // Enter counts as used even if the focus could not be moved, so it has no further effect in
    // the dialog.
    return true;
}

} // namespace korva::forms
