// One parcel for a customer who ordered twice: the sibling orders to the same recipient,
// the postage that combining saves, and the groups themselves.
#include "settings/Settings.h"
#include "store/QueueCache.h"
#include "store/Store.h"

#include <algorithm>

// A parcel that already carries merged ids, or whose order is printed, gets no siblings; combine()
// relies on this empty list to leave such a parcel alone.
QList<Order> Store::siblings(const Order& order) const {
    if (!order.mergedIds.isEmpty() || printed_.contains(order.id)) return {};
    const auto cache = queueCache();
    const auto position = cache->positionOfSame(order);
    // An order with a place in the cache uses the key stored there, any other has its key
    // computed. Without a key the result is empty, so orders lacking one are not grouped with each
    // other.
    const std::optional<QString> key =
        position ? cache->recipientKeys[*position] : order.recipientKey();
    if (!key || separated_.contains(*key)) return {};

    QList<Order> result;
    for (const qsizetype i : cache->openByRecipient.value(*key)) {
        // The group under the key can hold the order itself, so it is left out by id.
        if (cache->parcels[i].id != order.id) result.append(cache->parcels[i]);
    }
    return result;
}

QList<Order> Store::mergedOrders(const Order& parcel) const {
    if (parcel.mergedIds.isEmpty()) return {};
    // Walking orders_ gives the result the order of that list, not that of mergedIds; an id with
    // no order there is skipped silently.
    const QSet<qint64> ids(parcel.mergedIds.cbegin(), parcel.mergedIds.cend());
    QList<Order> result;
    for (const Order& order : orders_) {
        if (ids.contains(order.id)) result.append(order);
    }
    return result;
}

std::optional<double> Store::savings(const Order& order, const QList<Order>& others) const {
    // A combined parcel given here counts as its owner's single order.
    const auto stored = std::find_if(orders_.cbegin(), orders_.cend(),
                                     [&order](const Order& o) { return o.id == order.id; });
    const Order& base = stored != orders_.cend() ? *stored : order;
    if (others.isEmpty()) return std::nullopt;

    const auto postage = [this](const Order& parcel) -> std::optional<double> {
        const auto product = recommended(parcel);
        return product ? product->price() : std::nullopt;
    };
    const auto together = postage(base.merging(others));
    if (!together) return std::nullopt;
    auto apart = postage(base);
    // One parcel without a known price empties `apart` and ends the loop: a partial sum would
    // understate the separate postage. Two parcels at 4.00 against 6.00 together give 2.00.
    for (qsizetype i = 0; apart && i < others.size(); ++i) {
        const auto one = postage(others[i]);
        apart = one ? std::optional(*apart + *one) : std::nullopt;
    }
    if (!apart) return std::nullopt;
    const double saved = *apart - *together;
    // Sums of doubles leave tiny remainders, so a difference up to 0.004 counts as no saving.
    if (saved > 0.004) return saved;
    return std::nullopt;
}

void Store::combine(const Order& order) {
    const QList<Order> group = siblings(order);
    if (group.isEmpty() || isPrinting_) return;
    QList<qint64> ids;
    ids.reserve(group.size());
    for (const Order& member : group)
        ids.append(member.id);
    combined_.insert(order.id, ids);
    // The combined parcel's product is chosen afresh by the preset rules.
    chosen_.remove(order.id);
    markChanged(Change::orders);
    // The parcel takes on the label trouble of its members.
    road_->updateLabelTrouble();
}

// Only the combination and the product chosen for it are dropped. separated_ stays as it is, so
// siblings() can offer the same orders again, unlike after keepSeparate().
void Store::split(const Order& order) {
    if (printed_.contains(order.id) || isPrinting_) return;
    combined_.remove(order.id);
    chosen_.remove(order.id);
    markChanged(Change::orders);
    road_->updateLabelTrouble();
}

// What is stored is the recipient's key, not the order's id, so siblings() returns nothing for
// other orders with that key either.
void Store::keepSeparate(const Order& order) {
    const auto key = order.recipientKey();
    if (!key) return;
    separated_.insert(*key);
    QStringList keys(separated_.cbegin(), separated_.cend());
    keys.sort();
    settings_->setTexts(separatedKey(), keys);
    markChanged(Change::orders);
}
