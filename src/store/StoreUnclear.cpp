// Unclear label purchases: every purchase is recorded in the data folder before its request
// leaves; one that may have reached the service without a usable label stays recorded, and
// every parcel that holds one of its orders asks the service before it buys again. A label
// found that way is recorded and shown until the seller has seen that it must be printed in
// the service. Also the other label trouble that keeps a parcel under "Braucht deine Hilfe":
// a label not printed, and a label bought here whose file is missing.
#include "client/Alive.h"
#include "model/SafeFile.h"
#include "store/Log.h"
#include "store/ParcelNames.h"
#include "store/PurchaseRules.h"
#include "store/Store.h"
#include "store/WorkflowErrors.h"

#include <QDateTime>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

using Step = PurchaseRecord::Step;

namespace {

const QString unclearFile = PurchaseRecord::fileName();

// An unclear purchase older than this is dropped when the file is read: by then the seller
// has settled the order in the service, and an order that comes back much later is a new
// case. A record whose label is known stays until its steps are done.
constexpr qint64 keepSeconds = 21 * 24 * 3600;

const QString labelMissingText =
    QStringLiteral("Das gespeicherte Label fehlt. Zur Sicherheit wird nichts neu gekauft – bitte "
                   "in Billbee prüfen.");

// A real list holds a few hundred entries of a few kilobytes each.
constexpr qint64 unclearReadLimit = 4 * 1024 * 1024;

std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

QStringList shipmentIds(const QList<OrderShipment>& shipments) {
    QStringList ids;
    for (const OrderShipment& shipment : shipments)
        ids.append(shipment.id);
    return ids;
}

QString unreadableText(const PurchaseRecord::ReadList& read, bool dropped) {
    if (!dropped && read.unreadable == 0)
        return QStringLiteral("Die Liste der unklaren Label-Käufe war nicht lesbar.");
    if (read.unreadable == 1)
        return QStringLiteral("1 Eintrag der unklaren Label-Käufe war nicht lesbar.");
    return QStringLiteral("%1 Einträge der unklaren Label-Käufe waren nicht lesbar.")
        .arg(read.unreadable > 0 ? QString::number(read.unreadable) : QStringLiteral("Einige"));
}

} // namespace

void Store::readUnclear() {
    // Read on the main thread at construction: a real list holds a few hundred entries at most,
    // so a file far beyond that is refused unread, as a damaged one.
    // The seller hears of a damaged list through its own notice below, which also holds the
    // guard closed; the data files only keep it aside should the move here fail. A link to a
    // plain file is taken over as every data file is.
    const QString path = files_.path(unclearFile);
    SafeFile::ReadResult file = files_.readFile(unclearFile, unclearReadLimit);
    const bool opened =
        file.status == SafeFile::ReadResult::ok || file.status == SafeFile::ReadResult::missing;
    std::optional<QByteArray> bytes;
    if (opened) bytes = files_.accept(unclearFile, std::move(file));
    PurchaseRecord::ReadList read;
    if (bytes) read = PurchaseRecord::readList(*bytes);
    if (!opened || read.broken) files_.keepAsideLater(unclearFile);
    const bool whole = opened && !read.broken && read.unreadable == 0;
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-keepSeconds);
    QList<PurchaseRecord> kept;
    for (const PurchaseRecord& record : std::as_const(read.entries)) {
        if (record.labelExists() || record.at > cutoff) kept.append(record);
    }
    purchases_->load(kept, read.damagedNotice);
    if (!whole) {
        // An unclear purchase may be among what could not be read: the guard stays closed, and
        // the original is kept for the seller before the list is written again.
        const QString aside = files_.asideName(unclearFile, QStringLiteral("unlesbar"));
        const bool dropped = !read.entries.isEmpty();
        QString keptAs;
        if (dropped) {
            // The entries read are written back; the original stays beside them as it was.
            if (const auto error = SafeFile::write(files_.path(aside), *bytes))
                log(QStringLiteral("Unklare Label-Käufe: Original nicht kopiert: ") + *error);
            else
                keptAs = aside;
        } else if (::rename(SafeFile::encodeName(path).constData(),
                            SafeFile::encodeName(files_.path(aside)).constData()) == 0) {
            keptAs = aside;
        } else {
            log(QStringLiteral("Unklare Label-Käufe: Datei nicht beiseitegelegt: ") +
                QString::fromLocal8Bit(std::strerror(errno)));
        }
        const QString where =
            keptAs.isEmpty()
                ? QStringLiteral("Die Datei „%1“ bleibt im Datenordner.").arg(unclearFile)
                : QStringLiteral("Die Datei liegt unverändert als „%1“ im Datenordner.")
                      .arg(keptAs);
        const QString what = unreadableText(read, dropped);
        purchases_->setDamaged(what + u' ' + where +
                               QStringLiteral(" Bis du das bestätigst, fragt jeder Label-Kauf "
                                              "zuerst bei Billbee, ob das Label schon existiert."));
        log(what + u' ' + where);
        // Written down with the notice, so that a restart before the seller confirms it still
        // asks first.
        if (!keptAs.isEmpty()) purchases_->write();
        markChanged(Change::orders);
    }
    updateLabelTrouble();
}

