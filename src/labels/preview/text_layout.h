#pragma once

#include "labels/preview/zpl_commands.h"

#include <QFont>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

namespace korva::labels::preview {

struct TextLine {
    QString text;
    QPointF baseline; // left end of the baseline, in the field's own unturned frame
};

// A text field laid out in its own frame: (0, 0) is the top-left corner of the field, x to the
// right of the reading direction. Glyphs are drawn with `font` stretched by `horizontalScale`.
struct TextLayout {
    QFont font;
    double horizontalScale = 1;
    QList<TextLine> lines;
    QSizeF size;
    double anchorY = 0; // the last line's baseline: where ^FT places the field
};

// The font standing in for a printer font of that cell size: a sans-serif font whose em is the
// cell height (bold for the scalable font 0), stretched to the cell width.
TextLayout layoutText(const TextCommand& command);

} // namespace korva::labels::preview
