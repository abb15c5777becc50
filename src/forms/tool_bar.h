#pragma once

#include <QString>

class QFrame;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace korva::forms {

// The white toolbar strip across the top of every base form: `Panel_ToolBar` holding
// `Panel_TopToolBar`, `ToolBar1` and the bottom line `Bevel_Panel`.
struct ToolBarStrip {
    QFrame* Panel_ToolBar = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QFrame* Panel_TopToolBar = nullptr;
    QToolBar* ToolBar1 = nullptr;
};

ToolBarStrip buildToolBarStrip(QWidget* form, QVBoxLayout* formLayout);

// A flat speed button of the strip: bold navy caption under its glyph. A width of 0 fits the
// caption. makeSpeedButton leaves placing it to the caller.
QToolButton* makeSpeedButton(QToolBar* toolBar, const QString& objectName, const QString& caption,
                             const QString& hint = {}, int width = 0);
QToolButton* addSpeedButton(QToolBar* toolBar, const QString& objectName, const QString& caption,
                            const QString& hint = {}, int width = 0);

} // namespace korva::forms
