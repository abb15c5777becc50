#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace korva::labels::preview {

// A bitmap from ZPL graphic data in ASCII hex: `bytesPerRow` bytes a row, `totalBytes` in all,
// with the printer's compression (G..Y and g..z repeat the next digit 1..19 and 20..400 times, ","
// ends a row with zeros, "!" with ones, ":" repeats the row before). A null image, and the reason in
// `why`, for data in another encoding (binary, Z64, B64) or sizes that do not fit.
QImage zplGraphic(const QByteArray& data, int totalBytes, int bytesPerRow, QString& why);

} // namespace korva::labels::preview
