// The steps of a purchase after its answer, as the label road takes them and as a later load
// or start resumes them from its record: the journal and history entries, the members set
// shipped in the service, the print. Each step is on disk before the next begins, and the
// record goes only when every step is done.
#include "client/Alive.h"
#include "store/Log.h"
#include "store/PurchaseRules.h"
#include "store/Store.h"
#include "store/WorkflowErrors.h"

#include <QFileInfo>
#include <algorithm>

using Step = PurchaseRecord::Step;

namespace {

bool holds(const QList<Shipment>& history, const Shipment& entry) {
    return std::any_of(history.cbegin(), history.cend(), [&entry](const Shipment& known) {
        if (known.orderId != entry.orderId) return false;
        if (entry.shippingId) return known.shippingId == entry.shippingId;
        if (!entry.labelFile.isEmpty()) return known.labelFile == entry.labelFile;
        return known.boughtAt >= entry.boughtAt;
    });
}

bool holds(const QList<JournalEntry>& journal, qint64 id) {
    return std::any_of(journal.cbegin(), journal.cend(),
                       [id](const JournalEntry& entry) { return entry.id == id; });
}

} // namespace

void Store::stampRecordedCode(qint64 ownerId) {
    if (std::optional<JournalEntry> entry = codedEntryOf(ownerId)) {
        purchases_->change(ownerId, Step::answered,
                           [&entry](PurchaseRecord& r) { r.journalEntry = std::move(*entry); });
    }
}

std::optional<JournalEntry> Store::codedEntryOf(qint64 ownerId) const {
    const PurchaseRecord* record = purchases_->of(ownerId);
    if (!record || (record->journalEntry && !record->journalEntry->code.isEmpty()))
        return std::nullopt;
    JournalEntry entry;
    if (const JournalEntry* written = journalEntryOfOwner(ownerId)) {
        // Written before the record kept its code: the journal's code is the one on paper.
        entry = *written;
    } else {
        if (record->journalEntry) {
            entry = *record->journalEntry;
        } else {
            // A record from before the entries were kept: what it knows of the parcel.
            entry.number = record->number;
            entry.recipient = record->recipient.value_or(QString());
            entry.product = record->productName.value_or(QString());
            QList<qint64> members;
            for (const PurchaseRecord::Member& member : record->members)
                members.append(member.id);
            if (!members.isEmpty()) entry.mergedIds = members;
        }
        entry.id = ownerId;
        stampPackCode(entry);
    }
    return entry;
}

QFuture<void> Store::recordEntries(qint64 ownerId) {
    const PurchaseRecord* record = purchases_->of(ownerId);
    if (!record || !record->labelExists()) return {};
    // The code goes into the record before any entry or paper carries it: a restart after a
    // failed save writes this code, never a new one.
    stampRecordedCode(ownerId);
    record = purchases_->of(ownerId);
    if (record && !record->journalWritten && record->journalEntry) {
        JournalEntry entry = *record->journalEntry;
        entry.id = ownerId;
        addJournalEntry(std::move(entry));
    }
    QFuture<void> appended;
    record = purchases_->of(ownerId);
    if (record && !record->historyWritten && !purchases_->appending(ownerId)) {
        Shipment entry = record->historyEntry();
        entry.boughtAt = record->at;
        if (!holds(history_, entry)) {
            purchases_->setAppending(ownerId, true);
            appended = addHistoryEntry(entry, [this, ownerId](bool) {
                purchases_->setAppending(ownerId, false);
                markRecorded();
            });
        }
    }
    markRecorded();
    return appended;
}

