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
// Written to the data folder before the purchase request leaves and kept there until the
// service has been asked, so that no crash, later Return, reload or restart buys the label a
// second time unseen. One whose label is known to exist stays until the seller has seen that
// it must be printed in the service.
struct UnclearPurchase {
    // The list's file in the data folder.
    static QString fileName() { return QStringLiteral("unklare-labelkaeufe.json"); }

    qint64 orderId = 0;
    QString number;
    // Whom the parcel goes to, and the product bought: what the history and the pack list
    // show of a label found later, when the order is no longer loaded.
    std::optional<QString> recipient;
    std::optional<QString> productId;
    std::optional<QString> productName;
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
    // How the purchase names its order: the number, else the recipient, else the id.
    QString orderName() const;
    // The notice of a label that was bought and must be printed in the service.
    QString printInBillbeeText() const;

    JsonValue toJson() const;
    static UnclearPurchase read(const JsonValue& json, JsonRead::CodingPath& path);
    static QByteArray encodeList(const QList<UnclearPurchase>& list);
    // Throws DecodingError.
    static QList<UnclearPurchase> decodeList(QByteArrayView json);

    // A stored list read entry by entry: every readable entry is kept.
    struct ReadList {
        QList<UnclearPurchase> entries;
        // Entries that could not be read.
        int unreadable = 0;
        // The text is no list at all (cut, damaged, something else).
        bool broken = false;
    };
    static ReadList readList(QByteArrayView json);
};
