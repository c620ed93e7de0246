#pragma once

#include "store/PurchaseRecord.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

// The label purchases under way or not yet done, one record per parcel bought, kept by the
// owner's order id. A change is made in memory at once and its write handed to the disk's
// thread, behind every write handed over before it: the caller awaits the write before the
// act it guards (the record of a purchase is on disk before its request leaves, the label's
// file and code before the paper carries them). A synced write on a busy disk then slows the
// purchase, never the window. A record goes only when every step is done.
class PurchaseRecords : public QObject {
    Q_OBJECT

public:
    using Step = PurchaseRecord::Step;
    // Writes the whole list (synced, folder synced); false when it could not. Runs on the
    // disk's thread.
    using Writer = std::function<bool(const QByteArray&)>;

    // Without a disk's thread the writes run on the caller's thread.
    explicit PurchaseRecords(Writer writer, QThreadPool* disk = nullptr, QObject* parent = nullptr);

    // Takes the records read from the data folder (nothing is written).
    void load(const QList<PurchaseRecord>& records, const QString& damagedNotice);

    const QHash<qint64, PurchaseRecord>& all() const { return records_; }
    // Moves with every change of the records or of which are in flight: what is made from
    // them is made again only when this moved.
    quint64 revision() const { return revision_; }
    const PurchaseRecord* of(qint64 ownerId) const;
    // The records whose parcel holds any of the orders, as owner or member.
    QList<PurchaseRecord> covering(const QList<qint64>& orderIds) const;

    // A purchase about to be sent, in flight from now on: its request may leave once this
    // ends true. False (and nothing kept) when it could not be written.
    QCoro::Task<bool> note(PurchaseRecord record);
    // Changes the owner's record now and writes the list; the change stays in memory also
    // when the write fails (false), so that the next write takes it along.
    QCoro::Task<bool> change(qint64 ownerId, Step step,
                             const std::function<void(PurchaseRecord&)>& edit);
    // Drops the owner's record and writes the list.
    QCoro::Task<bool> remove(qint64 ownerId);
    // Drops the record once every step is done and no cancel of its order is under way;
    // whether it went (its write goes on alone).
    bool removeIfDone(qint64 ownerId);
    // Writes the list as it is in memory.
    QCoro::Task<bool> write() { return writeWith(std::nullopt); }

    // A purchase whose request is under way in this run: not yet unclear.
    bool inFlight(qint64 ownerId) const { return inFlight_.contains(ownerId); }
    void setInFlight(qint64 ownerId, bool inFlight);
    // A label given up for a cancel of its order whose answer comes to this run: a refusal
    // takes it back, so the record stays until then.
    bool cancelling(qint64 ownerId) const { return cancelling_.contains(ownerId); }
    void setCancelling(qint64 ownerId, bool cancelling);

    // A history line of the purchase is on its way to the disk: the history step is not done.
    bool appending(qint64 ownerId) const { return appending_.contains(ownerId); }
    void setAppending(qint64 ownerId, bool appending);
    // Why the service could not be asked about the purchase the last time (not written).
    void setCheckFailure(qint64 ownerId, const QString& failure);
    // True the first time in this run that the seller is told of the record's state.
    bool firstTold(qint64 ownerId) { return !std::exchange(told_[ownerId], true); }
    bool told(qint64 ownerId) const { return told_.value(ownerId); }

    // What the window says while a list that could not be read whole waits for the seller;
    // until the seller confirms it, every purchase asks the service first. Both last across
    // restarts.
    const QString& damagedNotice() const { return damagedNotice_; }
    bool askFirst() const { return !damagedNotice_.isEmpty(); }
    // False (and the notice kept) when the list could not be written without it.
    QCoro::Task<bool> confirmDamaged();
    void setDamaged(const QString& notice);

signals:
    // A step of a purchase is on disk (or, after a failed write, at least in memory). Told on
    // the disk's thread right after the write, before any later one: a slot connected directly
    // sees the data folder exactly as the step left it.
    void stepWritten(qint64 ownerId, PurchaseRecord::Step step);
    // A write of the list ended, well or not; told on this object's thread.
    void written(bool written);

private:
    friend struct PurchaseRecordsTestAccess;

    struct Told {
        qint64 ownerId;
        Step step;
        // Told only when the write succeeded.
        bool onlyWhenWritten;
    };
    QCoro::Task<bool> writeWith(std::optional<Told> told);

    Writer writer_;
    QThreadPool* disk_;
    QHash<qint64, PurchaseRecord> records_;
    QSet<qint64> inFlight_;
    QSet<qint64> cancelling_;
    QSet<qint64> appending_;
    QHash<qint64, bool> told_;
    QString damagedNotice_;
    quint64 revision_ = 0;
};