PurchaseRecord Store::recordOf(const Order& parcel, const ShippingProduct& product,
                               const QDateTime& sentAt, const QList<Order>& members) const {
    PurchaseRecord record;
    record.orderId = parcel.id;
    record.number = parcel.number;
    record.recipient = nonEmpty(ParcelNames::recipient(parcel));
    record.productId = nonEmpty(product.id);
    record.productName = nonEmpty(product.shortName());
    record.at = sentAt;
    record.knownShipments = shipmentIds(parcel.shipments);
    for (const Order& order : members) {
        PurchaseRecord::Member member;
        member.id = order.id;
        member.number = order.number;
        member.knownShipments = shipmentIds(order.shipments);
        record.members.append(member);
    }
    // Stamped with the time sent, so that they read back; both take the time they are added.
    record.journalEntry = journalEntryOf(parcel, product);
    record.journalEntry->boughtAt = sentAt;
    record.shipment = shipmentOf(parcel, product);
    record.shipment->boughtAt = sentAt;
    return record;
}

void Store::rememberUnclear(qint64 ownerId, const std::optional<BBLabel>& answer) {
    purchases_->setInFlight(ownerId, false);
    const bool named = answer && (nonEmpty(answer->shippingId) || nonEmpty(answer->trackingUrl));
    purchases_->change(ownerId, named ? Step::answered : Step::noted,
                       [&answer, named](PurchaseRecord& record) {
                           if (!answer) return;
                           record.shippingId = nonEmpty(answer->shippingId);
                           record.trackingUrl = nonEmpty(answer->trackingUrl);
                           record.carrier = nonEmpty(answer->carrier);
                           record.answered = named;
                       });
    const PurchaseRecord* record = purchases_->of(ownerId);
    if (!record) return;
    log(record->orderName() + QStringLiteral(": Label-Kauf unklar, Sendung ") +
        record->shippingId.value_or(QStringLiteral("–")) + QStringLiteral(", Tracking ") +
        record->trackingUrl.value_or(QStringLiteral("–")));
    // A label the answer names is a bought one: the history and the pack list keep it,
    // without a file, and the parcel is done here (its label is printed in the service).
    if (record->labelExists()) {
        for (const qint64 id : record->orderIds())
            printed_.insert(id);
        markChanged(Change::orders);
        recordEntries(ownerId);
    }
    updateLabelTrouble();
}

