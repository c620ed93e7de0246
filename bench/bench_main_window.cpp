// The main window with a busy morning's queue of 1,000 parcels: what one change costs from
// the store's announcement to the repainted window. Goals: a new selection under 8 ms, a
// reload that changes nothing under 4 ms.
#include "settings/Settings.h"
#include "store/QueueFixture.h"
#include "store/Store.h"
#include "ui/main/ContentView.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

// Every value set here depends on i and one shared start alone, so two calls give lists that are
// equal in value. The reload benchmark relies on this to bring orders that differ in nothing.
QList<Order> orders(int count) {
    QList<Order> list;
    list.reserve(count);
    // One start for every call: a reload of the same orders brings the same dates.
    static const QDateTime start = QDateTime::currentDateTime().addDays(-10);
    for (int i = 0; i < count; ++i) {
        Order o;
        o.id = 300000000000000 + i;
        o.number = QStringLiteral("#%1").arg(10000 + i);
        o.shop = QStringLiteral("Kleine Werkstatt");
        o.platform = QStringLiteral("Shopify");
        // Ten minutes apart: the last of 1,000 orders lies 999 x 600 s, just under seven days,
        // after a start ten days back, so none is dated in the future.
        o.created = start.addSecs(i * 600);
        // The first 100 orders come in pairs with one name and street: 0 and 1 are customer 0, 98
        // and 99 customer 49. Country and missing zip go by i instead, so a pair can still differ:
        // 6 and 7 share customer 3, but 7 has no zip.
        const int customer = i < 100 ? i / 2 : i;
        o.address.firstName = QStringLiteral("Greta");
        o.address.lastName = QStringLiteral("Probst %1").arg(customer);
        o.address.street = QStringLiteral("Lindenstraße");
        o.address.houseNumber = QString::number(customer % 90 + 1);
        o.address.zip = QStringLiteral("%1").arg(10000 + customer, 5, 10, QChar(u'0'));
        o.address.city = QStringLiteral("Berlin");
        o.country = i % 17 == 3 ? QStringLiteral("AT") : QStringLiteral("DE");
        if (i % 25 == 7) o.address.zip.clear();
        for (int n = 0; n < 2; ++n) {
            OrderItem item;
            item.id = n;
            item.qty = 1 + n;
            item.title = QStringLiteral("Lesezeichen aus Leder | Cognac | handgenäht");
            item.sku = QStringLiteral("LESEZ-%1").arg((i + n) % 30);
            item.attrs = {QStringLiteral("Farbe: Cognac"), QStringLiteral("Gravur: keine")};
            o.items.append(item);
        }
        o.notes = {QStringLiteral("Bitte als Geschenk verpacken")};
        o.ruleKey = Order::makeRuleKey(o.items);
        list.append(o);
    }
    return list;
}

// Each member leans on those above it: the view refers to the store, the store got a pointer to
// the settings, and their files are in the folder. Members are destroyed from the bottom up, so
// this order must stay.
struct Window {
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Store> store;
    std::unique_ptr<ContentView> view;

    Window() {
        settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("s.conf")));
        StoreSetup setup;
        setup.arguments = QStringList{QStringLiteral("bench"), QStringLiteral("--demo")};
        setup.settings = settings.get();
        setup.dataDir = dir.filePath(QStringLiteral("data"));
        setup.predecessorSettings = dir.filePath(QStringLiteral("none.conf"));
        store = std::make_unique<Store>(std::move(setup));
        store->start(); // demo: ready at once
        store->setOrders(orders(1000));
        store->setSelection(store->ready().first().id);
        view = std::make_unique<ContentView>(*store);
        view->resize(1240, 780);
        view->show();
        settle();
    }

    // The coalesced change reaches the views, and the window repaints.
    static void settle() {
        // The second pass takes what the first leaves queued, such as a repaint asked for while
        // the change was delivered.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

// The clock starts after change() has returned, so the setter's own work is not counted, only the
// delivery of the change and the repaint.
template <class Change> void measure(benchmark::State& state, Change change) {
    for (auto _ : state) {
        change();
        const auto begin = std::chrono::steady_clock::now();
        Window::settle();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
}

void BM_NewSelection(benchmark::State& state) {
    Window window;
    const QList<Order> queue = window.store->ready();
    qsizetype next = 0;
    measure(state, [&] {
        // Stepping before selecting makes the first round pick entry 1; entry 0 is selected
        // already and would change nothing.
        next = (next + 1) % queue.size();
        window.store->setSelection(queue[next].id);
    });
}
BENCHMARK(BM_NewSelection)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReloadWithoutChange(benchmark::State& state) {
    Window window;
    for (auto _ : state) {
        // The service answered with the same orders, decoded anew.
        QList<Order> same = orders(1000);
        const auto begin = std::chrono::steady_clock::now();
        // The refresh starts, the same orders arrive, the refresh ends.
        QueueTestAccess::announce(*window.store, Store::Change::phase);
        // Delivers the start of the refresh on its own. Without this the announcements before and
        // after setOrders could merge into one change, and the window would be updated once
        // instead of twice.
        Window::settle();
        window.store->setOrders(std::move(same));
        QueueTestAccess::announce(*window.store, Store::Change::phase);
        Window::settle();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
}
BENCHMARK(BM_ReloadWithoutChange)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
