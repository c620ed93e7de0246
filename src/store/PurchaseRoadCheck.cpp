// The check before a purchase: an earlier purchase of any order of the parcel may have bought a
// label nobody has seen, so the service is asked first and nothing is bought unless it shows
// no new shipment. A label found that way is recorded and shown until the seller has seen
// that it must be printed in the service.
#include "client/Alive.h"
#include "store/Log.h"
#include "store/PurchaseRoad.h"
#include "store/PurchaseRules.h"
#include "store/WorkflowErrors.h"

#include <QDateTime>

using Step = PurchaseRecord::Step;

QCoro::Task<PurchaseRoad::BuyCheck> PurchaseRoad::askBeforeBuying(qint64 parcelId) {
    const Alive alive(this);
    window_.setStatus(QStringLiteral("Frage Billbee, ob das Label schon existiert …"), false);
    const std::optional<Order> parcel = window_.parcel(parcelId);
    if (!parcel) co_return BuyCheck{};
    const QList<qint64> parcelIds = PurchaseRecord::orderIdsOf(*parcel);
    // The shipments the parcel's orders showed when loaded, for a list that could not be read.
    QHash<qint64, QStringList> loadedShipments{{parcel->id, shipmentIds(parcel->shipments)}};
    for (const Order& member : window_.members(*parcel))
        loadedShipments.insert(member.id, shipmentIds(member.shipments));
    // Every order of the unclear purchases, and the parcel's own (their shipments now are
    // what the new record knows). Only ids are kept across the requests.
    QList<qint64> unclear;
    QList<qint64> asked = parcelIds;
    for (const PurchaseRecord& record : records_->covering(parcelIds)) {
        if (!record.unclear()) continue;
        unclear.append(record.orderId);
        for (const qint64 id : record.orderIds()) {
            if (!asked.contains(id)) asked.append(id);
        }
    }
    QHash<qint64, Order> now;
    std::optional<QString> failure;
    for (const qint64 id : std::as_const(asked)) {
        try {
            now.insert(id, Order(co_await service_.order(id, closing_)));
        } catch (const std::exception& error) {
            failure = userMessage(error);
        } catch (...) {
            failure = QStringLiteral("Unbekannter Fehler");
        }
        if (!alive || closing_.isCancelled()) co_return BuyCheck{};
        if (failure) break;
    }
    // The records as they are now: confirmed, settled or gone meanwhile.
    unclear.removeIf([this](qint64 owner) {
        const PurchaseRecord* record = records_->of(owner);
        return !record || !record->unclear();
    });
    BuyCheck check;
    if (failure) {
        check.reason = QStringLiteral("Nichts gekauft: Billbee konnte nicht gefragt werden, ob das "
                                      "Label schon existiert (") +
                       *failure + QStringLiteral(").");
        for (const qint64 owner : std::as_const(unclear))
            records_->setCheckFailure(owner, *failure);
        if (!unclear.isEmpty()) {
            if (const PurchaseRecord* record = records_->of(unclear.first()))
                check.reason = record->reason();
        }
        updateLabelTrouble();
        co_return check;
    }
    for (const qint64 owner : std::as_const(unclear))
        records_->setCheckFailure(owner, QString());

    // A label known by now for any order of the parcel (settled meanwhile, or found below)
    // is never bought again.
    std::optional<qint64> found;
    for (const PurchaseRecord& record : records_->covering(parcelIds)) {
        if (record.labelExists() && !record.done() && !found) found = record.orderId;
    }
    // A new shipment of any order of an unclear purchase is its label.
    for (const qint64 owner : std::as_const(unclear)) {
        const PurchaseRecord* record = records_->of(owner);
        if (!record) continue;
        for (const qint64 id : record->orderIds()) {
            const auto label = PurchaseRules::foundLabel(*record, id, now.value(id).shipments);
            if (!label) continue;
            recordFoundLabel(owner, *label);
            if (!found) found = owner;
            break;
        }
    }
    // Without a record (the list could not be read) the shipments loaded with the orders are
    // the ones they had.
    if (!found && records_->askFirst()) {
        for (const qint64 id : parcelIds) {
            if (!records_->covering({id}).isEmpty()) continue;
            PurchaseRecord known;
            known.orderId = id;
            known.knownShipments = loadedShipments.value(id);
            const QList<OrderShipment> added = known.newShipments(now.value(id).shipments);
            if (added.isEmpty()) continue;
            // Found while the list was not known: recorded as a label bought now, for the
            // parcel as it stands now.
            const std::optional<Order> current = window_.parcel(parcelId);
            const Order shown = current.value_or(*parcel);
            records_->note(recordOf(shown, window_.product(shown).value_or(ShippingProduct{}),
                                    QDateTime::currentDateTimeUtc(), window_.members(shown)));
            records_->setInFlight(parcelId, false);
            recordFoundLabel(parcelId, added.first());
            found = parcelId;
            break;
        }
    }
    if (found) {
        if (const PurchaseRecord* record = records_->of(*found)) check.reason = record->reason();
        if (check.reason.isEmpty()) check.reason = labelTrouble(parcelId).value_or(QString());
        co_return check;
    }
    for (const qint64 owner : std::as_const(unclear)) {
        const PurchaseRecord* record = records_->of(owner);
        if (!record) continue;
        log(record->orderName() +
            QStringLiteral(": Label-Kauf geklärt, in Billbee keine neue Sendung"));
        records_->remove(owner);
    }
    updateLabelTrouble();
    check.mayBuy = true;
    for (const qint64 id : parcelIds)
        check.shipments.insert(id, now.value(id).shipments);
    co_return check;
}

void PurchaseRoad::recordFoundLabel(qint64 ownerId, const OrderShipment& shipment) {
    records_->setInFlight(ownerId, false);
    records_->change(ownerId, Step::answered, [&shipment](PurchaseRecord& record) {
        record.found = shipment.number;
        if (!shipment.number.isEmpty()) record.shippingId = shipment.number;
        if (!shipment.carrier.isEmpty()) record.carrier = shipment.carrier;
        if (!shipment.trackingUrl.isEmpty()) record.trackingUrl = shipment.trackingUrl;
        record.answered = true;
        record.checkFailure.clear();
    });
    const PurchaseRecord* record = records_->of(ownerId);
    if (!record) return;
    log(record->orderName() + QStringLiteral(": Label in Billbee gefunden, Sendung ") +
        (shipment.number.isEmpty() ? QStringLiteral("–") : shipment.number) +
        QStringLiteral(" – bitte dort drucken"));
    // The parcel is done here: its label is printed in the service.
    window_.setPrinted(record->orderIds(), true);
    window_.ordersChanged();
    recordEntries(ownerId);
    updateLabelTrouble();
}
