/*
 * Paints rounded surfaces by hand, and builds the banner on one of them: the base panel paints the
 * fill with radius 9, and the banner adds only a row of two labels.
 */
#include "ui/common/Panels.h"

#include "ui/common/PlainText.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

RoundedPanel::RoundedPanel(QColor fill, qreal radius, QWidget* parent)
    : QWidget(parent)
    , fill_(fill)
    , radius_(radius) {
}

void RoundedPanel::setFill(QColor fill) {
    fill_ = fill;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

void CardFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side puts the middle of the 1 px pen on pixel centres: at width 100
    // the outline runs from 0.5 to 99.5 and covers pixels 0 and 99 whole.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Brand::line, 1));
    painter.setBrush(Brand::surface);
    painter.drawRoundedRect(box, 12, 12);
}

MessageBanner::MessageBanner(QColor fill, QWidget* parent) : RoundedPanel(fill, 9, parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(8);
    mark_ = new QLabel(this);
    row->addWidget(mark_, 0, Qt::AlignTop);
    message_ =
        PlainText::wrappingLabel(QString(), BrandFont::body(13, QFont::Medium), Brand::alert, this);
    PlainText::makeSelectable(message_);
    row->addWidget(message_, 1);
}
