// The label road after the purchase answer, with a history of none, 20,000 and 100,000
// shipments: writing the PDF, the journal entry, the history's tail line (the history file
// itself is rewritten afterwards on a worker), the learned rule, the stamp with the pack code
// and the start of the print command. Goal: under 30 ms, the same for every history size.
//
// Measured from the log line that the purchase answer arrived to the log line of the failed
// print: the print command is pointed at a scheduler that is not there, so it ends as soon as
// it has started, and its start is inside the measured span.
//
// After a combined parcel, the next parcel's purchase does not wait for the parcel's other
// orders to be set shipped: from Return on the next parcel to its purchase answer, while each
// member update of the parcel before takes 3 s. Goal: under 30 ms.
//
// Beside it, the longest time the window's thread is kept from its events while a purchase
// is saved, from the key to the history rewritten and every file of the purchase on disk, on a
// quiet disk and on one that a writer of this program keeps busy. Goal: under 8 ms, also with
// the disk busy.
#include "BenchStore.h"
#include "LongestBlock.h"
#include "client/ClientLog.h"
#include "printing/Printing.h"
#include "settings/Settings.h"
#include "store/Store.h"
#include "support/AwaitTask.h"
#include "support/FakeBillbee.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

struct LabelRoadTestAccess {
    static void setCreds(Store& s, Credentials c) { s.creds_ = std::move(c); }
    static QList<Order>& orders(Store& s) { return s.orders_; }
    static QList<ShippingProduct>& products(Store& s) { return s.products_; }
};

namespace {

Shipment pastShipment(int i) {
    Shipment s;
    s.orderId = 100000 + i;
    s.number = "#" + QString::number(50000 + i);
    s.recipient = QStringLiteral("Greta Probst");
    s.boughtAt = QDateTime::fromSecsSinceEpoch(1735689600 + qint64(i) * 900, Qt::UTC);
    s.carrier = QStringLiteral("DHL");
    s.productId = QStringLiteral("1:10");
    s.productName = QStringLiteral("Großbrief");
    s.shippingId = QString::number(340434161094042557LL + i);
    s.labelFile = QString::number(s.orderId) + u'-' + *s.shippingId + QStringLiteral(".pdf");
    s.weightGrams = 120;
    s.code = QStringLiteral("MO-3");
    s.shop = QStringLiteral("Kleine Werkstatt");
    s.items = QStringList{QStringLiteral("1× Notizbuch A6 (Ocker)")};
    return s;
}

Order parcel(qint64 id) {
    Order o;
    o.id = id;
    o.number = "#" + QString::number(id);
    o.shop = QStringLiteral("Kleine Werkstatt");
    o.address.firstName = QStringLiteral("Greta");
    o.address.lastName = QStringLiteral("Probst");
    o.address.street = QStringLiteral("Lindenweg");
    o.address.houseNumber = QStringLiteral("4");
    o.address.zip = QStringLiteral("80331");
    o.address.city = QStringLiteral("München");
    o.country = QStringLiteral("DE");
    OrderItem item;
    item.qty = 1;
    item.title = QStringLiteral("Notizbuch A6 | Punktraster | Ocker");
    item.sku = QStringLiteral("NB-A6");
    item.grams = 95;
    o.items = {item};
    o.ruleKey = Order::makeRuleKey(o.items);
    return o;
}

// A store signed in to the fake service, which answers every purchase with a label; the
// label printer is a queue of a scheduler that is not there. Its data folder is made from
// `folder`, a QTemporaryDir template, when one is given.
struct RoadBench {
    std::shared_ptr<Clock> clock = std::make_shared<Clock>(1000.0);
    fake::FakeBillbee fake{[clock = clock] { return clock->now(); }};
    BenchStore bench;
    Store* store = nullptr;
    qint64 nextId = 1;

    RoadBench(int shipments, const QString& folder = {}, int requestTimeoutMs = 2000)
        : bench(std::make_unique<Billbee>(fake.settings(requestTimeoutMs), clock), folder)
        , store(bench.store.get()) {
        qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
        QByteArray pdf;
        {
            const QString path = bench.dir.filePath(QStringLiteral("label.pdf"));
            Printing::testPDF(std::nullopt, path);
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            pdf = file.readAll();
        }
        fake.answer("POST", "/shipment/shipwithlabel",
                    fake::Reply::json(
                        QJsonDocument(
                            QJsonObject{{"Data",
                                         QJsonObject{
                                             {"LabelDataPdf", QString::fromLatin1(pdf.toBase64())},
                                             {"ShippingId", "00340434"},
                                             {"Carrier", "DHL"},
                                         }}})
                            .toJson(QJsonDocument::Compact)));
        LabelRoadTestAccess::setCreds(
            *store, {QStringLiteral("key"), QStringLiteral("user"), QStringLiteral("password")});
        bench.settings->setText(QStringLiteral("printer"), QStringLiteral("bench-queue"));
        LabelRoadTestAccess::products(*store) = {ShippingProduct(
            1, 10, QStringLiteral("Großbrief - 500g - 1,80€"), QStringLiteral("Post"))};
        QList<Shipment> history;
        for (int i = 0; i < shipments; ++i)
            history.append(pastShipment(i));
        store->setHistory(history);
        store->saveHistory();
        test_support::awaitTask(store->historySaved());
    }

    // Selects a new parcel and starts the road of Return for it.
    QCoro::Task<void> press() {
        const Order order = parcel(nextId++);
        LabelRoadTestAccess::orders(*store) = {order};
        store->setSelection(order.id);
        store->setChosen({{order.id, QStringLiteral("1:10")}});
        return store->printCurrent();
    }

