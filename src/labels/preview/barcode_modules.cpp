/*
 * Encodes barcode data with zint and reduces the first symbol row to run lengths that alternate
 * between bar and space, starting with a bar. The symbology selects zint's type and input mode,
 * and the encoded modules are then scanned from left to right. Empty data or a failed encoding
 * returns a pattern with only its error set.
 */
#include "labels/preview/barcode_modules.h"

#include <zint.h>

#include <memory>

namespace korva::labels::preview {
namespace {

using Symbol = std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)>;

int zintSymbology(Symbology symbology)
{
    switch (symbology) {
    case Symbology::Gs1_128:
        return BARCODE_GS1_128;
    case Symbology::Ean13:
        return BARCODE_EANX;
    case Symbology::Interleaved2of5:
        return BARCODE_C25INTER;
    case Symbology::Code128:
        break;
    }
    return BARCODE_CODE128;
}

bool moduleSet(const zint_symbol& symbol, int column)
{
    // Modules are packed eight to a byte, lowest bit first: column 10 is bit 2 of byte 1.
    return (symbol.encoded_data[0][column >> 3] >> (column & 7)) & 1;
}

int encode(zint_symbol& symbol, const QByteArray& data)
{
    return ZBarcode_Encode(&symbol, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
}

} // namespace

BarcodePattern barcodePattern(Symbology symbology, const QByteArray& data, bool checkDigit)
{
    BarcodePattern pattern;
    if (data.isEmpty()) {
        pattern.error = QStringLiteral("no data");
        return pattern;
    }
    Symbol symbol(ZBarcode_Create(), &ZBarcode_Delete);
    symbol->symbology = zintSymbology(symbology);
    symbol->input_mode = symbology == Symbology::Gs1_128 ? GS1_MODE : DATA_MODE;
    if (symbology == Symbology::Interleaved2of5 && checkDigit)
        symbol->option_2 = 1;
    int result = encode(*symbol, data);
    // GS1 data that fails zint's content checks gets a second try without them. The clear drops
    // the first attempt's output before the symbol is reused.
    if (result >= ZINT_ERROR && symbology == Symbology::Gs1_128) {
        ZBarcode_Clear(symbol.get());
        symbol->input_mode = GS1_MODE | GS1NOCHECK_MODE;
        result = encode(*symbol, data);
    }
    if (result >= ZINT_ERROR) {
        pattern.error = QString::fromUtf8(symbol->errtxt);
        return pattern;
    }
    bool bar = true;
    int run = 0;
    // Modules 0 0 1 1 0 1 give the runs 2, 1, 1. A trailing space is dropped after the loop, so
    // the last run is a bar too.
    for (int column = 0; column < symbol->width; ++column) {
        const bool set = moduleSet(*symbol, column);
        if (pattern.runs.isEmpty() && run == 0 && !set)
            continue; // leading space
        if (set == bar) {
            ++run;
            continue;
        }
        pattern.runs << run;
        bar = set;
        run = 1;
    }
    if (run > 0 && bar)
        pattern.runs << run;
    pattern.text = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
    return pattern;
}

} // namespace korva::labels::preview
