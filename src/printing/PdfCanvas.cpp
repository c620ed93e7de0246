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
    m_buffer.open(QIODevice::WriteOnly);
    m_writer = std::make_unique<QPdfWriter>(&m_buffer);
    m_writer->setResolution(72);
    m_writer->setCreator(QString());
    m_writer->setPageLayout(exactLayout(firstPage));
    m_pages.append(pageFor(firstPage));
    m_painter.begin(m_writer.get());
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

PdfCanvas::~PdfCanvas() {
    if (m_painter.isActive()) m_painter.end();
}

bool PdfCanvas::isActive() const {
    return m_painter.isActive();
}

void PdfCanvas::newPage(QSizeF size) {
    m_writer->setPageLayout(exactLayout(size));
    m_writer->newPage();
    m_pages.append(pageFor(size));
}

QByteArray PdfCanvas::finish() {
    if (m_painter.isActive()) m_painter.end();
    m_buffer.close();
    return m_buffer.data();
}

QPointF PdfCanvas::toQt(double x, double y) const {
    return {x, pageHeight() - y};
}

QRectF PdfCanvas::toQt(const QRectF& r) const {
    return QRectF(r.x(), pageHeight() - r.y() - r.height(), r.width(), r.height());
}

double PdfCanvas::lineHeight(const QFont& font) const {
    const QFontMetricsF metrics(font, m_writer.get());
    return std::ceil(metrics.ascent() + metrics.descent()) + 1;
}

double PdfCanvas::width(const QString& text, const QFont& font) const {
    return QFontMetricsF(font, m_writer.get()).horizontalAdvance(text);
}

void PdfCanvas::drawText(const QString& text, const QFont& font, const QColor& color, double x,
                         double y) {
    const QFontMetricsF metrics(font, m_writer.get());
    m_painter.setFont(font);
    m_painter.setPen(QPen(color));
    m_painter.drawText(toQt(x, y + metrics.descent()), text);
}

void PdfCanvas::strokeRect(const QRectF& rect, const QColor& color, double lineWidth) {
    QPen pen(color, lineWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(toQt(rect));
}

void PdfCanvas::fillRect(const QRectF& rect, const QColor& color) {
    m_painter.fillRect(toQt(rect), color);
}

void PdfCanvas::drawLine(QPointF from, QPointF to, const QColor& color, double lineWidth) {
    m_painter.setPen(QPen(color, lineWidth));
    m_painter.drawLine(toQt(from.x(), from.y()), toQt(to.x(), to.y()));
}

void PdfCanvas::drawImage(const QRectF& rect, const QImage& image) {
    m_painter.drawImage(toQt(rect), image);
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
