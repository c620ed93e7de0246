#include "printing/PdfCanvas.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPen>
#include <cmath>

namespace Printing {

namespace {

QPageLayout exactLayout(QSizeF size) {
    return QPageLayout(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF());
}

CanvasPage pageFor(QSizeF size) {
    return CanvasPage{size, double(exactLayout(size).fullRectPoints().height())};
}

} // namespace

PdfCanvas::PdfCanvas(QSizeF firstPage) {
    buffer_.open(QIODevice::WriteOnly);
    writer_ = std::make_unique<QPdfWriter>(&buffer_);
    writer_->setResolution(72);
    writer_->setCreator(QString());
    writer_->setPageLayout(exactLayout(firstPage));
    pages_.append(pageFor(firstPage));
    painter_.begin(writer_.get());
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform);
}

PdfCanvas::~PdfCanvas() {
    if (painter_.isActive()) painter_.end();
}

bool PdfCanvas::isActive() const {
    return painter_.isActive();
}

void PdfCanvas::newPage(QSizeF size) {
    writer_->setPageLayout(exactLayout(size));
    writer_->newPage();
    pages_.append(pageFor(size));
}

QByteArray PdfCanvas::finish() {
    if (painter_.isActive()) painter_.end();
    buffer_.close();
    return buffer_.data();
}

QPointF PdfCanvas::toQt(double x, double y) const {
    return {x, pageHeight() - y};
}

QRectF PdfCanvas::toQt(const QRectF& r) const {
    return QRectF(r.x(), pageHeight() - r.y() - r.height(), r.width(), r.height());
}

double PdfCanvas::lineHeight(const QFont& font) const {
    const QFontMetricsF metrics(font, writer_.get());
    return std::ceil(metrics.ascent() + metrics.descent()) + 1;
}

double PdfCanvas::width(const QString& text, const QFont& font) const {
    return QFontMetricsF(font, writer_.get()).horizontalAdvance(text);
}

void PdfCanvas::drawText(const QString& text, const QFont& font, const QColor& color, double x,
                         double y) {
    const QFontMetricsF metrics(font, writer_.get());
    painter_.setFont(font);
    painter_.setPen(QPen(color));
    painter_.drawText(toQt(x, y + metrics.descent()), text);
}

void PdfCanvas::strokeRect(const QRectF& rect, const QColor& color, double lineWidth) {
    QPen pen(color, lineWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_.setPen(pen);
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(toQt(rect));
}

void PdfCanvas::fillRect(const QRectF& rect, const QColor& color) {
    painter_.fillRect(toQt(rect), color);
}

void PdfCanvas::drawLine(QPointF from, QPointF to, const QColor& color, double lineWidth) {
    painter_.setPen(QPen(color, lineWidth));
    painter_.drawLine(toQt(from.x(), from.y()), toQt(to.x(), to.y()));
}

void PdfCanvas::drawImage(const QRectF& rect, const QImage& image) {
    painter_.drawImage(toQt(rect), image);
}

QFont systemFont(double points, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

QFont monospacedFont(double points, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

} // namespace Printing
