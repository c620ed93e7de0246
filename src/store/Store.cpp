#include "store/Store.h"

#include "client/Billbee.h"
#include "settings/PredecessorSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/DataFolder.h"

#include <QCoreApplication>
#include <QMetaObject>

Store::Store(QObject* parent) : Store(StoreSetup{}, parent) {
}

Store::Store(StoreSetup setup, QObject* parent)
    : QObject(parent)
    , m_settings(setup.settings ? setup.settings : &Settings::shared())
    , m_files(setup.dataDir.isEmpty() ? DataFolder::standard() : setup.dataDir) {
    if (!setup.dataDir.isEmpty()) DataFolder::prepare(setup.dataDir);

    // Initial values (the member initialisers), then the packaging list, which may seed
    // the settings key before the predecessor's settings are looked at.
    m_packagings = loadPackagings(*m_settings, m_files);

    // Demo mode; "--onboarding" counts only together with "--demo".
    const QStringList arguments = setup.arguments.value_or(QCoreApplication::arguments());
    m_demo = arguments.contains(QStringLiteral("--demo"));
    m_onboardingPreview = m_demo && arguments.contains(QStringLiteral("--onboarding"));

    // The one service client.
    m_api = setup.api ? std::move(setup.api) : std::make_unique<Billbee>();

    // Unclear label purchases outlive every run until the service has been asked.
    if (!m_demo) readUnclear();

    // The predecessor's settings, once per user account.
    copyPredecessorSettings(*m_settings, setup.predecessorSettings.isEmpty()
                                             ? Settings::predecessorFile()
                                             : setup.predecessorSettings);
}

// Destruction only releases what the store holds; the poll timer is a child and goes with it.
Store::~Store() = default;

void Store::markChanged(Changes what) {
    const bool scheduled = m_pendingChanges != Changes();
    m_pendingChanges |= what;
    if (scheduled) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            const Changes changes = std::exchange(m_pendingChanges, Changes());
            emit changed(changes);
        },
        Qt::QueuedConnection);
}

void Store::setStatus(const QString& text, bool error) {
    m_statusParcel.reset();
    m_status = text;
    m_statusIsError = error;
    if (error || text.isEmpty()) m_lastCode.clear();
    markChanged(Change::status);
}

void Store::setPage(Page page) {
    m_page = page;
    markChanged(Change::page);
}

void Store::setSelection(std::optional<qint64> id) {
    leaveStatusFor(id);
    m_selection = id;
    m_selfMovedAt.reset();
    markChanged(Change::selection);
}

void Store::autoSelect(std::optional<qint64> id) {
    if (id != m_selection) {
        leaveStatusFor(id);
        m_selfMovedAt = m_clock->now();
    }
    m_selection = id;
    markChanged(Change::selection);
}

void Store::leaveStatusFor(std::optional<qint64> id) {
    if (!m_statusParcel || id == m_statusParcel) return;
    m_statusParcel.reset();
    m_status.clear();
    m_statusIsError = false;
    markChanged(Change::status);
}

void Store::setEditing(bool editing) {
    m_isEditing = editing;
    markChanged(Change::editing);
}

void Store::setOverrides(QSet<qint64> ids) {
    m_overrides = std::move(ids);
    markChanged(Change::orders);
}

void Store::setChosen(QHash<qint64, QString> chosen) {
    m_chosen = std::move(chosen);
    markChanged(Change::itemData);
}

void Store::setSeparated(QSet<QString> keys) {
    m_separated = std::move(keys);
    markChanged(Change::orders);
}

void Store::setRules(QMap<QString, QString> rules) {
    m_rules = std::move(rules);
    markChanged(Change::itemData);
}

void Store::setRule(const QString& ruleKey, const std::optional<QString>& productId) {
    if (productId)
        m_rules.insert(ruleKey, *productId);
    else
        m_rules.remove(ruleKey);
    markChanged(Change::itemData);
    saveRules();
}

void Store::setOrders(QList<Order> orders) {
    m_orders = std::move(orders);
    markChanged(Change::orders);
    learnNamesOfOrders();
}

void Store::setHistory(QList<Shipment> history) {
    // Purchases append to a long history: the lines of entries that stayed are kept.
    QStringList index;
    index.reserve(history.size());
    for (qsizetype i = 0; i < history.size(); ++i) {
        if (i < m_history.size() && i < m_searchIndex.size() &&
            HistoryFileForm::same(history[i], m_history[i]))
            index.append(m_searchIndex[i]);
        else
            index.append(history[i].searchLine());
    }
    m_history = std::move(history);
    m_searchIndex = std::move(index);
    markChanged(Change::history);
}
