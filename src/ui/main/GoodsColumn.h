#pragma once

#include "model/Order.h"

#include <QColor>
#include <QList>
#include <QWidget>

class ElidedLabel;
class ItemRow;
class Pill;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class Store;

// The shop of an order as a pill tinted by its platform (Etsy, Amazon, Shopify, eBay).
class ShopBadge : public QWidget {
    Q_OBJECT

public:
    explicit ShopBadge(const Order& order, QWidget* parent = nullptr);
    void setOrder(const Order& order);
    Pill* pill() const { return pill_; }

    static QColor tone(const QString& platform);
    static QString text(const Order& order);

private:
    Pill* pill_;
};

// The middle column of the packing table: what goes into the selected parcel. From top to
// bottom the combine banner, a meta row (shop, date, age, amounts and order number), a
// separator, and a scrolling list of the articles followed by the order's notes. Shows one
// parcel at a time and keeps its widgets for the next one (which starts scrolled to the
// top); while the parcel stays, it follows the store in place. Article rows are kept by item
// id and notes by their text.
class GoodsColumn : public QWidget {
    Q_OBJECT

public:
    explicit GoodsColumn(Store& store, QWidget* parent = nullptr);

    // Shows another parcel; `banner` (may be null) takes the place of the one above the meta
    // row, and the column takes it over.
    void showParcel(const Order& parcel, QWidget* banner);
    qint64 orderId() const { return order_.id; }

    // "49,90 €" or "12,50 CHF".
    static QString amountText(double value, const QString& currency);
    // Total, shipping charge and order number joined by " · ".
    static QString amountLine(const Order& order);
    // The same line without the order number (which stands apart so it is never cut).
    static QString amountsBeforeNumber(const Order& order);
    // The thumbnail edge for `count` articles in an article area `height` px high.
    static int thumbEdge(int count, int height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QString key;             // "item:<id>" or "note:<text>"
        QWidget* line = nullptr; // the separator before an article row
        QWidget* widget = nullptr;
        ItemRow* row = nullptr;
        QLabel* note = nullptr;
    };
    void sync();
    void display(const Order& order);
    void syncEntries(const Order& order);
    void applyEdge();

    Store& store_;
    Order order_;
    QVBoxLayout* column_;
    QWidget* banner_ = nullptr;
    ShopBadge* shop_;
    ElidedLabel* date_;
    QLabel* age_;
    ElidedLabel* amounts_;
    ElidedLabel* number_;
    QScrollArea* area_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QList<Entry> entries_;
};
