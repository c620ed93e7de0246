#pragma once

#include "client/Cancellation.h"
#include "store/PurchaseRecords.h"
#include "store/PurchaseRoadAccess.h"
#include "store/Workflows.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

// The road of a label purchase: the records of the purchases not yet done and every act on
// them, one turn at a time (buying with the check before it, the steps after the answer, the
// settling after a load and at start, the reprint of a label not printed, the seller's
// confirmations). Its decisions are PurchaseRules; what it needs of the application comes
// through the narrow parts of PurchaseRoadAccess.h.
//
// Nothing is held across a co_await: after each one the road looks orders and records up
// again by id and checks again what it decided before.
class PurchaseRoad : public QObject {
    Q_OBJECT

public:
    struct Access {
        PurchaseService& service;
        PurchaseFiles& files;
        PurchaseJournal& journal;
        PurchaseHistory& history;
        PurchaseWindow& window;
    };
    // `closing` is cancelled when the application goes: a purchase or a check still waiting
    // for the service ends then (a purchase stays noted on disk as unclear).
    PurchaseRoad(Access access, CancelToken closing, bool demo, QObject* parent = nullptr);

    // --- the records (PurchaseRoad.cpp) ------------------------------------------------

    const PurchaseRecords& records() const { return *records_; }
    PurchaseRecords& records() { return *records_; }
    // Reads the records file of the data folder (at start, outside demo mode).
    void readRecords();
    // The record of a label stored here but not printed that holds any order of the parcel.
    const PurchaseRecord* unprintedRecordOf(qint64 parcelId) const;
    // The parcel's label file in the labels folder, when one is stored.
    std::optional<QString> storedLabelOf(qint64 parcelId) const;
    // Why the order's address and state cannot be changed now; none when they can.
    std::optional<QString> changeRefused(qint64 orderId) const;
    // The record of a label known to be bought for any of the orders that has not reached
    // the paper here (stored or to print in Billbee); none when there is none.
    const PurchaseRecord* boughtUnprinted(const QList<qint64>& orderIds) const;
    // Why the orders cannot be set to the state (4 shipped, 8 cancelled) while such a label
    // exists: its postage is spent, and cancelling here refunds nothing.
    std::optional<QString> stateRefused(const QList<qint64>& orderIds, qint64 state) const;
    // Why the label road needs the seller for the parcel; none when it does not.
    std::optional<QString> labelTrouble(qint64 parcelId) const;
    const QHash<qint64, QString>& labelTrouble() const { return labelTrouble_; }
    // Rebuilds the reasons of labelTrouble from the records and the missing label files.
    void updateLabelTrouble();
    QList<PurchaseRecord> printInBillbee() const;
    void dismissPrintInBillbee(qint64 orderId);
    void dismissUnclearListNotice();

    // --- what the records mean for the queue (PurchaseRoad.cpp) -------------------------

    // The parcels whose stored label waits for its reprint: owner to members, as bought.
    // The queue reads this at every redraw: made once per change of the records.
    const QMap<qint64, QList<qint64>>& reprintGroups() const;
    // The parcel of a record whose owner is no longer loaded, as the record knows it.
    std::optional<Order> standIn(qint64 ownerId) const;
    // Whether a shipment of the orders may be one a purchase of theirs made, so it blocks
    // nothing.
    bool ownsShipments(const QList<qint64>& orderIds) const;
    // Which loaded orders count as printed, and which were bought here without their file.
    struct LoadedLabels {
        QSet<qint64> printed;
        QSet<qint64> labelMissing;
    };
    LoadedLabels labelsOfLoad(const QList<Order>& orders) const;
    const QSet<qint64>& labelMissing() const { return labelMissing_; }
    void setLabelMissing(QSet<qint64> ids) { labelMissing_ = std::move(ids); }

    // --- Return (PurchaseRoadPrint.cpp) -------------------------------------------------

    // Buys or finds the parcel's label and prints it, in the records' turn; its orders'
    // address and state wait meanwhile. The other orders are set shipped after the print,
    // outside the turn: the next parcel's purchase does not wait for them.
    QCoro::Task<void> takeParcel(qint64 parcelId, QList<qint64> orderIds,
                                 QList<qint64> shownBefore);
    // The numbers of the orders being set shipped after their parcel's print, in the order
    // their parcels were printed.
    QStringList membersBeingShipped() const;
    // Resumes once the order is no longer being set shipped after a print (at once when it
    // is not); an act on the order waits for that. The caller checks its own object after.
    QCoro::Task<void> waitForMembers(qint64 orderId);
    // A record's label has reached the printer.
    // Before the parcel's order is cancelled in the service, a bought label of its orders that
    // has not reached the paper is given up on disk, so that a run ended between the two never
    // prints the label of a cancelled order. False when that could not be written (the order
    // must then stay as it is).
    QCoro::Task<bool> giveUpLabel(QList<qint64> orderIds);
    // The service did not cancel the order: the label given up waits for its print again.
    QCoro::Task<void> labelKept(QList<qint64> orderIds);
    // The parcel's order was cancelled in the service: the label given up never reaches the
    // paper here; a notice sends the seller to cancel it there.
    QCoro::Task<void> orderCancelled(QList<qint64> orderIds);
    void purchasePrinted(qint64 ownerId);
    // Whether a purchase's request is on its way to the service.
    bool buying() const;
    // Resumes once the acts on the records begun so far have ended.
    QCoro::Task<void> turnsEnded();

signals:
    // membersBeingShipped changed.
    void shippingChanged();

public:
    // --- after a load, and when the history is on disk (PurchaseRoadSettle.cpp) ---------

