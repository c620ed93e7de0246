// The purchase road on its own: what its records mean for the packing queue, against a stand-in
// history and window instead of a store.
#include "store/PurchaseRoad.h"

#include "store/DataFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The service is never asked here.
struct NoService final : PurchaseService {
    QCoro::Task<PurchasedLabel> buyLabel(qint64, ShippingProduct, bool, CancelToken) override {
        ADD_FAILURE() << "bought";
        co_return PurchasedLabel{};
    }
    QCoro::Task<BBOrder> order(qint64, CancelToken) override {
        ADD_FAILURE() << "asked";
        co_return BBOrder{};
    }
    QCoro::Task<void> setOrderState(qint64, qint64, CancelToken) override {
        ADD_FAILURE() << "state set";
        co_return;
    }
};

struct Files final : PurchaseFiles {
    QTemporaryDir dir;
    DataFiles files{dir.path()};
    DataFiles& data() override { return files; }
    bool writeRecords(const QByteArray&) override { return true; }
    void recordsWritten(bool) override {}
    // The records are written on the road's own thread.
    QThreadPool* diskThread() override { return nullptr; }
    QFuture<std::optional<QString>> writeLabel(const QString&, const QByteArray&) override {
        ADD_FAILURE() << "label written";
        return {};
    }
    QString labelsFolder() const override { return dir.path(); }
    QSet<QString> labelNames() const override { return {}; }
    void addLabelName(const QString&) override {}
    std::optional<QString> storedLabel(qint64) const override { return std::nullopt; }
    bool staysInLabels(const QString&) const override { return true; }
};

struct Journal final : PurchaseJournal {
    JournalEntry entryFor(const Order&, const ShippingProduct&) const override { return {}; }
    std::optional<JournalEntry> entryOf(qint64) const override { return std::nullopt; }
    void add(JournalEntry) override {}
    void stamp(JournalEntry&) const override {}
    QString codeOf(qint64) const override { return {}; }
    bool saved() const override { return true; }
};

// A history that holds labels bought here, with or without their file.
struct History final : PurchaseHistory {
    QHash<qint64, bool> withFile;
    Shipment entryFor(const Order&, const ShippingProduct&) const override { return {}; }
    QFuture<void> append(Shipment, std::function<void(bool)>) override { return {}; }
    bool holds(const Shipment& entry) const override { return withFile.contains(entry.orderId); }
    bool boughtHere(qint64 parcelId) const override { return withFile.contains(parcelId); }
    QSet<qint64> owners() const override {
        const QList<qint64> ids = withFile.keys();
        return QSet<qint64>(ids.cbegin(), ids.cend());
    }
    bool hasLabelFile(qint64 orderId) const override { return withFile.value(orderId); }
    QSet<QString> labelsNamedBesides(qint64, const QDateTime&) const override { return {}; }
    bool saved() const override { return true; }
};

// Single orders only, besides the combined groups given.
struct Window final : PurchaseWindow {
    QMap<qint64, QList<qint64>> groups;
    std::optional<Order> parcel(qint64) const override { return std::nullopt; }
    QList<Order> members(const Order&) const override { return {}; }
    std::optional<Order> loadedOrder(qint64) const override { return std::nullopt; }
    std::optional<ShippingProduct> product(const Order&) const override { return std::nullopt; }
    qint64 labelOwner(qint64 orderId) const override { return orderId; }
    QMap<qint64, QList<qint64>> combined() const override { return groups; }
    PurchaseRules::ReturnFacts returnFacts(const Order&) const override {
        return {.blocked = true};
    }
    bool changing(qint64) const override { return false; }
    bool marksShipped() const override { return false; }
    void learnRule(const QString&, const QString&) override {}
    bool printed(qint64) const override { return false; }
    void setPrinted(const QList<qint64>&, bool) override {}
    void ordersChanged() override {}
    PrintSettings printSettings() const override { return {}; }
    QCoro::Task<void> print(QString, QString, PrintSettings, QString) override { co_return; }
    QCoro::Task<std::optional<int>> labelJob(QString, QDateTime) override {
        co_return std::nullopt;
    }
    void printEnded() override {}
    std::optional<qint64> selection() const override { return std::nullopt; }
    void selectNext(const QList<qint64>&, qint64) override {}
    void setStatus(const QString&, bool) override {}
    void showProgress(const QString&) override {}
    QString statusText() const override { return {}; }
    bool statusIsError() const override { return false; }
    void showSelectedError(const QString&) override {}
    QString lastCode() const override { return {}; }
    void setLastCode(const QString&) override {}
    void failPrint(const Order&, const std::optional<QString>&, const QString&) override {}
    void sayUnsaved() override {}
    void addNotice(const QString&) override {}
    bool dropNotice(const QString&) override { return false; }
};

