// The store's answers to the purchase road.
#include "store/StoreRoadAccess.h"

#include "model/SafeFile.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Store.h"

#include <QtConcurrent/QtConcurrentRun>

namespace {

// The parcel to select after one just printed: the first ready one after it in the order the
// queue showed when its Return was pressed, wrapping round once; the queue as it is now.
std::optional<qint64> nextSelection(const QList<qint64>& shownBefore, const QList<Order>& ready,
                                    qint64 parcelId) {
    // With nothing ready there is no candidate at all, and selectNext then keeps the selection as
    // it stands.
    if (ready.isEmpty()) return std::nullopt;
    // The walk below tests up to every parcel once shown, so the ready ids are gathered into a set
    // first instead of searching the list each time.
    QSet<qint64> readyNow;
    for (const Order& order : ready)
        readyNow.insert(order.id);
    // indexOf gives -1 for a parcel that was not in the queue shown; the walk is then skipped and
    // the fallback below decides.
    const qsizetype at = shownBefore.indexOf(parcelId);
    if (at >= 0) {
        // Starts one place after the printed parcel and wraps by the remainder: with 5, 7, 9 shown
        // and 7 printed, at is 1, so i = 1 gives 9 and i = 2 gives 3 % 3 = 0, which is 5. Stopping
        // before size() keeps the walk from coming back to its start.
        for (qsizetype i = 1; i < shownBefore.size(); ++i) {
            const qint64 id = shownBefore[(at + i) % shownBefore.size()];
            if (id != parcelId && readyNow.contains(id)) return id;
        }
    }
    // Reached when none of the parcels shown is still ready: whatever became ready since is taken
    // in today's order, again passing over the printed one.
    for (const Order& order : ready) {
        if (order.id != parcelId) return order.id;
    }
    return std::nullopt;
}

} // namespace

// --- service ----------------------------------------------------------------------------

QCoro::Task<PurchasedLabel> StoreRoadService::buyLabel(qint64 orderId, ShippingProduct product,
                                                       bool markShipped, CancelToken token) {
    // Not a coroutine itself: the API's task is handed on as it is, so its result or its exception
    // reaches whoever awaits it. The credentials are those the store holds at this call.
    return store_.api_->buyLabel(orderId, std::move(product), markShipped, store_.creds_,
                                 std::move(token));
}

QCoro::Task<BBOrder> StoreRoadService::order(qint64 orderId, CancelToken token) {
    return store_.api_->order(orderId, store_.creds_, std::move(token));
}

QCoro::Task<void> StoreRoadService::setOrderState(qint64 orderId, qint64 state, CancelToken token) {
    return store_.api_->setOrderState(orderId, state, store_.creds_, std::move(token));
}

// --- files ------------------------------------------------------------------------------

DataFiles& StoreRoadFiles::data() {
    return store_.files_;
}

bool StoreRoadFiles::writeRecords(const QByteArray& bytes) {
    // The outcome is only returned here; passing it to the store's bookkeeping is the separate
    // call recordsWritten.
    return store_.files_.write(PurchaseRecord::fileName(), bytes,
                               QStringLiteral("Unklare Label-Käufe nicht gesichert: "));
}

void StoreRoadFiles::recordsWritten(bool written) {
    // Must name the same file as writeRecords, or the outcome would be booked for another one.
    store_.recordsWritten(PurchaseRecord::fileName(), written);
}

QThreadPool* StoreRoadFiles::diskThread() {
    // The pool stays the store's; the caller may queue work on it but must not delete it.
    // writeLabel runs on the same one.
    return &store_.diskThread_;
}

QFuture<std::optional<QString>> StoreRoadFiles::writeLabel(const QString& path,
                                                           const QByteArray& pdf) {
    // The job runs later on another thread, so path and pdf are captured by value; references
    // could be gone by then. It touches no store state. An empty optional means the file was
    // written, otherwise it holds the error text.
    return QtConcurrent::run(&store_.diskThread_,
                             [path, pdf] { return SafeFile::write(path, pdf); });
}

QString StoreRoadFiles::labelsFolder() const {
    return store_.labelsFolder();
}

QSet<QString> StoreRoadFiles::labelNames() const {
    return store_.labelNames_.names();
}

void StoreRoadFiles::addLabelName(const QString& name) {
    // Goes into the same names that labelNames returns and hasLabelFile consults, so both know of
    // the label from here on.
    store_.labelNames_.insert(name);
}

std::optional<QString> StoreRoadFiles::storedLabel(qint64 parcelId) const {
    // The file is looked up under the order labelOwner names, not directly under the id passed in.
    return store_.labelFile(store_.labelOwner(parcelId));
}

bool StoreRoadFiles::staysInLabels(const QString& path) const {
    return store_.staysInLabels(path);
}

// --- journal ----------------------------------------------------------------------------

JournalEntry StoreRoadJournal::entryFor(const Order& parcel, const ShippingProduct& product) const {
    return store_.journalEntryOf(parcel, product);
}