void Store::markRecorded() {
    const bool journalSaved = !unsaved_.contains(journalFileName()) && journalWrites_ == 0;
    const bool historySaved = !unsaved_.contains(historyFileName());
    const QList<qint64> owners = purchases_->all().keys();
    for (const qint64 owner : owners) {
        const PurchaseRecord* record = purchases_->of(owner);
        if (!record || !record->labelExists()) continue;
        if (!record->journalWritten && journalSaved && holds(journal_, owner))
            purchases_->change(owner, Step::journal,
                               [](PurchaseRecord& r) { r.journalWritten = true; });
        record = purchases_->of(owner);
        Shipment entry = record->historyEntry();
        entry.boughtAt = record->at;
        if (!record->historyWritten && historySaved && !purchases_->appending(owner) &&
            holds(history_, entry))
            purchases_->change(owner, Step::history,
                               [](PurchaseRecord& r) { r.historyWritten = true; });
        purchases_->removeIfDone(owner);
    }
}

QCoro::Task<QStringList> Store::shipMembers(qint64 ownerId, CancelToken token) {
    const Alive alive(this);
    const PurchaseRecord* record = purchases_->of(ownerId);
    if (!record) co_return QStringList{};
    const QList<qint64> open = record->toShip;
    QHash<qint64, QString> numbers;
    for (const PurchaseRecord::Member& member : record->members)
        numbers.insert(member.id, member.number);
    QStringList failed;
    for (const qint64 id : open) {
        std::optional<QString> failure;
        try {
            co_await api_->setOrderState(id, 4, creds_, token);
        } catch (const std::exception& error) {
            failure = userMessage(error);
        } catch (...) {
            failure = QStringLiteral("Unbekannter Fehler");
        }
        if (!alive || token.isCancelled()) co_return failed;
        if (failure) {
            log(numbers.value(id) + QStringLiteral(": nicht auf „versendet“ gesetzt: ") + *failure);
            failed.append(numbers.value(id));
            continue;
        }
        purchases_->change(ownerId, Step::membersShipped,
                           [id](PurchaseRecord& r) { r.toShip.removeAll(id); });
    }
    purchases_->removeIfDone(ownerId);
    co_return failed;
}

void Store::purchasePrinted(qint64 ownerId) {
    const PurchaseRecord* record = purchases_->of(ownerId);
    if (!record || record->printed) return;
    // The notice that sent the seller to reprint it is done with.
    if (notices_.removeAll(record->unprintedText()) > 0) markChanged(Change::notices);
    purchases_->change(ownerId, Step::printed, [](PurchaseRecord& r) { r.printed = true; });
    purchases_->removeIfDone(ownerId);
    updateLabelTrouble();
}

std::optional<QString> Store::unnamedLabelFile(const PurchaseRecord& record) const {
    if (record.shippingId) {
        const QString name = Shipment::labelName(record.orderId, record.shippingId);
        if (labelNames_.contains(name)) return name;
    }
    // The newest "<owner>-…" file written since the purchase was sent that no earlier
    // purchase's history entry names: a run that ended before the record named it (its own
    // history line may have been written already).
    QSet<QString> named;
    for (const Shipment& entry : history_) {
        const bool ours = entry.orderId == record.orderId && entry.boughtAt >= record.at;
        if (!entry.labelFile.isEmpty() && !ours) named.insert(entry.labelFile);
    }
    const QString prefix = QString::number(record.orderId) + u'-';
    std::optional<QString> newest;
    QDateTime newestAt;
    for (const QString& name : labelNames_) {
        if (!name.startsWith(prefix) || named.contains(name)) continue;
        const QDateTime at = QFileInfo(labelsFolder() + u'/' + name).lastModified().toUTC();
        if (!at.isValid() || at < record.at.addSecs(-1)) continue;
        if (!newest || at > newestAt) {
            newest = name;
            newestAt = at;
        }
    }
    return newest;
}

