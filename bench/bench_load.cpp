// Loading 1,000 open orders in four pages of 250, plus the shipping products, from the fake
// service on loopback with the real pacing. The load should take no more than 5 % over its
// floor: (requests - 1) x 0.6 s of pacing plus one reply. While the answers are decoded and
// converted, the main thread must never be blocked for more than 8 ms at a time: no single
// piece of work it does (one delivered event, or the call that starts the load) may take
// longer, in the main thread's own CPU time.
#include "BenchStore.h"
#include "support/FakeBillbee.h"
#include "support/PrivateHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimeZone>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>
#include <time.h>

struct WorkflowTestAccess {
    static void setCreds(Store& s, Credentials c) { s.creds_ = std::move(c); }
    static int loadsEnded(const Store& s) { return s.loadsEnded_; }
    // The history's part of the start: the file and the labels folder's names read off the
    // main thread.
    static void readHistoryAtStart(Store& s) { s.readHistoryOffThread(); }
    // What a load makes of the labels folder for its orders.
    static qsizetype labelsOfLoad(const Store& s) {
        return s.road_->labelsOfLoad(s.orders_).printed.size();
    }
};

namespace {

// The CPU time the calling thread has used, in milliseconds.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Times every event the main thread delivers: each piece of the load's work runs in one
// (a reply, a finished worker, a timer). Nested deliveries count in the outer one.
class TimedApplication : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (nested_ > 0 || QThread::currentThread() != thread())
            return QGuiApplication::notify(receiver, event);
        ++nested_;
        const double start = threadCpuMs();
        const bool handled = QGuiApplication::notify(receiver, event);
        longestEventMs = std::max(longestEventMs, threadCpuMs() - start);
        --nested_;
        return handled;
    }

    double longestEventMs = 0;

private:
    int nested_ = 0;
};

TimedApplication* timedApp() {
    return static_cast<TimedApplication*>(QCoreApplication::instance());
}

constexpr int pages = 4;
constexpr int pageSize = 250;

QJsonObject order(qint64 id) {
    QJsonArray items;
    for (int i = 0; i < 3; ++i)
        items.append(QJsonObject{
            {"Quantity", 1 + i},
            {"TotalPrice", 12.5},
            {"Product",
             QJsonObject{{"Title", "Notizbuch A6 | Punktraster | Ocker " + QString::number(i)},
                         {"SKU", "NB-A6-" + QString::number(id % 50 + i)},
                         {"Weight", 95}}},
            {"Attributes", QJsonArray{QJsonObject{{"Name", "Farbe"}, {"Value", "Ocker"}}}}});
    return QJsonObject{
        {"BillBeeOrderId", 300000000000000 + id},
        {"OrderNumber", "#" + QString::number(10000 + id)},
        {"CreatedAt",
         QDateTime::fromSecsSinceEpoch(1767225600 + id * 60, Qt::UTC).toString(Qt::ISODate)},
        {"TotalCost", 27.8},
        {"ShippingCost", 1.9},
        {"Currency", "EUR"},
        {"ShipWeightKg", 0.3},
        {"Seller", QJsonObject{{"BillbeeShopName", "Kleine Werkstatt"}, {"Platform", "Shopify"}}},
        {"ShippingAddress", QJsonObject{{"BillbeeId", 500 + id},
                                        {"FirstName", "Greta"},
                                        {"LastName", "Probst"},
                                        {"Street", "Lindenweg"},
                                        {"HouseNumber", QString::number(id % 90 + 1)},
                                        {"Zip", "80331"},
                                        {"City", "München"},
                                        {"CountryISO2", "DE"}}},
        {"OrderItems", items},
        {"Comments", QJsonArray{QJsonObject{{"Text", "Bitte schön verpacken."}}}}};
}

QByteArray page(int number) {
    QJsonArray data;
    for (int i = 0; i < pageSize; ++i)
        data.append(order(qint64(number - 1) * pageSize + i));
    return QJsonDocument(
               QJsonObject{{"Paging", QJsonObject{{"Page", number}, {"TotalPages", pages}}},
                           {"ErrorCode", 0},
                           {"Data", data}})
        .toJson(QJsonDocument::Compact);
}

