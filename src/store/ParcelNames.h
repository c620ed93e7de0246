#pragma once

#include "model/Order.h"

#include <QString>

// How the label road names a parcel to the seller.
namespace ParcelNames {

// The recipient's name, else the company.
inline QString recipient(const Order& parcel) {
    const QString name = parcel.address.name();
    return name.isEmpty() ? parcel.address.company : name;
}

// How a message or a log line names the parcel: its number, else its recipient, else its id.
inline QString of(const Order& parcel) {
    if (!parcel.number.isEmpty()) return parcel.number;
    const QString name = recipient(parcel);
    if (!name.isEmpty()) return name;
    return QStringLiteral("Bestellung ") + QString::number(parcel.id);
}

} // namespace ParcelNames
