#pragma once

#include "model/Order.h"

#include <QWidget>

class BrandButton;
class QLabel;
class Store;

// The band at the top of the goods column for parcels to one recipient: a combined parcel
// says that several orders travel under one label and can be split again; a single order
// with further open orders to the same recipient offers to send them together or to keep
// them apart for the rest of the day. Otherwise it is hidden and takes no space.
class CombineBanner : public QWidget {
    Q_OBJECT

public:
    CombineBanner(Store& store, Order order, QWidget* parent = nullptr);

    // "1,50 €": two decimals, a decimal comma.
    static QString amountText(double euros);

    void sync();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Case { none, combined, siblings };

    Store& store_;
    Order order_;
    Case case_ = Case::none;
    QLabel* title_;
    QLabel* text_;
    BrandButton* split_;
    BrandButton* combine_;
    BrandButton* separate_;
};
