#pragma once

#include "model/Order.h"

#include <QList>

namespace TestOrders {

// The orders' ids in their order, for comparing a list with what was expected.
inline QList<qint64> ids(const QList<Order>& orders) {
    QList<qint64> result;
    for (const Order& o : orders)
        result.append(o.id);
    return result;
}

} // namespace TestOrders
