/*
 * Connects the purchase road to the store through five adapters, one for each interface the road
 * calls: service requests, files, journal, history and the window's state. They hold nothing but a
 * reference to the same Store, so what one of them changes is seen by the others at their next
 * call. A call from the road goes through the interface to an adapter, which reads or changes the
 * store and hands back the result. StoreRoadAccess builds all five on one store, and access()
 * passes them to the road together.
 */
#pragma once

#include "store/PurchaseRoad.h"
#include "store/PurchaseRoadAccess.h"

// A declaration is enough here because only references are held; the members are used in the .cpp,
// which includes Store.h.
class Store;

// The store's side of the purchase road: each part answers only what its interface asks, from
// the store's state at the moment of the call.

class StoreRoadService final : public PurchaseService {
public:
    explicit StoreRoadService(Store& store) : store_(store) {}
    // Product and token are taken by value, since a task can go on after the caller's own
    // variables are gone.
    QCoro::Task<PurchasedLabel> buyLabel(qint64 orderId, ShippingProduct product, bool markShipped,
                                         CancelToken token) override;
    QCoro::Task<BBOrder> order(qint64 orderId, CancelToken token) override;
    QCoro::Task<void> setOrderState(qint64 orderId, qint64 state, CancelToken token) override;

private:
    // Not owned: the store has to outlive this object.
    Store& store_;
};

// Record writes report their outcome directly, label writes through a future from the disk thread.
// A caller must wait for that future before it relies on the label file.
class StoreRoadFiles final : public PurchaseFiles {
public:
    explicit StoreRoadFiles(Store& store) : store_(store) {}
    DataFiles& data() override;
    bool writeRecords(const QByteArray& bytes) override;
    void recordsWritten(bool written) override;
    QThreadPool* diskThread() override;
    // The future's optional is empty on success and holds the error text on failure, the reverse
    // of the bool from writeRecords.
    QFuture<std::optional<QString>> writeLabel(const QString& path, const QByteArray& pdf) override;
    QString labelsFolder() const override;
    QSet<QString> labelNames() const override;
    void addLabelName(const QString& name) override;
    std::optional<QString> storedLabel(qint64 parcelId) const override;
    bool staysInLabels(const QString& path) const override;

private:
    Store& store_;
};

// Building an entry and keeping it are separate steps: entryFor only returns one, stamp changes it
// in the caller's hands, and add gives it to the store.
class StoreRoadJournal final : public PurchaseJournal {
public:
    explicit StoreRoadJournal(Store& store) : store_(store) {}
    JournalEntry entryFor(const Order& parcel, const ShippingProduct& product) const override;
    std::optional<JournalEntry> entryOf(qint64 ownerId) const override;
    void add(JournalEntry entry) override;
    void stamp(JournalEntry& entry) const override;
    QString codeOf(qint64 parcelId) const override;
    bool saved() const override;

private:
    Store& store_;
};

// Like the journal, entryFor builds and append keeps. Asking holds before append is how a repeated
// step can avoid a second entry for the same label.
class StoreRoadHistory final : public PurchaseHistory {
public:
    explicit StoreRoadHistory(Store& store) : store_(store) {}
    Shipment entryFor(const Order& parcel, const ShippingProduct& product) const override;
    QFuture<void> append(Shipment entry, std::function<void(bool)> synced) override;
    bool holds(const Shipment& entry) const override;
    bool boughtHere(qint64 parcelId) const override;
    QSet<qint64> owners() const override;
    bool hasLabelFile(qint64 orderId) const override;
    QSet<QString> labelsNamedBesides(qint64 ownerId, const QDateTime& since) const override;
    bool saved() const override;

private:
    Store& store_;
};

// The largest part: it answers questions about parcels and settings, and it changes what the
// seller sees. Methods that write the store's fields directly announce it through markChanged
// themselves; the others leave that to the store method they call.
class StoreRoadWindow final : public PurchaseWindow {
public:
    explicit StoreRoadWindow(Store& store) : store_(store) {}
    std::optional<Order> parcel(qint64 parcelId) const override;
    QList<Order> members(const Order& parcel) const override;
    std::optional<Order> loadedOrder(qint64 orderId) const override;
    std::optional<ShippingProduct> product(const Order& parcel) const override;
    qint64 labelOwner(qint64 orderId) const override;
    QMap<qint64, QList<qint64>> combined() const override;
    PurchaseRules::ReturnFacts returnFacts(const Order& parcel) const override;
    bool changing(qint64 orderId) const override;
    bool marksShipped() const override;
    void learnRule(const QString& ruleKey, const QString& productId) override;
    bool printed(qint64 orderId) const override;
    // Takes the whole parcel's orders in one call, so the views are told once rather than for each
    // order.
    void setPrinted(const QList<qint64>& orderIds, bool printed) override;
    void ordersChanged() override;
    PrintSettings printSettings() const override;
    // All four are taken by value and moved on, because the caller's strings may not last until
    // the print ends.
    QCoro::Task<void> print(QString labelFile, QString packCode, PrintSettings settings,
                            QString jobTitle) override;
    QCoro::Task<std::optional<int>> labelJob(QString jobTitle, QDateTime since) override;
    void printEnded() override;
    std::optional<qint64> selection() const override;
    void selectNext(const QList<qint64>& shownBefore, qint64 parcelId) override;
    void setStatus(const QString& text, bool error) override;
    void showProgress(const QString& text) override;
    QString statusText() const override;
    bool statusIsError() const override;
    void showSelectedError(const QString& text) override;
    QString lastCode() const override;
    void setLastCode(const QString& code) override;
    void failPrint(const Order& parcel, const std::optional<QString>& labelFile,
                   const QString& text) override;
    void sayUnsaved() override;
    void addNotice(const QString& text) override;
    // True only if a notice with exactly this text was there.
    bool dropNotice(const QString& text) override;

private:
    Store& store_;
};

// Every part, made together; they live as long as the store.
struct StoreRoadAccess {
    // Each constructor merely binds the reference and uses nothing of the store, so the parts can
    // be made while the store is still being built.
    explicit StoreRoadAccess(Store& store)
        : service(store)
        , files(store)
        , journal(store)
        , history(store)
        , window(store) {}
    // The braces fill Access by position, so this order has to follow the order of its members.
    PurchaseRoad::Access access() { return {service, files, journal, history, window}; }

    StoreRoadService service;
    StoreRoadFiles files;
    StoreRoadJournal journal;
    StoreRoadHistory history;
    StoreRoadWindow window;
};