QCoro::Task<Store::BuyCheck> Store::askBeforeBuying(qint64 parcelId) {
    const Alive alive(this);
    setStatus(QStringLiteral("Frage Billbee, ob das Label schon existiert …"), false);
    const std::optional<Order> parcel = parcelById(parcelId);
    if (!parcel) co_return BuyCheck{};
    const QList<qint64> parcelIds = PurchaseRecord::orderIdsOf(*parcel);
    // The shipments the parcel's orders showed when loaded, for a list that could not be read.
    QHash<qint64, QStringList> loadedShipments{{parcel->id, shipmentIds(parcel->shipments)}};
    for (const Order& member : mergedOrders(*parcel))
        loadedShipments.insert(member.id, shipmentIds(member.shipments));
    // Every order of the unclear purchases, and the parcel's own (their shipments now are
    // what the new record knows). Only ids are kept across the requests.
    QList<qint64> unclear;
    QList<qint64> asked = parcelIds;
    for (const PurchaseRecord& record : purchases_->covering(parcelIds)) {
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
            now.insert(id, Order(co_await api_->order(id, creds_, closing_)));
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
        const PurchaseRecord* record = purchases_->of(owner);
        return !record || !record->unclear();
    });
    BuyCheck check;
    if (failure) {
        check.reason = QStringLiteral("Nichts gekauft: Billbee konnte nicht gefragt werden, ob das "
                                      "Label schon existiert (") +
                       *failure + QStringLiteral(").");
        for (const qint64 owner : std::as_const(unclear))
            purchases_->setCheckFailure(owner, *failure);
        if (!unclear.isEmpty()) {
            if (const PurchaseRecord* record = purchases_->of(unclear.first()))
                check.reason = record->reason();
        }
        updateLabelTrouble();
        co_return check;
    }
    for (const qint64 owner : std::as_const(unclear))
        purchases_->setCheckFailure(owner, QString());

    // A label known by now for any order of the parcel (settled meanwhile, or found below)
    // is never bought again.
    std::optional<qint64> found;
    for (const PurchaseRecord& record : purchases_->covering(parcelIds)) {
        if (record.labelExists() && !record.done() && !found) found = record.orderId;
    }
    // A new shipment of any order of an unclear purchase is its label.
    for (const qint64 owner : std::as_const(unclear)) {
        const PurchaseRecord* record = purchases_->of(owner);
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
    if (!found && purchases_->askFirst()) {
        for (const qint64 id : parcelIds) {
            if (!purchases_->covering({id}).isEmpty()) continue;
            PurchaseRecord known;
            known.orderId = id;
            known.knownShipments = loadedShipments.value(id);
            const QList<OrderShipment> added = known.newShipments(now.value(id).shipments);
            if (added.isEmpty()) continue;
            // Found while the list was not known: recorded as a label bought now, for the
            // parcel as it stands now.
            const std::optional<Order> current = parcelById(parcelId);
            const Order shown = current.value_or(*parcel);
            purchases_->note(recordOf(shown, selectedProduct(shown).value_or(ShippingProduct{}),
                                      QDateTime::currentDateTimeUtc(), mergedOrders(shown)));
            purchases_->setInFlight(parcelId, false);
            recordFoundLabel(parcelId, added.first());
            found = parcelId;
            break;
        }
    }
    if (found) {
        if (const PurchaseRecord* record = purchases_->of(*found)) check.reason = record->reason();
        if (check.reason.isEmpty()) check.reason = labelTrouble(parcelId).value_or(QString());
        co_return check;
    }
    for (const qint64 owner : std::as_const(unclear)) {
        const PurchaseRecord* record = purchases_->of(owner);
        if (!record) continue;
        log(record->orderName() +
            QStringLiteral(": Label-Kauf geklärt, in Billbee keine neue Sendung"));
        purchases_->remove(owner);
    }
    updateLabelTrouble();
    check.mayBuy = true;
    for (const qint64 id : parcelIds)
        check.shipments.insert(id, now.value(id).shipments);
    co_return check;
}