    // Purchases are seconds apart: the files of one are written before the next answer comes.
    void settle() { test_support::awaitTask(store->historySaved()); }
};

void LabelRoadAfterThePurchase(benchmark::State& state) {
    RoadBench road(int(state.range(0)));
    QElapsedTimer timer;
    timer.start();
    qint64 answered = -1;
    qint64 ended = -1;
    setClientLogSink([&](const QString& line) {
        if (line.startsWith(QStringLiteral("Label gekauft: "))) answered = timer.nsecsElapsed();
        if (line.startsWith(QStringLiteral("Fehler bei "))) ended = timer.nsecsElapsed();
    });

    for (auto _ : state) {
        answered = ended = -1;
        test_support::awaitTask(road.press());
        if (answered < 0 || ended < 0) {
            state.SkipWithError(
                qPrintable(QStringLiteral("unexpected road: ") + road.store->status()));
            break;
        }
        state.SetIterationTime(double(ended - answered) / 1e9);
        road.settle();
    }
    setClientLogSink({});
    state.counters["history"] = double(road.store->history().size());
}

// Return on the next parcel right after a combined parcel of three orders is printed, while
// the service takes 3 s for each of its other orders' updates.
void NextPurchaseWhileMembersAreShipped(benchmark::State& state) {
    RoadBench road(0, {}, 10000);
    QElapsedTimer timer;
    timer.start();
    qint64 answered = -1;
    setClientLogSink([&](const QString& line) {
        if (line.startsWith(QStringLiteral("Label gekauft: "))) answered = timer.nsecsElapsed();
    });
    for (auto _ : state) {
        QList<Order> three;
        for (int i = 0; i < 3; ++i) {
            three.append(parcel(road.nextId++));
            if (i > 0)
                road.fake.answer("PUT",
                                 QStringLiteral("/orders/%1/orderstate").arg(three.last().id),
                                 fake::Reply::json(R"({"ErrorCode":0})").delayed(3000));
        }
        LabelRoadTestAccess::orders(*road.store) = three;
        road.store->combine(three.first());
        road.store->setSelection(three.first().id);
        road.store->setChosen({{three.first().id, QStringLiteral("1:10")}});
        auto combined = road.store->printCurrent();
        while (road.store->isPrinting())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        answered = -1;
        const qint64 pressed = timer.nsecsElapsed();
        test_support::awaitTask(road.press());
        if (answered < 0) {
            state.SkipWithError(
                qPrintable(QStringLiteral("unexpected road: ") + road.store->status()));
            break;
        }
        state.SetIterationTime(double(answered - pressed) / 1e9);
        test_support::awaitTask(std::move(combined));
        road.settle();
    }
    setClientLogSink({});
}

// Keeps the disk busy while it lives, as another program writing large files would: a thread
// rewrites one file of 256 MB in its own folder, 8 MB at a time, each piece synced.
class BusyDisk {
public:
    explicit BusyDisk(const QString& folder)
        : path_(QFile::encodeName(folder + QStringLiteral("/busy.bin")).toStdString())
        , writer_([this] { run(); }) {}
    ~BusyDisk() {
        stop_ = true;
        writer_.join();
        ::unlink(path_.c_str());
    }
    BusyDisk(const BusyDisk&) = delete;
    BusyDisk& operator=(const BusyDisk&) = delete;

private:
    void run() {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return;
        constexpr qint64 piece = qint64(8) << 20;
        constexpr qint64 size = qint64(256) << 20;
        const QByteArray bytes(piece, 'x');
        qint64 at = 0;
        while (!stop_) {
            if (::pwrite(fd, bytes.constData(), size_t(piece), off_t(at)) != piece) break;
            ::fdatasync(fd);
            at = (at + piece) % size;
        }
        ::close(fd);
    }

    const std::string path_;
    std::atomic<bool> stop_ = false;
    std::thread writer_;
};

// The longest gap between two turns of the event loop from the key until the purchase's
// files are written and the history rewritten, with the disk quiet (0) or busy (1).
void PurchaseSavedLongestBlock(benchmark::State& state) {
    // On the disk of the build, not on a /tmp that may be memory.
    RoadBench road(int(state.range(0)),
                   QCoreApplication::applicationDirPath() + QStringLiteral("/bench-road-XXXXXX"));
    std::optional<BusyDisk> busy;
    if (state.range(1) != 0) busy.emplace(road.bench.dir.path());
    double longest = 0;
    for (auto _ : state) {
        LongestBlock blocks;
        auto pressed = road.press();
        blocks.turn();
        test_support::awaitTask(std::move(pressed));
        road.settle();
        const qint64 block = blocks.end();
        if (road.store->journal().size() != int(road.nextId - 1)) {
            state.SkipWithError(
                qPrintable(QStringLiteral("unexpected road: ") + road.store->status()));
            break;
        }
        state.SetIterationTime(double(block) / 1e9);
        longest = std::max(longest, double(block) / 1e6);
    }
    state.counters["longestMs"] = longest;
}

} // namespace

// With an empty history beside the full one, to tell the history file's part from the rest.
BENCHMARK(LabelRoadAfterThePurchase)
    ->Arg(0)
    ->Arg(20000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(NextPurchaseWhileMembersAreShipped)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(PurchaseSavedLongestBlock)
    ->ArgsProduct({{0, 20000, 100000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
