/*
 * Paints one line of text on a rounded fill and sizes itself to fit. The geometry and the painting
 * sit in the static measure() and draw(); the size hint and the paint event pass the widget's own
 * fields through them, so a capsule drawn by another widget looks the same.
 */
#include "ui/main/Capsule.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

Capsule::Capsule(const QString& text, const QFont& font, QColor fill, QColor ink, qreal padX,
                 qreal padY, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , fill_(fill)
    , ink_(ink)
    , padX_(padX)
    , padY_(padY) {
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Capsule::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    // Another text can need another width, so the layout has to ask for the size hint again.
    updateGeometry();
    update();
}

void Capsule::setColors(QColor fill, QColor ink) {
    fill_ = fill;
    ink_ = ink;
    update();
}

QSizeF Capsule::measure(const QString& text, const QFont& font, qreal padX, qreal padY) {
    const QFontMetricsF metrics(font);
    return QSizeF(metrics.horizontalAdvance(text) + 2 * padX, metrics.height() + 2 * padY);
}

void Capsule::draw(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
                   QColor fill, QColor ink) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Half the height as radius turns the ends into semicircles: a box 20 high gets radius 10.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setPen(ink);
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

QSize Capsule::sizeHint() const {
    const QSizeF size = measure(text_, font(), padX_, padY_);
    // Rounded up, so the widget is not smaller than measured: 41.2 becomes 42.
    return QSize(static_cast<int>(std::ceil(size.width())),
                 static_cast<int>(std::ceil(size.height())));
}

void Capsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw(painter, QRectF(rect()), text_, font(), fill_, ink_);
}
