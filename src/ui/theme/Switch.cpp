#include "ui/theme/Switch.h"

#include "ui/theme/Brand.h"
#include "ui/theme/ButtonStyles.h"
#include "ui/theme/Hover.h"
#include "ui/theme/KeyFocus.h"

#include <QPainter>

Switch::Switch(QWidget* parent)
    : QAbstractButton(parent)
    , hover_(Hover::attach(this))
    , tint_(Brand::honey) {
    setCheckable(true);
    // Like the other click-only controls it takes no focus, so flipping a switch never takes
    // the cursor out of a field the seller is typing in.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(hover_, &Hover::hotChanged, this, qOverload<>(&QWidget::update));
}

void Switch::setTint(const QColor& tint) {
    tint_ = tint;
    update();
}

bool Switch::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void Switch::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    update();
}

void Switch::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(disabledOpacity);

    const QRectF track =
        QRectF(QPointF(0, 0), QSizeF(trackSize))
            .translated((width() - trackSize.width()) / 2.0, (height() - trackSize.height()) / 2.0);
    const qreal radius = track.height() / 2;
    QColor fill = isChecked() ? tint_ : Brand::line;
    if (hover_->hot() || isDown()) fill = fill.darker(isDown() ? 112 : 106);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knob = track.height() - 2 * knobInset;
    const qreal knobX = isChecked() ? track.right() - knobInset - knob : track.left() + knobInset;
    const QRectF knobRect(knobX, track.top() + knobInset, knob, knob);
    // A faint ring keeps the white knob visible on the pale off track.
    painter.setBrush(Brand::withOpacity(Brand::ink, 0.12));
    painter.drawEllipse(knobRect.adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(Brand::surface);
    painter.drawEllipse(knobRect);

    // The ring fills the margin's outer half; the inner half stays a gap to the track.
    if (hasFocus()) {
        const QRectF ring = track.adjusted(-ringMargin, -ringMargin, ringMargin, ringMargin);
        KeyFocus::paintMark(painter, ring, radius + ringMargin);
    }
}
