// The steps of a purchase after its answer, as Return takes them and as a later load or start
// resumes them from its record: the journal and history entries, the members set shipped in
// the service, the notices. Each step is on disk before the next begins, and the record goes
// only when every step is done.
#include "client/Alive.h"
#include "store/Log.h"
#include "store/PurchaseRoad.h"
#include "store/PurchaseRules.h"
#include "store/WorkflowErrors.h"

#include <QFileInfo>
#include <algorithm>

using Step = PurchaseRecord::Step;

void PurchaseRoad::stampRecordedCode(qint64 ownerId) {
    if (std::optional<JournalEntry> entry = codedEntryOf(ownerId)) {
        records_->change(ownerId, Step::answered,
                         [&entry](PurchaseRecord& r) { r.journalEntry = std::move(*entry); });
    }
}

std::optional<JournalEntry> PurchaseRoad::codedEntryOf(qint64 ownerId) const {
    const PurchaseRecord* record = records_->of(ownerId);
    if (!record || (record->journalEntry && !record->journalEntry->code.isEmpty()))
        return std::nullopt;
    JournalEntry entry;
    if (const std::optional<JournalEntry> written = journal_.entryOf(ownerId)) {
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
        journal_.stamp(entry);
    }
    return entry;
}

QFuture<void> PurchaseRoad::recordEntries(qint64 ownerId) {
    const PurchaseRecord* record = records_->of(ownerId);
    if (!record || !record->labelExists()) return {};
    // The code goes into the record before any entry or paper carries it: a restart after a
    // failed save writes this code, never a new one.
    stampRecordedCode(ownerId);
    record = records_->of(ownerId);
    if (record && !record->journalWritten && record->journalEntry) {
        JournalEntry entry = *record->journalEntry;
        entry.id = ownerId;
        journal_.add(std::move(entry));
    }
    QFuture<void> appended;
    record = records_->of(ownerId);
    if (record && !record->historyWritten && !records_->appending(ownerId)) {
        Shipment entry = record->historyEntry();
        entry.boughtAt = record->at;
        if (!history_.holds(entry)) {
            records_->setAppending(ownerId, true);
            appended = history_.append(entry, [this, ownerId](bool) {
                records_->setAppending(ownerId, false);
                markRecorded();
            });
        }
    }
    markRecorded();
    return appended;
}

void PurchaseRoad::markRecorded() {
    const bool journalSaved = journal_.saved();
    const bool historySaved = history_.saved();
    const QList<qint64> owners = records_->all().keys();
    for (const qint64 owner : owners) {
        const PurchaseRecord* record = records_->of(owner);
        if (!record || !record->labelExists()) continue;
        if (!record->journalWritten && journalSaved && journal_.entryOf(owner))
            records_->change(owner, Step::journal,
                             [](PurchaseRecord& r) { r.journalWritten = true; });
        record = records_->of(owner);
        Shipment entry = record->historyEntry();
        entry.boughtAt = record->at;
        if (!record->historyWritten && historySaved && !records_->appending(owner) &&
            history_.holds(entry))
            records_->change(owner, Step::history,
                             [](PurchaseRecord& r) { r.historyWritten = true; });
        records_->removeIfDone(owner);
    }
}

