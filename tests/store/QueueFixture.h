#pragma once

#include "store/StoreFixture.h"
#include "support/OrderIds.h"

#include <QSettings>

// Sets up the state that the load, the label purchase and the item-data workflow would
// have written before the packing table is looked at.
struct QueueTestAccess {
    static QList<Order>& orders(Store& s) { return s.orders_; }
    static QSet<qint64>& printed(Store& s) { return s.printed_; }
    static QSet<qint64>& deferred(Store& s) { return s.deferred_; }
    static QMap<qint64, QList<qint64>>& combined(Store& s) { return s.combined_; }
    static QList<ShippingProduct>& products(Store& s) { return s.products_; }
    static QHash<qint64, double>& heights(Store& s) { return s.heights_; }
    static QMap<QString, ItemData>& itemData(Store& s) { return s.itemData_; }
    static QMap<QString, QString>& envelopes(Store& s) { return s.envelopes_; }
    static QList<Packaging>& packagings(Store& s) { return s.packagings_; }
    static QList<JournalEntry>& journal(Store& s) { return s.journal_; }
    static bool& isPrinting(Store& s) { return s.isPrinting_; }
    // The label purchases' records, as the label road keeps them.
    static PurchaseRecords& records(Store& s) { return s.road_->records(); }
    // Tells the views about state set above, as the workflow that writes it would.
    static void announce(Store& s, Store::Changes what) { s.markChanged(what); }
};

namespace queuetest {

// An order to a complete German address of the given person.
inline Order order(qint64 id, const QString& lastName = QStringLiteral("Berger"),
                   const QString& street = QStringLiteral("Lindenweg")) {
    Order o;
    o.id = id;
    o.number = QString::number(id);
    o.address.firstName = QStringLiteral("Anna");
    o.address.lastName = lastName;
    o.address.street = street;
    o.address.houseNumber = QStringLiteral("4");
    o.address.zip = QStringLiteral("10115");
    o.address.city = QStringLiteral("Berlin");
    o.country = QStringLiteral("DE");
    return o;
}

inline OrderItem item(const QString& sku, double qty = 1,
                      std::optional<double> grams = std::nullopt,
                      std::optional<qint64> productId = std::nullopt) {
    OrderItem i;
    i.sku = sku;
    i.title = sku;
    i.qty = qty;
    i.grams = grams;
    i.productId = productId;
    return i;
}

// An order with articles; its rule key is worked out as the service decoder does.
inline Order parcel(qint64 id, QList<OrderItem> items, std::optional<double> weight = {}) {
    Order o = order(id);
    o.items = std::move(items);
    o.ruleKey = Order::makeRuleKey(o.items);
    o.weightGrams = weight;
    return o;
}

inline ShippingProduct product(qint64 productId, const QString& name) {
    return ShippingProduct(1, productId, name, QStringLiteral("Post"));
}

using TestOrders::ids;

} // namespace queuetest
