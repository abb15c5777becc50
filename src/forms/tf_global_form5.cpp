/*
 * Builds the common frame of a screen, with the toolbar strip above a client area that takes the
 * remaining height, and offers derived forms buttons and an optional key preview.
 */
#include "forms/tf_global_form5.h"

#include "forms/key_preview.h"

#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::forms {

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : services::FormDialog(parent)
{
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    const ToolBarStrip strip = buildToolBarStrip(this, m_layout);
    Panel_ToolBar = strip.Panel_ToolBar;
    Bevel_Panel = strip.Bevel_Panel;
    Panel_TopToolBar = strip.Panel_TopToolBar;
    ToolBar1 = strip.ToolBar1;
    m_clientArea = new QWidget(this);
    m_clientArea->setObjectName(QStringLiteral("ClientArea"));
    m_layout->addWidget(m_clientArea, 1);
}

// The base swallows no key. An override is asked only after the derived form has called
// enableKeyPreview, which the constructor does not do.
bool TF_Global_Form5::previewKey(QKeyEvent*) { return false; }

void TF_Global_Form5::enableKeyPreview()
{
    // Repeated calls keep the one filter; a second would offer each key to previewKey twice.
    if (!m_keyPreview)
        m_keyPreview = new KeyPreview(this, [this](QKeyEvent* event) { return previewKey(event); });
}

QToolButton* TF_Global_Form5::addToolButton(const QString& objectName, const QString& caption,
                                            const QString& hint, int width)
{
    return addSpeedButton(ToolBar1, objectName, caption, hint, width);
}

} // namespace korva::forms
