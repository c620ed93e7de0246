#include "store/PurchaseRecords.h"

#include <algorithm>

PurchaseRecords::PurchaseRecords(Writer writer, QObject* parent)
    : QObject(parent)
    , writer_(std::move(writer)) {
}

void PurchaseRecords::load(const QList<PurchaseRecord>& records, const QString& damagedNotice) {
    records_.clear();
    for (const PurchaseRecord& record : records)
        records_.insert(record.orderId, record);
    damagedNotice_ = damagedNotice;
}

const PurchaseRecord* PurchaseRecords::of(qint64 ownerId) const {
    const auto it = records_.constFind(ownerId);
    return it == records_.cend() ? nullptr : &*it;
}

QList<PurchaseRecord> PurchaseRecords::covering(const QList<qint64>& orderIds) const {
    QList<PurchaseRecord> found;
    for (const PurchaseRecord& record : records_) {
        if (std::any_of(orderIds.cbegin(), orderIds.cend(),
                        [&record](qint64 id) { return record.covers(id); }))
            found.append(record);
    }
    std::sort(found.begin(), found.end(), [](const PurchaseRecord& a, const PurchaseRecord& b) {
        return a.orderId < b.orderId;
    });
    return found;
}

bool PurchaseRecords::note(const PurchaseRecord& record) {
    const std::optional<PurchaseRecord> before = records_.contains(record.orderId)
                                                     ? std::optional(records_.value(record.orderId))
                                                     : std::nullopt;
    records_.insert(record.orderId, record);
    if (write()) {
        inFlight_.insert(record.orderId);
        emit stepWritten(record.orderId, Step::noted);
        return true;
    }
    if (before)
        records_.insert(record.orderId, *before);
    else
        records_.remove(record.orderId);
    return false;
}

bool PurchaseRecords::change(qint64 ownerId, Step step,
                             const std::function<void(PurchaseRecord&)>& edit) {
    const auto it = records_.find(ownerId);
    if (it == records_.end()) return false;
    edit(*it);
    const bool written = write();
    emit stepWritten(ownerId, step);
    return written;
}

bool PurchaseRecords::remove(qint64 ownerId) {
    inFlight_.remove(ownerId);
    if (records_.remove(ownerId) == 0) return true;
    const bool written = write();
    emit stepWritten(ownerId, Step::gone);
    return written;
}

bool PurchaseRecords::removeIfDone(qint64 ownerId) {
    const PurchaseRecord* record = of(ownerId);
    if (!record || !record->done()) return false;
    remove(ownerId);
    return true;
}

bool PurchaseRecords::write() {
    QList<PurchaseRecord> list(records_.cbegin(), records_.cend());
    std::sort(list.begin(), list.end(), [](const PurchaseRecord& a, const PurchaseRecord& b) {
        return a.orderId < b.orderId;
    });
    return writer_(PurchaseRecord::encodeList(list, damagedNotice_));
}

void PurchaseRecords::setInFlight(qint64 ownerId, bool inFlight) {
    if (inFlight)
        inFlight_.insert(ownerId);
    else
        inFlight_.remove(ownerId);
}

void PurchaseRecords::setAppending(qint64 ownerId, bool appending) {
    if (appending)
        appending_.insert(ownerId);
    else
        appending_.remove(ownerId);
}

void PurchaseRecords::setCheckFailure(qint64 ownerId, const QString& failure) {
    const auto it = records_.find(ownerId);
    if (it != records_.end()) it->checkFailure = failure;
}

bool PurchaseRecords::confirmDamaged() {
    if (damagedNotice_.isEmpty()) return true;
    const QString notice = std::exchange(damagedNotice_, QString());
    if (write()) return true;
    damagedNotice_ = notice;
    return false;
}

void PurchaseRecords::setDamaged(const QString& notice) {
    damagedNotice_ = notice;
}
