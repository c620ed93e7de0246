#pragma once

#include "model/Json.h"
#include "model/JsonRead.h"
#include "model/ShippingProduct.h"
#include "model/StoredJson.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

struct BBShipment;

// The web front end of the service, where an order can be opened in the browser.
namespace BillbeeWeb {
QUrl baseAddress();
// The order's page: base address + "/app_v2/order/" + id.
QUrl orderPage(qint64 orderId);
} // namespace BillbeeWeb

// One entry of the shipment history: a label bought here, or imported from the service.
struct Shipment {
    qint64 orderId = 0;
    QString number;
    QString recipient;
    QDateTime boughtAt;
    std::optional<QString> carrier;
    QString productId;
    QString productName;
    std::optional<QString> shippingId;
    std::optional<QString> trackingUrl;
    QString labelFile;
    std::optional<double> weightGrams;
    QString code;
    std::optional<QString> shop;
    std::optional<QStringList> items;

    // The label file, else "bb-" + shipping id, else "bb-" + order id "-" seconds.
    QString id() const;
    // "dd.mm.yyyy" of the local purchase day.
    QString dayText() const;
    // The items joined by " · "; absent when there are none.
    std::optional<QString> itemsText() const;
    // The shipping id when it is not empty.
    std::optional<QString> trackingNumber() const;
    // The service's link when it is an http(s) link with a host, else the carrier's page.
    std::optional<QUrl> trackingURL() const;
    // The order's page in the web front end; absent for imported entries.
    std::optional<QUrl> billbeeURL() const;
    bool hasLabel() const { return !labelFile.isEmpty(); }
    // Number, recipient, shipping id, carrier, product, day, shop and items, one per line,
    // lower-cased.
    QString searchLine() const;
    // The same with the day text known already.
    QString searchLine(const QString& dayText) const;
    // Whether the entry matches a search query as typed.
    bool matches(const QString& query) const;

    // The carrier's tracking page for a carrier text and a tracking number.
    static std::optional<QUrl> trackingURLFor(const QString& carrier, const QString& number);
    // The query as searchLine is matched against: trimmed of blanks and tabs, lower-cased,
    // NFC. Worth computing once when many lines are searched.
    static QString normalizedQuery(const QString& query);
    // True for an empty query, else when the line contains it literally.
    static bool matches(const QString& searchLine, const QString& normalizedQuery);

    // An entry taken over from the service's shipment list.
    static Shipment imported(const BBShipment& wire, const QList<ShippingProduct>& products,
                             const QDateTime& now = QDateTime::currentDateTimeUtc());
    // The entries whose shipping ids are not known yet, in list order; the set grows.
    static QList<Shipment> newOnes(const QList<BBShipment>& shipments, QSet<QString>& known,
                                   const QList<ShippingProduct>& products);
    // "1001-DE1234.pdf": order id, "-", the letters and digits of the shipping id (else the
    // seconds of the time), ".pdf".
    static QString labelName(qint64 orderId, const std::optional<QString>& shippingId,
                             const QDateTime& at = QDateTime::currentDateTimeUtc());

    // JSON object with the field names as keys, timestamps as ISO 8601 text.
    JsonValue toJson() const;
    static Shipment read(const JsonValue& json, JsonRead::CodingPath& path);
    static Shipment read(JsonRead::Fields& fields);
    // Throws DecodingError when a required key is missing or mistyped.
    static Shipment fromJson(const JsonValue& json);
    // The history file: pretty-printed with sorted keys.
    static QByteArray encodeList(const QList<Shipment>& list);
    // Throws DecodingError when the text or any entry does not read.
    static QList<Shipment> decodeList(QByteArrayView json);
    // Entry by entry: the entries that read, and how many did not. Throws DecodingError only
    // when the text is no JSON array.
    static StoredJson::Entries<Shipment> readList(QByteArrayView json);
    // As readList, taking the text: it is given back as soon as nothing looks at it any more
    // (a text read as one, once it is parsed and before the entries are made).
    static StoredJson::Entries<Shipment> readOwnedList(QByteArray json);

private:
    static StoredJson::Entries<Shipment> readRecords(QByteArrayView json, bool strict,
                                                     const std::function<void()>& parsed = {});
};

// Moved as bytes when a long history's list grows: a purchase appends without moving 100,000
// entries one by one.
Q_DECLARE_TYPEINFO(Shipment, Q_RELOCATABLE_TYPE);
