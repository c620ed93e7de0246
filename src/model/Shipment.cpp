/*
 * Derives what is shown, searched, linked and stored from a shipment entry. Entries from the
 * service pass through newOnes(), which skips known shipping ids and has imported() fill the rest;
 * a history list comes back through readRecords(), which converts its records itself instead of
 * calling read() for each. Tracking links prefer the stored link and fall back on the carrier
 * table. Searching needs both sides prepared: a line from searchLine() and a query from
 * normalizedQuery().
 */
#include "model/Shipment.h"

#include "model/Links.h"
#include "model/Order.h"
#include "model/StoredJson.h"
#include "model/Text.h"
#include "model/Wire.h"

#include <array>

namespace {

// Keys must be lower case, as trackingURLFor() looks for them in lower-cased text. An address must
// end where the number belongs, since the number is simply appended.
struct CarrierPage {
    const char16_t* key;
    const char16_t* address; // https, the carrier's tracking host, path and query prefix
};

// Checked in this order; the first key contained in the carrier text wins.
constexpr std::array<CarrierPage, 7> carrierPages{{
    {u"dpd", u"https://tracking.dpd.de/status/de_DE/parcel/"},
    {u"gls", u"https://gls-group.com/DE/de/paketverfolgung?match="},
    {u"hermes", u"https://www.myhermes.de/empfangen/sendungsverfolgung/sendungsinformation/#"},
    {u"fedex", u"https://www.fedex.com/fedextrack/?trknbr="},
    {u"ups", u"https://www.ups.com/track?loc=de_DE&tracknum="},
    {u"dhl", u"https://www.dhl.de/de/privatkunden/pakete-empfangen/verfolgen.html?piececode="},
    {u"post", u"https://www.dhl.de/de/privatkunden/pakete-empfangen/verfolgen.html?piececode="},
}};

// Every character outside letters, marks and digits of any script becomes %XX per UTF-8
// byte.
QString percentEncoded(const QString& number) {
    QString result;
    // Goes by code points, so a character outside the 16-bit range is judged whole and not as two
    // surrogates.
    for (const char32_t c : number.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c)) {
            result += QString::fromUcs4(&c, 1);
            continue;
        }
        // Without the cast to uchar, bytes from 0x80 up could turn negative where char is signed.
        // A tab gives %09 thanks to the padding, a euro sign %E2%82%AC.
        for (const char byte : QString::fromUcs4(&c, 1).toUtf8())
            result += u'%' + QString::number(uchar(byte), 16).toUpper().rightJustified(2, u'0');
    }
    return result;
}

} // namespace

namespace BillbeeWeb {

QUrl baseAddress() {
    return QUrl(QStringLiteral("https://app.billbee.io"));
}

QUrl orderPage(qint64 orderId) {
    QUrl url = baseAddress();
    url.setPath(QStringLiteral("/app_v2/order/") + QString::number(orderId));
    return url;
}

} // namespace BillbeeWeb

QString Shipment::id() const {
    if (!labelFile.isEmpty()) return labelFile;
    if (shippingId) return QStringLiteral("bb-") + *shippingId;
    return QStringLiteral("bb-") + QString::number(orderId) + u'-' +
           QString::number(boughtAt.toSecsSinceEpoch());
}

QString Shipment::dayText() const {
    // The day depends on the time zone of the computer: 23:30 UTC already counts as the next day
    // in Germany.
    const QDate d = boughtAt.toLocalTime().date();
    const auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    return two(d.day()) + u'.' + two(d.month()) + u'.' + QString::number(d.year());
}

std::optional<QString> Shipment::itemsText() const {
    if (!items || items->isEmpty()) return std::nullopt;
    return items->join(QStringLiteral(" · "));
}

std::optional<QString> Shipment::trackingNumber() const {
    if (!shippingId || shippingId->isEmpty()) return std::nullopt;
    return shippingId;
}

