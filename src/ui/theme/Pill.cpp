/*
 * Paints a text on a capsule and sizes the widget to fit it. The size hint and the painting use
 * the same font and paddings, so a pill given its hint shows the text uncut. In a narrower one the
 * text is elided.
 */
#include "ui/theme/Pill.h"

#include "ui/theme/BrandFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

Pill::Pill(const QString& text, QColor fill, QColor ink, qreal size, QFont::Weight weight,
           QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , fill_(fill)
    , ink_(ink)
    , size_(size) {
    setFont(BrandFont::body(size, weight));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Pill::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    updateGeometry();
    update();
}

void Pill::setColors(QColor fill, QColor ink) {
    fill_ = fill;
    ink_ = ink;
    update();
}

QSize Pill::sizeHint() const {
    // At size 10 the side padding is 7, so a text 30.2 wide asks for ceil(44.2) = 45.
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text_) + 2 * paddingX())),
                 static_cast<int>(std::ceil(metrics.height() + 2 * paddingY())));
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const qreal radius = box.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(ink_);
    painter.setFont(font());
    const QRectF content = box.adjusted(paddingX(), paddingY(), -paddingX(), -paddingY());
    // The half pixel keeps rounding from eliding a text that just fits.
    const QString shown =
        QFontMetricsF(font()).elidedText(text_, Qt::ElideRight, content.width() + 0.5);
    // A cut text shows whole as the tooltip.
    const QString tip = shown != text_ ? text_ : QString();
    // Setting a tooltip sends an event, so paints that change nothing skip it.
    if (toolTip() != tip) setToolTip(tip);
    painter.drawText(content, Qt::AlignCenter | Qt::TextSingleLine, shown);
}
