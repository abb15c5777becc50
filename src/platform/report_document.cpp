/*
 * Lays out a report in millimetres and paints it on a paged Qt device, such as a PDF file. Bands
 * collect items as data; nothing is measured or drawn until render sets the device's page layout,
 * lets paginate assign body bands to pages, and paints header, body and footer on each. Measuring
 * and painting share bandHeight and wrappedHeightMm on the same device, so the page breaks match
 * what is painted.
 */
#include "platform/report_document.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <stdexcept>

namespace korva::platform {

namespace {

constexpr qreal kMillimetresPerInch = 25.4;

// At 300 dpi, 25.4 mm becomes 300 pixels. The vertical resolution scales widths and heights alike.
qreal toPixels(qreal mm, const QPaintDevice& device)
{
    return mm * device.logicalDpiY() / kMillimetresPerInch;
}

qreal toMillimetres(qreal pixels, const QPaintDevice& device)
{
    return pixels * kMillimetresPerInch / device.logicalDpiY();
}

QRectF toPixels(const QRectF& mm, qreal topMm, const QPaintDevice& device)
{
    return {toPixels(mm.x(), device), toPixels(mm.y() + topMm, device), toPixels(mm.width(), device),
            toPixels(mm.height(), device)};
}

// The 1e9 height keeps the measuring rectangle from limiting the number of lines, so only the
// width shapes the text. The item's own height acts as a minimum; wrappedText passes 0, which
// leaves the measured height.
qreal wrappedHeightMm(const ReportBand::Item& item, const QPaintDevice& device)
{
    const QFontMetricsF metrics(item.font, const_cast<QPaintDevice*>(&device));
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, toPixels(item.rect.width(), device), 1e9),
                                               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, item.text);
    return qMax(item.rect.height(), toMillimetres(bounds.height(), device));
}

} // namespace

ReportBand& ReportBand::text(const QRectF& rectMm, const QString& text, const QFont& font, Qt::Alignment alignment)
{
    m_items.append({Item::Kind::Text, rectMm, text, font, alignment, {}});
    return *this;
}

ReportBand& ReportBand::wrappedText(qreal xMm, qreal yMm, qreal widthMm, const QString& text, const QFont& font)
{
    m_items.append({Item::Kind::WrappedText, QRectF(xMm, yMm, widthMm, 0), text, font,
                    Qt::AlignLeft | Qt::AlignTop, {}});
    return *this;
}

ReportBand& ReportBand::image(const QRectF& rectMm, const QImage& image)
{
    m_items.append({Item::Kind::Image, rectMm, {}, {}, {}, image});
    return *this;
}

ReportBand& ReportBand::rule(qreal yMm, qreal x1Mm, qreal x2Mm)
{
    m_items.append({Item::Kind::Rule, QRectF(x1Mm, yMm, x2Mm - x1Mm, 0), {}, {}, {}, {}});
    return *this;
}

ReportDocument::ReportDocument(QString title) : m_title(std::move(title)) {}

qreal ReportDocument::contentWidthMm() const
{
    return m_pageSize.size(QPageSize::Millimeter).width() - m_margins.left() - m_margins.right();
}

// The declared height is a minimum: an item at y 20 that is 15 high stretches a band declared as
// 30 to 35.
qreal ReportDocument::bandHeight(const ReportBand& band, const QPaintDevice& device) const
{
    qreal height = band.declaredHeight();
    for (const auto& item : band.items()) {
        const qreal itemHeight = item.kind == ReportBand::Item::Kind::WrappedText ? wrappedHeightMm(item, device)
                                                                                 : item.rect.height();
        height = qMax(height, item.rect.y() + itemHeight);
    }
    return height;
}

