#pragma once

#include "client/ClientLog.h"
#include "client/Keychain.h"
#include "printing/Printing.h"
#include "settings/Settings.h"
#include "store/Notifications.h"
#include "store/Store.h"
#include "support/AwaitTask.h"
#include "support/FakeBillbee.h"
#include "support/OrderIds.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Reaches what the workflows keep to themselves.
struct WorkflowTestAccess {
    static void setCreds(Store& s, Credentials c) { s.creds_ = std::move(c); }
    static int loadsEnded(const Store& s) { return s.loadsEnded_; }
    static void pollTick(Store& s) { s.pollTick(); }
    static QTimer* pollTimer(const Store& s) { return s.pollTimer_; }
    static QMap<qint64, QList<qint64>>& combined(Store& s) { return s.combined_; }
    static QSet<qint64>& printed(Store& s) { return s.printed_; }
    static QList<Order>& orders(Store& s) { return s.orders_; }
    static bool& isPrinting(Store& s) { return s.isPrinting_; }
    static QHash<qint64, double>& heights(Store& s) { return s.heights_; }
    static QList<ShippingProduct>& products(Store& s) { return s.products_; }
    // The thread the store's synced writes run on, one after another.
    static QThreadPool& disk(Store& s) { return s.diskThread_; }
};

namespace wf {

// Values that only look like credentials.
inline Credentials goodCredentials() {
    return {QStringLiteral("test-api-key"), QStringLiteral("packer@example.test"),
            QStringLiteral("geheim:1")};
}

using test_support::spinUntil;

// Lets the event loop run for a while (for "nothing more happens" checks).
inline void spinFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One order in the service's JSON form.
struct WireOrder {
    qint64 id = 0;
    QString number;
    QString created; // empty: none
    QString shop = QStringLiteral("Kleine Werkstatt");
    QList<qint64> productIds;
    QString firstName = QStringLiteral("Anna");
    QString lastName = QStringLiteral("Berger");
    QString company;
    QString street = QStringLiteral("Lindenweg");
    QString zip = QStringLiteral("10115");
    std::optional<qint64> addressId = 500;
    // The shipments the service holds for the order: its own id and the shipping id.
    QList<std::pair<qint64, QString>> shipments;

    QJsonObject json() const {
        QJsonObject address{{"FirstName", firstName}, {"LastName", lastName}, {"Company", company},
                            {"Street", street},       {"HouseNumber", "4"},   {"Zip", zip},
                            {"City", "Berlin"},       {"CountryISO2", "DE"}};
        if (addressId) address.insert("BillbeeId", *addressId);
        QJsonArray items;
        for (const qint64 product : productIds)
            items.append(QJsonObject{
                {"Quantity", 1},
                {"Product", QJsonObject{{"Title", "Artikel " + QString::number(product)},
                                        {"SKU", "SKU-" + QString::number(product)},
                                        {"BillbeeId", product}}}});
        QJsonObject o{{"BillBeeOrderId", id},
                      {"OrderNumber", number.isEmpty() ? "#" + QString::number(id) : number},
                      {"Seller", QJsonObject{{"BillbeeShopName", shop}}},
                      {"ShippingAddress", address},
                      {"OrderItems", items}};
        if (!created.isEmpty()) o.insert("CreatedAt", created);
        QJsonArray refs;
        for (const auto& [billbeeId, shippingId] : shipments)
            refs.append(QJsonObject{{"BillbeeId", billbeeId}, {"ShippingId", shippingId}});
        if (!refs.isEmpty()) o.insert("ShippingIds", refs);
        return o;
    }
};

inline WireOrder wireOrder(qint64 id,
                           const QString& created = QStringLiteral("2026-03-01T10:00:00")) {
    WireOrder o;
    o.id = id;
    o.created = created;
    return o;
}

// One page of GET /orders.
inline QByteArray ordersPage(const QList<WireOrder>& orders, int page = 1, int pages = 1) {
    QJsonArray data;
    for (const WireOrder& o : orders)
        data.append(o.json());
    return QJsonDocument(QJsonObject{{"Paging", QJsonObject{{"Page", page}, {"TotalPages", pages}}},
                                     {"ErrorCode", 0},
                                     {"Data", data}})
        .toJson(QJsonDocument::Compact);
}

// GET /shipment/shippingproviders with `count` letter products of one provider.
inline QByteArray providers(int count = 2) {
    QJsonArray products;
    for (int i = 0; i < count; ++i)
        products.append(QJsonObject{
            {"id", 10 + i}, {"displayName", "Brief " + QString::number(i) + " - 20g - 0,95€"}});
    return QJsonDocument(
               QJsonArray{QJsonObject{{"id", 1}, {"name", "Post"}, {"products", products}}})
        .toJson(QJsonDocument::Compact);
}

inline QByteArray productAnswer(const QString& image, std::optional<double> heightCm = {}) {
    QJsonObject data;
    if (!image.isEmpty())
        data.insert("Images", QJsonArray{QJsonObject{{"Url", image}, {"IsDefault", true}}});
    if (heightCm) data.insert("HeightCm", *heightCm);
    return QJsonDocument(QJsonObject{{"ErrorCode", 0}, {"Data", data}})
        .toJson(QJsonDocument::Compact);
}

using TestOrders::ids;

} // namespace wf

