#pragma once

#include "labels/preview/zpl_commands.h"

#include <QList>
#include <QString>

namespace korva::labels::preview {

// The bars of a linear barcode as the barcode library encodes them: run lengths in modules,
// alternately bar and space, starting with a bar; the human-readable text; or why it failed.
struct BarcodePattern {
    QList<int> runs;
    QString text;
    QString error; // empty when encoded
};

BarcodePattern barcodePattern(Symbology symbology, const QByteArray& data, bool checkDigit);

} // namespace korva::labels::preview
