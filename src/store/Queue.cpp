// The packing queue: parcels sorted into needs help, ready, deferred and done, the
// selection that steps through them, and the parcels put back for the day.
#include "model/Dates.h"
#include "settings/Settings.h"
#include "store/QueueCache.h"
#include "store/Store.h"

#include <algorithm>

namespace {

const QString existingShipment =
    QStringLiteral("In Billbee existiert schon eine Sendung für diese Bestellung");

bool sameAddress(const Order& a, const Order& b) {
    const AddressFields& x = a.address;
    const AddressFields& y = b.address;
    return a.country == b.country && x.company == y.company && x.firstName == y.firstName &&
           x.lastName == y.lastName && x.nameAddition == y.nameAddition && x.street == y.street &&
           x.houseNumber == y.houseNumber && x.line2 == y.line2 && x.zip == y.zip &&
           x.city == y.city;
}

// The fields a recipient key is made of.
bool sameRecipient(const Order& a, const Order& b) {
    const AddressFields& x = a.address;
    const AddressFields& y = b.address;
    return a.country == b.country && x.company == y.company && x.firstName == y.firstName &&
           x.lastName == y.lastName && x.street == y.street && x.houseNumber == y.houseNumber &&
           x.zip == y.zip;
}

QString todayKey(const QString& prefix) {
    return prefix + Dates::dayKey(QDateTime::currentDateTime());
}

} // namespace

std::optional<qsizetype> Store::QueueCache::positionOfSame(const Order& order) const {
    const auto it = positionOf.constFind(order.id);
    if (it == positionOf.cend() || !sameAddress(parcels[*it], order)) return std::nullopt;
    return *it;
}

std::shared_ptr<const Store::QueueCache> Store::queueCache() const {
    std::shared_ptr<QueueCache>& cache = queueCache_;
    // Made again by the road only when its records changed; equal maps share their data, so
    // the test below is a pointer test until then.
    const QMap<qint64, QList<qint64>>& reprints = road_->reprintGroups();
    if (cache && cache->orders.isSharedWith(orders_) && cache->combined == combined_ &&
        cache->reprints == reprints) {
        cache->combined = combined_; // equal: share again, so the next check is cheap
    } else {
        const std::shared_ptr<const QueueCache> previous = cache;
        cache = std::make_shared<QueueCache>();
        cache->orders = orders_;
        cache->combined = combined_;
        cache->reprints = reprints;
        // Orders set from elsewhere than the load may repeat one; it is still one parcel.
        QList<Order> orders = Order::oneCopyEach(orders_);
        // A label stored but not printed keeps its parcel whole as it was bought, also when
        // its orders left the open orders: an owner no longer loaded stands in from its record.
        QMap<qint64, QList<qint64>> combined = combined_;
        QSet<qint64> standIns;
        for (auto it = reprints.cbegin(); it != reprints.cend(); ++it) {
            for (auto group = combined.begin(); group != combined.end();) {
                if (group.key() != it.key() &&
                    std::any_of(it.value().cbegin(), it.value().cend(),
                                [&](qint64 id) { return group.value().contains(id); }))
                    group = combined.erase(group);
                else
                    ++group;
            }
            combined.insert(it.key(), it.value());
            const bool loaded = std::any_of(orders.cbegin(), orders.cend(),
                                            [&](const Order& o) { return o.id == it.key(); });
            if (loaded) continue;
            if (const std::optional<Order> standIn = road_->standIn(it.key())) {
                orders.append(*standIn);
                standIns.insert(it.key());
            }
        }

        // Which owners each order belongs to, then each owner's members in the order of
        // `orders` (not of the group's list); members that are gone are simply missing.
        QMultiHash<qint64, qint64> ownersOf;
        for (auto it = combined.cbegin(); it != combined.cend(); ++it) {
            for (const qint64 member : it.value())
                ownersOf.insert(member, it.key());
        }
        QHash<qint64, QList<Order>> membersOf;
        for (const Order& order : orders) {
            for (auto it = ownersOf.constFind(order.id);
                 it != ownersOf.cend() && it.key() == order.id; ++it)
                membersOf[it.value()].append(order);
        }

        cache->parcels.reserve(orders.size());
        for (const Order& order : orders) {
            if (ownersOf.contains(order.id)) continue;
            if (standIns.contains(order.id))
                cache->parcels.append(order);
            else if (combined.contains(order.id))
                cache->parcels.append(order.merging(membersOf.value(order.id)));
            else
                cache->parcels.append(order);
        }
        cache->issues.reserve(cache->parcels.size());
        cache->recipientKeys.reserve(cache->parcels.size());
        for (qsizetype i = cache->parcels.size() - 1; i >= 0; --i)
            cache->positionOf.insert(cache->parcels[i].id, i); // the first one wins
        // Checking addresses is the costly part; a reload brings mostly the same ones, and a
        // changed town or address line leaves the recipient as it was.
        for (const Order& parcel : std::as_const(cache->parcels)) {
            const qsizetype at = previous ? previous->positionOf.value(parcel.id, -1) : -1;
            const Order* before = at >= 0 ? &previous->parcels[at] : nullptr;
            if (before && sameAddress(*before, parcel)) {
                cache->issues.append(previous->issues[at]);
                cache->recipientKeys.append(previous->recipientKeys[at]);
                continue;
            }
            cache->issues.append(parcel.address.issues(parcel.country));
            cache->recipientKeys.append(before && sameRecipient(*before, parcel)
                                            ? previous->recipientKeys[at]
                                            : parcel.recipientKey());
        }
        // An edit that leaves every recipient as it was (an address line, the town) leaves the
        // index of open parcels as it was too.
        if (previous && previous->hasOpenIndex && previous->sameOpenIndexAs(*cache)) {
            cache->printed = previous->printed;
            cache->deferred = previous->deferred;
            cache->openByRecipient = previous->openByRecipient;
            cache->hasOpenIndex = true;
        }
        if (!cache->hasOpenIndex || cache->printed != printed_ || cache->deferred != deferred_)
            cache->indexOpen(printed_, deferred_); // nobody holds this one yet
    }

    if (cache->hasOpenIndex && cache->printed == printed_ && cache->deferred == deferred_) {
        cache->printed = printed_;
        cache->deferred = deferred_;
        return cache;
    }
    // A fresh copy, so that a caller still holding the old one keeps a consistent view.
    auto next = std::make_shared<QueueCache>(*cache);
    next->indexOpen(printed_, deferred_);
    cache = next;
    return cache;
}