    // Resumes every record from its last step (entries, members, notices) and asks the
    // service about unclear purchases, one request after the other.
    QCoro::Task<void> settle(CancelToken token);
    // Notes the steps whose entries are on disk now.
    void markRecorded();

private:
    friend struct PurchaseRoadTestAccess;

    // --- PurchaseRoadPrint.cpp
    QCoro::Task<std::optional<qint64>> labelRoad(qint64 parcelId, QList<qint64> shownBefore);
    // Buys or finds the label and prints it, in the records' turn; the owner whose members
    // are to be set shipped after the print.
    QCoro::Task<std::optional<qint64>> printInTurn(qint64 parcelId, QList<qint64> shownBefore);
    QCoro::Task<void> shipMembersAfterPrint(qint64 ownerId);
    // Why a stored label is kept from the printer while its record cannot be written.
    QString unsecuredText() const;
    // The notice of a stored label not printed: what the print service knows of it, and how
    // to print it.
    QString unprintedNotice(const PurchaseRecord& record) const;
    QList<qint64> parcelOrderIds(qint64 parcelId) const;

    // --- PurchaseRoadBuy.cpp
    // Asks when it must, records, buys and stores the parcel's label; the owner of the record
    // once its file is stored and its entries are on their way, none when nothing is to print.
    QCoro::Task<std::optional<qint64>> buyLabel(qint64 parcelId);
    // A purchase about to be sent: every order, the shipments each had, the entries it makes.
    PurchaseRecord recordOf(const Order& parcel, const ShippingProduct& product,
                            const QDateTime& sentAt, const QList<Order>& members) const;
    // The ids of the shipments, as a record keeps what an order had.
    static QStringList shipmentIds(const QList<OrderShipment>& shipments);
    // Keeps what an answer without a usable label held; a label it names (`bought`) goes into
    // history and journal.
    void rememberUnclear(qint64 ownerId, const std::optional<BBLabel>& answer, bool bought);

    // --- PurchaseRoadCheck.cpp
    // What the service showed before a purchase: whether buying may go on (with each order's
    // shipments now), else why not.
    struct BuyCheck {
        bool mayBuy = false;
        QHash<qint64, QList<OrderShipment>> shipments;
        QString reason;
    };
    // Asks the service about every order of the parcel and of the unclear purchases that
    // hold one of them (or about the parcel's orders while the list is not known): a
    // shipment an order did not have is recorded as a bought label, and nothing is bought.
    QCoro::Task<BuyCheck> askBeforeBuying(qint64 parcelId);
    // Records a shipment the service showed for a purchase as its label (no file here).
    void recordFoundLabel(qint64 ownerId, const OrderShipment& shipment);

    // --- PurchaseRoadSettle.cpp
    // Puts the record's label into the journal and the history, each once (the future ends
    // when the history's line is synced); markRecorded notes the steps once they are on disk.
    QFuture<void> recordEntries(qint64 ownerId);
    // Gives the record's journal entry its pack code once, written with the record.
    void stampRecordedCode(qint64 ownerId);
    // The record's journal entry with its pack code; none when it has its code already.
    std::optional<JournalEntry> codedEntryOf(qint64 ownerId) const;
    // Sets the members still open shipped, one after the other; the numbers of the failed.
    QCoro::Task<QStringList> shipMembers(qint64 ownerId, CancelToken token);
    // A record given up for its order's cancel in an earlier run, whose answer that run never
    // saw: the seller is told once to look in Billbee, and its members are never set shipped.
    void cancelUnconfirmed(qint64 ownerId);
    // The label file of a record that does not name it: the one of its shipping id, else the
    // newest "<owner>-…" file written since the purchase that no history entry names.
    std::optional<QString> unnamedLabelFile(const PurchaseRecord& record) const;

    PurchaseService& service_;
    PurchaseFiles& files_;
    PurchaseJournal& journal_;
    PurchaseHistory& history_;
    PurchaseWindow& window_;
    CancelToken closing_;
    bool demo_ = false;
    std::unique_ptr<PurchaseRecords> records_;
    // Acts on the purchase records (buying with its check, settling, resuming, reprinting)
    // take turns, so that none sees another's half-done step.
    SerialTurns turns_;
    // The orders of the parcel whose label is being bought: their address and state wait.
    QSet<qint64> buying_;
    // Members set shipped after their parcel's print, by owner, with their numbers: the
    // settling leaves them alone and an act on one of them waits in memberTurns_.
    QMap<qint64, QList<PurchaseRecord::Member>> shipping_;
    SerialTurns memberTurns_;
    // Parcels whose label was bought here (the history has it) but whose file is missing.
    QSet<qint64> labelMissing_;
    QHash<qint64, QString> labelTrouble_;
    // What the queue reads of the records at every redraw, made again only when they change.
    struct ForQueue {
        std::optional<quint64> revision;
        QMap<qint64, QList<qint64>> reprints;
        // The orders of the records whose shipment is theirs (ownsShipments).
        QSet<qint64> owningShipments;
    };
    mutable ForQueue forQueue_;
    const ForQueue& forQueue() const;
    // Stored labels without their print step whose job the print service holds: owner to
    // job. Return asks once before their second paper; the owners asked are kept.
    QHash<qint64, int> sentJobs_;
    QSet<qint64> secondPaperAsked_;
};
