/*
 * Turns a purchase record into JSON and back, compares shipments before and after the purchase,
 * and builds the German texts, print title and history entry from what the record knows. Writing
 * runs from encodeList through toJson; reading runs from readList through read, where an entry
 * that fails is counted and the others are kept. What the two sides share are the JSON keys and
 * the rule which fields may be absent, so a new field needs both sides and a default for older
 * lists. The texts depend on the order in which the steps are tested.
 */
#include "store/PurchaseRecord.h"

#include "model/Dates.h"
#include "model/StoredJson.h"

namespace {

// Used by both encodeList and readList: under another name, lists already on disk would read as
// broken.
const QString purchasesKey = QStringLiteral("purchases");
const QString noticeKey = QStringLiteral("damagedNotice");

// An empty number in found means a shipment without one, so shippingId is tried next. Empty when
// neither is known; the texts then leave out the "(Sendung …)" part.
QString shipmentNumber(const PurchaseRecord& record) {
    return record.found && !record.found->isEmpty() ? *record.found
                                                    : record.shippingId.value_or(QString());
}

} // namespace

JsonValue PurchaseRecord::Member::toJson() const {
    JsonValue json = JsonValue::Object();
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("number"), number);
    json.insert(QStringLiteral("knownShipments"),
                StoredJson::value(QList<QString>(knownShipments)));
    return json;
}

PurchaseRecord::Member PurchaseRecord::Member::read(const JsonValue& json,
                                                    JsonRead::CodingPath& path) {
    JsonRead::Fields f(json, path);
    Member member;
    member.id = f.required<qint64>("id");
    member.number = f.required<QString>("number");
    member.knownShipments = f.required<QList<QString>>("knownShipments");
    return member;
}

// The owner must stay first: PurchaseRoad::forQueue drops the first entry to get the members.
QList<qint64> PurchaseRecord::orderIds() const {
    QList<qint64> ids{orderId};
    for (const Member& member : members)
        ids.append(member.id);
    return ids;
}

QList<qint64> PurchaseRecord::orderIdsOf(const Order& parcel) {
    QList<qint64> ids{parcel.id};
    ids.append(parcel.mergedIds);
    return ids;
}

// An id outside the parcel gives an empty list, the same as an order without shipments, so
// newShipments then counts every shipment as new.
QStringList PurchaseRecord::knownShipmentsOf(qint64 id) const {
    if (id == orderId) return knownShipments;
    for (const Member& member : members) {
        if (member.id == id) return member.knownShipments;
    }
    return {};
}

QList<OrderShipment> PurchaseRecord::newShipments(qint64 id,
                                                  const QList<OrderShipment>& now) const {
    // A copy, because each match is struck off below. With A, A known and A, A, B, A there now,
    // the first two are used up, and B and the last A come back as new.
    QStringList known = knownShipmentsOf(id);
    QList<OrderShipment> fresh;
    for (const OrderShipment& shipment : now) {
        if (!known.removeOne(shipment.id)) fresh.append(shipment);
    }
    return fresh;
}

// The order of the tests matters: a label file also makes labelExists() true, so the reprint must
// be tested before the hint to print in Billbee. The last two texts are reached only while no
// label is known.
QString PurchaseRecord::reason() const {
    if (labelFile && !printed)
        return QStringLiteral("Label gekauft und gespeichert, aber noch nicht gedruckt – Return "
                              "druckt es nach. Hier wird nichts neu gekauft.");
    if (labelExists()) {
        const QString shipment = shipmentNumber(*this);
        return QStringLiteral("In Billbee existiert schon ein Label") +
               (shipment.isEmpty() ? QString() : QStringLiteral(" (Sendung ") + shipment + u')') +
               QStringLiteral(" – bitte dort drucken. Hier wird nichts neu gekauft.");
    }
    // The failure is not stored, so after a restart the same purchase gives the text with its date
    // below.
    if (!checkFailure.isEmpty())
        return QStringLiteral("Nichts gekauft: Billbee konnte nicht gefragt werden, ob das Label "
                              "schon existiert (") +
               checkFailure + QStringLiteral(").");
    return QStringLiteral("Label-Kauf vom ") +
           at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy, HH:mm")) +
           QStringLiteral(" Uhr unklar – Return fragt zuerst bei Billbee, ob das Label schon "
                          "existiert.");
}