bool Store::QueueCache::sameOpenIndexAs(const QueueCache& other) const {
    if (parcels.size() != other.parcels.size()) return false;
    for (qsizetype i = 0; i < parcels.size(); ++i) {
        if (parcels[i].id != other.parcels[i].id ||
            parcels[i].mergedIds.isEmpty() != other.parcels[i].mergedIds.isEmpty() ||
            recipientKeys[i] != other.recipientKeys[i])
            return false;
    }
    return true;
}

void Store::QueueCache::indexOpen(const QSet<qint64>& printedIds, const QSet<qint64>& deferredIds) {
    printed = printedIds;
    deferred = deferredIds;
    openByRecipient.clear();
    for (qsizetype i = 0; i < parcels.size(); ++i) {
        const Order& parcel = std::as_const(parcels)[i];
        if (printed.contains(parcel.id) || deferred.contains(parcel.id) ||
            !parcel.mergedIds.isEmpty() || !recipientKeys[i])
            continue;
        openByRecipient[*recipientKeys[i]].append(i);
    }
    hasOpenIndex = true;
}

Store::QueueCache::Groups Store::QueueCache::groups(const QSet<qint64>& printed,
                                                    const QSet<qint64>& deferred,
                                                    const QSet<qint64>& overrides,
                                                    const QHash<qint64, QString>& trouble) const {
    Groups groups;
    for (qsizetype i = 0; i < parcels.size(); ++i) {
        const Order& parcel = parcels[i];
        if (printed.contains(parcel.id))
            groups.done.append(i);
        else if (deferred.contains(parcel.id))
            groups.deferred.append(i);
        else if (!trouble.contains(parcel.id) &&
                 (overrides.contains(parcel.id) || (issues[i].isEmpty() && !parcel.hasShipment)))
            groups.ready.append(i);
        else
            groups.needsHelp.append(i);
    }
    return groups;
}

QList<Order> Store::QueueCache::parcelsAt(const QList<qsizetype>& positions) const {
    QList<Order> result;
    result.reserve(positions.size());
    for (const qsizetype i : positions)
        result.append(parcels[i]);
    return result;
}

QList<Order> Store::shipments() const {
    return queueCache()->parcels;
}

QList<Order> Store::open() const {
    const auto cachePtr = queueCache();
    const QueueCache& cache = *cachePtr;
    QList<Order> result;
    for (const Order& parcel : cache.parcels) {
        if (!printed_.contains(parcel.id) && !deferred_.contains(parcel.id)) result.append(parcel);
    }
    return result;
}

