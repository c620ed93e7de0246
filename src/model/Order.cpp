/*
 * Turns the service's wire orders into the orders of the packing table and derives texts and
 * comparisons from them. fromService builds an Order from each wire record, then keeps one per id,
 * then sorts by creation. The constructor filters the article lines first, because the rule key
 * and the summed weight are computed from the items that remain. The display methods work out
 * their text from the stored fields on each call and change nothing.
 */
#include "model/Order.h"

#include "model/Dates.h"
#include "model/Links.h"
#include "model/Text.h"
#include "model/Wire.h"

#include <QHash>
#include <algorithm>
#include <tuple>

namespace {

// The comparison ignores case, and on a match the shop's own spelling wins. "Laden" with platform
// "manual" gives "Laden (manual)"; with platform "LADEN" it gives just "Laden".
QString shopText(const QString& shopName, const QString& platform) {
    if (platform.isEmpty()) return shopName;
    if (platform.toLower() == shopName.toLower()) return shopName;
    if (shopName.isEmpty()) return platform;
    return shopName + QStringLiteral(" (") + platform + u')';
}

// Digital goods, coupons and discounts are nothing to pack. A price of exactly 0 keeps the line,
// and so does a price that is missing or did not read.
bool isDroppedLine(const BBOrder::Item& line) {
    if (line.product && line.product->isDigital.value_or(false)) return true;
    if (line.isCoupon.value_or(false)) return true;
    const auto price = lenientValue(line.totalPrice);
    return price && *price < 0;
}

// The position is the index in the wire list, not among the kept lines. A missing quantity becomes
// 0, which then adds nothing to the weight but still appears in the rule key.
OrderItem itemFrom(const BBOrder::Item& line, qint64 position) {
    OrderItem item;
    item.id = position;
    item.qty = line.quantity.value_or(0);
    if (const auto& product = line.product) {
        item.title = Text::htmlDecoded(product->title.value_or(QString()));
        item.sku = product->sku.value_or(QString());
        item.productId = product->billbeeId;
        // The first image as sent, not the one marked default.
        if (product->images && !product->images->isEmpty() && product->images->first().url)
            item.inlineImage = Links::webLink(*product->images->first().url);
        item.grams = lenientValue(product->weight);
    }
    // An attribute with neither name nor value still leaves ": " here; OrderItem::line finds no
    // value in it and skips it.
    for (const BBOrder::Attribute& a : line.attributes.value_or(QList<BBOrder::Attribute>()))
        item.attrs.append(Text::htmlDecoded(a.name.value_or(QString()) + QStringLiteral(": ") +
                                            a.value.value_or(QString())));
    return item;
}

// Result in grams. A positive weight of the order itself wins, so 0.25 kg gives 250. Otherwise 2
// items of 30 g and 1 of 50 g add up to 110.
std::optional<double> contentWeight(const std::optional<double>& shipWeightKg,
                                    const QList<OrderItem>& items) {
    if (shipWeightKg && *shipWeightKg > 0) return *shipWeightKg * 1000;
    if (items.isEmpty()) return std::nullopt;
    double sum = 0;
    for (const OrderItem& item : items) {
        // One item without a positive weight makes the whole sum unknown; a partial sum would pass
        // for a real but too low weight.
        if (!item.grams || *item.grams <= 0) return std::nullopt;
        sum += *item.grams * item.qty;
    }
    return sum;
}

// Shops that send no code write Germany's name instead; such an order is a domestic parcel.
// Every other name stays as it came and counts as foreign.
QString countryFromName(const QString& name) {
    const QString plain = name.trimmed();
    if (plain.compare(u"Deutschland", Qt::CaseInsensitive) == 0 ||
        plain.compare(u"Germany", Qt::CaseInsensitive) == 0)
        return QStringLiteral("DE");
    return name;
}

} // namespace

