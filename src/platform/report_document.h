#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPaintDevice;

namespace korva::platform {

// One horizontal strip of a report: texts, images and rules placed in millimetres from the
// band's top-left corner. A band never splits over two pages.
class ReportBand {
public:
    explicit ReportBand(qreal heightMm = 0) : m_height(heightMm) {}

    struct Item {
        enum class Kind { Text, WrappedText, Image, Rule };
        Kind kind = Kind::Text;
        QRectF rect;                 // millimetres; a wrapped text's height is its minimum
        QString text;
        QFont font;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        QImage image;
    };

    ReportBand& text(const QRectF& rectMm, const QString& text, const QFont& font = {},
                     Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    // A text broken into lines at word boundaries within the width; the band grows to hold it.
    ReportBand& wrappedText(qreal xMm, qreal yMm, qreal widthMm, const QString& text, const QFont& font = {});
    // The image scaled into the rectangle, keeping its aspect ratio; a null image draws nothing.
    ReportBand& image(const QRectF& rectMm, const QImage& image);
    ReportBand& rule(qreal yMm, qreal x1Mm, qreal x2Mm);

    qreal declaredHeight() const { return m_height; }
    const QList<Item>& items() const { return m_items; }

private:
    qreal m_height;
    QList<Item> m_items;
};

// A report laid out on pages: a header band at the top of every page, the body bands flowing
// from page to page, and a footer band at the bottom of every page built from the page number
// and the page count. Rendering lays the report out for the device it paints on (text heights
// depend on the device's metrics), so "page X of Y" is always right.
class ReportDocument {
public:
    using FooterBuilder = std::function<ReportBand(int page, int pageCount)>;

    explicit ReportDocument(QString title = {});

    QString title() const { return m_title; }
    void setPageSize(const QPageSize& size) { m_pageSize = size; }
    void setMargins(const QMarginsF& marginsMm) { m_margins = marginsMm; }
    void setPageHeader(const ReportBand& band) { m_header = band; }
    void setPageFooter(FooterBuilder footer) { m_footer = std::move(footer); }
    void addBand(const ReportBand& band) { m_body.append(band); }
    bool isEmpty() const { return m_body.isEmpty(); }

    // The width of the printable area, for callers that place items against the right margin.
    qreal contentWidthMm() const;

    // The body bands of each page, by index into the body, for the given device's metrics.
    QList<QList<int>> paginate(const QPaintDevice& device) const;

    // Sets the device's page layout, paints every page; returns the number of pages painted.
    int render(QPagedPaintDevice& device) const;
    // Writes the report as a PDF file; throws std::runtime_error when the file cannot be written.
    int writePdf(const QString& fileName) const;

private:
    qreal bandHeight(const ReportBand& band, const QPaintDevice& device) const;
    void paintBand(class QPainter& painter, const ReportBand& band, qreal topMm, const QPaintDevice& device) const;

    QString m_title;
    QPageSize m_pageSize{QPageSize::A4};
    QMarginsF m_margins{10, 10, 10, 10};
    ReportBand m_header;
    FooterBuilder m_footer;
    QList<ReportBand> m_body;
};

} // namespace korva::platform
