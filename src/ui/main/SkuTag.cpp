/*
 * Shows a caption and a selectable number in one row and pads the one with the smaller ascent
 * until their baselines meet. The padding is worked out once, at the end of the constructor, when
 * both labels have their fonts; setSku() changes the text alone.
 */
#include "ui/main/SkuTag.h"

#include "ui/common/Caption.h"
#include "ui/common/PlainText.h"
#include "ui/theme/Brand.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>

SkuTag::SkuTag(const QString& sku, qreal size, QWidget* parent)
    : QWidget(parent)
    , caption_(new Caption(QStringLiteral("SKU"), this)) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(qRound(size));
    mono.setWeight(QFont::DemiBold);
    number_ = PlainText::label(sku, mono, Brand::ink, this);
    number_->setObjectName(QStringLiteral("skuNumber"));
    PlainText::makeSelectable(number_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(caption_, 0, Qt::AlignTop);
    row->addWidget(number_, 0, Qt::AlignTop);
    row->addStretch(1);
    alignBaselines();
}

void SkuTag::setSku(const QString& sku) {
    PlainText::setText(number_, sku);
}

void SkuTag::alignBaselines() {
    const int captionAscent = QFontMetrics(caption_->font()).ascent();
    const int numberAscent = QFontMetrics(number_->font()).ascent();
    // At most one of the two margins is above zero: ascents of 9 and 12 put 3 px above the caption
    // and none above the number. This relies on both being aligned to the top of the row.
    caption_->setContentsMargins(0, std::max(0, numberAscent - captionAscent), 0, 0);
    number_->setContentsMargins(0, std::max(0, captionAscent - numberAscent), 0, 0);
}
