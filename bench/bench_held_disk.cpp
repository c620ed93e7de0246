// The window while the disk's thread is held for 1.5 s, as a synced write on a busy or stalled
// disk holds it: a reload, and a quit with a learned rule still to be written. The figure is
// the longest time the window's thread is kept from its events, from the reload or the quit
// until the held write and everything behind it is through. Goal: under 8 ms.
#include "BenchStore.h"
#include "LongestBlock.h"
#include "support/AwaitTask.h"
#include "support/FakeBillbee.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

struct LabelRoadTestAccess {
    static QThreadPool& disk(Store& s) { return s.diskThread_; }
};

struct WorkflowTestAccess {
    static void setCreds(Store& s, Credentials c) { s.creds_ = std::move(c); }
    static int loadsEnded(const Store& s) { return s.loadsEnded_; }
};

namespace {

constexpr auto held = std::chrono::milliseconds(1500);

QByteArray ordersPage(int count) {
    QJsonArray data;
    for (int i = 1; i <= count; ++i) {
        const QJsonObject address{{"FirstName", "Greta"},  {"LastName", "Probst"},
                                  {"Street", "Lindenweg"}, {"HouseNumber", "4"},
                                  {"Zip", "80331"},        {"City", "München"},
                                  {"CountryISO2", "DE"}};
        const QJsonArray items{
            QJsonObject{{"Quantity", 1},
                        {"Product", QJsonObject{{"Title", "Notizbuch " + QString::number(i)},
                                                {"SKU", "NB-" + QString::number(i)}}}}};
        data.append(QJsonObject{{"BillBeeOrderId", i},
                                {"OrderNumber", "#" + QString::number(i)},
                                {"CreatedAt", "2026-03-01T10:00:00"},
                                {"Seller", QJsonObject{{"BillbeeShopName", "Kleine Werkstatt"}}},
                                {"ShippingAddress", address},
                                {"OrderItems", items}});
    }
    return QJsonDocument(QJsonObject{{"Paging", QJsonObject{{"Page", 1}, {"TotalPages", 1}}},
                                     {"ErrorCode", 0},
                                     {"Data", data}})
        .toJson(QJsonDocument::Compact);
}

// A store signed in to the fake service, which lists 300 open orders; the first load has ended.
struct HeldDiskBench {
    std::shared_ptr<Clock> clock = std::make_shared<Clock>(1000.0);
    fake::FakeBillbee fake{[clock = clock] { return clock->now(); }};
    BenchStore bench;
    Store& store;
    int rule = 0;

    HeldDiskBench()
        : bench(std::make_unique<Billbee>(fake.settings(), clock),
                QCoreApplication::applicationDirPath() + QStringLiteral("/bench-held-XXXXXX"))
        , store(*bench.store) {
        fake.answer("GET", "/shipment/shippingproviders",
                    fake::Reply::json(R"([{"id":1,"name":"Post","products":[{"id":10,)"
                                      R"("displayName":"Großbrief - 500g - 1,80€"}]}])"));
        fake.answer("GET", "/orders", fake::Reply::json(ordersPage(300)));
        WorkflowTestAccess::setCreds(
            store, {QStringLiteral("key"), QStringLiteral("user"), QStringLiteral("password")});
        reloadAndWait();
    }

    void reloadAndWait() {
        const int before = WorkflowTestAccess::loadsEnded(store);
        store.reload();
        test_support::spinUntil([&] { return WorkflowTestAccess::loadsEnded(store) > before; });
    }

    // Holds the disk's thread for 1.5 s and learns a rule behind it, as a purchase does.
    QFuture<void> holdAndLearn() {
        QFuture<void> holding = QtConcurrent::run(&LabelRoadTestAccess::disk(store),
                                                  [] { std::this_thread::sleep_for(held); });
        store.setRule(QStringLiteral("1xNB-") + QString::number(++rule), QStringLiteral("1:10"));
        return holding;
    }

    // Until the disk's thread has caught up, the window's loop turning.
    void drain(const QFuture<void>& holding) {
        test_support::spinUntil([&] { return holding.isFinished(); });
        test_support::awaitTask(store.filesWritten());
    }
};

void ReloadWithTheDiskHeldLongestBlock(benchmark::State& state) {
    HeldDiskBench b;
    double longest = 0;
    for (auto _ : state) {
        const QFuture<void> holding = b.holdAndLearn();
        LongestBlock blocks;
        b.reloadAndWait();
        b.drain(holding);
        const qint64 block = blocks.end();
        state.SetIterationTime(double(block) / 1e9);
        longest = std::max(longest, double(block) / 1e6);
    }
    state.counters["longestMs"] = longest;
}

void QuitWithTheDiskHeldLongestBlock(benchmark::State& state) {
    HeldDiskBench b;
    double longest = 0;
    for (auto _ : state) {
        const QFuture<void> holding = b.holdAndLearn();
        LongestBlock blocks;
        if (!test_support::awaitTask(b.store.saveBeforeQuit())) {
            state.SkipWithError("the quit found files unsaved");
            break;
        }
        b.drain(holding);
        const qint64 block = blocks.end();
        state.SetIterationTime(double(block) / 1e9);
        longest = std::max(longest, double(block) / 1e6);
    }
    state.counters["longestMs"] = longest;
}

} // namespace

BENCHMARK(ReloadWithTheDiskHeldLongestBlock)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(QuitWithTheDiskHeldLongestBlock)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
