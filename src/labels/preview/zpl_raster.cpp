/*
 * Turns parsed ZPL into an image, one pixel per printer dot. previewZpl parses the job, renderJob
 * stacks the drawn labels, and renderLabel sizes one label and paints its commands in order. Each
 * field is laid out unturned in its own frame with its top-left at (0, 0), and placement() gives
 * the transform that moves that frame onto the label. The sizing pass and the drawing pass use the
 * same layouts and placements, so the two have to change together.
 */
#include "labels/preview/zpl_raster.h"

#include "labels/preview/barcode_modules.h"
#include "labels/preview/text_layout.h"
#include "labels/preview/zpl_preview.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace korva::labels::preview {
namespace {

constexpr int kDefaultWidthInches = 4;
constexpr int kJobGap = 24;
// No printer prints beyond these: a job asking for more (a mistyped ^LL, a field thousands of
// inches away, a hostile job at the simulated printer) is drawn cut, never as a huge image.
constexpr double kMaxWidthInches = 8.5;
constexpr double kMaxLengthInches = 12;
constexpr int kMaxLabelsDrawn = 8;
const QColor kGap(0xc0, 0xc0, 0xc0);

double degrees(Orientation orientation)
{
    switch (orientation) {
    case Orientation::Rotated:
        return 90;
    case Orientation::Inverted:
        return 180;
    case Orientation::Bottom:
        return 270;
    case Orientation::Normal:
        break;
    }
    return 0;
}

// Maps a field's own frame onto the label. ^FO puts the turned field's top-left corner at the
// origin; ^FT turns the field about the origin, which is on its anchor line.
QTransform placement(const FieldPlacement& at, const QSizeF& size, double anchorY)
{
    const double x = at.origin.x();
    const double y = at.origin.y();
    QTransform transform;
    // QTransform applies the last call to a point first: the field moves up by anchorY, turns,
    // then goes to the origin. The field's point (0, anchorY) therefore lands on the origin at
    // every angle.
    if (at.typeset)
        return transform.translate(x, y).rotate(degrees(at.orientation)).translate(0, -anchorY);
    // Turning about (0, 0) swings the field out of its box, so each case shifts by the turned size
    // to bring the top-left back to the origin. A 100 x 20 field at (50, 30) turned 90 degrees
    // starts from (70, 30) and covers x 50 to 70 and y 30 to 130.
    switch (at.orientation) {
    case Orientation::Rotated:
        return transform.translate(x + size.height(), y).rotate(90);
    case Orientation::Inverted:
        return transform.translate(x + size.width(), y + size.height()).rotate(180);
    case Orientation::Bottom:
        return transform.translate(x, y + size.width()).rotate(270);
    case Orientation::Normal:
        break;
    }
    return transform.translate(x, y);
}

// Ink for a field: black, white for a white box, and an inversion of what lies beneath for ^FR.
void useInk(QPainter& painter, const FieldPlacement& at, bool white = false)
{
    // Difference with white ink gives white minus what is there, so black turns white and white
    // turns black. A reversed field therefore takes white ink, and its result depends on what was
    // painted before it.
    painter.setCompositionMode(at.reverse ? QPainter::CompositionMode_Difference : QPainter::CompositionMode_SourceOver);
    const QColor ink = at.reverse || white ? Qt::white : Qt::black;
    painter.setPen(ink);
    painter.setBrush(ink);
}

struct BarcodeLayout {
    BarcodePattern pattern;
    QList<QRectF> bars;
    QFont font;
    QRectF textBox;
    QSizeF size;
    double anchorY = 0; // the bottom of the bars: where ^FT places the field
};

BarcodeLayout layoutBarcode(const BarcodeCommand& code)
{
    BarcodeLayout layout;
    layout.pattern = barcodePattern(code.symbology, code.data, code.checkDigit);
    const int module = code.moduleWidth;
    // Without an interpretation line the text height and the gap are both 0, so the bars fill the
    // field. With one and a module of 2 dots, the text takes 22 dots and the gap 2.
    const double textHeight = code.interpretation ? 9.0 * module + 4 : 0;
    const double gap = code.interpretation ? module : 0;
    const double barsTop = code.interpretationAbove ? textHeight + gap : 0;
    double x = 0;
    bool bar = true;
    for (int run : std::as_const(layout.pattern.runs)) {
        // Runs alternate bar and space, beginning with a bar. In Interleaved 2 of 5 a run of 3
        // marks a wide element, whose real width comes from wideRatio: at 2.5 with a 2-dot module
        // it is 5 dots, not 6.
        const bool wide = code.symbology == Symbology::Interleaved2of5 && run == 3;
        const double width = wide ? std::round(code.wideRatio * module) : run * module;
        if (bar)
            layout.bars << QRectF(x, barsTop, width, code.height);
        x += width;
        bar = !bar;
    }
    // A pattern with an error does not take its width from its runs: 60 modules give the
    // crossed-out box in drawBarcode its width.
    if (!layout.pattern.error.isEmpty())
        x = 60.0 * module;
    layout.font = QFont(QStringLiteral("DejaVu Sans"));
    layout.font.setStyleHint(QFont::SansSerif);
    layout.font.setPixelSize(int(9 * module));
    const double textTop = code.interpretationAbove ? 0 : code.height + gap;
    layout.textBox = QRectF(0, textTop, x, textHeight);
    layout.size = QSizeF(x, code.height + gap + textHeight);
    layout.anchorY = barsTop + code.height;
    return layout;
}

void drawBox(QPainter& painter, const BoxCommand& box)
{
    const QSizeF size(box.width, box.height);
    painter.setTransform(placement(box.at, size, box.height));
    const double t = box.thickness;
    // The rounding counts in eighths of half the shorter side: 8 on a 100 x 40 box gives a radius
    // of 20, which makes the short ends half circles.
    const double radius = box.rounding / 8.0 * std::min(box.width, box.height) / 2.0;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    // Under the odd-even rule the inner rectangle cuts a hole, leaving a frame t thick. When the
    // borders meet there is no hole and the box is solid: a 200 x 3 box with thickness 3 has an
    // inner height of -3 and is drawn as a line.
    const QRectF inner(t, t, box.width - 2 * t, box.height - 2 * t);
    if (inner.width() > 0 && inner.height() > 0)
        path.addRoundedRect(inner, std::max(0.0, radius - t), std::max(0.0, radius - t));
    useInk(painter, box.at, box.white);
    painter.setPen(Qt::NoPen);
    painter.drawPath(path);
}

void drawText(QPainter& painter, const TextCommand& text)
{
    const TextLayout layout = layoutText(text);
    const QTransform field = placement(text.at, layout.size, layout.anchorY);
    useInk(painter, text.at);
    painter.setFont(layout.font);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const TextLine& line : layout.lines) {
        QTransform transform = field;
        // The scale acts before the translation, so it stretches the glyphs without moving the
        // baseline start that layoutText gave.
        transform.translate(line.baseline.x(), line.baseline.y()).scale(layout.horizontalScale, 1);
        painter.setTransform(transform);
        painter.drawText(QPointF(0, 0), line.text);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void drawBarcode(QPainter& painter, const BarcodeCommand& code, QStringList& warnings)
{
    const BarcodeLayout layout = layoutBarcode(code);
    painter.setTransform(placement(code.at, layout.size, layout.anchorY));
    useInk(painter, code.at);
    if (!layout.pattern.error.isEmpty()) {
        warnings << QStringLiteral("barcode \"%1\" not drawn: %2")
                        .arg(QString::fromUtf8(code.data), layout.pattern.error);
        const QRectF area(0, 0, layout.size.width(), code.height);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(area);
        painter.drawLine(area.topLeft(), area.bottomRight());
        painter.drawLine(area.topRight(), area.bottomLeft());
        return;
    }
    // An outline would widen the bars, so they are filled without a pen. The interpretation line
    // needs a pen again, in the colour useInk() had chosen.
    painter.setPen(Qt::NoPen);
    for (const QRectF& bar : layout.bars)
        painter.drawRect(bar);
    if (code.interpretation) {
        painter.setPen(code.at.reverse ? Qt::white : Qt::black);
        painter.setFont(layout.font);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.drawText(layout.textBox, Qt::AlignHCenter | Qt::AlignTop, layout.pattern.text);
    }
}

QSizeF graphicSize(const GraphicCommand& graphic)
{
    return QSizeF(graphic.bitmap.width() * graphic.magnificationX, graphic.bitmap.height() * graphic.magnificationY);
}

void drawGraphic(QPainter& painter, const GraphicCommand& graphic)
{
    const QSizeF size = graphicSize(graphic);
    painter.setTransform(placement(graphic.at, size, size.height()));
    useInk(painter, graphic.at);
    QImage dots = graphic.bitmap;
    // Entry 0 becomes transparent and entry 1 the ink, so unset dots leave the label untouched,
    // under ^FR as well. The conversion to ARGB32 carries that alpha into the drawing.
    dots.setColor(0, qRgba(0, 0, 0, 0));
    dots.setColor(1, painter.pen().color().rgb());
    painter.drawImage(QRectF(QPointF(0, 0), size), dots.convertToFormat(QImage::Format_ARGB32));
}

// Where a command reaches on the label, for the size of a label that does not give its own.
QRectF extent(const DrawCommand& command)
{
    if (const auto* text = std::get_if<TextCommand>(&command)) {
        const TextLayout layout = layoutText(*text);
        return placement(text->at, layout.size, layout.anchorY).mapRect(QRectF(QPointF(0, 0), layout.size));
    }
    if (const auto* box = std::get_if<BoxCommand>(&command)) {
        const QSizeF size(box->width, box->height);
        return placement(box->at, size, box->height).mapRect(QRectF(QPointF(0, 0), size));
    }
    if (const auto* graphic = std::get_if<GraphicCommand>(&command)) {
        const QSizeF size = graphicSize(*graphic);
        return placement(graphic->at, size, size.height()).mapRect(QRectF(QPointF(0, 0), size));
    }
    // Whatever is not one of the three types above must be a barcode: a new DrawCommand type needs
    // its own branch here and in renderLabel, or std::get throws.
    const auto& code = std::get<BarcodeCommand>(command);
    const BarcodeLayout layout = layoutBarcode(code);
    return placement(code.at, layout.size, layout.anchorY).mapRect(QRectF(QPointF(0, 0), layout.size));
}

QSize labelSize(const ZplLabel& label, int dpi)
{
    QRectF content;
    for (const DrawCommand& command : label.commands)
        content = content.united(extent(command));
    int width = label.width;
    if (width <= 0)
        width = std::max(kDefaultWidthInches * dpi, int(std::ceil(content.right())));
    int length = label.length;
    // The space above the content is repeated below it: content from y 30 to 400 gives 430 dots.
    // At 203 dpi a label with no commands and no sizes of its own comes out 812 x 203.
    if (length <= 0)
        length = std::max(dpi, int(std::ceil(content.bottom() + std::max(0.0, content.top()))));
    return QSize(width, length);
}

} // namespace

QImage renderLabel(const ZplLabel& label, int dpi, QStringList& warnings)
{
    const QSize asked = labelSize(label, dpi);
    // Clamped before the image is allocated, so the job's numbers cannot ask for a huge one. At
    // 203 dpi the limits are 1725 x 2436 dots.
    const QSize size(std::clamp(asked.width(), 1, int(kMaxWidthInches * dpi)),
                     std::clamp(asked.height(), 1, int(kMaxLengthInches * dpi)));
    if (size != asked)
        warnings << QStringLiteral("label of %1 x %2 dots drawn cut to %3 x %4 (no printer prints more)")
                        .arg(asked.width()).arg(asked.height()).arg(size.width()).arg(size.height());
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    for (const DrawCommand& command : label.commands) {
        // Each command sets its own transform, pen and composition mode; saving and restoring
        // keeps them from reaching the next one.
        painter.save();
        if (const auto* text = std::get_if<TextCommand>(&command))
            drawText(painter, *text);
        else if (const auto* box = std::get_if<BoxCommand>(&command))
            drawBox(painter, *box);
        else if (const auto* graphic = std::get_if<GraphicCommand>(&command))
            drawGraphic(painter, *graphic);
        else
            drawBarcode(painter, std::get<BarcodeCommand>(command), warnings);
        painter.restore();
    }
    return image;
}

QImage renderJob(const ZplJob& job, int dpi, QStringList& warnings)
{
    QList<QImage> images;
    int width = 0;
    int length = 0;
    for (const ZplLabel& label : job.labels) {
        if (images.size() == kMaxLabelsDrawn) {
            warnings << QStringLiteral("only the first %1 of the job's %2 labels drawn").arg(kMaxLabelsDrawn).arg(job.labels.size());
            break;
        }
        images << renderLabel(label, dpi, warnings);
        width = std::max(width, images.constLast().width());
        // The gap counts only between labels: three labels of 600 dots need 1848 rows.
        length += images.constLast().height() + (images.size() > 1 ? kJobGap : 0);
    }
    if (images.isEmpty())
        return {};
    if (images.size() == 1)
        return images.constFirst();
    QImage sheet(width, length, QImage::Format_RGB32);
    sheet.fill(kGap);
    sheet.setDotsPerMeterX(images.constFirst().dotsPerMeterX());
    sheet.setDotsPerMeterY(images.constFirst().dotsPerMeterY());
    QPainter painter(&sheet);
    int top = 0;
    for (const QImage& image : std::as_const(images)) {
        painter.drawImage(0, top, image);
        top += image.height() + kJobGap;
    }
    return sheet;
}

LabelPreview previewZpl(const QByteArray& job, int dpi, StoredGraphics* memory)
{
    const ZplJob parsed = parseZpl(job, memory);
    LabelPreview preview;
    // The parser's warnings come first; renderJob adds its own to the same list.
    preview.warnings = parsed.warnings;
    preview.image = renderJob(parsed, dpi, preview.warnings);
    if (preview.image.isNull())
        preview.warnings << QStringLiteral("no label (^XA ... ^XZ) in the job");
    return preview;
}

} // namespace korva::labels::preview