std::optional<QUrl> Shipment::trackingURL() const {
    if (trackingUrl)
        if (auto link = Links::webLink(*trackingUrl)) return link;
    // Also reached when the stored link was rejected. The product name is searched along with the
    // carrier, so an entry without a carrier still finds its page if the product is called, say,
    // "DHL Paket".
    if (shippingId && !shippingId->isEmpty())
        return trackingURLFor(carrier.value_or(QString()) + u' ' + productName, *shippingId);
    return std::nullopt;
}

std::optional<QUrl> Shipment::billbeeURL() const {
    // imported() leaves the order id at 0, which stands for no known order.
    if (orderId < 1) return std::nullopt;
    return BillbeeWeb::orderPage(orderId);
}

QString Shipment::searchLine() const {
    return searchLine(dayText());
}

QString Shipment::searchLine(const QString& day) const {
    QStringList parts{
        number,      recipient, shippingId.value_or(QString()), carrier.value_or(QString()),
        productName, day,       shop.value_or(QString())};
    if (items) parts.append(*items);
    // The line breaks keep a one-line query from matching across the end of one field and the
    // start of the next.
    return parts.join(u'\n').toLower();
}

QString Shipment::normalizedQuery(const QString& query) {
    // NFC turns a "u" followed by a combining diaeresis into the single character "ü", the form in
    // which a line usually holds it.
    return Text::trimmedOfSpacesAndTabs(query).toLower().normalized(QString::NormalizationForm_C);
}

bool Shipment::matches(const QString& query) const {
    return matches(searchLine(), normalizedQuery(query));
}

// The comparison is case-sensitive, so both texts must be lower-cased beforehand.
bool Shipment::matches(const QString& searchLine, const QString& normalizedQuery) {
    return normalizedQuery.isEmpty() || searchLine.contains(normalizedQuery);
}

std::optional<QUrl> Shipment::trackingURLFor(const QString& carrier, const QString& number) {
    const QString lower = carrier.toLower();
    for (const CarrierPage& page : carrierPages) {
        if (!lower.contains(QString::fromUtf16(page.key))) continue;
        // Encoding keeps characters such as & or # in a number from ending the query value: "A&B"
        // is sent as "A%26B".
        const QUrl url(QString::fromUtf16(page.address) + percentEncoded(number), QUrl::StrictMode);
        if (!url.isValid()) return std::nullopt;
        return url;
    }
    return std::nullopt;
}

Shipment Shipment::imported(const BBShipment& wire, const QList<ShippingProduct>& products,
                            const QDateTime& now) {
    Shipment s;
    // A missing or unreadable creation time becomes the time of the import.
    s.boughtAt = Order::parseDate(wire.created).value_or(now);
    // Both ids are needed: 12 and 34 give "12:34". With either one absent the product id stays
    // empty and no product is looked up.
    if (wire.shippingProviderId && wire.shippingProviderProductId)
        s.productId = QString::number(*wire.shippingProviderId) + u':' +
                      QString::number(*wire.shippingProviderProductId);
    const auto product =
        s.productId.isEmpty() ? std::nullopt : ShippingProduct::matching(products, s.productId);
    // The service's own carrier text goes first, then the provider of the matched product; with
    // neither, the carrier stays absent.
    if (wire.shipper && !wire.shipper->isEmpty())
        s.carrier = wire.shipper;
    else if (product && !product->provider.isEmpty())
        s.carrier = product->provider;
    s.productName = product ? product->shortName() : QString();
    s.shippingId = wire.shippingId;
    s.trackingUrl = wire.trackingUrl;
    return s;
}

QList<Shipment> Shipment::newOnes(const QList<BBShipment>& shipments, QSet<QString>& known,
                                  const QList<ShippingProduct>& products) {
    QList<Shipment> result;
    // Taken once, so all entries of a run that lack a readable date get the same time.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const BBShipment& wire : shipments) {
        // Without a shipping id an entry could not be recognised next time and would be added
        // again with every import.
        if (!wire.shippingId || wire.shippingId->isEmpty()) continue;
        if (known.contains(*wire.shippingId)) continue;
        // Entered at once, so an id that occurs twice in the same list is taken only the first
        // time.
        known.insert(*wire.shippingId);
        result.append(imported(wire, products, now));
    }
    return result;
}