Order::Order(const BBOrder& o) : id(o.billBeeOrderId), number(o.orderNumber.value_or(QString())) {
    const QString shopName = o.seller ? o.seller->billbeeShopName.value_or(QString()) : QString();
    platform = o.seller ? o.seller->platform.value_or(QString()) : QString();
    shop = shopText(shopName, platform);
    created = parseDate(o.createdAt);

    const auto& lines = o.orderItems;
    if (lines) {
        for (qsizetype i = 0; i < lines->size(); ++i)
            if (!isDroppedLine(lines->at(i))) items.append(itemFrom(lines->at(i), i));
    }
    ruleKey = makeRuleKey(items);

    // Half a pair names no product, so both ids must be there or the preset stays absent.
    if (o.shippingProviderId && o.shippingProviderProductId)
        billbeePreset = QString::number(*o.shippingProviderId) + u':' +
                        QString::number(*o.shippingProviderProductId);

    if (const auto& a = o.shippingAddress) {
        address.company = a->company.value_or(QString());
        address.firstName = a->firstName.value_or(QString());
        address.lastName = a->lastName.value_or(QString());
        address.nameAddition = a->nameAddition.value_or(QString());
        address.street = a->street.value_or(QString());
        address.houseNumber = a->houseNumber.value_or(QString());
        address.line2 = a->line2.value_or(QString());
        address.zip = a->zip.value_or(QString());
        address.city = a->city.value_or(QString());
        addressId = a->billbeeId;
        // The code takes precedence; the name is looked at only when the code is missing or empty.
        const QString iso2 = a->countryISO2.value_or(QString());
        country = iso2.isEmpty() ? countryFromName(a->country.value_or(QString())) : iso2;
    }

    // The comments come first in the notes and the seller's own comment last; empty texts are left
    // out.
    for (const BBOrder::Comment& c : o.comments.value_or(QList<BBOrder::Comment>()))
        if (c.text && !c.text->isEmpty()) notes.append(*c.text);
    if (o.sellerComment && !o.sellerComment->isEmpty()) notes.append(*o.sellerComment);

    total = lenientValue(o.totalCost);
    shippingPaid = lenientValue(o.shippingCost);
    currency = o.currency.value_or(QString());
    weightGrams = contentWeight(lenientValue(o.shipWeightKg), items);
    // A list that did not read counts like a missing one: no shipments, and hasShipment stays
    // false.
    const auto refs = lenientValue(o.shippingIds);
    hasShipment = refs && !refs->isEmpty();
    for (const BBOrder::ShippingRef& ref : refs.value_or(QList<BBOrder::ShippingRef>{})) {
        OrderShipment shipment;
        shipment.number = ref.shippingId.value_or(QString());
        shipment.carrier = ref.shipper.value_or(QString());
        shipment.trackingUrl = ref.trackingUrl.value_or(QString());
        // Without an id and a number the id stays empty, yet the shipment is still appended, so
        // the list has one entry per reference.
        if (ref.billbeeId)
            shipment.id = QString::number(*ref.billbeeId);
        else if (!shipment.number.isEmpty())
            shipment.id = QStringLiteral("Sendung ") + shipment.number;
        shipments.append(shipment);
    }
}

std::optional<QDateTime> Order::parseDate(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString head = Text::leadingCharacters(*text, 19);
    // Both lengths must be 19, so that each character is one UTF-16 unit and the fixed offsets
    // below meet the right places.
    if (head.size() != 19 || Text::characterCount(head) != 19) return std::nullopt;
    // Fixed fields of plain ASCII digits; the text is read as UTC without passing through
    // local time.
    const auto field = [&head](qsizetype at, qsizetype count) {
        int value = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            const char16_t c = head.at(i).unicode();
            if (c < u'0' || c > u'9') return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    if (head.at(4) != u'-' || head.at(7) != u'-' || head.at(10) != u'T' || head.at(13) != u':' ||
        head.at(16) != u':')
        return std::nullopt;
    const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    // A field is negative only when it held something other than a digit. Ranges are not checked
    // here: a month 13 is handed on to Dates::utcFromFields.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    return Dates::utcFromFields(year, month, day, hour, minute, second);
}

// Two of SKU B and one of SKU A give "2xB" and "1xA", and after sorting "1xA|2xB". The quantity is
// part of the sorted text, so "10xA" comes before "2xB". Equal lines are not added together, and
// an empty list gives an empty key. Rules are stored under this text, so a change to its format
// loses the link to those already stored.
QString Order::makeRuleKey(const QList<OrderItem>& items) {
    QStringList entries;
    entries.reserve(items.size());
    for (const OrderItem& item : items)
        entries.append(Format::g(item.qty) + u'x' + (item.sku.isEmpty() ? item.title : item.sku));
    QStringList normalized;
    normalized.reserve(entries.size());
    for (const QString& e : entries)
        normalized.append(e.normalized(QString::NormalizationForm_C));
    // Indices are sorted instead of texts, so the normalized form decides the order while the key
    // keeps the original spelling.
    QList<qsizetype> order(entries.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&normalized](qsizetype a, qsizetype b) {
        return Text::compareCodePoints(normalized[a], normalized[b]) < 0;
    });
    QStringList sorted;
    sorted.reserve(entries.size());
    for (qsizetype i : order)
        sorted.append(entries[i]);
    return sorted.join(u'|');
}