QList<Order> Store::needsHelp() const {
    const auto cachePtr = queueCache();
    const QueueCache& cache = *cachePtr;
    return cache.parcelsAt(
        cache.groups(printed_, deferred_, overrides_, road_->labelTrouble()).needsHelp);
}

QList<Order> Store::ready() const {
    const auto cachePtr = queueCache();
    const QueueCache& cache = *cachePtr;
    return cache.parcelsAt(
        cache.groups(printed_, deferred_, overrides_, road_->labelTrouble()).ready);
}

QList<Order> Store::deferredOrders() const {
    const auto cachePtr = queueCache();
    const QueueCache& cache = *cachePtr;
    return cache.parcelsAt(
        cache.groups(printed_, deferred_, overrides_, road_->labelTrouble()).deferred);
}

QList<Order> Store::done() const {
    const auto cachePtr = queueCache();
    const QueueCache& cache = *cachePtr;
    return cache.parcelsAt(
        cache.groups(printed_, deferred_, overrides_, road_->labelTrouble()).done);
}

QList<Order> Store::queue() const {
    const auto cachePtr = queueCache();
    const QueueCache& cache = *cachePtr;
    const auto groups = cache.groups(printed_, deferred_, overrides_, road_->labelTrouble());
    return cache.parcelsAt(groups.queue());
}

std::optional<Order> Store::current() const {
    if (!selection_) return std::nullopt;
    return parcelById(*selection_);
}

std::optional<Order> Store::parcelById(qint64 parcelId) const {
    const auto cachePtr = queueCache();
    const QueueCache& cache = *cachePtr;
    const auto it = cache.positionOf.constFind(parcelId);
    if (it == cache.positionOf.cend()) return std::nullopt;
    return cache.parcels[*it];
}

std::optional<qint64> Store::defaultSelection() const {
    const auto cachePtr = queueCache();
    const QueueCache& cache = *cachePtr;
    const auto groups = cache.groups(printed_, deferred_, overrides_, road_->labelTrouble());
    for (const auto* group : {&groups.ready, &groups.needsHelp, &groups.deferred, &groups.done}) {
        if (!group->isEmpty()) return cache.parcels[group->first()].id;
    }
    return std::nullopt;
}

int Store::unpackedCount() const {
    return int(std::count_if(journal_.cbegin(), journal_.cend(),
                             [](const JournalEntry& entry) { return !entry.packedAt; }));
}

int Store::doneToday() const {
    const QString today = Dates::dayKey(QDateTime::currentDateTime());
    return int(std::count_if(journal_.cbegin(), journal_.cend(),
                             [&today](const JournalEntry& entry) { return entry.day == today; }));
}

QStringList Store::blockReasons(const Order& order) const {
    const auto cachePtr = queueCache();
    const QueueCache& cache = *cachePtr;
    const auto position = cache.positionOfSame(order);
    QStringList reasons = position ? cache.issues[*position] : order.address.issues(order.country);
    // A shipment that a purchase of this parcel may have made does not block: Return asks the
    // service about an unclear one first, and prints a label stored here but not printed.
    const bool ours = road_->ownsShipments(PurchaseRecord::orderIdsOf(order));
    if (order.hasShipment && !printed_.contains(order.id) && !ours)
        reasons.append(existingShipment);
    return reasons;
}

void Store::move(int offset) {
    if (isPrinting_ || isEditing_ || !selection_) return;
    const auto cachePtr = queueCache();
    const QueueCache& cache = *cachePtr;
    const auto groups = cache.groups(printed_, deferred_, overrides_, road_->labelTrouble());
    const QList<qsizetype> queue = groups.queue();
    const auto at = std::find_if(queue.cbegin(), queue.cend(),
                                 [&](qsizetype i) { return cache.parcels[i].id == *selection_; });
    if (at == queue.cend()) return;
    const qsizetype target = (at - queue.cbegin()) + offset;
    if (target < 0 || target >= queue.size()) return;
    setSelection(cache.parcels[queue[target]].id);
    setStatus(QString(), false);
}

void Store::setDeferred(const Order& order, bool deferred) {
    if (deferred)
        deferred_.insert(order.id);
    else
        deferred_.remove(order.id);
    QList<qint64> ids(deferred_.cbegin(), deferred_.cend());
    std::sort(ids.begin(), ids.end());
    settings_->setIntegers(deferredKey(), ids);
    markChanged(Change::orders);
    if (deferred) autoSelect(defaultSelection());
}

QString Store::deferredKey() {
    return todayKey(SettingsKeys::deferredPrefix);
}

QString Store::separatedKey() {
    return todayKey(SettingsKeys::separatedPrefix);
}
