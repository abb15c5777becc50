/*
 * Builds the frame that login dialogs share: a toolbar strip of fixed height with two buttons,
 * above an empty body widget. The body gets no layout here, so a subclass installs its own on
 * body() and also decides what the buttons do.
 */
#include "control/filter_dialog.h"

#include "services/cold_room_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korva::control {

namespace {

QPushButton* toolbarButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setMinimumWidth(services::kTouchWidth);
    // A button in a QDialog is auto-default unless told otherwise, and Enter in an edit would then
    // press it.
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral("QPushButton { color: navy; font-weight: bold; }"));
    return button;
}

} // namespace

FilterDialog::FilterDialog(QWidget* parent) : services::FormDialog(parent)
{
    auto* toolbar = new QFrame(this);
    toolbar->setObjectName(QStringLiteral("Panel_ToolBar"));
    toolbar->setFixedHeight(services::kTouchHeight + 8);
    toolbar->setAutoFillBackground(true);
    // The selector is the object name set above, which keeps the border off the buttons inside the
    // strip.
    toolbar->setStyleSheet(QStringLiteral("#Panel_ToolBar { background: white; border-bottom: 3px groove #c0c0c0; }"));
    auto* toolbarLayout = new QHBoxLayout(toolbar);
    toolbarLayout->setContentsMargins(4, 2, 4, 2);
    SpeedButton2 = toolbarButton(QStringLiteral("SpeedButton2"), tr("&OK"), toolbar);
    SpeedButton1 = toolbarButton(QStringLiteral("SpeedButton1"), tr("&Cancela"), toolbar);
    toolbarLayout->addWidget(SpeedButton2);
    toolbarLayout->addWidget(SpeedButton1);
    toolbarLayout->addStretch();

    m_body = new QWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar);
    layout->addWidget(m_body);
}

} // namespace korva::control
