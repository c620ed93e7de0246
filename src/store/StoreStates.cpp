// Order states and credentials: the workflows that change something outside the label road.
#include "client/Alive.h"
#include "store/Log.h"
#include "store/ParcelNames.h"
#include "store/Store.h"
#include "store/WorkflowErrors.h"

QCoro::Task<std::optional<QString>> Store::setState(Order order, qint64 state) {
    const Alive alive(this);
    // An order still being set shipped after its parcel's print is changed after that.
    co_await road_->waitForMembers(order.id);
    if (!alive) co_return std::nullopt;
    // An order whose label is being bought, or bought and not printed, is neither cancelled
    // nor shipped under it.
    if (auto refused = stateRefused(order, state)) co_return refused;
    if (!demo_) {
        const QList<qint64> orderIds = PurchaseRecord::orderIdsOf(order);
        // A bought label is given up on disk before the service cancels its order.
        if (state == 8 && !co_await road_->giveUpLabel(orderIds)) {
            if (!alive) co_return std::nullopt;
            co_await road_->labelKept(orderIds);
            co_return QStringLiteral("Nicht storniert: dass das gekaufte Label nicht gedruckt "
                                     "wird, ließ sich nicht sichern – bitte den Datenordner "
                                     "prüfen.");
        }
        if (!alive) co_return std::nullopt;
        std::optional<QString> failure;
        changing_.append(order.id);
        try {
            co_await api_->setOrderState(order.id, state, creds_, closing_);
        } catch (const std::exception& error) {
            failure = userMessage(error);
        }
        // A store gone meanwhile cancelled the request: nobody waits for an answer.
        if (!alive) co_return std::nullopt;
        changing_.removeOne(order.id);
        if (failure) {
            if (state == 8) co_await road_->labelKept(orderIds);
            co_return failure;
        }
        // The seller cancels the label given up in Billbee.
        if (state == 8) {
            co_await road_->orderCancelled(orderIds);
            if (!alive) co_return std::nullopt;
        }
    }

    QList<Order> orders = orders_;
    orders.removeIf([&](const Order& o) { return o.id == order.id; });
    setOrders(std::move(orders));
    // The group the order owned goes with it, so that its members return to the queue as
    // parcels of their own at once.
    combined_.remove(order.id);
    autoSelect(defaultSelection());

    const QString who =
        order.address.name().isEmpty() ? order.address.company : order.address.name();
    const QString word = state == 8 ? QStringLiteral("storniert") : QStringLiteral("versendet");
    setStatus(who + QStringLiteral(": in Billbee auf „") + word + QStringLiteral("“ gesetzt"),
              false);
    // An order without a number in Billbee is named by its recipient.
    log(QStringLiteral("Status ") + QString::number(state) + QStringLiteral(" gesetzt: ") +
        (order.number.isEmpty() ? ParcelNames::of(order)
                                : QStringLiteral("Bestellung ") + order.number));
    co_return std::nullopt;
}

namespace {

QCoro::Task<bool> nothingToKeep() {
    co_return true;
}

} // namespace

SerialTurns& Store::keychainTurns() {
    if (!keychainTurns_) keychainTurns_ = std::make_unique<SerialTurns>();
    return *keychainTurns_;
}

QCoro::Task<bool> Store::saveDraft(Credentials credentials) {
    if (demo_ || credentials == creds_ || credentials.isComplete()) return nothingToKeep();
    return storeDraft(std::move(credentials));
}

QCoro::Task<std::optional<Credentials>> Store::keychainLoad() {
    const Alive alive(this);
    const auto turn = co_await keychainTurns().takeTurn();
    if (!alive) co_return std::nullopt;
    co_return co_await Keychain::load(keychainNames_);
}

QCoro::Task<bool> Store::keychainSave(Credentials credentials) {
    const Alive alive(this);
    const auto turn = co_await keychainTurns().takeTurn();
    if (!alive) co_return false;
    const bool stored = co_await Keychain::save(credentials, keychainNames_);
    // Applied while the turn is still held, so a later write is applied after this one.
    if (stored && alive) creds_ = credentials;
    co_return stored;
}

QCoro::Task<bool> Store::storeDraft(Credentials credentials) {
    try {
        co_return co_await keychainSave(std::move(credentials));
    } catch (...) {
        // A refused draft keeps the credentials as they were; the caller hears false.
    }
    co_return false;
}

QCoro::Task<std::pair<bool, QString>> Store::saveAndTest(Credentials credentials) {
    const Alive alive(this);
    std::optional<QString> failure;
    qsizetype found = 0;
    try {
        found = (co_await api_->shippingProducts(credentials, closing_)).size();
    } catch (const std::exception& error) {
        failure = userMessage(error);
    }
    if (!alive) co_return std::pair(false, QString());
    if (failure) co_return std::pair(false, *failure);
    const bool stored = co_await keychainSave(credentials);
    if (!alive) co_return std::pair(false, QString());
    if (!stored)
        co_return std::pair(false, QStringLiteral("Verbindung ok, aber der Schlüsselbund hat das "
                                                  "Sichern abgelehnt."));
    reload();
    emit connectionPassed();
    co_return std::pair(true, QStringLiteral("Verbunden – ") + QString::number(found) +
                                  QStringLiteral(" Versandprodukte gefunden."));
}