QList<QList<int>> ReportDocument::paginate(const QPaintDevice& device) const
{
    const qreal pageHeight = m_pageSize.size(QPageSize::Millimeter).height() - m_margins.top() - m_margins.bottom();
    // The page count is not known yet, so the footer is measured as built for page 1 of 1; its
    // height should not depend on the numbers.
    const qreal footerHeight = m_footer ? bandHeight(m_footer(1, 1), device) : 0;
    const qreal available = pageHeight - bandHeight(m_header, device) - footerHeight;

    // Starting with one page lets a report without body bands still print its header and footer,
    // and keeps the page count at 1 or more.
    QList<QList<int>> pages(1);
    qreal used = 0;
    for (int index = 0; index < m_body.size(); ++index) {
        const qreal height = bandHeight(m_body[index], device);
        // With 200 mm available, bands of 120, 60 and 40 fill the first page to 180 and send the
        // third to a new one. The empty-page test gives a band taller than the available height a
        // page without a blank one before it.
        if (used + height > available && !pages.last().isEmpty()) {
            pages.append(QList<int>());
            used = 0;
        }
        pages.last().append(index);
        used += height;
    }
    return pages;
}

void ReportDocument::paintBand(QPainter& painter, const ReportBand& band, qreal topMm,
                               const QPaintDevice& device) const
{
    for (const auto& item : band.items()) {
        switch (item.kind) {
        case ReportBand::Item::Kind::Text:
            painter.setFont(item.font);
            painter.drawText(toPixels(item.rect, topMm, device), int(item.alignment), item.text);
            break;
        case ReportBand::Item::Kind::WrappedText: {
            QRectF rect = item.rect;
            rect.setHeight(wrappedHeightMm(item, device));
            painter.setFont(item.font);
            painter.drawText(toPixels(rect, topMm, device), int(item.alignment) | Qt::TextWordWrap, item.text);
            break;
        }
        case ReportBand::Item::Kind::Image: {
            if (item.image.isNull())
                break;
            const QRectF target = toPixels(item.rect, topMm, device);
            // A 200 x 100 image in a 300 x 300 pixel target is drawn 300 x 150, against the
            // top-left corner.
            const QSizeF size = QSizeF(item.image.size()).scaled(target.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(target.topLeft(), size), item.image);
            break;
        }
        case ReportBand::Item::Kind::Rule: {
            const QRectF rect = toPixels(item.rect, topMm, device);
            painter.drawLine(rect.topLeft(), rect.topRight());
            break;
        }
        }
    }
}

int ReportDocument::render(QPagedPaintDevice& device) const
{
    // The layout is set before the painter begins so that it applies to the first page too.
    device.setPageLayout(QPageLayout(m_pageSize, QPageLayout::Portrait, m_margins, QPageLayout::Millimeter));
    const QList<QList<int>> pages = paginate(device);
    const qreal pageHeight = m_pageSize.size(QPageSize::Millimeter).height() - m_margins.top() - m_margins.bottom();

    QPainter painter;
    // 0 is returned only here, since paginate gives at least one page; writePdf relies on that to
    // detect a failure.
    if (!painter.begin(&device))
        return 0;
    for (int page = 0; page < pages.size(); ++page) {
        if (page > 0)
            device.newPage();
        qreal top = 0;
        paintBand(painter, m_header, top, device);
        top += bandHeight(m_header, device);
        for (const int index : pages[page]) {
            paintBand(painter, m_body[index], top, device);
            top += bandHeight(m_body[index], device);
        }
        if (m_footer) {
            const ReportBand footer = m_footer(page + 1, int(pages.size()));
            paintBand(painter, footer, pageHeight - bandHeight(footer, device), device);
        }
    }
    painter.end();
    return int(pages.size());
}

int ReportDocument::writePdf(const QString& fileName) const
{
    QPdfWriter writer(fileName);
    writer.setTitle(m_title);
    writer.setCreator(QStringLiteral("Korva"));
    // Set before render, because millimetres are converted with the device's resolution.
    writer.setResolution(300);
    const int pages = render(writer);
    if (pages == 0)
        throw std::runtime_error("Could not write the report file " + fileName.toStdString());
    return pages;
}

} // namespace korva::platform