QString Shipment::labelName(qint64 orderId, const std::optional<QString>& shippingId,
                            const QDateTime& at) {
    // Dropping all but letters and digits also keeps path separators out of the file name. An id
    // such as "--" leaves nothing, and the seconds take its place.
    const QString kept = Text::lettersAndNumbers(shippingId.value_or(QString()));
    return QString::number(orderId) + u'-' +
           (kept.isEmpty() ? QString::number(at.toSecsSinceEpoch()) : kept) +
           QStringLiteral(".pdf");
}

// The keys must agree with read() and with the key table and Converter in ShipmentListRead.cpp. A
// new field has to be added in all of them, or it is written but lost when the history is loaded.
JsonValue Shipment::toJson() const {
    JsonValue json = JsonValue::Object();
    json.insert(QStringLiteral("orderId"), orderId);
    json.insert(QStringLiteral("number"), number);
    json.insert(QStringLiteral("recipient"), recipient);
    json.insert(QStringLiteral("boughtAt"), StoredJson::value(boughtAt));
    StoredJson::insertIfPresent(json, "carrier", carrier);
    json.insert(QStringLiteral("productId"), productId);
    json.insert(QStringLiteral("productName"), productName);
    StoredJson::insertIfPresent(json, "shippingId", shippingId);
    StoredJson::insertIfPresent(json, "trackingUrl", trackingUrl);
    json.insert(QStringLiteral("labelFile"), labelFile);
    StoredJson::insertIfPresent(json, "weightGrams", weightGrams);
    json.insert(QStringLiteral("code"), code);
    StoredJson::insertIfPresent(json, "shop", shop);
    StoredJson::insertIfPresent(json, "items", items);
    return json;
}

Shipment Shipment::read(const JsonValue& json, JsonRead::CodingPath& path) {
    JsonRead::Fields f(json, path);
    return read(f);
}

// Asks for the fields in the same order as Converter::read, so a record with several bad fields
// fails at the same one in both. Product id and name are required but may be empty, as imported
// entries without a product have them.
Shipment Shipment::read(JsonRead::Fields& f) {
    Shipment s;
    s.orderId = f.required<qint64>("orderId");
    s.number = f.required<QString>("number");
    s.recipient = f.required<QString>("recipient");
    s.boughtAt = f.required<QDateTime>("boughtAt");
    s.carrier = f.optional<QString>("carrier");
    s.productId = f.required<QString>("productId");
    s.productName = f.required<QString>("productName");
    s.shippingId = f.optional<QString>("shippingId");
    s.trackingUrl = f.optional<QString>("trackingUrl");
    s.labelFile = f.required<QString>("labelFile");
    s.weightGrams = f.optional<double>("weightGrams");
    s.code = f.required<QString>("code");
    s.shop = f.optional<QString>("shop");
    s.items = f.optional<QList<QString>>("items");
    return s;
}

Shipment Shipment::fromJson(const JsonValue& json) {
    return StoredJson::readRecord<Shipment>(json);
}

QByteArray Shipment::encodeList(const QList<Shipment>& list) {
    return StoredJson::encodeList(list, JsonValue::Layout::Indented, true);
}

QList<Shipment> Shipment::decodeList(QByteArrayView json) {
    // Strict reading throws for the first bad entry in the list's order, so nothing can have been
    // dropped here and the entries alone are enough.
    return readRecords(json, true).entries;
}

StoredJson::Entries<Shipment> Shipment::readList(QByteArrayView json) {
    return readRecords(json, false);
}

StoredJson::Entries<Shipment> Shipment::readOwnedList(QByteArray json) {
    // The view passed on points into json, so readRecords() must not use it after this callback
    // has run. The memory is really freed only if no other QByteArray shares it, so callers should
    // move their text in.
    return readRecords(json, false, [&json] { json = QByteArray(); });
}