Order loaded(qint64 id) {
    Order order;
    order.id = id;
    order.number = QStringLiteral("#%1").arg(id);
    return order;
}

PurchaseRecord record(qint64 owner, bool answered, std::optional<QString> labelFile = {},
                      bool printed = false, QList<qint64> members = {}) {
    PurchaseRecord r;
    r.orderId = owner;
    r.number = QStringLiteral("#%1").arg(owner);
    for (const qint64 id : members)
        r.members.append({id, QStringLiteral("#%1").arg(id), {}});
    r.at = QDateTime::currentDateTimeUtc();
    r.answered = answered;
    r.labelFile = labelFile;
    r.printed = printed;
    return r;
}

} // namespace

// Each standing of a record against what the history knows: the load counts a label printed in
// the service as done, keeps a stored but unprinted one (and its members) for its reprint even
// where the history has its file, and tells a label bought here without its file; the queue
// holds the reprint's parcel whole, lets a shipment of an unclear or unprinted purchase pass,
// and keeps every order with trouble (and the parcel it is combined into) for the seller.
TEST(PurchaseRoadTest, WhatTheRecordsMeanForTheQueue) {
    NoService service;
    Files files;
    Journal journal;
    History history;
    Window window;
    history.withFile = {{20, true}, {50, true}, {60, false}};
    window.groups = {{80, {30}}};
    PurchaseRoad road({service, files, journal, history, window}, CancelToken(), false);
    road.records().load({record(10, true, {}, false, {11}),
                         record(20, true, "20-S.pdf", false, {21}), record(30, false),
                         record(40, true, "40-S.pdf", true)},
                        QString());

    QList<Order> orders;
    for (const qint64 id : {10, 11, 20, 21, 30, 40, 50, 60, 70, 80})
        orders.append(loaded(id));
    const PurchaseRoad::LoadedLabels labels = road.labelsOfLoad(orders);
    road.setLabelMissing(labels.labelMissing);
    road.updateLabelTrouble();

    const struct {
        qint64 id;
        bool printed, labelMissing, trouble, ownsShipment;
    } cases[] = {
        {10, true, false, true, false},   // printed in the service
        {11, true, false, true, false},   // its member
        {20, false, false, true, true},   // stored, not printed, history has its file
        {21, false, false, true, true},   // its member
        {30, false, false, true, true},   // unclear
        {40, true, false, false, false},  // printed here, no history entry yet
        {50, true, false, false, false},  // history entry with its file
        {60, false, true, true, false},   // bought here, file missing
        {70, false, false, false, false}, // nothing known
        {80, false, false, true, false},  // combined with the unclear one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(labels.printed.contains(c.id), c.printed);
        EXPECT_EQ(labels.labelMissing.contains(c.id), c.labelMissing);
        EXPECT_EQ(road.labelTrouble(c.id).has_value(), c.trouble);
        EXPECT_EQ(road.ownsShipments({c.id}), c.ownsShipment);
    }
    EXPECT_EQ(road.reprintGroups(), (QMap<qint64, QList<qint64>>{{20, {21}}}));
    EXPECT_EQ(road.unprintedRecordOf(20), road.records().of(20));
    EXPECT_EQ(road.unprintedRecordOf(40), nullptr);
    const std::optional<Order> standIn = road.standIn(20);
    ASSERT_TRUE(standIn);
    EXPECT_EQ(standIn->number, QStringLiteral("#20"));
    EXPECT_EQ(standIn->mergedIds, QList<qint64>{21});
    // The seller confirms the label printed in the service: the notice goes.
    ASSERT_EQ(road.printInBillbee().size(), 1);
    road.dismissPrintInBillbee(10);
    EXPECT_TRUE(road.printInBillbee().isEmpty());
}
