#pragma once

#include "model/Order.h"

#include <QUrl>
#include <QWidget>
#include <optional>

class PackPills;
class QBoxLayout;
class QLabel;
class QtyBadge;
class SkuTag;
class Thumb;

// One article line of the goods column: quantity badge and title, the attribute pills, the
// picture (when the article has one) and the keywords and SKU. Above a thumbnail edge of 200
// the row is stacked (headline, picture, details) with larger type; otherwise the picture
// sits beside the text.
class ItemRow : public QWidget {
    Q_OBJECT

public:
    ItemRow(const OrderItem& item, std::optional<QUrl> image, int size, QWidget* parent = nullptr);

    // Updates the texts in place.
    void setItem(const OrderItem& item, std::optional<QUrl> image);
    // The thumbnail edge; switches the layout when it crosses 200.
    void setEdge(int size);

    // Title and badge size, and pill size, for an edge.
    static qreal titleSize(int size) { return size > stackedAbove ? 27 : 21; }
    static qreal pillSize(int size) { return size > stackedAbove ? 17 : 15; }

    static constexpr int stackedAbove = 200;

private:
    bool stacked() const { return size_ > stackedAbove; }
    void arrange();
    void applySizes();

    int size_;
    QWidget* headline_;
    QWidget* details_;
    QtyBadge* badge_;
    QLabel* title_;
    PackPills* pills_;
    Thumb* thumb_;
    QLabel* keywords_;
    SkuTag* sku_;
    QBoxLayout* outer_ = nullptr;
    bool arrangedStacked_ = false;
};