std::optional<JournalEntry> StoreRoadJournal::entryOf(qint64 ownerId) const {
    const JournalEntry* entry = store_.journalEntryOfOwner(ownerId);
    // The entry is copied out, so the caller keeps no pointer into the store's journal, which may
    // change while a purchase is waiting.
    if (!entry) return std::nullopt;
    return *entry;
}

void StoreRoadJournal::add(JournalEntry entry) {
    store_.addJournalEntry(std::move(entry));
}

void StoreRoadJournal::stamp(JournalEntry& entry) const {
    // Changes the caller's entry in place; that is why a const method takes it by plain reference.
    store_.stampPackCode(entry);
}

QString StoreRoadJournal::codeOf(qint64 parcelId) const {
    // An empty string stands for both cases, no entry for this id and an entry without a code; a
    // caller that must tell them apart uses entryOf.
    const JournalEntry* entry = store_.journalEntryOfOwner(parcelId);
    return entry ? entry->code : QString();
}

bool StoreRoadJournal::saved() const {
    // Both must hold: a write still counted in journalWrites_ makes the answer false even when the
    // file is not listed as unsaved.
    return !store_.unsaved_.contains(store_.journalFileName()) && store_.journalWrites_ == 0;
}

// --- history ----------------------------------------------------------------------------

Shipment StoreRoadHistory::entryFor(const Order& parcel, const ShippingProduct& product) const {
    return store_.shipmentOf(parcel, product);
}

QFuture<void> StoreRoadHistory::append(Shipment entry, std::function<void(bool)> synced) {
    return store_.addHistoryEntry(std::move(entry), std::move(synced));
}

bool StoreRoadHistory::holds(const Shipment& entry) const {
    // The strongest mark the entry has decides alone: its shipping id, else its label file, else
    // the time. With an id set, an equal file name no longer counts. With neither, an entry of the
    // order bought at 10:05 matches one from 10:00, while one from 09:00 does not.
    const auto sameLabel = [&entry](const Shipment& known) {
        if (entry.shippingId) return known.shippingId == entry.shippingId;
        if (!entry.labelFile.isEmpty()) return known.labelFile == entry.labelFile;
        return known.boughtAt >= entry.boughtAt;
    };
    // Asked several times per purchase: only the order's own entries are read.
    const QList<qint64>& orders = store_.historyOrders_;
    // historyOrders_ runs parallel to history_, so an index found in one is used in the other. For
    // order 4 in the ids 4, 8, 4 the loop visits 0 and 2, then indexOf gives -1 and ends it. The
    // size check keeps an id without its entry from being read past the end. Both lists must
    // therefore change together.
    for (qsizetype i = orders.indexOf(entry.orderId); i >= 0 && i < store_.history_.size();
         i = orders.indexOf(entry.orderId, i + 1)) {
        if (sameLabel(store_.history_[i])) return true;
    }
    return false;
}

bool StoreRoadHistory::boughtHere(qint64 parcelId) const {
    return store_.boughtHere(parcelId);
}

QSet<qint64> StoreRoadHistory::owners() const {
    // An order with several labels appears several times in the list; the set holds it once.
    return QSet<qint64>(store_.historyOrders_.cbegin(), store_.historyOrders_.cend());
}

bool StoreRoadHistory::hasLabelFile(qint64 orderId) const {
    // Rests on the order's last history entry and the known label names; older entries of the
    // order are not passed on.
    return Store::labelNameAfter(orderId, store_.lastHistoryEntry(orderId), store_.labelNames_)
        .has_value();
}

QSet<QString> StoreRoadHistory::labelsNamedBesides(qint64 ownerId, const QDateTime& since) const {
    QSet<QString> named;
    for (const Shipment& entry : std::as_const(store_.history_)) {
        // Only the owner's entries from since on are left out. With since at 10:00, a label of the
        // same order bought at 09:00 is still named, as is every other order's label.
        const bool ours = entry.orderId == ownerId && entry.boughtAt >= since;
        if (!entry.labelFile.isEmpty() && !ours) named.insert(entry.labelFile);
    }
    return named;
}

bool StoreRoadHistory::saved() const {
    return !store_.unsaved_.contains(store_.historyFileName());
}

// --- parcels and window -----------------------------------------------------------------

std::optional<Order> StoreRoadWindow::parcel(qint64 parcelId) const {
    return store_.parcelById(parcelId);
}

QList<Order> StoreRoadWindow::members(const Order& parcel) const {
    return store_.mergedOrders(parcel);
}

std::optional<Order> StoreRoadWindow::loadedOrder(qint64 orderId) const {
    // Searches the loaded orders themselves by id, while parcel and members go through the store's
    // grouping.
    for (const Order& order : store_.orders_) {
        if (order.id == orderId) return order;
    }
    return std::nullopt;
}

std::optional<ShippingProduct> StoreRoadWindow::product(const Order& parcel) const {
    return store_.selectedProduct(parcel);
}

qint64 StoreRoadWindow::labelOwner(qint64 orderId) const {
    return store_.labelOwner(orderId);
}

