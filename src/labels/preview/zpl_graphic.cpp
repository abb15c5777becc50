/*
 * Expands ZPL's compressed hex digits into a one-bit image. The sizes are checked first, because
 * the expansion relies on a positive row length and on products that fit an int. The expansion
 * then returns exactly the number of digits those sizes call for, which the row copy into the
 * image depends on.
 */
#include "labels/preview/zpl_graphic.h"

#include <cstring>

namespace korva::labels::preview {
namespace {

constexpr int kMaxBytes = 16 * 1024 * 1024;

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

int repeatCount(char c)
{
    if (c >= 'G' && c <= 'Y')
        return c - 'G' + 1;
    if (c >= 'g' && c <= 'z')
        return (c - 'g' + 1) * 20;
    return 0;
}

// The hex digits of every row, the compression expanded.
QByteArray expanded(const QByteArray& data, int digitsPerRow, int rows)
{
    QByteArray digits;
    QByteArray row;
    QByteArray previous(digitsPerRow, '0');
    int repeat = 0;
    auto endRow = [&](char fill) {
        row = row.leftJustified(digitsPerRow, fill, true);
        digits += row;
        previous = row;
        row.clear();
    };
    for (char c : data) {
        if (digits.size() >= digitsPerRow * rows)
            break;
        if (const int count = repeatCount(c)) {
            // Counts add up until a digit uses them: in "hJF", h is 40 and J is 4, giving 44 times
            // F.
            repeat += count;
        } else if (isHex(c)) {
            row += QByteArray(std::max(1, repeat), c);
            repeat = 0;
            while (row.size() >= digitsPerRow) {
                // One run may span several rows, so what exceeds this row is carried into the
                // next.
                const QByteArray rest = row.mid(digitsPerRow);
                row.truncate(digitsPerRow);
                endRow('0');
                row = rest;
            }
        } else if (c == ',') {
            endRow('0');
        } else if (c == '!') {
            endRow('F');
        } else if (c == ':') {
            // An unfinished row is closed first and then becomes the row that is repeated.
            if (!row.isEmpty())
                endRow('0');
            digits += previous;
        }
    }
    if (!row.isEmpty())
        endRow('0');
    // Short data is padded with white and a run past the last row is cut off.
    return digits.leftJustified(digitsPerRow * rows, '0', true);
}

} // namespace

QImage zplGraphic(const QByteArray& data, int totalBytes, int bytesPerRow, QString& why)
{
    const QByteArray trimmed = data.trimmed();
    // Must come before the expansion, where ":" would mean a repeated row.
    if (trimmed.startsWith(":Z64:") || trimmed.startsWith(":B64:")) {
        why = QStringLiteral("Z64/B64 graphic data not drawn");
        return {};
    }
    if (bytesPerRow <= 0 || totalBytes <= 0 || totalBytes > kMaxBytes || totalBytes % bytesPerRow != 0) {
        why = QStringLiteral("graphic of %1 bytes in rows of %2 not drawn").arg(totalBytes).arg(bytesPerRow);
        return {};
    }
    const int rows = totalBytes / bytesPerRow;
    const QByteArray digits = expanded(trimmed, bytesPerRow * 2, rows);
    const QByteArray bytes = QByteArray::fromHex(digits);
    QImage bitmap(bytesPerRow * 8, rows, QImage::Format_Mono);
    bitmap.setColor(0, qRgb(255, 255, 255));
    bitmap.setColor(1, qRgb(0, 0, 0));
    // Copied row by row because QImage aligns its scan lines to 32 bits, while the rows in `bytes`
    // are packed.
    for (int y = 0; y < rows; ++y)
        std::memcpy(bitmap.scanLine(y), bytes.constData() + y * bytesPerRow, size_t(bytesPerRow));
    return bitmap;
}

} // namespace korva::labels::preview
