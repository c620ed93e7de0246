// Start, load and poll: brings the store to life and keeps its orders current.
#include "client/Alive.h"
#include "demo/Demo.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Log.h"
#include "store/OrderStates.h"
#include "store/PurchaseRules.h"
#include "store/Store.h"
#include "store/WorkflowErrors.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace {

// Pause before a first load that failed shows the failed panel, so that the loading panel
// does not flash.
constexpr double failurePause = 0.8;

} // namespace

void Store::setKeychainNames(KeychainNames names) {
    keychainNames_ = std::move(names);
}

void Store::setClock(std::shared_ptr<Clock> clock) {
    clock_ = std::move(clock);
}

void Store::setNotifications(DesktopNotifications* notifications) {
    notifications_ = notifications;
}

void Store::start() {
    if (started_) {
        reload();
        return;
    }
    started_ = true;

    // The files of the first start; the credentials follow asynchronously.
    loadJournal();
    itemNames_ = readItemNames();
    QList<std::pair<QString, QString>> pairs;
    for (const JournalEntry& entry : std::as_const(journal_)) {
        for (const JournalItem& item : entry.items)
            pairs.append({item.sku.value_or(QString()), item.title});
    }
    learnNames(pairs);
    readHistoryOffThread();
    dropPastDayLists();
    deferred_ = readDeferred();
    checkOrderStates();
    const QStringList separated = settings_->texts(separatedKey()).value_or(QStringList{});
    separated_ = QSet<QString>(separated.cbegin(), separated.cend());
    markChanged();

    delete pollTimer_;
    pollTimer_ = new QTimer(this);
    pollTimer_->setInterval(pollSeconds * 1000);
    connect(pollTimer_, &QTimer::timeout, this, &Store::pollTick);
    pollTimer_->start();

    if (demo_) {
        reload();
        return;
    }
    readingCredentials_ = true;
    firstStart();
}

QCoro::Task<void> Store::firstStart() {
    const Alive alive(this);
    std::optional<Credentials> stored;
    try {
        stored = co_await keychainLoad();
    } catch (...) {
        // A keyring that cannot be read counts as no item.
    }
    if (!alive) co_return;
    if (stored) creds_ = *stored;
    readingCredentials_ = false;
    reload();
}

void Store::pollTick() {
    if (phase_.kind != Phase::ready || isRefreshing_ || isPrinting_ || isEditing_) return;
    reload();
}

void Store::reload() {
    // The first start reloads itself once the credentials are read.
    if (readingCredentials_) return;
    // A label on its way is not overtaken: the reload follows its print, as the poll does.
    if (isPrinting_) {
        reloadWaiting_ = true;
        return;
    }
    reloadWaiting_ = false;
    loadToken_.cancel();
    loadToken_ = CancelToken();
    load(loadToken_);
}

void Store::runWaitingReload() {
    if (reloadWaiting_ && !isPrinting_) reload();
}

