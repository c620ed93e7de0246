/*
 * Draws a quantity on a rounded badge whose colours depend on its text. Text and font size decide
 * both the size hint and the painting, so a setter that changes either one renews the geometry as
 * well as the picture, and does nothing for an equal value.
 */
#include "ui/common/QtyBadge.h"

#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

QtyBadge::QtyBadge(const QString& text, qreal size, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , size_(size) {
    setFont(BrandFont::display(size, QFont::Bold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QtyBadge::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    updateGeometry();
    update();
}

void QtyBadge::setSize(qreal size) {
    if (size == size_) {
        return;
    }
    size_ = size;
    setFont(BrandFont::display(size, QFont::Bold));
    updateGeometry();
    update();
}

QColor QtyBadge::fill() const {
    return isOne() ? Brand::honeyTint : Brand::honey;
}

QColor QtyBadge::ink() const {
    return isOne() ? Brand::honeyInk : Brand::ink;
}

QSize QtyBadge::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The side padding grows with the font: at size 20 the text gets 16 px more, 8 on each side.
    // Rounding up keeps the last glyph from being cut.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(shown()) + 0.8 * size_)),
                 static_cast<int>(std::ceil(metrics.height() + 2)));
}

int QtyBadge::baseline() const {
    // The hint is 2 px higher than the font and the text is centred, which leaves 1 px above the
    // ascent.
    return 1 + qRound(QFontMetricsF(font()).ascent());
}

void QtyBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill());
    painter.drawRoundedRect(QRectF(rect()), 7, 7);
    painter.setPen(ink());
    painter.setFont(font());
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, shown());
}