void Store::recordFoundLabel(qint64 ownerId, const OrderShipment& shipment) {
    purchases_->setInFlight(ownerId, false);
    purchases_->change(ownerId, Step::answered, [&shipment](PurchaseRecord& record) {
        record.found = shipment.number;
        if (!shipment.number.isEmpty()) record.shippingId = shipment.number;
        if (!shipment.carrier.isEmpty()) record.carrier = shipment.carrier;
        if (!shipment.trackingUrl.isEmpty()) record.trackingUrl = shipment.trackingUrl;
        record.answered = true;
        record.checkFailure.clear();
    });
    const PurchaseRecord* record = purchases_->of(ownerId);
    if (!record) return;
    log(record->orderName() + QStringLiteral(": Label in Billbee gefunden, Sendung ") +
        (shipment.number.isEmpty() ? QStringLiteral("–") : shipment.number) +
        QStringLiteral(" – bitte dort drucken"));
    // The parcel is done here: its label is printed in the service.
    for (const qint64 id : record->orderIds())
        printed_.insert(id);
    markChanged(Change::orders);
    recordEntries(ownerId);
    updateLabelTrouble();
}

QList<PurchaseRecord> Store::printInBillbee() const {
    QList<PurchaseRecord> list;
    for (const PurchaseRecord& record : purchases_->all()) {
        if (record.printElsewhere() && !record.printed && !purchases_->inFlight(record.orderId))
            list.append(record);
    }
    std::sort(list.begin(), list.end(), [](const PurchaseRecord& a, const PurchaseRecord& b) {
        return a.at != b.at ? a.at < b.at : a.orderId < b.orderId;
    });
    return list;
}

void Store::dismissPrintInBillbee(qint64 orderId) {
    const PurchaseRecord* record = purchases_->of(orderId);
    if (!record || !record->printElsewhere()) return;
    // The seller prints it in the service; the history holds the label, so a Return for the
    // order refuses rather than buys. The record stays while entries or members are open.
    purchases_->change(orderId, Step::printed, [](PurchaseRecord& r) { r.printed = true; });
    purchases_->removeIfDone(orderId);
    updateLabelTrouble();
    markChanged(Change::orders);
}

void Store::dismissUnclearListNotice() {
    if (purchases_->damagedNotice().isEmpty()) return;
    // Gone at once; back when the list could not be written without it.
    [](Store* store) -> QCoro::Task<void> {
        const Alive alive(store);
        const bool written = co_await store->purchases_->confirmDamaged();
        if (alive && !written) store->markChanged(Change::orders);
    }(this);
    markChanged(Change::orders);
}

void Store::updateLabelTrouble() {
    QHash<qint64, QString> trouble;
    for (const qint64 id : std::as_const(labelMissing_))
        trouble.insert(id, labelMissingText);
    for (const PurchaseRecord& record : purchases_->all()) {
        const auto standing = PurchaseRules::standing(record, purchases_->inFlight(record.orderId));
        if (!PurchaseRules::needsSeller(standing)) continue;
        const QString reason = record.reason();
        for (const qint64 id : record.orderIds())
            trouble.insert(id, reason);
    }
    // A parcel holds the trouble of every order combined into it.
    for (auto group = combined_.cbegin(); group != combined_.cend(); ++group) {
        if (trouble.contains(group.key())) continue;
        for (const qint64 member : group.value()) {
            if (!trouble.contains(member)) continue;
            trouble.insert(group.key(), trouble.value(member));
            break;
        }
    }
    if (trouble == labelTrouble_) return;
    labelTrouble_ = std::move(trouble);
    markChanged(Change::orders);
}

std::optional<QString> Store::labelTrouble(qint64 parcelId) const {
    const auto it = labelTrouble_.constFind(parcelId);
    if (it == labelTrouble_.cend()) return std::nullopt;
    return *it;
}

bool Store::selectionJustMoved() const {
    return selfMovedAt_ && clock_->now() - *selfMovedAt_ < returnGuardSeconds;
}