// A store on a temporary data folder and settings file, talking to a fake service over
// loopback with a clock running 50 times real time, with a keyring item of its own.
class WorkflowTest : public ::testing::Test {
protected:
    WorkflowTest() : clock(std::make_shared<Clock>(50.0)), fake([c = clock] { return c->now(); }) {
        setClientLogSink([this](const QString& line) { logLines.append(line); });
        Installation::forceInstalled(false);
    }

    ~WorkflowTest() override {
        store.reset();
        // A tool that a gone view or store no longer waits for ends on the next turns of the
        // event loop; a test that ends at once would leave its wait to the end of the program.
        const auto limit = Printing::toolTimeLimit() + std::chrono::seconds(30);
        EXPECT_TRUE(test_support::spinUntil([] { return Printing::runningTools() == 0; },
                                            int(limit.count())))
            << "a print tool is still awaited";
        setClientLogSink({});
        Installation::forceInstalled(std::nullopt);
    }

    QString dataDir() const { return dir.filePath(QStringLiteral("data")); }
    QString dataFile(const QString& name) const { return dataDir() + u'/' + name; }

    void writeFile(const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(dataFile(name)).path());
        QFile f(dataFile(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // What the store handed to its disk's thread and the item data's writer is written, and its
    // outcome taken in, before a file is looked at.
    void written() const {
        if (!store) return;
        store->waitForWrites();
        test_support::awaitTask(store->filesWritten());
    }

    QByteArray readFile(const QString& name) const {
        written();
        QFile f(dataFile(name));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }

    // A keyring item of this test alone, so parallel test programs never meet.
    KeychainNames keychainNames() const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString suffix =
            QStringLiteral(" (workflows %1 %2.%3)")
                .arg(QCoreApplication::applicationPid())
                .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));
        KeychainNames names = KeychainNames::standard();
        names.service += suffix;
        names.predecessorService += suffix;
        return names;
    }

    Store& make(const QStringList& arguments = {}) {
        store.reset();
        settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("Stapelmaus.conf")));
        StoreSetup setup;
        setup.arguments = QStringList{QStringLiteral("stapelmaus")} + arguments;
        setup.settings = settings.get();
        setup.dataDir = dataDir();
        setup.predecessorSettings = dir.filePath(QStringLiteral("Brunsel.conf"));
        setup.api = std::make_unique<Billbee>(fake.settings(), clock);
        store = std::make_unique<Store>(std::move(setup));
        store->setClock(clock);
        store->setKeychainNames(keychainNames());
        return *store;
    }

    // A store with complete credentials in memory, without a first start.
    Store& makeSignedIn(const QStringList& arguments = {}) {
        Store& s = make(arguments);
        WorkflowTestAccess::setCreds(s, wf::goodCredentials());
        return s;
    }

    // Scripts the service: the products and one page of orders, for every request.
    void serve(const QList<wf::WireOrder>& orders, int productCount = 2) {
        fake.answer("GET", "/shipment/shippingproviders",
                    fake::Reply::json(wf::providers(productCount)));
        fake.answer("GET", "/orders", fake::Reply::json(wf::ordersPage(orders)));
    }

    // Starts a reload and waits until it has ended.
    void reloadAndWait() {
        const int before = WorkflowTestAccess::loadsEnded(*store);
        store->reload();
        ASSERT_TRUE(wf::spinUntil([&] { return WorkflowTestAccess::loadsEnded(*store) > before; }));
    }

    bool waitForLoads(int n) {
        return wf::spinUntil([&] { return WorkflowTestAccess::loadsEnded(*store) >= n; });
    }

    QStringList requestTargets() const {
        QStringList targets;
        for (const fake::Request& r : fake.requests())
            targets.append(r.method + u' ' + r.target);
        return targets;
    }

    int logCount(const QString& prefix) const {
        int n = 0;
        for (const QString& line : logLines)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

    template <typename T> T run(QCoro::Task<T>&& task) {
        return test_support::awaitTask(std::move(task));
    }

    QTemporaryDir dir;
    std::shared_ptr<Clock> clock;
    fake::FakeBillbee fake;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Store> store;
    QStringList logLines;
};