QCoro::Task<void> Store::load(CancelToken token) {
    struct Ended {
        QPointer<Store> store;
        ~Ended() {
            if (store) ++store->loadsEnded_;
        }
    } ended{this};
    try {
        const Alive alive(this);
        const auto gone = [&] { return !alive || token.isCancelled(); };

        // Setup check: demo mode asks for setup only in the onboarding preview.
        if (!(demo_ && !onboardingPreview_) && !creds_.isComplete()) {
            phase_ = Phase::needsSetup;
            markChanged();
            co_return;
        }
        // Loading shows only on an empty queue; the stored rules and envelopes are read afresh.
        // A reload announces only what it changed, so that views showing nothing new stay.
        if (orders_.isEmpty()) phase_ = Phase::loading;
        if (QMap<QString, QString> rules = readRules(); rules != rules_) {
            rules_ = std::move(rules);
            markChanged(Change::itemData);
        }
        if (QMap<QString, QString> envelopes = readEnvelopes(); envelopes != envelopes_) {
            envelopes_ = std::move(envelopes);
            markChanged(Change::packagings);
        }
        isRefreshing_ = true;
        markChanged(Change::phase);

        std::optional<QString> failure;
        if (demo_) {
            setProducts(Demo::products());
            if (orders_.isEmpty()) setOrders(Demo::orders());
        } else {
            try {
                QList<qint64> states =
                    OrderStates::parse(settings_->get(SettingsKeys::orderStates));
                QList<ShippingProduct> products = co_await api_->shippingProducts(creds_, token);
                if (gone()) co_return;
                setProducts(std::move(products));
                if (states.isEmpty()) states = {3};
                const QList<BBOrder> wire =
                    co_await api_->orders(states, std::nullopt, creds_, token);
                if (gone()) co_return;

                // Converted, made one per id and sorted on a worker: the main thread only takes
                // the finished list.
                QList<Order> orders = co_await QtConcurrent::run(&Order::fromService, wire);
                if (gone()) co_return;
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
            if (orders_.isEmpty()) {
                bool cancelled = false;
                try {
                    co_await clock_->sleep(failurePause, token);
                } catch (const Cancelled&) {
                    cancelled = true;
                }
                if (cancelled || gone()) co_return;
            }
            isRefreshing_ = false;
            if (orders_.isEmpty())
                phase_ = Phase::failedWith(*failure);
            else
                refreshError_ = *failure;
            markChanged();
            co_return;
        }

        // Which of the service's parcels are printed is looked up in the history, read at
        // start off the main thread: the first load waits for it rather than judging by an
        // empty one.
        if (!demo_ && !historyArrived_) {
            co_await historyReady();
            if (gone()) co_return;
        }

        // Loaded: the refresh ends without an error.
        isRefreshing_ = false;
        refreshError_.reset();
        lastLoaded_ = QDateTime::currentDateTime();

        // Only the service's orders are announced and looked up among the labels.
        if (!demo_) {
            if (knownOrders_) {
                QList<Order> fresh;
                for (const Order& order : std::as_const(orders_)) {
                    if (!knownOrders_->contains(order.id)) fresh.append(order);
                }
                if (!fresh.isEmpty())
                    NewOrderAlert::post(fresh, notifications_ ? *notifications_
                                                              : DesktopNotifications::shared());
            }
            QSet<qint64> known = knownOrders_.value_or(QSet<qint64>{});
            QSet<qint64> boughtHere;
            for (const Shipment& shipment : std::as_const(history_))
                boughtHere.insert(shipment.orderId);
            QSet<qint64> printed;
            QSet<qint64> labelMissing;
            for (const Order& order : std::as_const(orders_)) {
                known.insert(order.id);
                const qint64 owner = labelOwner(order.id);
                // A label printed in the service is done here; one stored here but never
                // printed waits for its reprint under "Braucht deine Hilfe".
                const QList<PurchaseRecord> records = purchases_->covering({order.id, owner});
                const auto standsAs = [&records](PurchaseRules::Standing standing) {
                    return std::any_of(records.cbegin(), records.cend(),
                                       [standing](const PurchaseRecord& r) {
                                           return PurchaseRules::standing(r, false) == standing;
                                       });
                };
                const bool elsewhere = standsAs(PurchaseRules::Standing::printElsewhere);
                const bool unprinted = standsAs(PurchaseRules::Standing::awaitsReprint);
                if (elsewhere)
                    printed.insert(order.id);
                else if (unprinted)
                    continue;
                else if (labelNameAfter(owner, lastHistoryEntry(owner), labelNames_))
                    printed.insert(order.id);
                else if (boughtHere.contains(owner))
                    labelMissing.insert(order.id);
            }
            knownOrders_ = std::move(known);
            if (printed != printed_ || labelMissing != labelMissing_) {
                printed_ = std::move(printed);
                labelMissing_ = std::move(labelMissing);
                markChanged(Change::orders);
            }
            updateLabelTrouble();
        }

        // Groups whose owner or any member is gone are dropped.
        QSet<qint64> loaded;
        for (const Order& order : std::as_const(orders_))
            loaded.insert(order.id);
        for (auto it = combined_.begin(); it != combined_.end();) {
            const bool whole = loaded.contains(it.key()) &&
                               std::all_of(it.value().cbegin(), it.value().cend(),
                                           [&](qint64 id) { return loaded.contains(id); });
            if (whole) {
                ++it;
            } else {
                it = combined_.erase(it);
                markChanged(Change::orders);
            }
        }

        // Keep the selection while its parcel is still shown, else take the default one.
        bool selectionShown = false;
        if (selection_) {
            for (const Order& parcel : shipments())
                selectionShown = selectionShown || parcel.id == *selection_;
        }
        if (!selectionShown) autoSelect(defaultSelection());
        phase_ = Phase::ready;
        markChanged(Change::phase);

        // Log what came, then fetch the pictures.
        log(QStringLiteral("geladen: ") + QString::number(orders_.size()) +
            QStringLiteral(" Bestellungen, ") + QString::number(products_.size()) +
            QStringLiteral(" Versandprodukte"));
        // Every purchase not done goes on from its last step; an unclear one whose order the
        // service no longer lists as open is asked about now, so a label bought there reaches
        // the history, the pack list and the window.
        if (!demo_) {
            co_await settlePurchases(token);
            if (gone()) co_return;
        }
        co_await loadImages(token);
    } catch (...) {
        // A load reports through the store's state; nothing may escape the task.
    }
}
