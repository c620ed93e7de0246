// Start, load and poll: brings the store to life and keeps its orders current.
#include "demo/Demo.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Log.h"
#include "store/OrderStates.h"
#include "store/Store.h"
#include "store/WorkflowErrors.h"

#include <QCoroTimer>
#include <QTimer>
#include <algorithm>

namespace {

// Pause before a first load that failed shows the failed panel, so that the loading panel
// does not flash.
constexpr double failurePause = 0.8;

// Orders converted before the load lets the event loop run again: a page of the service
// takes only a few milliseconds this way.
constexpr qsizetype conversionBatch = 100;

} // namespace

void Store::setKeychainNames(KeychainNames names) {
    m_keychainNames = std::move(names);
}

void Store::setClock(std::shared_ptr<Clock> clock) {
    m_clock = std::move(clock);
}

void Store::setNotifications(DesktopNotifications* notifications) {
    m_notifications = notifications;
}

void Store::start() {
    if (m_started) {
        reload();
        return;
    }
    m_started = true;

    // The files of the first start; the credentials follow asynchronously.
    loadJournal();
    m_itemNames = readItemNames();
    QList<std::pair<QString, QString>> pairs;
    for (const JournalEntry& entry : std::as_const(m_journal)) {
        for (const JournalItem& item : entry.items)
            pairs.append({item.sku.value_or(QString()), item.title});
    }
    learnNames(pairs);
    readHistoryOffThread();
    m_labelNames = listLabelNames();
    const QList<qint64> deferred = m_settings->integers(deferredKey()).value_or(QList<qint64>{});
    m_deferred = QSet<qint64>(deferred.cbegin(), deferred.cend());
    const QStringList separated = m_settings->texts(separatedKey()).value_or(QStringList{});
    m_separated = QSet<QString>(separated.cbegin(), separated.cend());
    markChanged();

    delete m_pollTimer;
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(pollSeconds * 1000);
    connect(m_pollTimer, &QTimer::timeout, this, &Store::pollTick);
    m_pollTimer->start();

    if (m_demo) {
        reload();
        return;
    }
    m_readingCredentials = true;
    firstStart();
}

QCoro::Task<void> Store::firstStart() {
    QPointer<Store> self(this);
    std::optional<Credentials> stored;
    try {
        stored = co_await keychainLoad();
    } catch (...) {
        // A keyring that cannot be read counts as no item.
    }
    if (!self) co_return;
    if (stored) m_creds = *stored;
    m_readingCredentials = false;
    reload();
}

void Store::pollTick() {
    if (m_phase.kind != Phase::ready || m_isRefreshing || m_isPrinting || m_isEditing) return;
    reload();
}

void Store::reload() {
    // The first start reloads itself once the credentials are read.
    if (m_readingCredentials) return;
    m_loadToken.cancel();
    m_loadToken = CancelToken();
    load(m_loadToken);
}