QByteArray providers() {
    QJsonArray result;
    for (int p = 0; p < 4; ++p) {
        QJsonArray products;
        for (int i = 0; i < 8; ++i)
            products.append(
                QJsonObject{{"id", p * 100 + i},
                            {"displayName", "Paket " + QString::number(i) + " - 2000g - 5,49€"}});
        result.append(QJsonObject{
            {"id", p + 1}, {"name", "Träger " + QString::number(p)}, {"products", products}});
    }
    return QJsonDocument(result).toJson(QJsonDocument::Compact);
}

QCoro::Task<void> fetchAllPages(Billbee* client, Credentials login, bool* done) {
    QList<qint64> states;
    states.append(3);
    co_await client->orders(states, std::nullopt, login);
    *done = true;
}

void LoadThousandOrders(benchmark::State& state) {
    fake::FakeBillbee service;
    service.answer("GET", "/shipment/shippingproviders", fake::Reply::json(providers()));
    for (int p = 1; p <= pages; ++p)
        service.answer("GET", QStringLiteral("/orders?pageSize=250&page=%1&orderStateId=3").arg(p),
                       fake::Reply::json(page(p)));

    double worstRatio = 0;
    double worstBlockMs = 0;
    double worstTickMs = 0;
    double worstWallMs = 0;
    double idleWallMs = 0;
    double floor = 0;
    for (auto _ : state) {
        // One reply of a page on its own, with its transfer and decoding.
        double reply = 0;
        {
            Billbee single(service.settings(60000));
            QElapsedTimer t;
            t.start();
            bool done = false;
            // Only the last page's reply counts; the others are within the pacing.
            auto task = fetchAllPages(
                &single, {QStringLiteral("k"), QStringLiteral("u"), QStringLiteral("p")}, &done);
            while (!done)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            reply = (double(t.nsecsElapsed()) / 1e9 - (pages - 1) * Billbee::slotGap);
        }

        BenchStore bench(std::make_unique<Billbee>(service.settings(60000)));
        Store& store = *bench.store;
        WorkflowTestAccess::setCreds(store,
                                     {QStringLiteral("bench-key"), QStringLiteral("bench-user"),
                                      QStringLiteral("bench-password")});

        // Beside the work itself, a fine-grained timer measures the longest stretch the event
        // loop could not run: in the main thread's CPU time and on the wall clock. Both also
        // count stalls of the machine between events (a busy or virtual machine's), which
        // are no work of the load.
        QElapsedTimer gap;
        QElapsedTimer total;
        double longest = 0;
        double longestWall = 0;
        double cpuAt = threadCpuMs();
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const double cpu = threadCpuMs();
            longest = std::max(longest, cpu - cpuAt);
            cpuAt = cpu;
            longestWall = std::max(longestWall, double(gap.nsecsElapsed()) / 1e6);
            gap.restart();
        });
        ticker.start();
        gap.start();

        // The same ticker on an idle event loop first: what the busy machine alone costs.
        {
            QElapsedTimer idle;
            idle.start();
            while (idle.elapsed() < 1000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            idleWallMs = std::max(idleWallMs, longestWall);
            longest = 0;
            longestWall = 0;
        }

        total.start();
        const double reloadStart = threadCpuMs();
        store.reload();
        timedApp()->longestEventMs = threadCpuMs() - reloadStart;
        while (WorkflowTestAccess::loadsEnded(store) == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double longestWork = timedApp()->longestEventMs;
        const double elapsed = double(total.nsecsElapsed()) / 1e9;
        ticker.stop();
        if (store.orders().size() != pages * pageSize) {
            state.SkipWithError("the load did not bring 1,000 orders");
            return;
        }
        state.SetIterationTime(elapsed);
        const int requests = 1 + pages;
        floor = (requests - 1) * Billbee::slotGap + reply;
        worstRatio = std::max(worstRatio, elapsed / floor);
        worstBlockMs = std::max(worstBlockMs, longestWork);
        worstTickMs = std::max(worstTickMs, longest);
        worstWallMs = std::max(worstWallMs, longestWall);
    }
    state.counters["floor_s"] = floor;
    state.counters["worst_ratio"] = worstRatio;
    state.counters["longest_block_ms"] = worstBlockMs;
    state.counters["longest_cpu_gap_ms"] = worstTickMs;
    state.counters["longest_wall_gap_ms"] = worstWallMs;
    state.counters["idle_wall_gap_ms"] = idleWallMs;
    std::fprintf(stderr,
                 "ratio %.3f floor %.3f s, longest block %.1f ms (main-thread CPU of one piece "
                 "of work); longest gaps between timer ticks %.1f ms (main-thread CPU), %.1f ms "
                 "(wall; %.1f ms on the idle loop before)\n",
                 worstRatio, floor, worstBlockMs, worstTickMs, worstWallMs, idleWallMs);
    if (worstRatio > 1.05)
        state.SkipWithError("the load took more than 5 % over its floor");
    else if (worstBlockMs > 8)
        state.SkipWithError("the main thread was blocked for more than 8 ms");
}