QList<Order> Order::fromService(const QList<BBOrder>& wire) {
    QList<Order> orders;
    orders.reserve(wire.size());
    for (const BBOrder& order : wire)
        orders.append(Order(order));
    // This comes before the sort because which copy is newest shows only in the order the service
    // sent.
    orders = oneCopyEach(orders);
    // An undated order comes before a dated one, and two undated ones compare as equal. Testing b
    // first ensures that, as the sort needs a strict order; equal orders keep their sequence.
    std::stable_sort(orders.begin(), orders.end(), [](const Order& a, const Order& b) {
        if (!b.created) return false;
        if (!a.created) return true;
        return *a.created < *b.created;
    });
    return orders;
}

// Ids 7, 8, 7 give two orders: the second 7 in first place, then 8.
QList<Order> Order::oneCopyEach(const QList<Order>& orders) {
    QHash<qint64, qsizetype> last;
    last.reserve(orders.size());
    // Inserting an id again overwrites its index, so the last position remains.
    for (qsizetype i = 0; i < orders.size(); ++i)
        last.insert(orders[i].id, i);
    if (last.size() == orders.size()) return orders;
    QList<Order> unique;
    unique.reserve(last.size());
    for (const Order& order : orders) {
        const auto it = last.find(order.id);
        if (it == last.end()) continue; // a later copy already took this place
        unique.append(orders[*it]);
        // Removing the id marks it as placed, which is how its further copies are recognised
        // above.
        last.erase(it);
    }
    return unique;
}

// An unknown country counts as domestic.
bool Order::isForeign() const {
    return !country.isEmpty() && country != u"DE";
}

// Dates are compared, not hours: created at 23:50 and asked at 00:10 the next day gives 1. A
// creation date ahead of now gives a negative number.
std::optional<qint64> Order::ageDays(const QDateTime& now) const {
    if (!created) return std::nullopt;
    return created->toLocalTime().date().daysTo(now.toLocalTime().date());
}

QString Order::ageText(const QDateTime& now) const {
    const auto days = ageDays(now);
    if (!days) return QString();
    // Below 1 also covers negative ages, so an order dated in the future reads "heute".
    if (*days < 1) return QStringLiteral("heute");
    if (*days == 1) return QStringLiteral("gestern");
    return QStringLiteral("vor ") + QString::number(*days) + QStringLiteral(" Tagen");
}

QString Order::dateText() const {
    if (!created) return QStringLiteral("Datum unbekannt");
    // German abbreviations written out, so the text never depends on installed locale data.
    static const char16_t* const weekdays[] = {u"Mo.", u"Di.", u"Mi.", u"Do.",
                                               u"Fr.", u"Sa.", u"So."};
    const QDateTime local = created->toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    const auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    // Qt counts weekdays from 1 for Monday to 7 for Sunday, hence the 1 taken off for the table.
    return QString::fromUtf16(weekdays[d.dayOfWeek() - 1]) + QStringLiteral(", ") + two(d.day()) +
           u'.' + two(d.month()) + u'.' + QString::number(d.year()).rightJustified(4, u'0') +
           QStringLiteral(", ") + two(t.hour()) + u':' + two(t.minute()) + QStringLiteral(" Uhr");
}

