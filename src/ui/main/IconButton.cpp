/*
 * Paints a small square button by hand, with its look derived from the pointer, focus and busy
 * state. A hover change or a timer tick only asks for a repaint, and paintEvent() then reads the
 * current state and draws fill, border, symbol or arc, and focus mark in that order. The timer
 * runs only while the button is busy.
 */
#include "ui/main/IconButton.h"

#include "ui/theme/Brand.h"
#include "ui/theme/BrandIcon.h"
#include "ui/theme/Hover.h"
#include "ui/theme/KeyFocus.h"

#include <QPainter>
#include <QTimer>

namespace {

constexpr int symbolSize = 16;
constexpr qreal cornerRadius = 9;

} // namespace

IconButton::IconButton(const QString& symbol, const QString& hint, QWidget* parent)
    : QAbstractButton(parent)
    , symbol_(symbol)
    , hover_(Hover::attach(this))
    , turn_(new QTimer(this)) {
    setToolTip(hint);
    KeyFocus::attach(this);
    setFixedSize(edge, edge);
    connect(hover_, &Hover::hotChanged, this, qOverload<>(&QWidget::update));
    turn_->setInterval(16);
    connect(turn_, &QTimer::timeout, this, [this] {
        // 8 degrees every 16 ms take 45 ticks for a full turn, about 0.72 s. The modulo keeps the
        // angle from 0 to 352.
        angle_ = (angle_ + 8) % 360;
        update();
    });
}

void IconButton::setBusy(bool busy) {
    if (busy == busy_) {
        return;
    }
    busy_ = busy;
    if (busy) {
        turn_->start();
    } else {
        turn_->stop();
    }
    // Needed when the timer stops, since no further tick would replace the last arc with the
    // symbol.
    update();
}

QColor IconButton::fillColor() const {
    // Pressed is tested first, as a pressed button is usually hovered too.
    if (isDown()) {
        return Brand::ivory;
    }
    return hover_->hot() ? Brand::withOpacity(Brand::ivory, 0.55) : Brand::surface;
}

QColor IconButton::borderColor() const {
    return hover_->hot() ? Brand::honey : Brand::line;
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // The fill sits on whatever lies below; a translucent wash is laid over the surface.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Brand::surface);
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);
    QPen pen(borderColor());
    pen.setWidthF(1);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inwards, so the 1 px line centred on this edge lies wholly inside the widget
    // and is not cut off.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5,
                            cornerRadius - 0.5);
    const QRectF inner(box.center() - QPointF(symbolSize / 2.0, symbolSize / 2.0),
                       QSizeF(symbolSize, symbolSize));
    if (busy_) {
        QPen arc(Brand::ink);
        arc.setWidthF(2);
        arc.setCapStyle(Qt::RoundCap);
        painter.setPen(arc);
        // Qt counts arcs in sixteenths of a degree and counter-clockwise, so the negative start
        // makes the arc turn clockwise; 270 * 16 is three quarters of a circle. The 1 px inset
        // keeps the 2 px pen inside the 16 px symbol box.
        painter.drawArc(inner.adjusted(1, 1, -1, -1), -angle_ * 16, 270 * 16);
    } else {
        const QPixmap icon =
            BrandIcon::pixmap(symbol_, Brand::ink, symbolSize, devicePixelRatioF());
        painter.drawPixmap(inner, icon, QRectF(icon.rect()));
    }
    if (hasFocus()) {
        // Inside the 1 px border and apart from it, so the mark is a line of its own.
        const qreal ring = 1 + KeyFocus::markGap;
        // The radius shrinks by the same amount as the box, so the mark's corners run parallel to
        // the border's.
        KeyFocus::paintMark(painter, box.adjusted(ring, ring, -ring, -ring), cornerRadius - ring);
    }
}
