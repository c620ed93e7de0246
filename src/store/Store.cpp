#include "store/Store.h"

#include "client/Billbee.h"
#include "model/HistorySearch.h"
#include "settings/PredecessorSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/CoalescedWrite.h"
#include "store/DataFolder.h"
#include "store/HistoryRoom.h"
#include "store/Log.h"
#include "store/StaleTemporaries.h"
#include "store/StoreRoadAccess.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

Store::Store(QObject* parent) : Store(StoreSetup{}, parent) {
}

Store::Store(StoreSetup setup, QObject* parent)
    : QObject(parent)
    , settings_(setup.settings ? setup.settings : &Settings::shared())
    , files_(setup.dataDir.isEmpty() ? DataFolder::standard() : setup.dataDir) {
    diskThread_.setMaxThreadCount(1);
    // Events of the files may happen on a worker that writes one: the window hears of them
    // on the main thread.
    files_.setNotice([this](const QString& text) {
        QMetaObject::invokeMethod(
            this, [this, text] { showNotice(text); }, Qt::QueuedConnection);
    });
    if (const auto note = settings_->fileNote()) addNotice(*note);
    connect(settings_, &Settings::writeFailed, this, &Store::addNotice);
    // A notice of settings that could not be written goes once they are (at start it may
    // stand behind another note of the file).
    connect(settings_, &Settings::writeFailureOver, this, [this](const QString& note) {
        if (notices_.removeIf([&note](const QString& text) { return text.endsWith(note); }) > 0)
            markChanged(Change::notices);
    });
    if (!setup.dataDir.isEmpty()) DataFolder::prepare(setup.dataDir);
    // A write that a crash broke off left its temporary file; nothing writes here yet.
    StaleTemporaries::remove(files_.folder());

    // Initial values (the member initialisers), then the packaging list, which may seed
    // the settings key before the predecessor's settings are looked at.
    packagings_ = loadPackagings(*settings_, files_);

    // Demo mode; "--onboarding" counts only together with "--demo".
    const QStringList arguments = setup.arguments.value_or(QCoreApplication::arguments());
    demo_ = arguments.contains(QStringLiteral("--demo"));
    onboardingPreview_ = demo_ && arguments.contains(QStringLiteral("--onboarding"));
    // The preview walks the wizard with demo data from its start: its steps stay in this run,
    // and the seller's own progress (a first start to come, a key being waited for) is left
    // as it was.
    if (onboardingPreview_)
        settings_->keepForRun({SettingsKeys::onboardingStep, SettingsKeys::onboardingMailSent,
                               SettingsKeys::onboardingRemind, SettingsKeys::onboardingFinishing});

    // The one service client.
    api_ = setup.api ? std::move(setup.api) : std::make_unique<Billbee>();

    // The records of label purchases outlive every run until each is done; a failed write is
    // said like one of the history.
    roadAccess_ = std::make_unique<StoreRoadAccess>(*this);
    road_ = std::make_unique<PurchaseRoad>(roadAccess_->access(), closing_, demo_);
    connect(this, &Store::historyWritten, road_.get(), &PurchaseRoad::markRecorded);
    connect(road_.get(), &PurchaseRoad::shippingChanged, this,
            [this] { markChanged(Change::status); });
    if (!demo_) road_->readRecords();

    // The predecessor's settings, once per user account.
    copyPredecessorSettings(*settings_, setup.predecessorSettings.isEmpty()
                                            ? Settings::predecessorFile()
                                            : setup.predecessorSettings);
}

// A load still running ends first, while everything it may touch is in place: its request or
// pause is cancelled and it ends quietly on that (else its coroutine would wait forever for a
// reply that goes with the client). Destruction then only releases what the store holds (a
// file still being saved is written first); the poll timer is a child and goes with it. A
// rewrite of the history file that is under way is finished first (its worker uses the
// store's text of the file); one that was still to come is left to the next start, which takes
// the purchases in from the tail file. The history's read at start is waited for as well: its
// worker uses the data files and may still keep a copy of a file read in part.
Store::~Store() {
    closing_.cancel();
    loadToken_.cancel();
    historyRead_.waitForFinished();
    historyWrite_.waitForFinished();
    // The writes handed to the disk's thread use the data files and the purchase records.
    waitForDisk();
}

