// Address correction: the seller's changes go to the service, and the packing table shows
// what the service then holds.
#include "client/Alive.h"
#include "store/Log.h"
#include "store/Store.h"
#include "store/WorkflowErrors.h"

#include <algorithm>

QCoro::Task<std::optional<QString>> Store::saveAddress(AddressFields fields, Order order) {
    const QMap<QString, QString> patch = fields.patch(order.address);
    if (patch.isEmpty()) co_return std::nullopt;
    const Alive alive(this);
    // An order still being set shipped after its parcel's print is changed after that.
    co_await road_->waitForMembers(order.id);
    if (!alive) co_return std::nullopt;
    // A label being bought goes to the address it was bought for.
    if (auto refused = changeRefused(order.id)) co_return refused;

    const auto entry = std::find_if(orders_.begin(), orders_.end(),
                                    [&](const Order& o) { return o.id == order.id; });
    if (entry == orders_.end()) co_return QStringLiteral("Bestellung nicht mehr in der Liste.");

    if (demo_) {
        entry->address = fields;
        markChanged();
        co_return std::nullopt;
    }
    if (!order.addressId)
        co_return QStringLiteral(
            "Billbee liefert für diese Adresse keine Id – bitte direkt in Billbee ändern.");

    std::optional<QString> failure;
    std::optional<Order> reread;
    // No purchase of the order starts while its address is written.
    changing_.append(order.id);
    try {
        co_await api_->patchAddress(*order.addressId, patch, creds_, closing_);
        if (!alive) co_return std::nullopt;
        reread = Order(co_await api_->order(order.id, creds_, closing_));
    } catch (const std::exception& error) {
        failure = userMessage(error);
    }
    // A store gone meanwhile cancelled the requests: nobody waits for an answer.
    if (!alive) co_return std::nullopt;
    changing_.removeOne(order.id);
    if (failure) co_return failure;

    // The list may have been replaced by a load while the requests ran: the order is found
    // again by its id, and left out when it is no longer there.
    QList<Order> orders = orders_;
    const auto now = std::find_if(orders.begin(), orders.end(),
                                  [&](const Order& o) { return o.id == order.id; });
    if (now != orders.end()) {
        *now = *reread;
        setOrders(std::move(orders));
    }

    if (!(reread->address == fields))
        co_return QStringLiteral(
            "Billbee hat nicht alle Änderungen übernommen. Angezeigt wird, was jetzt in Billbee "
            "steht.");
    QStringList keys = patch.keys(); // a QMap's keys come sorted
    for (QString& key : keys)
        key = u'"' + key + u'"';
    log(QStringLiteral("Adresse korrigiert: Bestellung ") + order.number +
        QStringLiteral(", Felder [") + keys.join(QStringLiteral(", ")) + u']');
    co_return std::nullopt;
}
