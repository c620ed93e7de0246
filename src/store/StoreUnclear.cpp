// Unclear label purchases: every purchase is remembered in the data folder before its request
// leaves; one that may have reached the service without a usable label stays remembered, and
// the next Return for that order asks the service before it buys again. Where the order left
// the open orders, the service is asked after each load; a label found that way is recorded
// and shown until the seller has seen that it must be printed in the service. Also the other label
// trouble that keeps a parcel under "Braucht deine Hilfe": a label bought here whose file is
// missing.
#include "client/Alive.h"
#include "model/SafeFile.h"
#include "store/Log.h"
#include "store/ParcelNames.h"
#include "store/Store.h"
#include "store/WorkflowErrors.h"

#include <QDateTime>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const QString unclearFile = UnclearPurchase::fileName();

// A memory older than this is dropped when the file is read: by then the seller has settled
// the order in the service, and an order that comes back much later is a new case.
constexpr qint64 keepSeconds = 21 * 24 * 3600;

const QString labelMissingText =
    QStringLiteral("Das gespeicherte Label fehlt. Zur Sicherheit wird nichts neu gekauft – bitte "
                   "in Billbee prüfen.");

// A real list holds a few hundred entries of a few hundred bytes each.
constexpr qint64 unclearReadLimit = 4 * 1024 * 1024;

std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

// What a later check needs of a purchase sent now: the order, the product, the shipments
// the order had.
UnclearPurchase memoryOf(const Order& parcel, const ShippingProduct& product,
                         const QDateTime& sentAt) {
    UnclearPurchase memory;
    memory.orderId = parcel.id;
    memory.number = parcel.number;
    memory.recipient = nonEmpty(ParcelNames::recipient(parcel));
    memory.productId = nonEmpty(product.id);
    memory.productName = nonEmpty(product.shortName());
    memory.at = sentAt;
    for (const OrderShipment& shipment : parcel.shipments)
        memory.knownShipments.append(shipment.id);
    return memory;
}

} // namespace

void Store::readUnclear() {
    // Read on the main thread at construction: a real list holds a few hundred entries at most,
    // so a file far beyond that is refused unread, as a damaged one.
    // The seller hears of a damaged list through its own notice below, which also holds the
    // guard closed; the data files only keep it aside should the move here fail.
    const QString path = files_.path(unclearFile);
    SafeFile::ReadResult file = SafeFile::read(path, SafeFile::Links::refuse, unclearReadLimit);
    const bool opened =
        file.status == SafeFile::ReadResult::ok || file.status == SafeFile::ReadResult::missing;
    std::optional<QByteArray> bytes;
    if (opened) bytes = files_.accept(unclearFile, std::move(file));
    UnclearPurchase::ReadList read;
    if (bytes) read = UnclearPurchase::readList(*bytes);
    if (!opened || read.broken) files_.keepAsideLater(unclearFile);
    const bool whole = opened && !read.broken && read.unreadable == 0;
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-keepSeconds);
    unclear_.clear();
    for (const UnclearPurchase& memory : std::as_const(read.entries)) {
        if (memory.at > cutoff) unclear_.insert(memory.orderId, memory);
    }
    if (!whole) {
        // An unclear purchase may be among what could not be read: the guard stays closed, and
        // the original is kept for the seller before the list is written again.
        unclearUnknown_ = true;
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
        const QString what =
            dropped || read.unreadable > 0
                ? QStringLiteral("%1 Einträge der unklaren Label-Käufe waren nicht lesbar.")
                      .arg(read.unreadable > 0 ? QString::number(read.unreadable)
                                               : QStringLiteral("Einige"))
                : QStringLiteral("Die Liste der unklaren Label-Käufe war nicht lesbar.");
        unclearListNotice_ = what + u' ' + where +
                             QStringLiteral(" Bis du das bestätigst, fragt jeder Label-Kauf zuerst "
                                            "bei Billbee, ob das Label schon existiert.");
        log(what + u' ' + where);
        if (!keptAs.isEmpty()) writeUnclear();
        markChanged(Change::orders);
    }
    updateLabelTrouble();
}

bool Store::writeUnclear() {
    QList<UnclearPurchase> list(unclear_.cbegin(), unclear_.cend());
    std::sort(list.begin(), list.end(), [](const UnclearPurchase& a, const UnclearPurchase& b) {
        return a.orderId < b.orderId;
    });
    // A record of possibly paid labels: a failed save is said like one of the history.
    if (!writeRecords(unclearFile, UnclearPurchase::encodeList(list),
                      QStringLiteral("Unklare Label-Käufe nicht gesichert: ")))
        return false;
    // The seller knows the list was damaged, and a readable one is on disk again.
    if (unclearUnknown_ && unclearNoticeSeen_) {
        unclearUnknown_ = false;
        markChanged(Change::orders);
    }
    return true;
}

