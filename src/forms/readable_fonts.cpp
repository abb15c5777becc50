/*
 * Walks a widget tree and sets a larger font on each widget whose text would show below the given
 * size.
 */
#include "forms/readable_fonts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QWidget>

namespace korva::forms {
namespace {

void raise(QWidget* widget, int points)
{
    // QFontInfo gives the size actually used, also for fonts set in pixels; the 0.01 absorbs
    // rounding, so 11.995 passes as 12.
    if (QFontInfo(widget->font()).pointSizeF() >= points - 0.01)
        return;
    QFont font = widget->font();
    font.setPointSize(points);
    widget->setFont(font);
}

} // namespace

void raiseSmallFonts(QWidget* root, int points)
{
    raise(root, points);
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        raise(widget, points);
        if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->view())
            raise(combo->view(), points);
    }
}

} // namespace korva::forms
