#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>

namespace Printing {

// The size of one drawn page: exact in points, and the whole-point height Qt's PDF engine
// gives the page (it rounds page sizes to whole points).
struct CanvasPage {
    QSizeF size;
    double qtHeight = 0;
};

// Draws PDF pages in points with the origin at the bottom-left and y upwards, the way all
// our page layouts are written down, on top of QPdfWriter (72 dpi, no margins). Every
// drawing goes through the conversion to Qt's top-left, y-down coordinates here.
//
// A text's position is the bottom-left corner of its line box; its baseline lies one descent
// above it, and stacked lines take lineHeight() each. Text is measured with the PDF device's
// own font metrics. The result is raw; PdfPages turns it into exact pages.
class PdfCanvas {
public:
    explicit PdfCanvas(QSizeF firstPage);
    ~PdfCanvas();
    PdfCanvas(const PdfCanvas&) = delete;
    PdfCanvas& operator=(const PdfCanvas&) = delete;

    bool isActive() const;
    void newPage(QSizeF size);
    // Ends drawing and gives the PDF bytes and the pages drawn.
    QByteArray finish();
    const QList<CanvasPage>& pages() const { return pages_; }

    double pageHeight() const { return pages_.last().size.height(); }
    QPointF toQt(double x, double y) const;
    QRectF toQt(const QRectF& bottomLeftRect) const;

    double lineHeight(const QFont& font) const;
    double width(const QString& text, const QFont& font) const;

    void drawText(const QString& text, const QFont& font, const QColor& color, double x, double y);
    void strokeRect(const QRectF& rect, const QColor& color, double lineWidth);
    void fillRect(const QRectF& rect, const QColor& color);
    void drawLine(QPointF from, QPointF to, const QColor& color, double lineWidth);
    void drawImage(const QRectF& rect, const QImage& image);

private:
    QBuffer buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    QList<CanvasPage> pages_;
};

// The fonts of our PDFs: the system's sans-serif and monospaced faces at a point size.
QFont systemFont(double points, QFont::Weight weight = QFont::Normal);
QFont monospacedFont(double points, QFont::Weight weight = QFont::Normal);

} // namespace Printing