std::optional<QString> Store::notePurchase(const Order& parcel, const ShippingProduct& product,
                                           const QDateTime& sentAt) {
    const UnclearPurchase memory = memoryOf(parcel, product, sentAt);
    unclear_.insert(parcel.id, memory);
    inFlight_.insert(parcel.id);
    if (writeUnclear()) return std::nullopt;
    unclear_.remove(parcel.id);
    inFlight_.remove(parcel.id);
    return files_.lastError(unclearFile);
}

void Store::forgetPurchase(qint64 orderId) {
    inFlight_.remove(orderId);
    if (unclear_.remove(orderId) > 0) writeUnclear();
    updateLabelTrouble();
}

void Store::rememberUnclear(const Order& parcel, const ShippingProduct& product,
                            const QDateTime& sentAt, const std::optional<BBLabel>& answer,
                            bool labelBought) {
    inFlight_.remove(parcel.id);
    auto memory = unclear_.find(parcel.id);
    if (memory == unclear_.end())
        memory = unclear_.insert(parcel.id, memoryOf(parcel, product, sentAt));
    if (answer) {
        memory->shippingId = nonEmpty(answer->shippingId);
        memory->trackingUrl = nonEmpty(answer->trackingUrl);
        memory->carrier = nonEmpty(answer->carrier);
    }
    if (labelBought) memory->found = memory->shippingId.value_or(QString());
    writeUnclear();
    log(memory->orderName() + QStringLiteral(": Label-Kauf unklar, Sendung ") +
        memory->shippingId.value_or(QStringLiteral("–")) + QStringLiteral(", Tracking ") +
        memory->trackingUrl.value_or(QStringLiteral("–")));
    // A label the answer names is a bought one: the history and the pack list keep it,
    // without a file.
    if (answer && memory->labelExists()) {
        addJournal(parcel, product);
        addShipment(parcel, product, *answer, QString());
        labelMissing_.insert(parcel.id);
    }
    updateLabelTrouble();
}

QCoro::Task<Store::BuyCheck> Store::askBeforeBuying(Order parcel) {
    const Alive alive(this);
    setStatus(QStringLiteral("Frage Billbee, ob das Label schon existiert …"), false);
    std::optional<BBOrder> answer;
    std::optional<QString> failure;
    try {
        answer = co_await api_->order(parcel.id, creds_, closing_);
    } catch (const std::exception& error) {
        failure = userMessage(error);
    } catch (...) {
        failure = QStringLiteral("Unbekannter Fehler");
    }
    if (!alive || closing_.isCancelled()) co_return BuyCheck{};
    BuyCheck check;
    const auto memory = unclear_.find(parcel.id);
    if (failure) {
        check.reason = QStringLiteral("Nichts gekauft: Billbee konnte nicht gefragt werden, ob das "
                                      "Label schon existiert (") +
                       *failure + QStringLiteral(").");
        if (memory != unclear_.end()) {
            memory->checkFailure = *failure;
            check.reason = memory->reason();
        }
        updateLabelTrouble();
        co_return check;
    }
    // Without a memory (the list could not be read) the shipments loaded with the order are
    // the ones it had.
    UnclearPurchase known;
    for (const OrderShipment& shipment : std::as_const(parcel.shipments))
        known.knownShipments.append(shipment.id);
    const Order now(*answer);
    const QList<OrderShipment> added =
        (memory != unclear_.end() ? *memory : known).newShipments(now.shipments);
    if (memory != unclear_.end()) memory->checkFailure.clear();
    if (!added.isEmpty()) {
        if (memory == unclear_.end()) {
            // Found while the list was not known: remembered as a label bought now.
            UnclearPurchase found =
                memoryOf(parcel, selectedProduct(parcel).value_or(ShippingProduct{}),
                         QDateTime::currentDateTimeUtc());
            found.knownShipments = known.knownShipments;
            unclear_.insert(parcel.id, found);
        }
        recordFoundLabel(parcel.id, parcel, added.first());
        check.reason = unclear_.value(parcel.id).reason();
        co_return check;
    }
    if (memory != unclear_.end()) {
        unclear_.erase(memory);
        writeUnclear();
        log(ParcelNames::of(parcel) +
            QStringLiteral(": Label-Kauf geklärt, in Billbee keine neue Sendung"));
    }
    updateLabelTrouble();
    check.mayBuy = true;
    check.shipments = now.shipments;
    co_return check;
}

