#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace korva::labels::preview {

// How a field is turned: N, R (90° clockwise), I (180°), B (270°).
enum class Orientation { Normal, Rotated, Inverted, Bottom };

// Where a field goes, in dots from the label's top-left corner (label home already added).
// `typeset`: the origin is the text's baseline or the barcode's bottom (^FT) rather than the
// field's top-left corner (^FO).
struct FieldPlacement {
    QPoint origin;
    bool typeset = false;
    Orientation orientation = Orientation::Normal;
    bool reverse = false; // ^FR: drawn inverting what lies beneath
};

// A font as ^A or ^CF name it: its name (0, A..Z, @ for a stored font) and cell size in dots.
struct ZplFont {
    QChar name = u'A';
    int height = 9;
    int width = 5;
};

// ^FB: text wrapped into a block of `width` dots and at most `lines` lines.
struct FieldBlock {
    int width = 0;
    int lines = 1;
    int lineSpacing = 0;
    QChar justification = u'L'; // L, C, R or J
    int hangingIndent = 0;
};

struct TextCommand {
    FieldPlacement at;
    ZplFont font;
    std::optional<FieldBlock> block;
    QString text;
};

// ^GB: a box, or a line when one side is no larger than the thickness.
struct BoxCommand {
    FieldPlacement at;
    int width = 1;
    int height = 1;
    int thickness = 1;
    bool white = false;
    int rounding = 0; // 0..8
};

enum class Symbology { Code128, Gs1_128, Ean13, Interleaved2of5 };

struct BarcodeCommand {
    FieldPlacement at;
    Symbology symbology = Symbology::Code128;
    // The data as the barcode library takes it: plain bytes, or "[AI]value..." for GS1-128.
    QByteArray data;
    int moduleWidth = 2;      // ^BY
    double wideRatio = 3.0;   // ^BY
    int height = 10;          // dots
    bool interpretation = true;
    bool interpretationAbove = false;
    bool checkDigit = false;  // mod 10 check digit (interleaved 2 of 5)
};

// ^GF, or a stored graphic recalled by ^XG: a bitmap of dots (black where set), magnified.
struct GraphicCommand {
    FieldPlacement at;
    QImage bitmap; // QImage::Format_Mono, 1 = black
    int magnificationX = 1;
    int magnificationY = 1;
};

using DrawCommand = std::variant<TextCommand, BoxCommand, BarcodeCommand, GraphicCommand>;

// The printer's memory for graphics downloaded with ~DG, by name ("LOGO.GRF"), kept from one job to
// the next by whoever reads them.
using StoredGraphics = QHash<QString, QImage>;

// One label (^XA..^XZ). Width and length are 0 when the label does not set them.
struct ZplLabel {
    int width = 0;
    int length = 0;
    QList<DrawCommand> commands;
};

// A print job read as ZPL: its labels in order, and what the preview could not draw.
struct ZplJob {
    QList<ZplLabel> labels;
    QStringList warnings;
};

} // namespace korva::labels::preview
