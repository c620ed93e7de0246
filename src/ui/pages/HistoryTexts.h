#pragma once

#include "model/Shipment.h"
#include "model/ShippingProduct.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// What a history row shows beside the stored fields: where an entry lacks its carrier or
// product name (entries imported from Billbee often do), the shipping products the store
// knows fill them in, and the tracking link is built from those fill-ins as well.
struct HistoryTexts {
    HistoryTexts(const Shipment& shipment, const QList<ShippingProduct>& products);

    // The stored carrier, else the matched product's provider.
    std::optional<QString> carrier;
    // The stored product name, else the matched product's short name, else "".
    QString productName;
    // The entry's own tracking link, else the carrier's page for the shipping id.
    std::optional<QUrl> trackingURL;

    // Carrier and product name joined by " · "; empty when both are missing.
    QString carrierAndProduct() const;
    // "Bei DHL verfolgen – www.dhl.de" ("Versandanbieter" without a carrier).
    QString trackingToolTip() const;
};
