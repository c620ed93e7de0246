/*
 * Draws a menu divider whose fixed vertical policy holds the height at 2 * 5 + 1 = 11, so the line
 * is the middle row.
 */
#include "ui/theme/MenuLine.h"

#include "ui/theme/Brand.h"

#include <QPainter>

MenuLine::MenuLine(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize MenuLine::sizeHint() const {
    return QSize(2 * insetX, 2 * insetY + 1);
}

void MenuLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(insetX, insetY, width() - 2 * insetX, 1), Brand::line);
}
