/*
 * Answers questions about one parcel from the store's open orders, label files and purchase
 * records. Each call reads the const store afresh and stands alone, so the order of calls doesn't
 * matter.
 */
#include "ui/main/ParcelFacts.h"

#include "store/PurchaseRecords.h"
#include "store/Store.h"

#include <algorithm>

namespace ParcelFacts {

bool standsIn(const Store& store, qint64 parcelId) {
    // Only a parcel awaiting a reprint goes on to the scan of the orders.
    if (!store.awaitsReprint(parcelId)) return false;
    const QList<Order>& orders = store.orders();
    return std::none_of(orders.cbegin(), orders.cend(),
                        [parcelId](const Order& order) { return order.id == parcelId; });
}

bool reprintsHere(const Store& store, qint64 parcelId) {
    // The demo prints nothing and needs no file.
    return store.demo() || store.awaitsReprint(parcelId) ||
           store.labelFile(store.labelOwner(parcelId)).has_value();
}

bool printInBillbee(const Store& store, qint64 parcelId) {
    const QList<PurchaseRecord> records =
        store.purchaseRecords().covering({parcelId, store.labelOwner(parcelId)});
    // One matching record is enough, the parcel's own or its label owner's; no record means false.
    return std::any_of(records.cbegin(), records.cend(),
                       [](const PurchaseRecord& record) { return record.printElsewhere(); });
}

QString recordedPlace(const Store& store, qint64 parcelId) {
    const PurchaseRecord* record = store.purchaseRecords().of(parcelId);
    return record && record->journalEntry ? record->journalEntry->place : QString();
}

} // namespace ParcelFacts
