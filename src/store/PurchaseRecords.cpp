/*
 * Keeps the purchase records in memory by owner id and writes the whole list anew for a change
 * that must last. note, change, remove and confirmDamaged alter memory first, then writeWith
 * encodes a snapshot on the caller's thread and hands the bytes to the disk's pool. Later
 * snapshots hold the earlier changes, so the pool must run its jobs one after another, or an older
 * list could land last. After each wait the object may be gone, which the QPointers check before
 * members are touched.
 */
#include "store/PurchaseRecords.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorofuture.h>

PurchaseRecords::PurchaseRecords(Writer writer, QThreadPool* disk, QObject* parent)
    : QObject(parent)
    , writer_(std::move(writer))
    , disk_(disk) {
}

// Of two records with the same owner the later one stays.
void PurchaseRecords::load(const QList<PurchaseRecord>& records, const QString& damagedNotice) {
    ++revision_;
    records_.clear();
    for (const PurchaseRecord& record : records)
        records_.insert(record.orderId, record);
    damagedNotice_ = damagedNotice;
}

// Points into the hash: do not keep it across a change of the records or a co_await.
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
    // A hash has no fixed order; sorting by owner makes the result the same each time.
    std::sort(found.begin(), found.end(), [](const PurchaseRecord& a, const PurchaseRecord& b) {
        return a.orderId < b.orderId;
    });
    return found;
}

QCoro::Task<bool> PurchaseRecords::note(PurchaseRecord record) {
    const qint64 ownerId = record.orderId;
    // Kept for the way back: a failed write restores the owner's earlier record, or removes the
    // new one if there was none.
    const std::optional<PurchaseRecord> before =
        records_.contains(ownerId) ? std::optional(records_.value(ownerId)) : std::nullopt;
    ++revision_;
    records_.insert(ownerId, std::move(record));
    // In flight already while its write waits: nobody takes it for an unclear purchase.
    inFlight_.insert(ownerId);
    const QPointer<PurchaseRecords> alive(this);
    // Told only on success, since a failed write takes the record back.
    const bool written = co_await writeWith(Told{ownerId, Step::noted, true});
    if (!alive) co_return false;
    // A record taken over meanwhile (a label found for it) stays: a later write takes it.
    if (written || !inFlight_.contains(ownerId)) co_return written;
    // Moves a second time, because what was made from the records during the wait included the new
    // one.
    ++revision_;
    inFlight_.remove(ownerId);
    if (before)
        records_.insert(ownerId, *before);
    else
        records_.remove(ownerId);
    co_return false;
}

namespace {

// change and remove are plain functions returning a task, so a result known at once is wrapped in
// a finished one.
QCoro::Task<bool> ready(bool value) {
    co_return value;
}

} // namespace

// The edit runs before this returns and is not kept. Without a record it is not called, and the
// result is false.
QCoro::Task<bool> PurchaseRecords::change(qint64 ownerId, Step step,
                                          const std::function<void(PurchaseRecord&)>& edit) {
    const auto it = records_.find(ownerId);
    if (it == records_.end()) return ready(false);
    ++revision_;
    edit(*it);
    return writeWith(Told{ownerId, step, false});
}

// Clears the in-flight mark even without a record; then there is nothing to write and the answer
// is true.
QCoro::Task<bool> PurchaseRecords::remove(qint64 ownerId) {
    ++revision_;
    inFlight_.remove(ownerId);
    if (records_.remove(ownerId) == 0) return ready(true);
    return writeWith(Told{ownerId, Step::gone, false});
}

bool PurchaseRecords::removeIfDone(qint64 ownerId) {
    const PurchaseRecord* record = of(ownerId);
    if (!record || !record->done() || cancelling_.contains(ownerId)) return false;
    // The record pointer is dead after this call. True means gone from memory, not yet from the
    // disk.
    remove(ownerId);
    return true;
}

QCoro::Task<bool> PurchaseRecords::writeWith(std::optional<Told> told) {
    QList<PurchaseRecord> list(records_.cbegin(), records_.cend());
    std::sort(list.begin(), list.end(), [](const PurchaseRecord& a, const PurchaseRecord& b) {
        return a.orderId < b.orderId;
    });
    // The bytes are made here, not on the disk's thread, so later changes to the records cannot
    // mix into this write.
    auto job = [this, writer = writer_, told,
                bytes = PurchaseRecord::encodeList(list, damagedNotice_)] {
        const bool written = writer(bytes);
        if (told && (written || !told->onlyWhenWritten))
            emit stepWritten(told->ownerId, told->step);
        return written;
    };
    // Frees the copies now; the coroutine would otherwise hold them until the write ends.
    list.clear();
    // (Awaited from a named variable: GCC 12 frees a lambda's captures in a co_await
    // expression twice.)
    QFuture<bool> onDisk =
        disk_ ? QtConcurrent::run(disk_, std::move(job)) : QtFuture::makeReadyFuture(job());
    const QPointer<PurchaseRecords> alive(this);
    const bool written = co_await onDisk;
    if (alive) emit this->written(written);
    co_return written;
}

void PurchaseRecords::setInFlight(qint64 ownerId, bool inFlight) {
    ++revision_;
    if (inFlight)
        inFlight_.insert(ownerId);
    else
        inFlight_.remove(ownerId);
}

// Leaves the revision alone; the mark only holds back removeIfDone.
void PurchaseRecords::setCancelling(qint64 ownerId, bool cancelling) {
    if (cancelling)
        cancelling_.insert(ownerId);
    else
        cancelling_.remove(ownerId);
}

void PurchaseRecords::setAppending(qint64 ownerId, bool appending) {
    if (appending)
        appending_.insert(ownerId);
    else
        appending_.remove(ownerId);
}

void PurchaseRecords::setCheckFailure(qint64 ownerId, const QString& failure) {
    const auto it = records_.find(ownerId);
    if (it == records_.end()) return;
    // Counts as a change because reason() shows the failure.
    ++revision_;
    it->checkFailure = failure;
}

QCoro::Task<bool> PurchaseRecords::confirmDamaged() {
    if (damagedNotice_.isEmpty()) co_return true;
    // Emptied before the write, because writeWith encodes the notice at once; emptied afterwards,
    // the old one would be back in the file.
    const QString notice = std::exchange(damagedNotice_, QString());
    const QPointer<PurchaseRecords> alive(this);
    const bool written = co_await write();
    if (!alive || written) co_return written;
    // Unless a new notice came meanwhile, the one confirmed stays until it can be written.
    if (damagedNotice_.isEmpty()) damagedNotice_ = notice;
    co_return false;
}

// In memory only; the notice reaches the disk with the next write of the list.
void PurchaseRecords::setDamaged(const QString& notice) {
    damagedNotice_ = notice;
}
