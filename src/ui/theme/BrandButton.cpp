/*
 * Measures and draws a push button whose look comes from a replaceable style object. state()
 * gathers the hover, press and enabled flags, the style's look() turns them into colours, and
 * paintEvent() lays down fill, border, symbol, title and focus mark in that order. sizeHint() and
 * paintEvent() use the same paddings and symbol column, so a change in one must be matched in the
 * other.
 */
#include "ui/theme/BrandButton.h"

#include "ui/theme/BrandIcon.h"
#include "ui/theme/Hover.h"
#include "ui/theme/KeyFocus.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

// The style must not be null: font and size policy are read from it here, and measuring and
// painting use it unchecked.
BrandButton::BrandButton(const QString& text, std::unique_ptr<ButtonStyle> style, QWidget* parent)
    : QAbstractButton(parent)
    , style_(std::move(style))
    , hover_(Hover::attach(this)) {
    setText(text);
    KeyFocus::attach(this);
    setFont(style_->font());
    applySizePolicy();
}

BrandButton::~BrandButton() = default;

void BrandButton::setButtonStyle(std::unique_ptr<ButtonStyle> style) {
    style_ = std::move(style);
    setFont(style_->font());
    applySizePolicy();
    updateGeometry();
    update();
}

void BrandButton::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    updateGeometry();
    update();
}

void BrandButton::applySizePolicy() {
    // Fixed holds the button to sizeHint(), while Expanding lets a menu row take the spare width
    // of its layout.
    setSizePolicy(style_->fillsWidth() ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  QSizePolicy::Fixed);
}

ButtonState BrandButton::state() const {
    return ButtonState{hover_->hot(), isDown(), isEnabled()};
}

QSize BrandButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    qreal content = metrics.horizontalAdvance(text());
    qreal height = metrics.height();
    if (!symbol_.isEmpty()) {
        // A symbol with a title adds 16 + 9 = 25 pixels; a symbol alone adds 16, without the gap.
        content += symbolColumn + (text().isEmpty() ? 0 : symbolSpacing);
        height = std::max<qreal>(height, symbolSize);
    }
    // A fixed width already includes the paddings. Otherwise a content of 50.4 with paddings of 18
    // gives 86.4, rounded up to 87 so that the title is not cut.
    const qreal width = style_->fixedWidth().value_or(content + 2 * style_->paddingX());
    return QSize(static_cast<int>(std::ceil(width)),
                 static_cast<int>(std::ceil(height + 2 * style_->paddingY())));
}

QSize BrandButton::minimumSizeHint() const {
    // A full-width row may shrink to nothing, because its title is elided when painted.
    return style_->fillsWidth() ? QSize(0, sizeHint().height()) : sizeHint();
}

QPainterPath BrandButton::shape() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), style_->radius(), style_->radius());
    return path;
}

bool BrandButton::hitButton(const QPoint& pos) const {
    // A QPoint names the top left corner of a pixel; the half pixel tests its centre, so that the
    // rounded corners react alike on every side.
    return shape().contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void BrandButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
    QAbstractButton::changeEvent(event);
}

void BrandButton::paintEvent(QPaintEvent*) {
    const ButtonLook look = style_->look(state());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(look.opacity);

    // A pen is centred on its path. With a border of 2 the box moves in by 1 and a radius of 10
    // becomes 9, which keeps the whole stroke inside the widget.
    const qreal inset = look.borderWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const qreal radius = std::max<qreal>(0, style_->radius() - inset);
    if (look.fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.fill);
        painter.drawRoundedRect(box, radius, radius);
    }
    if (look.borderWidth > 0 && look.border.alpha() > 0) {
        painter.setPen(QPen(look.border, look.borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, radius, radius);
    }

    QRectF content = QRectF(rect()).adjusted(style_->paddingX(), style_->paddingY(),
                                             -style_->paddingX(), -style_->paddingY());
    const QFontMetricsF metrics(font());
    if (!symbol_.isEmpty()) {
        const QPixmap icon = BrandIcon::pixmap(symbol_, look.text, symbolSize, devicePixelRatioF());
        const QRectF column(content.left(), content.top(), symbolColumn, content.height());
        // A null icon leaves its column empty, and the title keeps its place in line with the
        // other rows.
        if (!icon.isNull()) {
            const QSizeF iconSize = icon.deviceIndependentSize();
            painter.drawPixmap(QPointF(column.center().x() - iconSize.width() / 2,
                                       column.center().y() - iconSize.height() / 2),
                               icon);
        }
        content.setLeft(column.right() + symbolSpacing);
    }
    painter.setPen(look.text);
    painter.setFont(font());
    // The half pixel of slack keeps rounding from eliding a title that just fits.
    const QString title = metrics.elidedText(text(), Qt::ElideRight, content.width() + 0.5);
    const Qt::Alignment align =
        (style_->fillsWidth() || !symbol_.isEmpty() ? Qt::AlignLeft : Qt::AlignHCenter) |
        Qt::AlignVCenter;
    painter.drawText(content, align | Qt::TextSingleLine, title);
    if (hasFocus()) {
        // A line of its own inside the border and apart from it: on an outlined button a
        // ring over the border would only darken it.
        const qreal ring = look.borderWidth + KeyFocus::markGap;
        // The last argument is true for a fill that is both mostly opaque and dark: solid ink
        // qualifies, the 8 % ink wash with an alpha of 20 does not.
        KeyFocus::paintMark(painter, QRectF(rect()).adjusted(ring, ring, -ring, -ring),
                            std::max<qreal>(2, style_->radius() - ring),
                            look.fill.alpha() > 128 && look.fill.lightness() < 128);
    }
}
