#pragma once

#include "forms/tool_bar.h"

#include "services/form_dialog.h"

class QVBoxLayout;

namespace korva::forms {

class KeyPreview;

// The base of every plain screen: the white toolbar strip across the top, the screen's own
// controls below it in `clientArea()`.
class TF_Global_Form5 : public services::FormDialog {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);

    // Shows the form modally; returns the dialog result.
    int ShowModal() { return exec(); }
    QWidget* clientArea() const { return m_clientArea; }

    QFrame* Panel_ToolBar = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QFrame* Panel_TopToolBar = nullptr;
    QToolBar* ToolBar1 = nullptr;

protected:
    // The form sees every key of its window first (key preview); true swallows the key.
    virtual bool previewKey(QKeyEvent* event);
    void enableKeyPreview();
    // Appends a speed button to the strip.
    QToolButton* addToolButton(const QString& objectName, const QString& caption,
                               const QString& hint = {}, int width = 0);

private:
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_clientArea = nullptr;
    KeyPreview* m_keyPreview = nullptr;
};

} // namespace korva::forms