QCoro::Task<void> Store::settlePurchases(CancelToken token) {
    const Alive alive(this);
    // A purchase, a check or another settling under way ends first.
    const auto turn = co_await purchaseTurns_.takeTurn();
    if (!alive || token.isCancelled()) co_return;
    QList<qint64> owners = purchases_->all().keys();
    std::sort(owners.begin(), owners.end());

    // A label known to be bought reaches the journal and the history; one stored here but
    // never printed is told.
    for (const qint64 owner : std::as_const(owners)) {
        const PurchaseRecord* record = purchases_->of(owner);
        if (!record || purchases_->inFlight(owner)) continue;
        // A run that ended right after writing the label's file, before its record named it
        // (or before its answer was on disk): the file is its label.
        if (!record->labelFile && !record->found && (record->answered || record->unclear())) {
            if (const auto name = unnamedLabelFile(*record)) {
                purchases_->change(owner, Step::labelFile, [&name](PurchaseRecord& r) {
                    r.answered = true;
                    r.labelFile = *name;
                });
            }
        }
        record = purchases_->of(owner);
        if (!record || !record->labelExists()) continue;
        recordEntries(owner);
        record = purchases_->of(owner);
        if (record && record->awaitsReprint()) {
            // Waits for its reprint, also where the load took it for a label of the service.
            for (const qint64 id : record->orderIds()) {
                if (printed_.remove(id)) markChanged(Change::orders);
            }
            if (purchases_->firstTold(owner)) addNotice(record->unprintedText());
        }
    }

    // A parcel whose label is printed and now recorded is done, also before the next load
    // looks it up in the history.
    bool donePrinting = false;
    for (const PurchaseRecord& record : purchases_->all()) {
        if (!record.labelFile || !record.printed) continue;
        for (const qint64 id : record.orderIds()) {
            if (printed_.contains(id)) continue;
            printed_.insert(id);
            donePrinting = true;
        }
    }
    if (donePrinting) markChanged(Change::orders);

    // An unclear purchase is settled by a shipment that any of its orders did not have: an
    // order still loaded shows its shipments, one that left the open orders is asked for.
    // Orders and records are looked up by id after every request.
    for (const qint64 owner : std::as_const(owners)) {
        const PurchaseRecord* record = purchases_->of(owner);
        if (!record || !record->unclear() || purchases_->inFlight(owner)) continue;
        const QList<qint64> ids = record->orderIds();
        record = nullptr;
        for (const qint64 id : ids) {
            QList<OrderShipment> shipments;
            if (const std::optional<Order> order = loadedOrder(id)) {
                shipments = order->shipments;
            } else {
                std::optional<QString> failure;
                try {
                    shipments = Order(co_await api_->order(id, creds_, token)).shipments;
                } catch (const Cancelled&) {
                    co_return;
                } catch (const std::exception& error) {
                    failure = userMessage(error);
                }
                if (!alive || token.isCancelled()) co_return;
                if (failure) {
                    if (const PurchaseRecord* asked = purchases_->of(owner))
                        log(asked->orderName() +
                            QStringLiteral(": Billbee konnte nicht gefragt werden, ob das Label "
                                           "gekauft wurde: ") +
                            *failure);
                    continue;
                }
            }
            record = purchases_->of(owner);
            if (!record || !record->unclear() || purchases_->inFlight(owner)) break;
            const auto label = PurchaseRules::foundLabel(*record, id, shipments);
            record = nullptr;
            // Without a new shipment the purchase stays unclear: a parcel that holds one of
            // its orders asks again before a purchase.
            if (!label) continue;
            recordFoundLabel(owner, *label);
            break;
        }
    }

    // Members of a bought parcel not yet set shipped: tried again until it works.
    for (const qint64 owner : std::as_const(owners)) {
        const PurchaseRecord* record = purchases_->of(owner);
        if (!record || purchases_->inFlight(owner) || !record->labelExists() ||
            record->toShip.isEmpty())
            continue;
        const QString name = record->orderName();
        record = nullptr;
        const QStringList failed = co_await shipMembers(owner, token);
        if (!alive || token.isCancelled()) co_return;
        if (!failed.isEmpty())
            addNotice(name + QStringLiteral(": Nicht auf „versendet“ gesetzt: ") +
                      failed.join(QStringLiteral(", ")) +
                      QStringLiteral(" – wird beim nächsten Laden erneut versucht."));
    }
    updateLabelTrouble();
}

std::optional<Order> Store::loadedOrder(qint64 id) const {
    for (const Order& order : orders_) {
        if (order.id == id) return order;
    }
    return std::nullopt;
}