void Store::recordFoundLabel(qint64 orderId, const Order& order, const OrderShipment& shipment) {
    const auto memory = unclear_.find(orderId);
    if (memory == unclear_.end()) return;
    memory->found = shipment.number;
    if (!shipment.number.isEmpty()) memory->shippingId = shipment.number;
    memory->checkFailure.clear();
    writeUnclear();
    log(memory->orderName() + QStringLiteral(": Label in Billbee gefunden, Sendung ") +
        (shipment.number.isEmpty() ? QStringLiteral("–") : shipment.number) +
        QStringLiteral(" – bitte dort drucken"));

    // What the service said of it goes into the history (no label file) and the pack list.
    ShippingProduct product;
    const auto known =
        std::find_if(products_.cbegin(), products_.cend(),
                     [&](const ShippingProduct& p) { return p.id == memory->productId; });
    if (known != products_.cend()) {
        product = *known;
    } else {
        product.id = memory->productId.value_or(QString());
        product.name = memory->productName.value_or(QString());
    }
    const bool inHistory =
        std::any_of(history_.cbegin(), history_.cend(), [&](const Shipment& entry) {
            return entry.orderId == orderId && entry.shippingId == memory->shippingId;
        });
    if (!inHistory) {
        BBLabel label;
        label.shippingId = memory->shippingId;
        label.carrier = memory->carrier;
        label.trackingUrl = memory->trackingUrl;
        addJournal(order, product);
        addShipment(order, product, label, QString());
    }
    labelMissing_.insert(orderId);
    updateLabelTrouble();
}

QCoro::Task<void> Store::settleLeftOrders(CancelToken token) {
    const Alive alive(this);
    QSet<qint64> loaded;
    for (const Order& order : std::as_const(orders_))
        loaded.insert(order.id);
    QList<qint64> left;
    for (const UnclearPurchase& memory : std::as_const(unclear_)) {
        if (!memory.labelExists() && !inFlight_.contains(memory.orderId) &&
            !loaded.contains(memory.orderId))
            left.append(memory.orderId);
    }
    std::sort(left.begin(), left.end());
    for (const qint64 id : std::as_const(left)) {
        std::optional<BBOrder> answer;
        try {
            answer = co_await api_->order(id, creds_, token);
        } catch (const Cancelled&) {
            co_return;
        } catch (const std::exception& error) {
            if (!alive) co_return;
            const auto memory = unclear_.constFind(id);
            if (memory != unclear_.cend())
                log(memory->orderName() +
                    QStringLiteral(": Billbee konnte nicht gefragt werden, ob das Label gekauft "
                                   "wurde: ") +
                    userMessage(error));
            continue;
        }
        if (!alive || token.isCancelled()) co_return;
        const auto memory = unclear_.constFind(id);
        if (memory == unclear_.cend() || memory->labelExists() || inFlight_.contains(id)) continue;
        const Order order(*answer);
        const QList<OrderShipment> added = memory->newShipments(order.shipments);
        // Without a new shipment the purchase stays unclear: should the order come back, it
        // is asked about again before a purchase.
        if (!added.isEmpty()) recordFoundLabel(id, order, added.first());
    }
}

QList<UnclearPurchase> Store::printInBillbee() const {
    QList<UnclearPurchase> list;
    for (const UnclearPurchase& memory : std::as_const(unclear_)) {
        if (memory.labelExists() && !inFlight_.contains(memory.orderId)) list.append(memory);
    }
    std::sort(list.begin(), list.end(), [](const UnclearPurchase& a, const UnclearPurchase& b) {
        return a.at != b.at ? a.at < b.at : a.orderId < b.orderId;
    });
    return list;
}

void Store::dismissPrintInBillbee(qint64 orderId) {
    const auto memory = unclear_.constFind(orderId);
    if (memory == unclear_.cend() || !memory->labelExists()) return;
    // The history holds the label: a Return for the order refuses rather than buys.
    unclear_.erase(memory);
    writeUnclear();
    updateLabelTrouble();
    markChanged(Change::orders);
}

void Store::dismissUnclearListNotice() {
    if (unclearListNotice_.isEmpty()) return;
    unclearListNotice_.clear();
    unclearNoticeSeen_ = true;
    writeUnclear();
    markChanged(Change::orders);
}

void Store::updateLabelTrouble() {
    QHash<qint64, QString> trouble;
    for (const qint64 id : std::as_const(labelMissing_))
        trouble.insert(id, labelMissingText);
    for (const UnclearPurchase& memory : std::as_const(unclear_)) {
        if (!inFlight_.contains(memory.orderId)) trouble.insert(memory.orderId, memory.reason());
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
