// One parcel for a customer who ordered twice: the sibling orders to the same recipient,
// the postage that combining saves, and the groups themselves.
#include "settings/Settings.h"
#include "store/QueueCache.h"
#include "store/Store.h"

#include <algorithm>

QList<Order> Store::siblings(const Order& order) const {
    if (!order.mergedIds.isEmpty() || m_printed.contains(order.id)) return {};
    const auto cache = queueCache();
    const auto position = cache->positionOfSame(order);
    const std::optional<QString> key =
        position ? cache->recipientKeys[*position] : order.recipientKey();
    if (!key || m_separated.contains(*key)) return {};

    QList<Order> result;
    for (const qsizetype i : cache->openByRecipient.value(*key)) {
        if (cache->parcels[i].id != order.id) result.append(cache->parcels[i]);
    }
    return result;
}

QList<Order> Store::mergedOrders(const Order& parcel) const {
    if (parcel.mergedIds.isEmpty()) return {};
    const QSet<qint64> ids(parcel.mergedIds.cbegin(), parcel.mergedIds.cend());
    QList<Order> result;
    for (const Order& order : m_orders) {
        if (ids.contains(order.id)) result.append(order);
    }
    return result;
}

std::optional<double> Store::savings(const Order& order, const QList<Order>& others) const {
    // A combined parcel given here counts as its owner's single order.
    const auto stored = std::find_if(m_orders.cbegin(), m_orders.cend(),
                                     [&order](const Order& o) { return o.id == order.id; });
    const Order& base = stored != m_orders.cend() ? *stored : order;
    if (others.isEmpty()) return std::nullopt;

    const auto postage = [this](const Order& parcel) -> std::optional<double> {
        const auto product = recommended(parcel);
        return product ? product->price() : std::nullopt;
    };
    const auto together = postage(base.merging(others));
    if (!together) return std::nullopt;
    auto apart = postage(base);
    for (qsizetype i = 0; apart && i < others.size(); ++i) {
        const auto one = postage(others[i]);
        apart = one ? std::optional(*apart + *one) : std::nullopt;
    }
    if (!apart) return std::nullopt;
    const double saved = *apart - *together;
    if (saved > 0.004) return saved;
    return std::nullopt;
}

void Store::combine(const Order& order) {
    const QList<Order> group = siblings(order);
    if (group.isEmpty() || m_isPrinting) return;
    QList<qint64> ids;
    ids.reserve(group.size());
    for (const Order& member : group)
        ids.append(member.id);
    m_combined.insert(order.id, ids);
    // The combined parcel's product is chosen afresh by the preset rules.
    m_chosen.remove(order.id);
    markChanged(Change::orders);
}

void Store::split(const Order& order) {
    if (m_printed.contains(order.id) || m_isPrinting) return;
    m_combined.remove(order.id);
    m_chosen.remove(order.id);
    markChanged(Change::orders);
}

void Store::keepSeparate(const Order& order) {
    const auto key = order.recipientKey();
    if (!key) return;
    m_separated.insert(*key);
    QStringList keys(m_separated.cbegin(), m_separated.cend());
    keys.sort();
    m_settings->setTexts(separatedKey(), keys);
    markChanged(Change::orders);
}
