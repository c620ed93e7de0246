/*
 * Draws a header tab by hand: title, optional count badge and underline. The setters ignore an
 * unchanged value and otherwise ask for both a new layout and a repaint. sizeHint() and
 * paintEvent() measure with the same fonts, gap and padding, so a change to one has to be made in
 * the other.
 */
#include "ui/main/NavItem.h"

#include "ui/main/Capsule.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/Hover.h"
#include "ui/theme/KeyFocus.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr qreal gap = 7;
constexpr qreal padY = 8;
constexpr qreal badgePadX = 6;
constexpr qreal badgePadY = 1;

} // namespace

NavItem::NavItem(const QString& title, int count, QColor tone, bool active, QWidget* parent)
    : QAbstractButton(parent)
    , count_(count)
    , tone_(tone)
    , active_(active)
    , hover_(Hover::attach(this)) {
    setText(title);
    KeyFocus::attach(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The underline depends on hovering, so a change of hover needs a repaint but no new layout.
    connect(hover_, &Hover::hotChanged, this, qOverload<>(&QWidget::update));
}

void NavItem::setCount(int count) {
    if (count == count_) {
        return;
    }
    count_ = count;
    // The badge appears at 1 and widens with more digits, so the width can change with the count.
    updateGeometry();
    update();
}

void NavItem::setActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    // The active title is set in a heavier weight, which can change its width.
    updateGeometry();
    update();
}

QFont NavItem::titleFont() const {
    return BrandFont::body(15, active_ ? QFont::DemiBold : QFont::Medium);
}

QFont NavItem::badgeFont() const {
    return BrandFont::body(12, QFont::DemiBold);
}

QColor NavItem::titleColor() const {
    return active_ ? Brand::ink : Brand::inkSoft;
}

QColor NavItem::underline() const {
    if (active_) {
        return Brand::honey;
    }
    return hover_->hovering() ? Brand::line : QColor(Qt::transparent);
}

QSize NavItem::sizeHint() const {
    const QFontMetricsF metrics(titleFont());
    qreal width = metrics.horizontalAdvance(text());
    qreal height = metrics.height();
    if (showsBadge()) {
        const QSizeF badge =
            Capsule::measure(QString::number(count_), badgeFont(), badgePadX, badgePadY);
        width += gap + badge.width();
        height = std::max(height, badge.height());
    }
    // Rounded up so that nothing is cut off: a title 60.3 wide and 18 high with a badge of 19.5 by
    // 17 gives 60.3 + 7 + 19.5 = 86.8, so 87, by 18 + 16 = 34.
    return QSize(static_cast<int>(std::ceil(width)),
                 static_cast<int>(std::ceil(height + 2 * padY)));
}

void NavItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(titleFont());
    const qreal titleWidth = metrics.horizontalAdvance(text());
    painter.setFont(titleFont());
    painter.setPen(titleColor());
    // The extra pixel keeps rounding from clipping the last letter.
    painter.drawText(QRectF(0, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
    if (showsBadge()) {
        const QString number = QString::number(count_);
        const QSizeF badge = Capsule::measure(number, badgeFont(), badgePadX, badgePadY);
        const QRectF box(QPointF(titleWidth + gap, (height() - badge.height()) / 2), badge);
        Capsule::draw(painter, box, number, badgeFont(), Brand::withOpacity(tone_, 0.14), tone_);
    }
    painter.fillRect(QRectF(0, height() - 2, width(), 2), underline());
    if (hasFocus()) {
        // The mark ends 3 px above the bottom edge, which leaves 1 px free over the underline.
        KeyFocus::paintMark(painter, QRectF(rect()).adjusted(0, 2, 0, -3), 5);
    }
}
