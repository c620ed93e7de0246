/*
 * Each separator fixes its thickness at one pixel, leaves its length to the layout around it, and
 * fills its whole rectangle with one flat colour.
 */
#include "ui/common/Lines.h"

#include "ui/theme/Brand.h"

#include <QPainter>

HLine::HLine(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HLine::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Brand::line);
}

VLine::VLine(QWidget* parent) : QWidget(parent) {
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void VLine::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Brand::line);
}