QString PurchaseRecord::orderName() const {
    if (!number.isEmpty()) return number;
    if (recipient && !recipient->isEmpty()) return *recipient;
    return QStringLiteral("Bestellung ") + QString::number(orderId);
}

QString PurchaseRecord::printInBillbeeText() const {
    const QString shipment = shipmentNumber(*this);
    return orderName() + QStringLiteral(": Label wurde in Billbee gekauft") +
           (shipment.isEmpty() ? QString() : QStringLiteral(" (Sendung ") + shipment + u')') +
           QStringLiteral(" – bitte dort drucken. Historie und Packliste führen es.");
}

QString PurchaseRecord::unprintedText() const {
    return orderName() + QStringLiteral(": Label gekauft, aber nicht gedruckt – bitte das Paket "
                                        "unter „Braucht deine Hilfe“ wählen und mit Return "
                                        "nachdrucken. Es wird nichts neu gekauft.");
}

QString PurchaseRecord::printJobTitle() const {
    // The moment as the list on disk keeps it: the title after a restart is the same.
    return labelFile.value_or(QString()) + QStringLiteral(" · Kauf ") + Dates::isoTimestamp(at);
}

// Starts from the entry kept before the purchase, or from an empty one when there is none. Number,
// recipient and product fill gaps only, so what the kept entry says wins.
Shipment PurchaseRecord::historyEntry() const {
    Shipment entry = shipment.value_or(Shipment{});
    entry.orderId = orderId;
    if (entry.number.isEmpty()) entry.number = number;
    if (entry.recipient.isEmpty()) entry.recipient = recipient.value_or(QString());
    if (entry.productId.isEmpty()) entry.productId = productId.value_or(QString());
    if (entry.productName.isEmpty()) entry.productName = productName.value_or(QString());
    // These four are set even when the record has nothing for them: the kept entry dates from
    // before the purchase and cannot know the label.
    entry.shippingId = shippingId;
    entry.carrier = carrier;
    entry.trackingUrl = trackingUrl;
    entry.labelFile = labelFile.value_or(QString());
    return entry;
}

// Absent optionals, empty members and toShip, and a false cancelled are left out; read gives the
// same values back for them. checkFailure is not written.
JsonValue PurchaseRecord::toJson() const {
    JsonValue json = JsonValue::Object();
    json.insert(QStringLiteral("orderId"), orderId);
    json.insert(QStringLiteral("number"), number);
    if (!members.isEmpty()) json.insert(QStringLiteral("members"), StoredJson::value(members));
    StoredJson::insertIfPresent(json, "recipient", recipient);
    StoredJson::insertIfPresent(json, "productId", productId);
    StoredJson::insertIfPresent(json, "productName", productName);
    json.insert(QStringLiteral("at"), Dates::isoTimestamp(at));
    json.insert(QStringLiteral("knownShipments"),
                StoredJson::value(QList<QString>(knownShipments)));
    StoredJson::insertIfPresent(json, "shippingId", shippingId);
    StoredJson::insertIfPresent(json, "trackingUrl", trackingUrl);
    StoredJson::insertIfPresent(json, "carrier", carrier);
    StoredJson::insertIfPresent(json, "found", found);
    StoredJson::insertIfPresent(json, "journalEntry", journalEntry);
    StoredJson::insertIfPresent(json, "shipment", shipment);
    json.insert(QStringLiteral("answered"), answered);
    StoredJson::insertIfPresent(json, "labelFile", labelFile);
    json.insert(QStringLiteral("journalWritten"), journalWritten);
    json.insert(QStringLiteral("historyWritten"), historyWritten);
    json.insert(QStringLiteral("printed"), printed);
    if (!toShip.isEmpty()) json.insert(QStringLiteral("toShip"), StoredJson::value(toShip));
    if (cancelled) json.insert(QStringLiteral("cancelled"), true);
    return json;
}