void Store::markChanged(Changes what) {
    const bool scheduled = pendingChanges_ != Changes();
    pendingChanges_ |= what;
    if (scheduled) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (pendingChanges_.testFlag(Change::orders)) keepSelectionShown();
            const Changes changes = std::exchange(pendingChanges_, Changes());
            emit changed(changes);
        },
        Qt::QueuedConnection);
}

void Store::setStatus(const QString& text, bool error) {
    statusParcel_.reset();
    status_ = text;
    statusIsError_ = error;
    if (error || text.isEmpty()) lastCode_.clear();
    markChanged(Change::status);
}

void Store::addNotice(const QString& text) {
    log(text);
    showNotice(text);
}

void Store::showNotice(const QString& text) {
    if (notices_.contains(text)) return;
    notices_.append(text);
    markChanged(Change::notices);
}

void Store::dismissNotices() {
    if (notices_.isEmpty()) return;
    notices_.clear();
    markChanged(Change::notices);
}

void Store::setPage(Page page) {
    page_ = page;
    markChanged(Change::page);
}

void Store::setSelection(std::optional<qint64> id) {
    leaveStatusFor(id);
    selection_ = id;
    selfMovedAt_.reset();
    markChanged(Change::selection);
}

void Store::autoSelect(std::optional<qint64> id) {
    if (id != selection_) {
        leaveStatusFor(id);
        selfMovedAt_ = clock_->now();
    }
    selection_ = id;
    markChanged(Change::selection);
}

void Store::keepSelectionShown() {
    // A parcel can leave the queue without a load: a stand-in whose label reached the paper,
    // an order set to a state. Left and Right need a parcel of the queue to move from.
    if (!selection_ || parcelById(*selection_)) return;
    const bool loaded = std::any_of(orders_.cbegin(), orders_.cend(),
                                    [this](const Order& order) { return order.id == *selection_; });
    if (!loaded) autoSelect(defaultSelection());
}

void Store::leaveStatusFor(std::optional<qint64> id) {
    if (!statusParcel_ || id == statusParcel_) return;
    statusParcel_.reset();
    status_.clear();
    statusIsError_ = false;
    markChanged(Change::status);
}

void Store::setEditing(bool editing) {
    isEditing_ = editing;
    markChanged(Change::editing);
}

void Store::setOverrides(QSet<qint64> ids) {
    overrides_ = std::move(ids);
    markChanged(Change::orders);
}

void Store::setChosen(QHash<qint64, QString> chosen) {
    chosen_ = std::move(chosen);
    markChanged(Change::itemData);
}

void Store::setSeparated(QSet<QString> keys) {
    separated_ = std::move(keys);
    markChanged(Change::orders);
}

void Store::setRules(QMap<QString, QString> rules) {
    rules_ = std::move(rules);
    markChanged(Change::itemData);
}

void Store::setRule(const QString& ruleKey, const std::optional<QString>& productId) {
    if (productId)
        rules_.insert(ruleKey, *productId);
    else
        rules_.remove(ruleKey);
    markChanged(Change::itemData);
    saveRules();
}

void Store::setOrders(QList<Order> orders) {
    // A reload that brings the same orders changes nothing: the views stay as they are.
    if (orders.size() == orders_.size() &&
        std::equal(orders.cbegin(), orders.cend(), orders_.cbegin(), Order::identical))
        return;
    orders_ = std::move(orders);
    markChanged(Change::orders);
    learnNamesOfOrders();
}

void Store::setProducts(QList<ShippingProduct> products) {
    if (products == products_) return;
    products_ = std::move(products);
    markChanged(Change::itemData);
}

void Store::setHistory(QList<Shipment> history) {
    // Purchases append to a long history: the lines of entries that stayed are kept. A history
    // taken in whole has none to keep.
    SearchLines index = history_.isEmpty() ? searchLinesOf(history) : SearchLines();
    for (qsizetype i = index.size(); i < history.size(); ++i) {
        if (i < history_.size() && i < searchIndex_.size() &&
            HistoryFileForm::same(history[i], history_[i]))
            index.append(searchIndex_, i);
        else
            index.append(history[i].searchLine());
    }
    keepRoomForPurchases(history, index);
    history_ = std::move(history);
    searchIndex_ = std::move(index);
    indexHistoryOrders();
    markChanged(Change::history);
}
