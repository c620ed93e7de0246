#pragma once

#include "model/Json.h"
#include "model/JsonRead.h"
#include "model/Order.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// A label purchase that may have reached the service without a usable label coming back.
// Kept in the data folder until the service has been asked, so that no later Return, reload
// or restart buys the label a second time unseen.
struct UnclearPurchase {
    qint64 orderId = 0;
    QString number;
    // When the purchase was sent.
    QDateTime at;
    // The ids of the shipments the order had before the purchase (OrderShipment::id).
    QStringList knownShipments;
    // Whatever the answer said of the shipment.
    std::optional<QString> shippingId;
    std::optional<QString> trackingUrl;
    std::optional<QString> carrier;
    // The number of a shipment the service showed that the order did not have before
    // (empty text: one without a number).
    std::optional<QString> found;
    // Why the service could not be asked the last time; not stored.
    QString checkFailure;

    // Whether a label is known to exist in the service: the answer named one, or a check
    // found one.
    bool labelExists() const { return found || shippingId || trackingUrl; }
    // The shipments of `now` that are not among the known ones (each known id matches once).
    QList<OrderShipment> newShipments(const QList<OrderShipment>& now) const;
    // Why the parcel needs the seller, in German.
    QString reason() const;

    JsonValue toJson() const;
    static UnclearPurchase read(const JsonValue& json, JsonRead::CodingPath& path);
    static QByteArray encodeList(const QList<UnclearPurchase>& list);
    // Throws DecodingError.
    static QList<UnclearPurchase> decodeList(QByteArrayView json);
};
