#include "printing/PdfCanvas.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPen>
#include <QTextBoundaryFinder>
#include <algorithm>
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

// A piece of a line: text in the line's font, or one emoji the font lacks. Qt's PDF output
// cannot embed the colour emoji font's glyphs (they are pictures), so an emoji is drawn as a
// picture of its own, made from that font.
struct Run {
    QString text;
    bool emoji = false;
};

const QString emojiFamily = QStringLiteral("Noto Color Emoji");

bool mayHoldEmoji(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.isSurrogate() || c.unicode() >= 0x2600; });
}

// The blocks of pictographs (symbols, dingbats, emoji), which the text fonts draw as outlines
// at best and the PDF output not at all from the colour font.
bool isPictograph(char32_t c) {
    return (c >= 0x2600 && c <= 0x27BF) || (c >= 0x1F000 && c <= 0x1FAFF);
}

QList<Run> runsOf(const QString& text) {
    if (!mayHoldEmoji(text)) return {Run{text}};
    static const QFontMetricsF emojiMetrics{QFont(emojiFamily)};
    QList<Run> runs;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype end = std::max(clusters.toNextBoundary(), start + 1);
        const QString cluster = text.mid(start, end - start);
        const char32_t first = cluster.toUcs4().value(0);
        const bool emoji = isPictograph(first) && emojiMetrics.inFontUcs4(first);
        if (emoji || runs.isEmpty() || runs.last().emoji)
            runs.append(Run{cluster, emoji});
        else
            runs.last().text += cluster;
        start = end;
    }
    return runs;
}

// The side of an emoji's square in a line of this font, and the room it takes.
double emojiSide(const QFontMetricsF& metrics) {
    return metrics.ascent();
}
double emojiAdvance(const QFontMetricsF& metrics) {
    return emojiSide(metrics) + metrics.averageCharWidth() / 4;
}

// The emoji drawn from the colour font at the size of its pictures (a bitmap font that is not
// drawn at other sizes everywhere); the PDF scales it to the line.
QImage emojiPicture(const QString& emoji) {
    constexpr int strike = 109;
    constexpr int pixels = 136;
    QImage picture(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QFont font(emojiFamily);
    font.setPixelSize(strike);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, emoji);
    return picture;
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
    const QFontMetricsF metrics(font, writer_.get());
    double sum = 0;
    for (const Run& run : runsOf(text))
        sum += run.emoji ? emojiAdvance(metrics) : metrics.horizontalAdvance(run.text);
    return sum;
}

void PdfCanvas::drawText(const QString& text, const QFont& font, const QColor& color, double x,
                         double y) {
    const QFontMetricsF metrics(font, writer_.get());
    painter_.setFont(font);
    painter_.setPen(QPen(color));
    const QPointF baseline = toQt(x, y + metrics.descent());
    double at = baseline.x();
    for (const Run& run : runsOf(text)) {
        if (!run.emoji) {
            painter_.drawText(QPointF(at, baseline.y()), run.text);
            at += metrics.horizontalAdvance(run.text);
            continue;
        }
        const double side = emojiSide(metrics);
        // Sitting on the baseline, reaching a little below it like the letters do.
        const QRectF box(at, baseline.y() - side + metrics.descent() / 2, side, side);
        painter_.drawImage(box, emojiPicture(run.text));
        at += emojiAdvance(metrics);
    }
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
