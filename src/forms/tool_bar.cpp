/*
 * Builds the white strip at the top of a form and the flat buttons that go on it.
 * buildToolBarStrip stacks a thin band, the toolbar and a sunken line in one panel and appends
 * that panel to the form's layout, so call it before adding the contents that belong below. The
 * returned pointers own nothing: Qt's parent chain deletes the widgets with the form.
 */
#include "forms/tool_bar.h"

#include <QFrame>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::forms {
namespace {

QFrame* whitePanel(QWidget* parent, const QString& name)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    // A plain frame does not fill its background, so without this the white set in the palette
    // would not show.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    return panel;
}

} // namespace

ToolBarStrip buildToolBarStrip(QWidget* form, QVBoxLayout* formLayout)
{
    ToolBarStrip strip;
    strip.Panel_ToolBar = whitePanel(form, QStringLiteral("Panel_ToolBar"));
    strip.Panel_ToolBar->setMinimumHeight(37);
    // The strip keeps the height its buttons need when a form is shorter than its contents.
    strip.Panel_ToolBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(strip.Panel_ToolBar);
    // With no margins or spacing, the band of 5, the toolbar of at least 30 and the line of 3 need
    // 38 pixels or more.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    strip.Panel_TopToolBar = whitePanel(strip.Panel_ToolBar, QStringLiteral("Panel_TopToolBar"));
    strip.Panel_TopToolBar->setFixedHeight(5);
    layout->addWidget(strip.Panel_TopToolBar);

    strip.ToolBar1 = new QToolBar(strip.Panel_ToolBar);
    strip.ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    strip.ToolBar1->setMinimumHeight(30);
    strip.ToolBar1->setMovable(false);
    strip.ToolBar1->setFloatable(false);
    strip.ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    strip.ToolBar1->setStyleSheet(QStringLiteral("QToolBar { background: white; border: none; }"));
    layout->addWidget(strip.ToolBar1);

    strip.Bevel_Panel = new QFrame(strip.Panel_ToolBar);
    strip.Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    strip.Bevel_Panel->setFrameShape(QFrame::HLine);
    strip.Bevel_Panel->setFrameShadow(QFrame::Sunken);
    strip.Bevel_Panel->setFixedHeight(3);
    layout->addWidget(strip.Bevel_Panel);

    formLayout->addWidget(strip.Panel_ToolBar);
    return strip;
}

QToolButton* makeSpeedButton(QToolBar* toolBar, const QString& objectName, const QString& caption,
                             const QString& hint, int width)
{
    auto* button = new QToolButton(toolBar);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    // A click therefore leaves the focus in the field being edited, and the click handler itself
    // must run that field's exit handling.
    button->setFocusPolicy(Qt::NoFocus); // speed buttons never take the focus
    // Set on the button because the toolbar's own style reaches the buttons it makes for actions,
    // not widgets handed to it.
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QFont font = button->font();
    font.setBold(true);
    font.setPixelSize(11);
    button->setFont(font);
    // Navy while it can be pressed; a disabled button keeps the style's greyed caption.
    QPalette palette = button->palette();
    // Setting the colour without naming a group would turn the disabled caption navy too.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::ButtonText, QColor(0x00, 0x00, 0x80));
    button->setPalette(palette);
    // At least the form's width, wider when the cold-room font needs it: a caption is never cut.
    if (width > 0)
        button->setMinimumWidth(width);
    return button;
}

QToolButton* addSpeedButton(QToolBar* toolBar, const QString& objectName, const QString& caption,
                            const QString& hint, int width)
{
    QToolButton* button = makeSpeedButton(toolBar, objectName, caption, hint, width);
    // The toolbar places the button and becomes responsible for deleting it.
    toolBar->addWidget(button);
    return button;
}

} // namespace korva::forms
