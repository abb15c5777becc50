#pragma once

#include "services/form_dialog.h"

class QFrame;
class QToolBar;
class QToolButton;

namespace korva::forms {

class KeyPreview;

// Small modal dialogs with "&OK" and "&Cancela": both first run the exit handling of the active
// control and leave the dialog open when it refuses or fails. Enter moves to the next control
// (memos included); grids move to their next column.
class TFilter5 : public services::FormDialog {
    Q_OBJECT
public:
    explicit TFilter5(QWidget* parent = nullptr);

    int ShowModal() { return exec(); }
    QWidget* clientArea() const { return m_clientArea; }

    QFrame* Panel_ToolBar = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QFrame* Panel_TopToolBar = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* SpeedButton2 = nullptr; // "&OK"
    QToolButton* SpeedButton1 = nullptr; // "&Cancela"

    virtual void SpeedButton2Click();
    virtual void SpeedButton1Click();

private:
    bool previewKey(QKeyEvent* event);
    void finishWith(int result);

    QWidget* m_clientArea = nullptr;
};

} // namespace korva::forms