QCoro::Task<void> Store::load(CancelToken token) {
    struct Ended {
        QPointer<Store> store;
        ~Ended() {
            if (store) ++store->m_loadsEnded;
        }
    } ended{this};
    try {
        QPointer<Store> self(this);
        const auto gone = [&] { return !self || token.isCancelled(); };

        // Setup check: demo mode asks for setup only in the onboarding preview.
        if (!(m_demo && !m_onboardingPreview) && !m_creds.isComplete()) {
            m_phase = Phase::needsSetup;
            markChanged();
            co_return;
        }
        // Loading shows only on an empty queue; the stored rules and envelopes are read afresh.
        if (m_orders.isEmpty()) m_phase = Phase::loading;
        m_rules = readRules();
        m_envelopes = readEnvelopes();
        m_isRefreshing = true;
        markChanged();

        std::optional<QString> failure;
        if (m_demo) {
            m_products = Demo::products();
            if (m_orders.isEmpty()) setOrders(Demo::orders());
        } else {
            try {
                QList<qint64> states =
                    OrderStates::parse(m_settings->get(SettingsKeys::orderStates));
                QList<ShippingProduct> products = co_await m_api->shippingProducts(m_creds, token);
                if (gone()) co_return;
                m_products = std::move(products);
                markChanged();
                if (states.isEmpty()) states = {3};
                const QList<BBOrder> wire =
                    co_await m_api->orders(states, std::nullopt, m_creds, token);
                if (gone()) co_return;

                QList<Order> orders;
                orders.reserve(wire.size());
                for (qsizetype i = 0; i < wire.size(); ++i) {
                    if (i > 0 && i % conversionBatch == 0) {
                        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                        if (gone()) co_return;
                    }
                    orders.append(Order(wire[i]));
                }
                orders = Order::oneCopyEach(orders);
                std::stable_sort(orders.begin(), orders.end(), [](const Order& a, const Order& b) {
                    if (!b.created) return false;
                    if (!a.created) return true;
                    return *a.created < *b.created;
                });
                setOrders(std::move(orders));
                // Learning the article names of a long list takes its own turn of the loop.
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                if (gone()) co_return;
            } catch (const Cancelled&) {
                co_return;
            } catch (const std::exception& error) {
                failure = userMessage(error);
            }
        }

        if (failure) {
            if (gone()) co_return;
            log(QStringLiteral("Laden fehlgeschlagen: ") + *failure);
            if (m_orders.isEmpty()) {
                bool cancelled = false;
                try {
                    co_await m_clock->sleep(failurePause, token);
                } catch (const Cancelled&) {
                    cancelled = true;
                }
                if (cancelled || gone()) co_return;
            }
            m_isRefreshing = false;
            if (m_orders.isEmpty())
                m_phase = Phase::failedWith(*failure);
            else
                m_refreshError = *failure;
            markChanged();
            co_return;
        }

        // Which of the service's parcels are printed is looked up in the history, read at
        // start off the main thread: the first load waits for it rather than judging by an
        // empty one.
        if (!m_demo && !m_historyArrived) {
            co_await historyReady();
            if (gone()) co_return;
        }

        // Loaded: the refresh ends without an error.
        m_isRefreshing = false;
        m_refreshError.reset();
        m_lastLoaded = QDateTime::currentDateTime();

        // Only the service's orders are announced and looked up among the labels.
        if (!m_demo) {
            if (m_knownOrders) {
                QList<Order> fresh;
                for (const Order& order : std::as_const(m_orders)) {
                    if (!m_knownOrders->contains(order.id)) fresh.append(order);
                }
                if (!fresh.isEmpty())
                    NewOrderAlert::post(fresh, m_notifications ? *m_notifications
                                                               : DesktopNotifications::shared());
            }
            QSet<qint64> known = m_knownOrders.value_or(QSet<qint64>{});
            QSet<qint64> boughtHere;
            for (const Shipment& shipment : std::as_const(m_history))
                boughtHere.insert(shipment.orderId);
            QSet<qint64> printed;
            QSet<qint64> labelMissing;
            for (const Order& order : std::as_const(m_orders)) {
                known.insert(order.id);
                const qint64 owner = labelOwner(order.id);
                if (labelName(owner, m_history, m_labelNames))
                    printed.insert(order.id);
                else if (boughtHere.contains(owner))
                    labelMissing.insert(order.id);
            }
            m_knownOrders = std::move(known);
            m_printed = std::move(printed);
            m_labelMissing = std::move(labelMissing);
            updateLabelTrouble();
        }

        // Groups whose owner or any member is gone are dropped.
        QSet<qint64> loaded;
        for (const Order& order : std::as_const(m_orders))
            loaded.insert(order.id);
        for (auto it = m_combined.begin(); it != m_combined.end();) {
            const bool whole = loaded.contains(it.key()) &&
                               std::all_of(it.value().cbegin(), it.value().cend(),
                                           [&](qint64 id) { return loaded.contains(id); });
            it = whole ? std::next(it) : m_combined.erase(it);
        }

        // Keep the selection while its parcel is still shown, else take the default one.
        bool selectionShown = false;
        if (m_selection) {
            for (const Order& parcel : shipments())
                selectionShown = selectionShown || parcel.id == *m_selection;
        }
        if (!selectionShown) autoSelect(defaultSelection());
        m_phase = Phase::ready;
        markChanged();

        // Log what came, then fetch the pictures.
        log(QStringLiteral("geladen: ") + QString::number(m_orders.size()) +
            QStringLiteral(" Bestellungen, ") + QString::number(m_products.size()) +
            QStringLiteral(" Versandprodukte"));
        co_await loadImages(token);
    } catch (...) {
        // A load reports through the store's state; nothing may escape the task.
    }
}
