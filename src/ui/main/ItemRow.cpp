/*
 * Shows one article with quantity, title, pack pills, keywords, SKU and picture, in one of two
 * arrangements: stacked, with the picture between headline and details, or side by side, with the
 * picture on the left. The child widgets are made once and live as long as the row. setItem()
 * changes their content, setEdge() the picture size, and when the new size switches the
 * arrangement, applySizes() and arrange() run again.
 */
#include "ui/main/ItemRow.h"

#include "model/Text.h"
#include "ui/common/PackPills.h"
#include "ui/common/PlainText.h"
#include "ui/common/QtyBadge.h"
#include "ui/common/Thumb.h"
#include "ui/main/SkuTag.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ItemRow::ItemRow(const OrderItem& item, std::optional<QUrl> image, int size, QWidget* parent)
    : QWidget(parent)
    , size_(size)
    , headline_(new QWidget(this))
    , details_(new QWidget(this)) {
    setObjectName(QStringLiteral("itemRow"));
    headline_->setObjectName(QStringLiteral("headline"));
    details_->setObjectName(QStringLiteral("details"));
    badge_ = new QtyBadge(Format::g(item.qty), titleSize(size), headline_);
    title_ = PlainText::label(item.head(), BrandFont::display(titleSize(size), QFont::DemiBold),
                              Brand::ink, headline_);
    badge_->setObjectName(QStringLiteral("quantity"));
    title_->setObjectName(QStringLiteral("title"));
    title_->setWordWrap(true);
    PlainText::makeSelectable(title_);
    pills_ = new PackPills(item.attrs, pillSize(size), headline_);
    pills_->setObjectName(QStringLiteral("pills"));

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(10);
    titleRow->addWidget(badge_, 0, Qt::AlignTop);
    titleRow->addWidget(title_, 1, Qt::AlignTop);
    auto* headline = new QVBoxLayout(headline_);
    headline->setContentsMargins(0, 0, 0, 0);
    headline->setSpacing(10);
    headline->addLayout(titleRow);
    headline->addWidget(pills_);

    keywords_ = PlainText::label(QString(), BrandFont::body(13), Brand::inkSoft, details_);
    keywords_->setObjectName(QStringLiteral("keywords"));
    keywords_->setWordWrap(true);
    PlainText::makeSelectable(keywords_);
    sku_ = new SkuTag(item.sku, 15, details_);
    sku_->setObjectName(QStringLiteral("sku"));
    auto* details = new QVBoxLayout(details_);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(8);
    details->addWidget(keywords_);
    details->addWidget(sku_);

    thumb_ = new Thumb(image, size, this);
    thumb_->setObjectName(QStringLiteral("thumb"));
    // Fills in the keywords and sets the visibility of each part, which the construction above
    // leaves open. It needs every child to exist, so it comes after the thumb.
    setItem(item, image);
    applySizes();
    arrange();
}

// Parts without content are hidden and not left empty, because a layout gives a hidden widget
// neither room nor spacing.
void ItemRow::setItem(const OrderItem& item, std::optional<QUrl> image) {
    badge_->setText(Format::g(item.qty));
    PlainText::setText(title_, item.head());
    pills_->setAttributes(item.attrs);
    pills_->setVisible(!item.attrs.isEmpty());
    const QString keywords = item.keywords();
    PlainText::setText(keywords_, keywords);
    keywords_->setVisible(!keywords.isEmpty());
    sku_->setSku(item.sku);
    sku_->setVisible(!item.sku.isEmpty());
    // The container is hidden as well when both of its parts are, or its spacing would remain as a
    // gap in the row.
    details_->setVisible(!keywords.isEmpty() || !item.sku.isEmpty());
    thumb_->setUrl(image);
    thumb_->setVisible(image.has_value());
}

void ItemRow::setEdge(int size) {
    if (size == size_) {
        return;
    }
    // stacked() has to be read before size_ changes, so that the old arrangement can be compared
    // with the new one. While it stays the same, only the thumb is resized, which keeps a window
    // resize cheap.
    const bool wasStacked = stacked();
    size_ = size;
    thumb_->setEdge(size);
    if (wasStacked != stacked()) {
        applySizes();
        arrange();
    }
}

void ItemRow::applySizes() {
    const qreal s = titleSize(size_);
    badge_->setSize(s);
    title_->setFont(BrandFont::display(s, QFont::DemiBold));
    // The badge's text and the title's first line share a baseline.
    const int titleAscent = QFontMetrics(title_->font()).ascent();
    // Pushes the title down by what its ascent lacks to the badge's baseline: a baseline of 24 and
    // an ascent of 20 give 4 px. If the title's ascent is the larger one, the margin stays 0.
    title_->setContentsMargins(0, std::max(0, badge_->baseline() - titleAscent), 0, 0);
    pills_->setSize(pillSize(size_));
}

void ItemRow::arrange() {
    // The children stay; only the boxes around them are made anew.
    if (outer_) {
        for (QWidget* child : {headline_, details_, static_cast<QWidget*>(thumb_)}) {
            outer_->removeWidget(child);
        }
        // The old layout must be gone before the next is created, since a widget accepts only one
        // and a second would not be installed. Deleting a layout leaves the widgets alive, as they
        // belong to the row.
        delete outer_;
        outer_ = nullptr;
    }
    arrangedStacked_ = stacked();
    if (arrangedStacked_) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        column->addWidget(headline_);
        // Aligned left, the thumb keeps its own width and is not stretched across the column.
        column->addWidget(thumb_, 0, Qt::AlignLeft);
        column->addWidget(details_);
        outer_ = column;
        return;
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    row->addWidget(thumb_, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(8);
    text->addWidget(headline_);
    text->addWidget(details_);
    // Takes up the spare height below the text when the picture is taller, so headline and details
    // stay together at the top.
    text->addStretch(0);
    row->addLayout(text, 1);
    outer_ = row;
}