QMap<qint64, QList<qint64>> StoreRoadWindow::combined() const {
    // Returned by value, so the caller keeps the groups as they were even if the store regroups
    // during a purchase.
    return store_.combined_;
}

PurchaseRules::ReturnFacts StoreRoadWindow::returnFacts(const Order& parcel) const {
    return store_.returnFacts(parcel);
}

bool StoreRoadWindow::changing(qint64 orderId) const {
    // Store::setState lists an order here just before its request to the service and takes it out
    // after the answer.
    return store_.changing_.contains(orderId);
}

bool StoreRoadWindow::marksShipped() const {
    return store_.settings_->get(SettingsKeys::markShipped);
}

void StoreRoadWindow::learnRule(const QString& ruleKey, const QString& productId) {
    // A rule already held under this key is replaced, and the new one is in memory before
    // saveRules runs.
    store_.rules_.insert(ruleKey, productId);
    store_.markChanged();
    store_.saveRules();
}

bool StoreRoadWindow::printed(qint64 orderId) const {
    return store_.printed_.contains(orderId);
}

void StoreRoadWindow::setPrinted(const QList<qint64>& orderIds, bool printed) {
    // Views are told once, and only if some id really changed. Marking 3 and 5 printed when 3
    // already is inserts just 5; repeating the call changes nothing and stays silent.
    bool changed = false;
    for (const qint64 id : orderIds) {
        if (printed && !store_.printed_.contains(id)) {
            store_.printed_.insert(id);
            changed = true;
        } else if (!printed && store_.printed_.remove(id)) {
            changed = true;
        }
    }
    if (changed) store_.markChanged(Store::Change::orders);
}

void StoreRoadWindow::ordersChanged() {
    store_.markChanged(Store::Change::orders);
}

PrintSettings StoreRoadWindow::printSettings() const {
    return store_.labelPrintSettings();
}

QCoro::Task<void> StoreRoadWindow::print(QString labelFile, QString packCode,
                                         PrintSettings settings, QString jobTitle) {
    return store_.printLabel(std::move(labelFile), std::move(packCode), std::move(settings),
                             std::move(jobTitle));
}

QCoro::Task<std::optional<int>> StoreRoadWindow::labelJob(QString jobTitle, QDateTime since) {
    // Only the label printer's own jobs: another queue's job of the same title is not this
    // label's paper.
    return Printing::labelJobAsync(std::move(jobTitle), std::move(since), printSettings().printer);
}

void StoreRoadWindow::printEnded() {
    // Cleared before the waiting reload is started, so that the reload meets a store no longer
    // printing.
    store_.isPrinting_ = false;
    store_.markChanged();
    // A reload asked for meanwhile loads now; its settling waits for the road's turn.
    store_.runWaitingReload();
}

std::optional<qint64> StoreRoadWindow::selection() const {
    return store_.selection_;
}

void StoreRoadWindow::selectNext(const QList<qint64>& shownBefore, qint64 parcelId) {
    // The order comes from the queue as shown earlier, but readiness is asked now, so a parcel
    // that left the queue meanwhile is not selected.
    if (const auto next = nextSelection(shownBefore, store_.ready(), parcelId))
        store_.autoSelect(next);
    else
        store_.keepSelectionShown();
}

void StoreRoadWindow::setStatus(const QString& text, bool error) {
    store_.setStatus(text, error);
}

void StoreRoadWindow::showProgress(const QString& text) {
    // Only the text is replaced: statusIsError_ and statusParcel_ keep their values. Use setStatus
    // where the error flag has to change too.
    store_.status_ = text;
    store_.markChanged(Store::Change::status);
}

QString StoreRoadWindow::statusText() const {
    return store_.status_;
}

bool StoreRoadWindow::statusIsError() const {
    return store_.statusIsError_;
}

void StoreRoadWindow::showSelectedError(const QString& text) {
    // Text, flag and parcel are all set before the change is announced, so a view never pairs the
    // new text with the old flag. The parcel is the one selected now, which may be none.
    store_.status_ = text;
    store_.statusIsError_ = true;
    store_.statusParcel_ = store_.selection_;
    store_.markChanged(Store::Change::status);
}

QString StoreRoadWindow::lastCode() const {
    return store_.lastCode_;
}

void StoreRoadWindow::setLastCode(const QString& code) {
    store_.lastCode_ = code;
    store_.markChanged(Store::Change::status);
}

void StoreRoadWindow::failPrint(const Order& parcel, const std::optional<QString>& labelFile,
                                const QString& text) {
    store_.failPrint(parcel, labelFile, text);
}

void StoreRoadWindow::sayUnsaved() {
    store_.sayUnsaved();
    store_.markChanged(Store::Change::status);
}

void StoreRoadWindow::addNotice(const QString& text) {
    store_.addNotice(text);
}

bool StoreRoadWindow::dropNotice(const QString& text) {
    // Every equal notice goes at once: dropping A from A, B, A leaves B and returns true. If none
    // matched, nothing is announced and the caller hears false.
    if (store_.notices_.removeAll(text) == 0) return false;
    store_.markChanged(Store::Change::notices);
    return true;
}
