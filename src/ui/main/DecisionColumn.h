#pragma once

#include "model/Order.h"

#include <QScrollArea>

class AddressBlock;
class PortoBlock;
class Store;

// The right-hand column of the packing table for one parcel: the delivery address above the
// postage, in a scroll area without visible scroll bars. Made anew for every parcel shown.
class DecisionColumn : public QScrollArea {
    Q_OBJECT

public:
    DecisionColumn(Store& store, const Order& order, QWidget* parent = nullptr);

    qint64 orderId() const { return orderId_; }
    AddressBlock* addressBlock() const { return address_; }
    PortoBlock* portoBlock() const { return porto_; }

private:
    qint64 orderId_;
    AddressBlock* address_;
    PortoBlock* porto_;
};