// A poll's load of 300 open orders with a year's labels in the folder (argument: how many
// files; labels are never removed). Counters: the main thread's longest piece of work during
// the load (goal: under 8 ms, as with an empty folder) and what the load's look-ups of the
// 300 orders in the folder cost together (lookupsMs; the same with 100,000 files as with none).
void LoadWithLabelFiles(benchmark::State& state) {
    constexpr int orderCount = 300;
    fake::FakeBillbee service;
    service.answer("GET", "/shipment/shippingproviders", fake::Reply::json(providers()));
    for (int p = 1; p <= 2; ++p) {
        QJsonArray data;
        for (int i = (p - 1) * pageSize; i < std::min(p * pageSize, orderCount); ++i)
            data.append(order(i));
        service.answer(
            "GET", QStringLiteral("/orders?pageSize=250&page=%1&orderStateId=3").arg(p),
            fake::Reply::json(
                QJsonDocument(QJsonObject{{"Paging", QJsonObject{{"Page", p}, {"TotalPages", 2}}},
                                          {"ErrorCode", 0},
                                          {"Data", data}})
                    .toJson(QJsonDocument::Compact)));
    }
    BenchStore bench(std::make_unique<Billbee>(service.settings(60000)));
    Store& store = *bench.store;
    WorkflowTestAccess::setCreds(store, {QStringLiteral("bench-key"), QStringLiteral("bench-user"),
                                         QStringLiteral("bench-password")});
    // Labels of other orders (empty files: only the names count), and one in ten of the
    // loaded orders printed already.
    QDir().mkpath(store.labelsFolder());
    const auto touch = [&store](const QString& name) {
        QFile file(store.labelsFolder() + u'/' + name);
        return file.open(QIODevice::WriteOnly);
    };
    for (qint64 i = 0; i < state.range(0); ++i) {
        if (!touch(QString::number(200000000000000 + i) + QStringLiteral("-00340434161094.pdf"))) {
            state.SkipWithError("a label file could not be written");
            return;
        }
    }
    for (int i = 0; i < orderCount; i += 10)
        touch(QString::number(300000000000000 + i) + QStringLiteral("-00340434161094.pdf"));
    WorkflowTestAccess::readHistoryAtStart(store);
    while (!store.historyArrived())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    double worstBlockMs = 0;
    QList<double> lookups;
    for (auto _ : state) {
        QElapsedTimer total;
        total.start();
        const int before = WorkflowTestAccess::loadsEnded(store);
        const double reloadStart = threadCpuMs();
        store.reload();
        timedApp()->longestEventMs = threadCpuMs() - reloadStart;
        while (WorkflowTestAccess::loadsEnded(store) == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.SetIterationTime(double(total.nsecsElapsed()) / 1e9);
        worstBlockMs = std::max(worstBlockMs, timedApp()->longestEventMs);
        if (store.orders().size() != orderCount || store.printed().size() != orderCount / 10) {
            state.SkipWithError("the load did not bring 300 orders, 30 of them printed");
            return;
        }
        const double lookupStart = threadCpuMs();
        benchmark::DoNotOptimize(WorkflowTestAccess::labelsOfLoad(store));
        lookups.append(threadCpuMs() - lookupStart);
    }
    std::sort(lookups.begin(), lookups.end());
    state.counters["longestMs"] = worstBlockMs;
    state.counters["lookupsMs"] = lookups.isEmpty() ? 0 : lookups[lookups.size() / 2];
}

} // namespace

BENCHMARK(LoadWithLabelFiles)
    ->Arg(0)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(LoadThousandOrders)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    const PrivateHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
