#include "labels/preview/text_layout.h"

#include <QFontMetricsF>
#include <QStringList>

#include <functional>

namespace korva::labels::preview {
namespace {

// Printer font 0 is a condensed face; the stand-in is narrowed to look alike.
constexpr double kCondensed = 0.85;
// Fixed-cell printer fonts leave about a fifth of the cell width between characters.
constexpr double kCellAdvance = 1.2;

// The stand-in font's ascent and descent fill the printer font's cell height.
QFont standIn(const ZplFont& printerFont)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(printerFont.name == u'0');
    font.setHintingPreference(QFont::PreferNoHinting);
    constexpr int kProbe = 100;
    font.setPixelSize(kProbe);
    const double cell = QFontMetricsF(font).height() / kProbe;
    font.setPixelSize(std::max(1, int(std::lround(std::max(1, printerFont.height) / cell))));
    return font;
}

double stretch(const ZplFont& printerFont, const QFont& font)
{
    if (printerFont.name == u'0' || printerFont.name == u'@')
        return kCondensed * printerFont.width / font.pixelSize();
    const double average = QFontMetricsF(font).averageCharWidth();
    return average > 0 ? printerFont.width * kCellAdvance / average : 1.0;
}

// Words wrapped into lines no wider than `width` (a word wider than that keeps a line of its own).
QStringList wrapped(const QString& paragraph, double width, const std::function<double(const QString&)>& measure)
{
    QStringList lines;
    QString line;
    for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + u' ' + word;
        if (!line.isEmpty() && measure(candidate) > width) {
            lines << line;
            line = word;
        } else {
            line = candidate;
        }
    }
    lines << line;
    return lines;
}

} // namespace

TextLayout layoutText(const TextCommand& command)
{
    TextLayout layout;
    layout.font = standIn(command.font);
    layout.horizontalScale = stretch(command.font, layout.font);
    const QFontMetricsF metrics(layout.font);
    auto measure = [&](const QString& text) { return metrics.horizontalAdvance(text) * layout.horizontalScale; };
    const double ascent = metrics.ascent();

    if (!command.block) {
        layout.lines << TextLine{command.text, QPointF(0, ascent)};
        layout.size = QSizeF(measure(command.text), command.font.height);
        layout.anchorY = ascent;
        return layout;
    }
    const FieldBlock& block = *command.block;
    QStringList lines;
    for (const QString& paragraph : command.text.split(QStringLiteral("\\&")))
        lines << wrapped(paragraph, block.width, measure);
    const double lineHeight = command.font.height + block.lineSpacing;
    for (int i = 0; i < lines.size(); ++i) {
        // Lines past the block's last one are printed over it, as the printer does.
        const int row = std::min<int>(i, block.lines - 1);
        const double indent = i > 0 ? block.hangingIndent : 0;
        const double free = block.width - indent - measure(lines.at(i));
        double x = indent;
        if (block.justification == u'C')
            x += free / 2;
        else if (block.justification == u'R')
            x += free;
        layout.lines << TextLine{lines.at(i), QPointF(x, ascent + row * lineHeight)};
    }
    const int rows = std::min<int>(int(lines.size()), block.lines);
    layout.size = QSizeF(block.width, (rows - 1) * lineHeight + command.font.height);
    layout.anchorY = ascent + (rows - 1) * lineHeight;
    return layout;
}

} // namespace korva::labels::preview
