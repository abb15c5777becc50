#pragma once

#include "labels/preview/zpl_commands.h"

#include <QImage>
#include <QStringList>

namespace korva::labels::preview {

// Draws one label on a white image, one pixel per printer dot. A label without ^PW is 4 inches
// wide (wider when its content is); one without ^LL is as long as its content plus its top margin,
// at least an inch. Text is drawn in a sans-serif font scaled to the field's font size: an
// approximation of the printer's fonts. Barcodes are drawn module by module at the ^BY width.
// Needs a QGuiApplication (fonts).
QImage renderLabel(const ZplLabel& label, int dpi, QStringList& warnings);

// The labels of a job one under the other, a grey band between them; a null image when the job
// holds no label.
QImage renderJob(const ZplJob& job, int dpi, QStringList& warnings);

// A job's preview: the image and what could not be drawn.
struct LabelPreview {
    QImage image;
    QStringList warnings;
};
// `memory`: the printer's stored graphics, as parseZpl takes them.
LabelPreview previewZpl(const QByteArray& job, int dpi, StoredGraphics* memory = nullptr);

} // namespace korva::labels::preview
