// What the packing window reads after each change: the four queue lists, and for every
// parcel its block reasons and its siblings. A busy morning has 1,000 open orders; here 100
// of them go to 50 recipients who ordered twice. Goal: one pass under 5 ms.
#include "BenchStore.h"
#include "store/QueueFixture.h"

#include <benchmark/benchmark.h>

namespace {

// The shared store holding a busy morning's 1,000 open orders.
struct QueueStore : BenchStore {
    QueueStore() { store->setOrders(orders(1000)); }

    static QList<Order> orders(int count) {
        QList<Order> list;
        list.reserve(count);
        for (int i = 0; i < count; ++i) {
            Order o;
            o.id = 300000000000000 + i;
            o.number = QStringLiteral("#%1").arg(10000 + i);
            o.shop = QStringLiteral("Kleine Werkstatt (Shopify)");
            // The first 100 orders go to 50 customers, two orders each.
            const int customer = i < 100 ? i / 2 : i;
            o.address.firstName = QStringLiteral("Greta");
            o.address.lastName = QStringLiteral("Probst-Müller %1").arg(customer);
            o.address.street = QStringLiteral("Lindenstraße");
            o.address.houseNumber = QString::number(customer % 90 + 1);
            o.address.zip = QStringLiteral("%1").arg(10000 + customer % 80000, 5, 10, QChar(u'0'));
            o.address.city = QStringLiteral("Berlin");
            o.country = QStringLiteral("DE");
            if (i % 25 == 7) o.address.zip.clear(); // some need help
            if (i % 40 == 9) o.hasShipment = true;  // some have a shipment already
            for (int n = 0; n < 2; ++n) {
                OrderItem item;
                item.id = n;
                item.qty = 1 + n;
                item.title = QStringLiteral("Lesezeichen aus Leder | Cognac");
                item.sku = QStringLiteral("LESEZ-%1").arg((i + n) % 30);
                item.grams = 15;
                o.items.append(item);
            }
            o.ruleKey = Order::makeRuleKey(o.items);
            list.append(o);
        }
        return list;
    }
};

// One redraw of the queue rail: what the window asks of the store.
void readQueue(const Store& store, benchmark::State& state) {
    const QList<Order> needsHelp = store.needsHelp();
    const QList<Order> ready = store.ready();
    const QList<Order> deferred = store.deferredOrders();
    const QList<Order> done = store.done();
    qsizetype total = 0;
    for (const QList<Order>* group : {&needsHelp, &ready, &deferred, &done}) {
        for (const Order& parcel : *group) {
            total += store.blockReasons(parcel).size();
            total += store.siblings(parcel).size();
        }
    }
    benchmark::DoNotOptimize(total);
    state.counters["parcels"] =
        double(needsHelp.size() + ready.size() + deferred.size() + done.size());
}

// The selection moved: nothing the lists come from changed.
void QueueAfterSelection(benchmark::State& state) {
    QueueStore b;
    Store& s = *b.store;
    const QList<Order> parcels = s.shipments();
    qsizetype n = 0;
    for (auto _ : state) {
        s.setSelection(parcels[n++ % parcels.size()].id);
        readQueue(s, state);
    }
}

// A parcel was put back (the deferred set changed, and the settings key was written).
void QueueAfterDeferring(benchmark::State& state) {
    QueueStore b;
    Store& s = *b.store;
    const QList<Order> parcels = s.shipments();
    qsizetype n = 0;
    for (auto _ : state) {
        const Order& parcel = parcels[n % parcels.size()];
        s.setDeferred(parcel, ++n % 2 == 0);
        readQueue(s, state);
    }
}

// A label was bought: one more id in the printed set.
void QueueAfterPrinting(benchmark::State& state) {
    QueueStore b;
    Store& s = *b.store;
    const QList<Order> parcels = s.shipments();
    qsizetype n = 0;
    for (auto _ : state) {
        QueueTestAccess::printed(s).insert(parcels[n++ % parcels.size()].id);
        readQueue(s, state);
    }
}

// A load brought the orders anew: the same ones (the usual poll), or all of them unknown
// (the first load of the day).
void QueueAfterReload(benchmark::State& state) {
    QueueStore b;
    Store& s = *b.store;
    const QList<Order> orders = QueueStore::orders(1000);
    for (auto _ : state) {
        state.PauseTiming();
        QList<Order> fresh(orders.cbegin(), orders.cend());
        state.ResumeTiming();
        s.setOrders(std::move(fresh));
        readQueue(s, state);
    }
}

void QueueAfterFirstLoad(benchmark::State& state) {
    QueueStore b;
    Store& s = *b.store;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QList<Order> fresh = QueueStore::orders(1000);
        const QString city = QStringLiteral("Berlin %1").arg(++round);
        for (Order& o : fresh)
            o.address.city = city;
        state.ResumeTiming();
        s.setOrders(std::move(fresh));
        readQueue(s, state);
    }
}

// An address was corrected in place.

void QueueAfterAddressEdit(benchmark::State& state) {
    QueueStore b;
    Store& s = *b.store;
    qsizetype n = 0;
    for (auto _ : state) {
        QueueTestAccess::orders(s)[n % 1000].address.line2 = QString::number(n);
        ++n;
        readQueue(s, state);
    }
}

// Combining one pair, then splitting it again.
void CombineAndSplit(benchmark::State& state) {
    QueueStore b;
    Store& s = *b.store;
    for (auto _ : state) {
        const Order first = s.shipments().first();
        s.combine(first);
        readQueue(s, state);
        s.split(first);
        readQueue(s, state);
    }
}

} // namespace

BENCHMARK(QueueAfterSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(QueueAfterDeferring)->Unit(benchmark::kMillisecond);
BENCHMARK(QueueAfterPrinting)->Unit(benchmark::kMillisecond);
BENCHMARK(QueueAfterReload)->Unit(benchmark::kMillisecond);
BENCHMARK(QueueAfterFirstLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(QueueAfterAddressEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(CombineAndSplit)->Unit(benchmark::kMillisecond);
