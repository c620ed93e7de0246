// Order states and credentials: the workflows that change something outside the label road.
#include "store/Log.h"
#include "store/Store.h"
#include "store/WorkflowErrors.h"

QCoro::Task<std::optional<QString>> Store::setState(Order order, qint64 state) {
    if (!m_demo) {
        QPointer<Store> self(this);
        std::optional<QString> failure;
        try {
            co_await m_api->setOrderState(order.id, state, m_creds);
        } catch (const std::exception& error) {
            failure = userMessage(error);
        }
        if (failure) co_return failure;
        if (!self) co_return std::nullopt;
    }

    QList<Order> orders = m_orders;
    orders.removeIf([&](const Order& o) { return o.id == order.id; });
    setOrders(std::move(orders));
    // The group the order owned goes with it, so that its members return to the queue as
    // parcels of their own at once.
    m_combined.remove(order.id);
    autoSelect(defaultSelection());

    const QString who =
        order.address.name().isEmpty() ? order.address.company : order.address.name();
    const QString word = state == 8 ? QStringLiteral("storniert") : QStringLiteral("versendet");
    setStatus(who + QStringLiteral(": in Billbee auf „") + word + QStringLiteral("“ gesetzt"),
              false);
    log(QStringLiteral("Status ") + QString::number(state) +
        QStringLiteral(" gesetzt: Bestellung ") + order.number);
    co_return std::nullopt;
}

namespace {

QCoro::Task<bool> nothingToKeep() {
    co_return true;
}

} // namespace

SerialTurns& Store::keychainTurns() {
    if (!m_keychainTurns) m_keychainTurns = std::make_unique<SerialTurns>();
    return *m_keychainTurns;
}

QCoro::Task<bool> Store::saveDraft(Credentials credentials) {
    if (m_demo || credentials == m_creds || credentials.isComplete()) return nothingToKeep();
    return storeDraft(std::move(credentials));
}

QCoro::Task<std::optional<Credentials>> Store::keychainLoad() {
    QPointer<Store> self(this);
    SerialTurns* turns = &keychainTurns();
    const int ticket = turns->take();
    co_await turns->waitFor(ticket);
    if (!self) co_return std::nullopt;
    SerialTurns::Turn turn(turns, ticket);
    co_return co_await Keychain::load(m_keychainNames);
}

QCoro::Task<bool> Store::keychainSave(Credentials credentials) {
    QPointer<Store> self(this);
    SerialTurns* turns = &keychainTurns();
    const int ticket = turns->take();
    co_await turns->waitFor(ticket);
    if (!self) co_return false;
    SerialTurns::Turn turn(turns, ticket);
    const bool stored = co_await Keychain::save(credentials, m_keychainNames);
    // Applied while the turn is still held, so a later write is applied after this one.
    if (stored && self) m_creds = credentials;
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
    QPointer<Store> self(this);
    std::optional<QString> failure;
    qsizetype found = 0;
    try {
        found = (co_await m_api->shippingProducts(credentials)).size();
    } catch (const std::exception& error) {
        failure = userMessage(error);
    }
    if (failure) co_return std::pair(false, *failure);
    if (!self) co_return std::pair(false, QString());
    const bool stored = co_await keychainSave(credentials);
    if (!self) co_return std::pair(false, QString());
    if (!stored)
        co_return std::pair(false, QStringLiteral("Verbindung ok, aber der Schlüsselbund hat das "
                                                  "Sichern abgelehnt."));
    reload();
    emit connectionPassed();
    co_return std::pair(true, QStringLiteral("Verbunden – ") + QString::number(found) +
                                  QStringLiteral(" Versandprodukte gefunden."));
}
