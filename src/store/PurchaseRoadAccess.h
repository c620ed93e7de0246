#pragma once

#include "client/Billbee.h"
#include "client/Cancellation.h"
#include "model/Journal.h"
#include "model/Order.h"
#include "model/Shipment.h"
#include "printing/Printing.h"
#include "store/PurchaseRules.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <optional>

class DataFiles;

// What the purchase road may use of the application around it, each part as narrow as its
// steps need: the road never sees the store's lists, only these answers and acts.

// The service, with the seller's credentials.
class PurchaseService {
public:
    virtual QCoro::Task<PurchasedLabel> buyLabel(qint64 orderId, ShippingProduct product,
                                                 bool markShipped, CancelToken token) = 0;
    virtual QCoro::Task<BBOrder> order(qint64 orderId, CancelToken token) = 0;
    virtual QCoro::Task<void> setOrderState(qint64 orderId, qint64 state, CancelToken token) = 0;

protected:
    ~PurchaseService() = default;
};

// The records file, the label files and the labels folder.
class PurchaseFiles {
public:
    // Reads and keeps aside the records file.
    virtual DataFiles& data() = 0;
    // Writes the records file whole (synced, folder synced); runs on the disk's thread.
    virtual bool writeRecords(const QByteArray& bytes) = 0;
    // Takes in how the last write of the records file went (on the road's thread): a failure
    // is said like every unsaved file.
    virtual void recordsWritten(bool written) = 0;
    // The one thread the synced writes of a purchase's files run on, in the order asked for.
    virtual QThreadPool* diskThread() = 0;
    // Writes a label file (synced) on the disk's thread; the error, none when it is written.
    virtual QFuture<std::optional<QString>> writeLabel(const QString& path,
                                                       const QByteArray& pdf) = 0;
    virtual QString labelsFolder() const = 0;
    virtual QSet<QString> labelNames() const = 0;
    virtual void addLabelName(const QString& name) = 0;
    // The path of the parcel's stored label as the history and the folder know it.
    virtual std::optional<QString> storedLabel(qint64 parcelId) const = 0;
    // Whether the existing file at the path, followed through any links, lies in "labels".
    virtual bool staysInLabels(const QString& path) const = 0;

protected:
    ~PurchaseFiles() = default;
};

// The pack list's journal.
class PurchaseJournal {
public:
    // The entry of a parcel bought now, with every order and article; no code yet.
    virtual JournalEntry entryFor(const Order& parcel, const ShippingProduct& product) const = 0;
    virtual std::optional<JournalEntry> entryOf(qint64 ownerId) const = 0;
    // Adds the entry once per parcel (with a new code unless it has one) and saves.
    virtual void add(JournalEntry entry) = 0;
    // Gives the entry the next pack code of the day.
    virtual void stamp(JournalEntry& entry) const = 0;
    // The code of the parcel's own entry; "" when it has none.
    virtual QString codeOf(qint64 parcelId) const = 0;
    // Whether the journal file holds what is in memory.
    virtual bool saved() const = 0;

protected:
    ~PurchaseJournal() = default;
};

// The shipment history.
class PurchaseHistory {
public:
    virtual Shipment entryFor(const Order& parcel, const ShippingProduct& product) const = 0;
    // The entry is in memory at once; the future ends when its tail line is synced, and
    // `synced` hears whether it was.
    virtual QFuture<void> append(Shipment entry, std::function<void(bool)> synced) = 0;
    // Whether an entry of the same label is in the history.
    virtual bool holds(const Shipment& entry) const = 0;
    // Whether a label bought here for the parcel is in the history (outside demo mode).
    virtual bool boughtHere(qint64 parcelId) const = 0;
    // The orders the history holds a label for.
    virtual QSet<qint64> owners() const = 0;
    // Whether the history and the labels folder know a label file of the order.
    virtual bool hasLabelFile(qint64 orderId) const = 0;
    // The label files named by entries other than the owner's bought since `since`.
    virtual QSet<QString> labelsNamedBesides(qint64 ownerId, const QDateTime& since) const = 0;
    // Whether the history file holds what is in memory.
    virtual bool saved() const = 0;

protected:
    ~PurchaseHistory() = default;
};

// The parcels as loaded and what the window shows of the road.
class PurchaseWindow {
public:
    virtual std::optional<Order> parcel(qint64 parcelId) const = 0;
    // The single orders packed into a combined parcel.
    virtual QList<Order> members(const Order& parcel) const = 0;
    // The order as loaded now, by id.
    virtual std::optional<Order> loadedOrder(qint64 orderId) const = 0;
    // The product the purchase buys: the hand choice, else the preset.
    virtual std::optional<ShippingProduct> product(const Order& parcel) const = 0;
    // The order that owns the combined parcel the id was packed in.
    virtual qint64 labelOwner(qint64 orderId) const = 0;
    virtual QMap<qint64, QList<qint64>> combined() const = 0;
    // What decides what Return does on the parcel (PurchaseRules::onReturn).
    virtual PurchaseRules::ReturnFacts returnFacts(const Order& parcel) const = 0;
    // Whether the order's address or state is being written to the service.
    virtual bool changing(qint64 orderId) const = 0;
    // Whether a purchase sets its orders shipped.
    virtual bool marksShipped() const = 0;
    // Learns the product bought for the articles.
    virtual void learnRule(const QString& ruleKey, const QString& productId) = 0;

    virtual bool printed(qint64 orderId) const = 0;
    // Counts the orders as printed, or no longer; the window hears of a change.
    virtual void setPrinted(const QList<qint64>& orderIds, bool printed) = 0;
    // The orders and the queue changed.
    virtual void ordersChanged() = 0;

    virtual PrintSettings printSettings() const = 0;
    // Prints a stored label, stamped with its pack code when the seller wants it; throws.
    virtual QCoro::Task<void> print(QString labelFile, QString packCode, PrintSettings settings,
                                    QString jobTitle) = 0;
    // The print service's job with the title sent at `since` or later, waiting or done; none
    // when it knows none.
    virtual QCoro::Task<std::optional<int>> labelJob(QString jobTitle, QDateTime since) = 0;
    // Return's work is over: the parcel and the window may change again.
    virtual void printEnded() = 0;

    virtual std::optional<qint64> selection() const = 0;
    // Selects the first ready parcel after the printed one in the order shown before.
    virtual void selectNext(const QList<qint64>& shownBefore, qint64 parcelId) = 0;

    virtual void setStatus(const QString& text, bool error) = 0;
    // The status line's text alone, for a step that still runs after the print.
    virtual void showProgress(const QString& text) = 0;
    virtual QString statusText() const = 0;
    virtual bool statusIsError() const = 0;
    // An error of the parcel now selected.
    virtual void showSelectedError(const QString& text) = 0;
    virtual QString lastCode() const = 0;
    virtual void setLastCode(const QString& code) = 0;
    // Ends Return after a failure: an error status of the parcel.
    virtual void failPrint(const Order& parcel, const std::optional<QString>& labelFile,
                           const QString& text) = 0;
    // Adds the unsaved note when a record is not on disk.
    virtual void sayUnsaved() = 0;
    virtual void addNotice(const QString& text) = 0;
    // Takes a notice back; whether it was shown.
    virtual bool dropNotice(const QString& text) = 0;

protected:
    ~PurchaseWindow() = default;
};
