// A page of the service's open orders, through to the packing queue: the page becomes one
// order per id in the order of creation, every order stands in the queue exactly once (as a
// parcel or inside a combined one), combining orders to one recipient keeps each of them
// and all their articles, and the queue's groups are the queue.
#include "FuzzSupport.h"
#include "model/Wire.h"
#include "settings/Settings.h"
#include "store/Store.h"

#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

namespace {

QList<qint64> idsOf(const QList<Order>& orders) {
    QList<qint64> ids;
    for (const Order& order : orders)
        ids.append(order.id);
    return ids;
}

QSet<qint64> idSet(const QList<qint64>& ids) {
    return QSet<qint64>(ids.cbegin(), ids.cend());
}

void checkConversion(const QList<BBOrder>& wire, const QList<Order>& orders) {
    QHash<qint64, const BBOrder*> last;
    for (const BBOrder& order : wire)
        last.insert(order.billBeeOrderId, &order);
    fuzz::check(orders.size() == last.size(), "the page does not give one order per id");
    for (qsizetype i = 0; i < orders.size(); ++i) {
        const auto it = last.constFind(orders[i].id);
        fuzz::check(it != last.cend(), "an order appears that the page does not hold");
        fuzz::check(Order::identical(orders[i], Order(**it)),
                    "an order repeated on the page is not its last copy");
        if (i == 0) continue;
        const std::optional<QDateTime>& before = orders[i - 1].created;
        const std::optional<QDateTime>& now = orders[i].created;
        fuzz::check(now ? !before || *before <= *now : !before,
                    "the orders are not in the order of creation, the undated first");
    }
}

void checkQueue(const Store& store, const QList<Order>& orders) {
    const QList<Order> parcels = store.shipments();
    QHash<qint64, int> times;
    qsizetype items = 0;
    for (const Order& parcel : parcels) {
        ++times[parcel.id];
        for (const qint64 member : parcel.mergedIds)
            ++times[member];
        items += parcel.items.size();
        const QList<Order> members = store.mergedOrders(parcel);
        fuzz::check(idSet(parcel.mergedIds) == idSet(idsOf(members)),
                    "a combined parcel names other orders than it holds");
    }
    qsizetype orderItems = 0;
    for (const Order& order : orders) {
        fuzz::check(times.value(order.id) == 1, "an order is not in the queue exactly once");
        orderItems += order.items.size();
    }
    fuzz::check(times.size() == orders.size(), "the queue holds an order that is not loaded");
    fuzz::check(items == orderItems, "combining loses or repeats articles");

    const QList<qint64> queue = idsOf(store.queue());
    fuzz::check(queue == idsOf(store.needsHelp()) + idsOf(store.ready()) +
                             idsOf(store.deferredOrders()) + idsOf(store.done()),
                "the queue is not its four groups in order");
    fuzz::check(idSet(queue) == idSet(idsOf(parcels)) && queue.size() == parcels.size(),
                "the queue is not every parcel once");
    const std::optional<qint64> selection = store.defaultSelection();
    fuzz::check(selection ? queue.contains(*selection) : queue.isEmpty(),
                "the default selection is not a parcel of the queue");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startQt();
    Paged<BBOrder> page;
    try {
        page = BillbeeJson::decode<Paged<BBOrder>>(fuzz::bytes(data, size));
    } catch (const DecodingError&) {
        return 0;
    }
    const QList<BBOrder> wire = page.data.value_or(QList<BBOrder>{});
    const QList<Order> orders = Order::fromService(wire);
    checkConversion(wire, orders);

    // Demo mode keeps the learned article names out of the data folder; the queue is the same.
    static QTemporaryDir dir;
    static Settings settings(dir.filePath(QStringLiteral("Stapelmaus.conf")));
    StoreSetup setup;
    setup.arguments = QStringList{QStringLiteral("stapelmaus"), QStringLiteral("--demo")};
    setup.settings = &settings;
    setup.dataDir = dir.filePath(QStringLiteral("data"));
    setup.predecessorSettings = dir.filePath(QStringLiteral("none.conf"));
    auto store = std::make_unique<Store>(std::move(setup));
    store->setOrders(orders);
    checkQueue(*store, orders);

    // The seller combines every parcel that has siblings, one after another.
    for (const qint64 id : idsOf(store->shipments())) {
        const QList<Order> now = store->shipments();
        const auto parcel =
            std::find_if(now.cbegin(), now.cend(), [id](const Order& p) { return p.id == id; });
        if (parcel == now.cend()) continue; // joined a group meanwhile
        store->combine(*parcel);
    }
    checkQueue(*store, orders);
    return 0;
}
