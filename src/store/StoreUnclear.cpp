// Unclear label purchases: a purchase that may have reached the service without a usable
// label is remembered in the data folder, and the next Return for that order asks the service
// before it buys again. Also the other label trouble that keeps a parcel under "Braucht deine
// Hilfe": a label bought here whose file is missing.
#include "client/Alive.h"
#include "store/Log.h"
#include "store/Store.h"
#include "store/WorkflowErrors.h"

namespace {

const QString unclearFile = QStringLiteral("unklare-labelkaeufe.json");

// A memory older than this is dropped when the file is read: by then the seller has settled
// the order in the service, and an order that comes back much later is a new case.
constexpr qint64 keepSeconds = 21 * 24 * 3600;

const QString labelMissingText =
    QStringLiteral("Das gespeicherte Label fehlt. Zur Sicherheit wird nichts neu gekauft – bitte "
                   "in Billbee prüfen.");

std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

} // namespace

void Store::readUnclear() {
    const auto list = files_.read<QList<UnclearPurchase>>(
        unclearFile, [](const QByteArray& bytes) -> std::optional<QList<UnclearPurchase>> {
            try {
                return UnclearPurchase::decodeList(bytes);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        });
    if (!list && files_.isUnreadable(unclearFile))
        log(QStringLiteral("Datei ") + unclearFile +
            QStringLiteral(" ist unlesbar: unklare Label-Käufe sind nicht bekannt"));
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-keepSeconds);
    unclear_.clear();
    for (const UnclearPurchase& memory : list.value_or(QList<UnclearPurchase>{})) {
        if (memory.at > cutoff) unclear_.insert(memory.orderId, memory);
    }
    updateLabelTrouble();
}

void Store::writeUnclear() {
    QList<UnclearPurchase> list(unclear_.cbegin(), unclear_.cend());
    std::sort(list.begin(), list.end(), [](const UnclearPurchase& a, const UnclearPurchase& b) {
        return a.orderId < b.orderId;
    });
    // A record of possibly paid labels: a failed save is said like one of the history.
    writeRecords(unclearFile, UnclearPurchase::encodeList(list),
                 QStringLiteral("Unklare Label-Käufe nicht gesichert: "));
}

void Store::rememberUnclear(const Order& parcel, const ShippingProduct& product,
                            const QDateTime& sentAt, const std::optional<BBLabel>& answer,
                            bool labelBought) {
    UnclearPurchase memory;
    memory.orderId = parcel.id;
    memory.number = parcel.number;
    memory.at = sentAt;
    for (const OrderShipment& shipment : parcel.shipments)
        memory.knownShipments.append(shipment.id);
    if (answer) {
        memory.shippingId = nonEmpty(answer->shippingId);
        memory.trackingUrl = nonEmpty(answer->trackingUrl);
        memory.carrier = nonEmpty(answer->carrier);
    }
    if (labelBought) memory.found = memory.shippingId.value_or(QString());
    unclear_.insert(parcel.id, memory);
    writeUnclear();
    log(QStringLiteral("Label-Kauf unklar: Bestellung ") + parcel.number +
        QStringLiteral(", Sendung ") + memory.shippingId.value_or(QStringLiteral("–")) +
        QStringLiteral(", Tracking ") + memory.trackingUrl.value_or(QStringLiteral("–")));
    // A label the answer names is a bought one: the history keeps it, without a file.
    if (answer && (labelBought || memory.shippingId || memory.trackingUrl)) {
        addShipment(parcel, product, *answer, QString());
        labelMissing_.insert(parcel.id);
    }
    updateLabelTrouble();
}

QCoro::Task<std::optional<QList<OrderShipment>>> Store::askBeforeBuying(Order parcel) {
    const Alive alive(this);
    setStatus(QStringLiteral("Frage Billbee, ob das Label schon existiert …"), false);
    std::optional<BBOrder> answer;
    std::optional<QString> failure;
    try {
        answer = co_await api_->order(parcel.id, creds_);
    } catch (const std::exception& error) {
        failure = userMessage(error);
    } catch (...) {
        failure = QStringLiteral("Unbekannter Fehler");
    }
    if (!alive) co_return std::nullopt;
    const auto memory = unclear_.find(parcel.id);
    if (memory == unclear_.end()) co_return std::nullopt;
    if (failure) {
        memory->checkFailure = *failure;
        updateLabelTrouble();
        co_return std::nullopt;
    }
    const QList<OrderShipment> now = Order(*answer).shipments;
    const QList<OrderShipment> added = memory->newShipments(now);
    memory->checkFailure.clear();
    if (!added.isEmpty()) {
        memory->found = added.first().number;
        writeUnclear();
        log(QStringLiteral("Label-Kauf geklärt: Bestellung ") + parcel.number +
            QStringLiteral(" hat in Billbee eine neue Sendung ") + added.first().id);
        updateLabelTrouble();
        co_return std::nullopt;
    }
    unclear_.erase(memory);
    writeUnclear();
    log(QStringLiteral("Label-Kauf geklärt: Bestellung ") + parcel.number +
        QStringLiteral(" hat in Billbee keine neue Sendung"));
    updateLabelTrouble();
    co_return now;
}

void Store::updateLabelTrouble() {
    QHash<qint64, QString> trouble;
    for (const qint64 id : std::as_const(labelMissing_))
        trouble.insert(id, labelMissingText);
    for (const UnclearPurchase& memory : std::as_const(unclear_))
        trouble.insert(memory.orderId, memory.reason());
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
