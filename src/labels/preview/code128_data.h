#pragma once

#include "labels/preview/zpl_commands.h"

#include <QByteArray>
#include <QStringList>

namespace korva::labels::preview {

// Code 128 field data as the barcode library takes it.
struct Code128Data {
    Symbology symbology = Symbology::Code128;
    QByteArray data; // plain bytes, or "[AI]value[AI]value..." for GS1-128
};

// Reads ^BC field data in the given mode (N, U, A or D). In mode N the invocation codes ">x" choose
// subsets and functions: the subsets are left to the barcode library, "><" is ">", ">=" is "~",
// and data that starts with the FNC1 code ">8" is GS1-128, whose application identifiers are
// split at the FNC1 codes and at the end of the fixed-length ones. Mode D is GS1-128 from digits or
// from "(AI)value" text. Data that does not read as GS1 is drawn as plain Code 128, with a warning.
Code128Data code128Data(const QByteArray& fieldData, char mode, QStringList& warnings);

// "[AI]value..." from GS1 element strings separated by FNC1 (given as the byte 0x1D); empty when the
// data does not split into application identifiers.
QByteArray gs1Bracketed(const QByteArray& elementString);

} // namespace korva::labels::preview