QCoro::Task<QStringList> PurchaseRoad::shipMembers(qint64 ownerId, CancelToken token) {
    const Alive alive(this);
    const PurchaseRecord* record = records_->of(ownerId);
    if (!record) co_return QStringList{};
    const QList<qint64> open = record->toShip;
    QHash<qint64, QString> numbers;
    for (const PurchaseRecord::Member& member : record->members)
        numbers.insert(member.id, member.number);
    QStringList failed;
    for (const qint64 id : open) {
        std::optional<QString> failure;
        try {
            co_await service_.setOrderState(id, 4, token);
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
        records_->change(ownerId, Step::membersShipped,
                         [id](PurchaseRecord& r) { r.toShip.removeAll(id); });
    }
    records_->removeIfDone(ownerId);
    co_return failed;
}

std::optional<QString> PurchaseRoad::unnamedLabelFile(const PurchaseRecord& record) const {
    const QSet<QString> labelNames = files_.labelNames();
    if (record.shippingId) {
        const QString name = Shipment::labelName(record.orderId, record.shippingId);
        if (labelNames.contains(name)) return name;
    }
    // The newest "<owner>-…" file written since the purchase was sent that no earlier
    // purchase's history entry names: a run that ended before the record named it (its own
    // history line may have been written already).
    const QSet<QString> named = history_.labelsNamedBesides(record.orderId, record.at);
    const QString prefix = QString::number(record.orderId) + u'-';
    std::optional<QString> newest;
    QDateTime newestAt;
    for (const QString& name : labelNames) {
        if (!name.startsWith(prefix) || named.contains(name)) continue;
        const QDateTime at = QFileInfo(files_.labelsFolder() + u'/' + name).lastModified().toUTC();
        if (!at.isValid() || at < record.at.addSecs(-1)) continue;
        if (!newest || at > newestAt) {
            newest = name;
            newestAt = at;
        }
    }
    return newest;
}

void PurchaseRoad::cancelUnconfirmed(qint64 ownerId) {
    const PurchaseRecord* record = records_->of(ownerId);
    if (!record) return;
    if (records_->firstTold(ownerId))
        window_.addNotice(
            record->orderName() +
            QStringLiteral(": Stornieren nicht bestätigt – das Label ist gekauft und "
                           "wird hier nicht gedruckt. Bitte in Billbee prüfen, ob die "
                           "Bestellung storniert ist, und das Label dort "
                           "stornieren."));
    record = nullptr;
    // Nobody ships the members of a parcel whose order may be cancelled.
    records_->change(ownerId, Step::printed, [](PurchaseRecord& r) { r.toShip.clear(); });
}

QCoro::Task<void> PurchaseRoad::settle(CancelToken token) {
    const Alive alive(this);
    // A purchase, a check or another settling under way ends first.
    const auto turn = co_await turns_.takeTurn();
    if (!alive || token.isCancelled()) co_return;
    QList<qint64> owners = records_->all().keys();
    std::sort(owners.begin(), owners.end());

    // Each record takes the steps PurchaseRules names for it; those that need no request come
    // first, for every record: a label known to be bought reaches the journal and the history,
    // one stored here but never printed is told.
    QList<qint64> toTell;
    for (const qint64 owner : std::as_const(owners)) {
        const PurchaseRecord* record = records_->of(owner);
        if (!record || records_->inFlight(owner)) continue;
        // A run that ended right after writing the label's file, before its record named it
        // (or before its answer was on disk): the file is its label.
        if (!record->labelFile && !record->found && (record->answered || record->unclear())) {
            if (const auto name = unnamedLabelFile(*record)) {
                records_->change(owner, Step::labelFile, [&name](PurchaseRecord& r) {
                    r.answered = true;
                    r.labelFile = *name;
                });
            }
        }
        record = records_->of(owner);
        if (!record) continue;
        const QList<Step> steps = PurchaseRules::stepsLeft(*record);
        if (steps.contains(Step::noted)) continue;
        if (steps.contains(Step::journal) || steps.contains(Step::history)) recordEntries(owner);
        record = records_->of(owner);
        if (!record) continue;
        if (steps.contains(Step::printed) && record->awaitsReprint()) {
            // Waits for its reprint, also where the load took it for a label of the service.
            window_.setPrinted(record->orderIds(), false);
            if (!records_->told(owner)) toTell.append(owner);
        }
        if (record->cancelled && !records_->cancelling(owner)) cancelUnconfirmed(owner);
        if (steps.isEmpty()) records_->removeIfDone(owner);
    }
    // A run that ended right after sending the label to the printer left its job in the print
    // service: the notice names it, and Return asks before a second paper.
    for (const qint64 owner : std::as_const(toTell)) {
        const PurchaseRecord* record = records_->of(owner);
        if (!record || !record->awaitsReprint()) continue;
        const QString title = record->printJobTitle();
        const QDateTime since = record->at;
        record = nullptr;
        const std::optional<int> job = co_await window_.labelJob(title, since);
        if (!alive || token.isCancelled()) co_return;
        record = records_->of(owner);
        if (!record || !record->awaitsReprint() || !records_->firstTold(owner)) continue;
        if (job) sentJobs_.insert(owner, *job);
        window_.addNotice(unprintedNotice(*record));
    }

    // A parcel whose label is printed and now recorded is done, also before the next load
    // looks it up in the history.
    for (const PurchaseRecord& record : records_->all()) {
        if (PurchaseRules::standing(record, false) == PurchaseRules::Standing::printed)
            window_.setPrinted(record.orderIds(), true);
    }

    // An unclear purchase is settled by a shipment that any of its orders did not have: an
    // order still loaded shows its shipments, one that left the open orders is asked for.
    // Orders and records are looked up by id after every request.
    for (const qint64 owner : std::as_const(owners)) {
        const PurchaseRecord* record = records_->of(owner);
        if (!record || records_->inFlight(owner) || PurchaseRules::nextStep(*record) != Step::noted)
            continue;
        const QList<qint64> ids = record->orderIds();
        record = nullptr;
        for (const qint64 id : ids) {
            QList<OrderShipment> shipments;
            if (const std::optional<Order> order = window_.loadedOrder(id)) {
                shipments = order->shipments;
            } else {
                std::optional<QString> failure;
                try {
                    shipments = Order(co_await service_.order(id, token)).shipments;
                } catch (const Cancelled&) {
                    co_return;
                } catch (const std::exception& error) {
                    failure = userMessage(error);
                }
                if (!alive || token.isCancelled()) co_return;
                if (failure) {
                    if (const PurchaseRecord* asked = records_->of(owner))
                        log(asked->orderName() +
                            QStringLiteral(": Billbee konnte nicht gefragt werden, ob das Label "
                                           "gekauft wurde: ") +
                            *failure);
                    continue;
                }
            }
            record = records_->of(owner);
            if (!record || records_->inFlight(owner) ||
                PurchaseRules::nextStep(*record) != Step::noted)
                break;
            const auto label = PurchaseRules::foundLabel(*record, id, shipments);
            record = nullptr;
            // Without a new shipment the purchase stays unclear: a parcel that holds one of
            // its orders asks again before a purchase.
            if (!label) continue;
            recordFoundLabel(owner, *label);
            break;
        }
    }

    // Members of a bought parcel not yet set shipped, also of one whose label a request above
    // found: tried again until it works. A cancelled order's parcel has none to ship.
    for (const qint64 owner : std::as_const(owners)) {
        const PurchaseRecord* record = records_->of(owner);
        if (!record || records_->inFlight(owner) || shipping_.contains(owner) ||
            !PurchaseRules::stepsLeft(*record).contains(Step::membersShipped))
            continue;
        const QString name = record->orderName();
        record = nullptr;
        const QStringList failed = co_await shipMembers(owner, token);
        if (!alive || token.isCancelled()) co_return;
        if (!failed.isEmpty())
            window_.addNotice(name + QStringLiteral(": Nicht auf „versendet“ gesetzt: ") +
                              failed.join(QStringLiteral(", ")) +
                              QStringLiteral(" – wird beim nächsten Laden erneut versucht."));
    }
    updateLabelTrouble();
}
