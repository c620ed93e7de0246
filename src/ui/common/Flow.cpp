/*
 * Lays out child items left to right and starts a new line when the next one no longer fits.
 * measure() gives each item a size for the available width and arrange() turns those sizes into
 * positions and a total size. The size queries and setGeometry() share these two steps, so the
 * reported height matches the lines actually placed.
 */
#include "ui/common/Flow.h"

#include <QWidget>
#include <cmath>
#include <limits>

Flow::Flow(qreal spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

Flow::~Flow() {
    // takeAt() returns null once the list is empty, which ends the loop. Deleting an item leaves
    // its widget alone, as that belongs to its parent widget.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

Flow::Arrangement Flow::arrange(const QList<QSizeF>& sizes, qreal width, qreal spacing) {
    Arrangement result;
    qreal x = 0;
    qreal y = 0;
    qreal lineHeight = 0;
    qreal right = 0;
    for (const QSizeF& size : sizes) {
        // The test x > 0 keeps an item wider than the whole line from leaving an empty line above
        // it. With width 100, spacing 5 and items 40, 50 and 30 wide and 10 high, the first two
        // start at 0 and 45; the third would end at 130, so it goes to (0, 15) and the total is 95
        // × 25.
        if (x > 0 && x + size.width() > width) {
            y += lineHeight + spacing;
            x = 0;
            lineHeight = 0;
        }
        result.points.append(QPointF(x, y));
        lineHeight = std::max(lineHeight, size.height());
        x += size.width() + spacing;
        // x already includes the gap after this item, which must not count towards the total
        // width.
        right = std::max(right, x - spacing);
    }
    result.size = QSizeF(right, y + lineHeight);
    return result;
}

void Flow::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

QLayoutItem* Flow::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* Flow::takeAt(int index) {
    if (index < 0 || index >= items_.size()) {
        return nullptr;
    }
    // Ownership passes to the caller, who has to delete the item.
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

void Flow::insertWidget(int index, QWidget* widget) {
    addChildWidget(widget);
    // Out-of-range positions are clamped: -1 inserts at the front, a too large index at the end.
    items_.insert(std::clamp<qsizetype>(index, 0, items_.size()), new QWidgetItem(widget));
    invalidate();
}

QList<QSizeF> Flow::measure(qreal width) const {
    QList<QSizeF> sizes;
    sizes.reserve(items_.size());
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            // An empty item still gets an entry, because setGeometry() pairs sizes and points with
            // items_ by index.
            sizes.append(QSizeF(0, 0));
            continue;
        }
        const QSize natural = item->sizeHint();
        // An infinite width has to stop here, since it can't be converted to int below.
        if (!item->hasHeightForWidth() || !std::isfinite(width)) {
            sizes.append(QSizeF(natural));
            continue;
        }
        // The natural width is cut to the line but not below the minimum: natural 200 and minimum
        // 80 give 120 on a line of 120, and 80 on a line of 60.
        const int w = std::max(item->minimumSize().width(),
                               std::min(natural.width(), static_cast<int>(std::floor(width))));
        sizes.append(QSizeF(w, item->heightForWidth(w)));
    }
    return sizes;
}

QSize Flow::outer(QSizeF inner) const {
    const QMargins m = contentsMargins();
    // Rounded up so that a fraction of a pixel isn't cut off: 20.2 with margins of 3 and 3 gives
    // 27.
    return QSize(static_cast<int>(std::ceil(inner.width())) + m.left() + m.right(),
                 static_cast<int>(std::ceil(inner.height())) + m.top() + m.bottom());
}

QSize Flow::sizeHint() const {
    // Without a width limit nothing wraps, so the preferred size is that of a single line.
    const qreal infinite = std::numeric_limits<qreal>::infinity();
    return outer(arrange(measure(infinite), infinite, spacing_).size);
}

QSize Flow::minimumSize() const {
    int widest = 0;
    for (QLayoutItem* item : items_) {
        widest = std::max(widest, item->minimumSize().width());
    }
    // The height belongs to the width the flow gets (heightForWidth); as a minimum, the
    // height at the narrowest width would have every child on a line of its own and make a
    // scroll area around it reach far past its end.
    const QMargins m = contentsMargins();
    return QSize(widest + m.left() + m.right(), sizeHint().height());
}

int Flow::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    // Margins come off before wrapping, and outer() adds them back to the result.
    const qreal inner = width - m.left() - m.right();
    return outer(arrange(measure(inner), inner, spacing_).size).height();
}

void Flow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QList<QSizeF> sizes = measure(inner.width());
    const Arrangement arrangement = arrange(sizes, inner.width(), spacing_);
    for (qsizetype i = 0; i < items_.size(); ++i) {
        // The points are relative to the area inside the margins, so its top left corner is added.
        const QPointF at = arrangement.points[i] + QPointF(inner.topLeft());
        items_[i]->setGeometry(QRect(QPoint(qRound(at.x()), qRound(at.y())),
                                     QSize(qRound(sizes[i].width()), qRound(sizes[i].height()))));
    }
}
