#pragma once

#include "store/PurchaseRecord.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

// The label purchases under way or not yet done, one record per parcel bought, kept by the
// owner's order id. Every change is written to the data folder before the caller goes on:
// the record of a purchase is on disk before its request leaves, and each step after it is
// on disk before the next begins. A record goes only when every step is done.
class PurchaseRecords : public QObject {
    Q_OBJECT

public:
    using Step = PurchaseRecord::Step;
    // Writes the whole list (synced, folder synced); false when it could not.
    using Writer = std::function<bool(const QByteArray&)>;

    explicit PurchaseRecords(Writer writer, QObject* parent = nullptr);

    // Takes the records read from the data folder (nothing is written).
    void load(const QList<PurchaseRecord>& records, const QString& damagedNotice);

    const QHash<qint64, PurchaseRecord>& all() const { return records_; }
    const PurchaseRecord* of(qint64 ownerId) const;
    // The records whose parcel holds any of the orders, as owner or member.
    QList<PurchaseRecord> covering(const QList<qint64>& orderIds) const;

    // A purchase about to be sent: written before its request may leave. False (and
    // nothing kept) when it could not be written.
    bool note(const PurchaseRecord& record);
    // Changes the owner's record and writes the list; the change stays in memory also when
    // the write fails (false), so that the next write takes it along.
    bool change(qint64 ownerId, Step step, const std::function<void(PurchaseRecord&)>& edit);
    // Drops the owner's record and writes the list.
    bool remove(qint64 ownerId);
    // Drops the record once every step is done; whether it went.
    bool removeIfDone(qint64 ownerId);
    // Writes the list as it is in memory.
    bool write();

    // A purchase whose request is under way in this run: not yet unclear.
    bool inFlight(qint64 ownerId) const { return inFlight_.contains(ownerId); }
    void setInFlight(qint64 ownerId, bool inFlight);

    // A history line of the purchase is on its way to the disk: the history step is not done.
    bool appending(qint64 ownerId) const { return appending_.contains(ownerId); }
    void setAppending(qint64 ownerId, bool appending);
    // Why the service could not be asked about the purchase the last time (not written).
    void setCheckFailure(qint64 ownerId, const QString& failure);
    // True the first time in this run that the seller is told of the record's state.
    bool firstTold(qint64 ownerId) { return !std::exchange(told_[ownerId], true); }

    // What the window says while a list that could not be read whole waits for the seller;
    // until the seller confirms it, every purchase asks the service first. Both last across
    // restarts.
    const QString& damagedNotice() const { return damagedNotice_; }
    bool askFirst() const { return !damagedNotice_.isEmpty(); }
    // False (and the notice kept) when the list could not be written without it.
    bool confirmDamaged();
    void setDamaged(const QString& notice);

signals:
    // A step of a purchase is on disk (or, after a failed write, at least in memory).
    void stepWritten(qint64 ownerId, PurchaseRecord::Step step);

private:
    Writer writer_;
    QHash<qint64, PurchaseRecord> records_;
    QSet<qint64> inFlight_;
    QSet<qint64> appending_;
    QHash<qint64, bool> told_;
    QString damagedNotice_;
};
