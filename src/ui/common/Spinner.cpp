/*
 * Paints a faint full ring with a stronger arc over it and turns the arc by a timer. Showing the
 * widget starts the timer and hiding it stops it; each tick moves the angle and asks for a
 * repaint. The drawing only reads the angle.
 */
#include "ui/common/Spinner.h"

#include <QPainter>
#include <QTimer>

Spinner::Spinner(int size, QColor tint, QWidget* parent)
    : QWidget(parent)
    , tint_(tint)
    , timer_(new QTimer(this)) {
    setFixedSize(size, size);
    timer_->setInterval(16);
    connect(timer_, &QTimer::timeout, this, [this] {
        // 8 degrees every 16 ms make a full turn in 45 ticks, about 0.72 s.
        angle_ = (angle_ + 8) % 360;
        update();
    });
}

void Spinner::setTurning(bool turning) {
    if (turning && !timer_->isActive()) {
        timer_->start();
    } else if (!turning) {
        timer_->stop();
    }
}

bool Spinner::turning() const {
    return timer_->isActive();
}

void Spinner::paintInto(QPainter& painter, const QRectF& box) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = std::max<qreal>(2, box.width() / 10);
    // A pen is centred on its outline, so half its width comes off each side to keep the ring
    // inside the box.
    const QRectF ring = box.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPen track(tint_);
    track.setWidthF(width);
    QColor faint = tint_;
    faint.setAlphaF(0.2f);
    track.setColor(faint);
    painter.setPen(track);
    painter.drawEllipse(ring);
    QPen arc(tint_);
    arc.setWidthF(width);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise; the minus sign makes the
    // arc turn clockwise.
    painter.drawArc(ring, -angle_ * 16, 100 * 16);
    painter.restore();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintInto(painter, QRectF(rect()));
}

void Spinner::showEvent(QShowEvent*) {
    setTurning(true);
}

void Spinner::hideEvent(QHideEvent*) {
    setTurning(false);
}
