/*
 * Keeps what is known of a label purchase with an unclear outcome, turns it into the German texts
 * the seller sees, and converts it to and from stored JSON. The texts depend on labelExists():
 * once a label is known, they send the seller to print it instead of buying again. readList()
 * salvages what it can from a damaged list, while decodeList() reports failure by throwing.
 */
#include "store/UnclearPurchase.h"

#include "model/Dates.h"
#include "model/StoredJson.h"

QList<OrderShipment> UnclearPurchase::newShipments(const QList<OrderShipment>& now) const {
    // A working copy, because each match uses up one known id. With known ids a, a and shipments
    // a, a, a, the third finds nothing left to remove and counts as new.
    QStringList known = knownShipments;
    QList<OrderShipment> fresh;
    for (const OrderShipment& shipment : now) {
        if (!known.removeOne(shipment.id)) fresh.append(shipment);
    }
    return fresh;
}

QString UnclearPurchase::reason() const {
    // A known label takes precedence over a failed check, so an old checkFailure can't hide that
    // the label exists.
    if (labelExists()) {
        // An empty found means a shipment without a number, so the answer's shippingId is tried
        // next. If only trackingUrl is known, number stays empty and the bracketed part is
        // dropped.
        const QString number = found && !found->isEmpty() ? *found : shippingId.value_or(QString());
        return QStringLiteral("In Billbee existiert schon ein Label") +
               (number.isEmpty() ? QString() : QStringLiteral(" (Sendung ") + number + u')') +
               QStringLiteral(" – bitte dort drucken. Hier wird nichts neu gekauft.");
    }
    if (!checkFailure.isEmpty())
        return QStringLiteral("Nichts gekauft: Billbee konnte nicht gefragt werden, ob das Label "
                              "schon existiert (") +
               checkFailure + QStringLiteral(").");
    return QStringLiteral("Label-Kauf vom ") +
           at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy, HH:mm")) +
           QStringLiteral(" Uhr unklar – Return fragt zuerst bei Billbee, ob das Label schon "
                          "existiert.");
}

QString UnclearPurchase::orderName() const {
    if (!number.isEmpty()) return number;
    // A recipient that is present but empty is passed over too, so the name is never blank: order
    // 4711 without number or recipient becomes "Bestellung 4711".
    if (recipient && !recipient->isEmpty()) return *recipient;
    return QStringLiteral("Bestellung ") + QString::number(orderId);
}

QString UnclearPurchase::printInBillbeeText() const {
    // The number is chosen as in reason(). The text states a purchase without testing
    // labelExists(), so call this only when that holds.
    const QString shipment = found && !found->isEmpty() ? *found : shippingId.value_or(QString());
    return orderName() + QStringLiteral(": Label wurde in Billbee gekauft") +
           (shipment.isEmpty() ? QString() : QStringLiteral(" (Sendung ") + shipment + u')') +
           QStringLiteral(" – bitte dort drucken. Historie und Packliste führen es.");
}

JsonValue UnclearPurchase::toJson() const {
    JsonValue json = JsonValue::Object();
    json.insert(QStringLiteral("orderId"), orderId);
    json.insert(QStringLiteral("number"), number);
    // An absent optional is left out of the object, and read() takes these keys as optional in
    // turn. Keys and presence rules must match in both methods.
    StoredJson::insertIfPresent(json, "recipient", recipient);
    StoredJson::insertIfPresent(json, "productId", productId);
    StoredJson::insertIfPresent(json, "productName", productName);
    json.insert(QStringLiteral("at"), Dates::isoTimestamp(at));
    json.insert(QStringLiteral("knownShipments"),
                StoredJson::value(QList<QString>(knownShipments)));
    StoredJson::insertIfPresent(json, "shippingId", shippingId);
    StoredJson::insertIfPresent(json, "trackingUrl", trackingUrl);
    StoredJson::insertIfPresent(json, "carrier", carrier);
    // An empty found must survive storing as present, since labelExists() tests presence and not
    // content.
    StoredJson::insertIfPresent(json, "found", found);
    return json;
}

UnclearPurchase UnclearPurchase::read(const JsonValue& json, JsonRead::CodingPath& path) {
    JsonRead::Fields f(json, path);
    UnclearPurchase p;
    p.orderId = f.required<qint64>("orderId");
    // The key is required, but its text may be empty; orderName() then falls back to the recipient
    // or the id.
    p.number = f.required<QString>("number");
    p.recipient = f.optional<QString>("recipient");
    p.productId = f.optional<QString>("productId");
    p.productName = f.optional<QString>("productName");
    p.at = f.required<QDateTime>("at");
    p.knownShipments = f.required<QList<QString>>("knownShipments");
    p.shippingId = f.optional<QString>("shippingId");
    p.trackingUrl = f.optional<QString>("trackingUrl");
    p.carrier = f.optional<QString>("carrier");
    p.found = f.optional<QString>("found");
    return p;
}

QByteArray UnclearPurchase::encodeList(const QList<UnclearPurchase>& list) {
    return StoredJson::encodeList(list, JsonValue::Layout::Indented, true);
}

QList<UnclearPurchase> UnclearPurchase::decodeList(QByteArrayView json) {
    return StoredJson::decodeList<UnclearPurchase>(json);
}

UnclearPurchase::ReadList UnclearPurchase::readList(QByteArrayView json) {
    ReadList read;
    try {
        const bool isList = Json::forEachElement(
            json, Json::Keys::AsWritten, [&read](const JsonValue& element, size_t, size_t) {
                // Caught per element, so one bad record costs only itself: of three entries whose
                // second throws, two are kept, unreadable is 1 and broken stays false.
                try {
                    read.entries.append(StoredJson::readRecord<UnclearPurchase>(element));
                } catch (const std::exception&) {
                    ++read.unreadable;
                }
            });
        read.broken = !isList;
    } catch (const std::exception&) {
        // Entries appended before the text broke off stay in read.entries, so broken can be true
        // alongside usable entries.
        read.broken = true;
    }
    return read;
}