QString Order::place() const {
    QStringList parts;
    if (!address.city.isEmpty()) parts.append(address.city);
    if (!country.isEmpty() && country != u"DE") parts.append(country);
    return parts.join(QStringLiteral(", "));
}

QString Order::flag() const {
    if (Text::characterCount(country) != 2) return QString();
    QString result;
    for (char32_t c : country.toUpper().toUcs4()) {
        // Moves A to Z onto the regional indicator symbols, two of which show as a flag: D is 68
        // and becomes 127465, which is U+1F1E9. The upper-casing before it lets "de" give the same
        // flag as "DE".
        const char32_t shifted = c + 127397;
        // Only valid Unicode scalars; surrogate code points and beyond U+10FFFF are dropped.
        if (shifted > 0x10FFFF || (shifted >= 0xD800 && shifted <= 0xDFFF)) continue;
        result += QString::fromUcs4(&shifted, 1);
    }
    return result;
}

QStringList OrderItem::parts() const {
    QStringList result;
    for (const QString& piece : title.split(u'|')) {
        QString trimmed = Text::trimmedOfSpacesAndTabs(piece);
        if (!trimmed.isEmpty()) result.append(std::move(trimmed));
    }
    return result;
}

QString OrderItem::head() const {
    const QStringList p = parts();
    // A title of only bars and blanks has no parts and comes back untrimmed.
    return p.isEmpty() ? title : p.first();
}

QString OrderItem::keywords() const {
    const QStringList p = parts();
    return p.size() <= 1 ? QString() : p.mid(1).join(QStringLiteral(" · "));
}

QString OrderItem::line() const {
    QStringList values;
    for (const QString& attr : attrs) {
        // At most two pieces: colons at the start only end empty pieces; the first colon
        // after a non-empty piece divides, and the rest after it is the second piece.
        QStringList pieces;
        qsizetype start = 0;
        // An attribute without a name, such as ": Cognac", starts with the colon; skipping it
        // leaves " Cognac" as the only piece.
        while (start < attr.size() && attr.at(start) == u':')
            ++start;
        const qsizetype colon = attr.indexOf(u':', start);
        if (start == attr.size())
            pieces = {};
        else if (colon < 0)
            pieces = {attr.mid(start)};
        else
            pieces = {attr.mid(start, colon - start), attr.mid(colon + 1)};
        QString value;
        // The last piece that is not blank wins. "Farbe: Cognac" gives "Cognac", while "Farbe: "
        // has a blank second piece and gives "Farbe".
        for (const QString& piece : pieces) {
            if (piece.isEmpty()) continue;
            QString trimmed = Text::trimmedOfSpacesAndTabs(piece);
            if (!trimmed.isEmpty()) value = trimmed;
        }
        if (!value.isEmpty()) values.append(value);
    }
    QString result = Format::g(qty) + QStringLiteral("× ") + head();
    if (!values.isEmpty())
        result += QStringLiteral(" (") + values.join(QStringLiteral(", ")) + u')';
    return result;
}

// The fields are listed by hand, so a new field of Order must be added here, or a reload that
// changes only that field counts as nothing new. The lambda ties references to the address fields,
// so nothing is copied for the comparison.
bool Order::identical(const Order& a, const Order& b) {
    const auto address = [](const AddressFields& f) {
        return std::tie(f.company, f.firstName, f.lastName, f.nameAddition, f.street, f.houseNumber,
                        f.line2, f.zip, f.city);
    };
    return a.id == b.id && a.number == b.number && a.shop == b.shop && a.platform == b.platform &&
           a.created == b.created && a.items == b.items &&
           address(a.address) == address(b.address) && a.addressId == b.addressId &&
           a.country == b.country && a.notes == b.notes && a.ruleKey == b.ruleKey &&
           a.billbeePreset == b.billbeePreset && a.total == b.total &&
           a.shippingPaid == b.shippingPaid && a.currency == b.currency &&
           a.weightGrams == b.weightGrams && a.hasShipment == b.hasShipment &&
           a.shipments == b.shipments && a.mergedIds == b.mergedIds;
}