// Only orderId, number, at and knownShipments are required, and within a member all three of its
// fields. The rest falls back to absent, empty or false, so that lists written before a field
// existed still read.
PurchaseRecord PurchaseRecord::read(const JsonValue& json, JsonRead::CodingPath& path) {
    JsonRead::Fields f(json, path);
    PurchaseRecord p;
    p.orderId = f.required<qint64>("orderId");
    p.number = f.required<QString>("number");
    p.members = f.optional<QList<Member>>("members").value_or(QList<Member>{});
    p.recipient = f.optional<QString>("recipient");
    p.productId = f.optional<QString>("productId");
    p.productName = f.optional<QString>("productName");
    p.at = f.required<QDateTime>("at");
    p.knownShipments = f.required<QList<QString>>("knownShipments");
    p.shippingId = f.optional<QString>("shippingId");
    p.trackingUrl = f.optional<QString>("trackingUrl");
    p.carrier = f.optional<QString>("carrier");
    p.found = f.optional<QString>("found");
    // The entries only help to record the label: one that does not read leaves the purchase
    // to be recorded from the fields above.
    p.journalEntry = f.tolerant<JournalEntry>("journalEntry");
    // Without it historyEntry builds the line from the record's own number, recipient and product.
    p.shipment = f.tolerant<Shipment>("shipment");
    // A record from before the steps were kept: what it knew was all it had.
    p.answered = f.optional<bool>("answered").value_or(false);
    p.labelFile = f.optional<QString>("labelFile");
    p.journalWritten = f.optional<bool>("journalWritten").value_or(false);
    p.historyWritten = f.optional<bool>("historyWritten").value_or(false);
    p.printed = f.optional<bool>("printed").value_or(false);
    p.toShip = f.optional<QList<qint64>>("toShip").value_or(QList<qint64>{});
    p.cancelled = f.optional<bool>("cancelled").value_or(false);
    return p;
}

// The notice is written even when empty, because readList takes an object without it as broken.
QByteArray PurchaseRecord::encodeList(const QList<PurchaseRecord>& list,
                                      const QString& damagedNotice) {
    JsonValue file = JsonValue::Object();
    file.insert(noticeKey, damagedNotice);
    file.insert(purchasesKey, StoredJson::value(list));
    return file.toJson(JsonValue::Layout::Indented, true);
}

// The strict way to read: a single unreadable entry refuses the whole list, where readList would
// keep the others. A stored damaged notice is not passed on.
QList<PurchaseRecord> PurchaseRecord::decodeList(QByteArrayView json) {
    const ReadList read = readList(json);
    if (read.broken || read.unreadable > 0)
        throw DecodingError(QString(), QStringLiteral("Liste der Label-Käufe nicht lesbar"));
    return read.entries;
}

// Does not throw for bad content but reports it in the result. Of three entries with one
// unreadable, two are kept, unreadable is 1 and broken stays false; text that does not parse sets
// broken. The caller must look at both before it takes the list as whole.
PurchaseRecord::ReadList PurchaseRecord::readList(QByteArrayView json) {
    ReadList read;
    // Catches per element, so that one bad record does not end the loop over the rest.
    const auto take = [&read](const JsonValue& element) {
        try {
            read.entries.append(StoredJson::readRecord<PurchaseRecord>(element));
        } catch (const std::exception&) {
            ++read.unreadable;
        }
    };
    try {
        // Written as a plain list before the file said whether purchases must ask first.
        const bool isList = Json::forEachElement(
            json, Json::Keys::AsWritten,
            [&take](const JsonValue& element, size_t, size_t) { take(element); });
        // The plain list has no place for a notice, so damagedNotice stays empty.
        if (isList) return read;
        const JsonValue file = Json::parse(json);
        const JsonValue* purchases = file.find(purchasesKey);
        const JsonValue* notice = file.find(noticeKey);
        // An object without a list of purchases or without a notice text is not this file. It
        // counts as broken rather than as an empty list, which would hide purchases that may be
        // unclear.
        if (!purchases || !purchases->array() || !notice || !notice->string()) {
            read.broken = true;
            return read;
        }
        // Taken before the entries, so the notice is kept also when some of them do not read.
        read.damagedNotice = *notice->string();
        for (const JsonValue& element : *purchases->array())
            take(element);
    } catch (const std::exception&) {
        // Entries taken before the failure stay in the result, so broken does not mean that
        // entries is empty.
        read.broken = true;
    }
    return read;
}
