/*
 * Combines several orders into one and derives a normalised key from an order's recipient and
 * address. merging gathers this order and the others into one pointer list, this one first, and
 * builds items, number, shop and sums from it in that order. Fields it does not rebuild keep this
 * order's values.
 */
#include "model/Order.h"
#include "model/Text.h"

#include <algorithm>

namespace {

// The sum over all orders, absent as soon as one lacks the value.
std::optional<double> sumOf(const QList<const Order*>& all, std::optional<double> Order::*field) {
    double sum = 0;
    for (const Order* order : all) {
        if (!(order->*field)) return std::nullopt;
        sum += *(order->*field);
    }
    return sum;
}

} // namespace

std::optional<QString> Order::recipientKey() const {
    const QString name = address.name();
    const QString who = name.isEmpty() ? address.company : name;
    const QString street = address.street + address.houseNumber;
    if (who.isEmpty() || street.isEmpty()) return std::nullopt;
    // Lower-casing comes first so that both spellings below match however they were typed:
    // "Hauptstraße" with "5" becomes "hauptstraße5", then "hauptstr5".
    QString key = QStringList{who, street, address.zip, country}.join(u'|').toLower();
    key.replace(QStringLiteral("straße"), QStringLiteral("str"));
    key.replace(QStringLiteral("strasse"), QStringLiteral("str"));
    return Text::lettersAndNumbers(key, u'|');
}

Order Order::merging(const QList<Order>& others) const {
    if (others.isEmpty()) return *this;
    QList<const Order*> all{this};
    // Bound by reference, because a pointer to a loop copy would dangle.
    for (const Order& other : others)
        all.append(&other);

    Order result = *this;
    result.items.clear();
    result.notes.clear();
    QStringList numbers, shops;
    result.hasShipment = false;
    for (qsizetype position = 0; position < all.size(); ++position) {
        const Order& order = *all[position];
        for (OrderItem item : order.items) {
            // Shifts ids by the order's place so that equal ids from different orders stay apart:
            // 3 stays 3 in the first order and becomes 1003 in the second. This holds while ids
            // stay below 1000.
            item.id += 1000 * position;
            result.items.append(std::move(item));
        }
        result.notes.append(order.notes);
        // An order without a number adds nothing to the name ("#1 + #2", never "#1 + #2 + ").
        if (!order.number.isEmpty()) numbers.append(order.number);
        // Nor does an order without a shop ("A + B", never " + B").
        if (!order.shop.trimmed().isEmpty() &&
            std::none_of(shops.begin(), shops.end(), [&order](const QString& shop) {
                return Text::equalInNfc(shop, order.shop);
            }))
            shops.append(order.shop);
        result.hasShipment = result.hasShipment || order.hasShipment;
    }
    // Needs the gathered items, so it follows the loop.
    result.ruleKey = makeRuleKey(result.items);
    result.number = numbers.join(QStringLiteral(" + "));
    result.shop = shops.join(QStringLiteral(" + "));
    result.total = sumOf(all, &Order::total);
    result.shippingPaid = sumOf(all, &Order::shippingPaid);
    result.weightGrams = sumOf(all, &Order::weightGrams);
    result.mergedIds.clear();
    for (const Order& other : others)
        result.mergedIds.append(other.id);
    return result;
}
