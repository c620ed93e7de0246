// Return on a parcel: buy the label (or take the one stored), print it, then set the parcel's
// other orders shipped.
//
// A label once bought is never bought again: the parcel is marked as printed as soon as a
// label file is known, a printed parcel without its file is refused, and from the moment the
// purchase answers until the journal and history hold it nothing here waits, so no reload
// can see half a purchase.
#include "client/Alive.h"
#include "store/DataFiles.h"
#include "store/Log.h"
#include "store/ParcelNames.h"
#include "store/PurchaseRoad.h"
#include "store/WorkflowErrors.h"

#include <QFileInfo>

namespace {

const QString noPrinter =
    QStringLiteral("Kein Drucker eingerichtet. Bitte unter Einstellungen → Drucker auswählen.");
const QString boughtPrefix = QStringLiteral("Label ist gekauft und gespeichert, aber: ");

// The pack code a label of the record carries; empty while it has none.
QString recordedCode(const PurchaseRecord& record) {
    return record.journalEntry ? record.journalEntry->code : QString();
}

} // namespace

QCoro::Task<void> PurchaseRoad::takeParcel(qint64 parcelId, QList<qint64> orderIds,
                                           QList<qint64> shownBefore) {
    const Alive alive(this);
    buying_ = QSet<qint64>(orderIds.cbegin(), orderIds.cend());
    const std::optional<qint64> membersToShip = co_await printInTurn(parcelId, shownBefore);
    if (!alive) co_return;
    buying_.clear();
    window_.printEnded();
    // The paid label is printed; the parcel's other orders are set shipped after it, while
    // the seller may already buy the next parcel's label.
    if (membersToShip && !closing_.isCancelled()) co_await shipMembersAfterPrint(*membersToShip);
}

QCoro::Task<std::optional<qint64>> PurchaseRoad::printInTurn(qint64 parcelId,
                                                             QList<qint64> shownBefore) {
    const Alive alive(this);
    // One act on the purchase records at a time: a settling after a load ends first.
    const auto turn = co_await turns_.takeTurn();
    if (!alive) co_return std::nullopt;
    co_return co_await labelRoad(parcelId, shownBefore);
}

QStringList PurchaseRoad::membersBeingShipped() const {
    QStringList numbers;
    for (const QList<PurchaseRecord::Member>& members : shipping_) {
        for (const PurchaseRecord::Member& member : members)
            numbers.append(member.number);
    }
    return numbers;
}

QCoro::Task<void> PurchaseRoad::waitForMembers(qint64 orderId) {
    const Alive alive(this);
    const auto shipsIt = [this, orderId] {
        for (const QList<PurchaseRecord::Member>& members : std::as_const(shipping_)) {
            for (const PurchaseRecord::Member& member : members) {
                if (member.id == orderId) return true;
            }
        }
        return false;
    };
    if (!shipsIt()) co_return;
    // The members' updates take their turns in order; this one comes after all asked for now.
    const auto turn = co_await memberTurns_.takeTurn();
    if (!alive) co_return;
}

std::optional<QString> PurchaseRoad::storedLabelOf(qint64 parcelId) const {
    // A record's label not yet printed is the parcel's, also when no journal entry ties its
    // orders together any more.
    if (const PurchaseRecord* record = unprintedRecordOf(parcelId)) {
        if (files_.labelNames().contains(*record->labelFile))
            return files_.labelsFolder() + u'/' + *record->labelFile;
    }
    return files_.storedLabel(parcelId);
}

QCoro::Task<std::optional<qint64>> PurchaseRoad::labelRoad(qint64 parcelId,
                                                           QList<qint64> shownBefore) {
    const Alive alive(this);
    // Looked up again after the wait for the turn: a load may have replaced or settled it.
    std::optional<Order> found = window_.parcel(parcelId);
    if (!found) co_return std::nullopt;
    PurchaseRules::ReturnFacts facts = window_.returnFacts(*found);
    if (PurchaseRules::onReturn(facts) == PurchaseRules::Return::blocked) co_return std::nullopt;
    for (const qint64 id : PurchaseRecord::orderIdsOf(*found)) {
        if (!window_.changing(id)) continue;
        window_.failPrint(
            *found, std::nullopt,
            QStringLiteral("Nichts gekauft: die Bestellung wird gerade in Billbee geändert – "
                           "bitte danach erneut Return drücken."));
        co_return std::nullopt;
    }
    // What the parcel was when Return acted, for the texts; every decision after an await
    // looks the store up again.
    const Order parcel = *found;
    found.reset();
    const bool reprint = PurchaseRules::onReturn(facts) != PurchaseRules::Return::buy;

    // Demo mode records the parcel and ends.
    if (demo_) {
        const auto product = window_.product(parcel);
        if (!product) co_return std::nullopt;
        if (!reprint) journal_.add(journal_.entryFor(parcel, *product));
        QList<qint64> ids{parcelId};
        ids.append(parcel.mergedIds);
        window_.setPrinted(ids, true);
        window_.setLastCode(journal_.codeOf(parcelId));
        if (!reprint) window_.selectNext(shownBefore, parcelId);
        window_.setStatus(QStringLiteral("Demo: nichts gekauft, nichts gedruckt"), false);
        window_.sayUnsaved();
        co_return std::nullopt;
    }

    // A printer must exist, and a reprint needs its stored label: nothing is bought again.
    const PrintSettings printSettings = window_.printSettings();
    std::optional<QString> printerProblem;
    if (printSettings.printer.isEmpty()) {
        try {
            if (!co_await Printing::defaultPrinterAsync(this)) printerProblem = noPrinter;
        } catch (const std::exception& error) {
            printerProblem = userMessage(error);
        }
        if (!alive) co_return std::nullopt;
    }
    std::optional<QString> labelFile = storedLabelOf(parcelId);
    if (printerProblem) {
        window_.failPrint(parcel, labelFile, *printerProblem);
        co_return std::nullopt;
    }
    if (labelFile && QFileInfo::exists(*labelFile) && !files_.staysInLabels(*labelFile)) {
        window_.failPrint(
            parcel, labelFile,
            QStringLiteral("Die Label-Datei führt aus dem Ordner „labels“ hinaus und wird "
                           "nicht gedruckt – bitte den Datenordner prüfen."));
        co_return std::nullopt;
    }
    facts.labelStored = labelFile.has_value();
    if (PurchaseRules::onReturn(facts) == PurchaseRules::Return::labelMissing) {
        // A label known to be bought in the service says so; else the file went missing.
        window_.failPrint(parcel, labelFile,
                          labelTrouble(parcelId).value_or(
                              QStringLiteral("Das gespeicherte Label fehlt. Zur Sicherheit wird "
                                             "nichts neu gekauft – bitte in Billbee prüfen.")));
        co_return std::nullopt;
    }

    // The purchase.
    bool bought = false;
    qint64 owner = window_.labelOwner(parcelId);
    // The label of a record carries the record's code, the one its journal entry gets.
    bool ofRecord = false;
    if (const PurchaseRecord* record = unprintedRecordOf(parcelId)) {
        owner = record->orderId;
        ofRecord = true;
    }
    if (!labelFile) {
        const std::optional<qint64> boughtFor = co_await buyLabel(parcelId);
        if (!alive || closing_.isCancelled()) co_return std::nullopt;
        if (!boughtFor) {
            // A label bought but not stored here still has its other orders set shipped.
            const PurchaseRecord* record = records_->of(parcelId);
            const bool toShip = record && record->labelExists() && !record->toShip.isEmpty();
            co_return toShip ? std::optional(parcelId) : std::nullopt;
        }
        owner = *boughtFor;
        const PurchaseRecord* record = records_->of(owner);
        if (!record || !record->labelFile) co_return std::nullopt;
        labelFile = files_.labelsFolder() + u'/' + *record->labelFile;
        bought = true;
        ofRecord = true;
    }

    // A label the print service already took (the run ended before its print step was on
    // disk) is printed a second time only when Return asks again.
    if (ofRecord && !bought && sentJobs_.contains(owner) && !secondPaperAsked_.contains(owner)) {
        secondPaperAsked_.insert(owner);
        window_.failPrint(parcel, std::nullopt,
                          QStringLiteral("Label wurde schon an den Drucker geschickt (Auftrag ") +
                              QString::number(sentJobs_.value(owner)) +
                              QStringLiteral(") – bitte am Drucker nachsehen. Noch einmal Return "
                                             "druckt es ein zweites Mal."));
        co_return std::nullopt;
    }
    // A stored label of a record waits for the record on disk as a bought one does: a write
    // that failed before has left the code it will carry in memory only.
    if (ofRecord && !bought) {
        const bool written = co_await records_->write();
        if (!alive) co_return std::nullopt;
        if (!written) {
            window_.failPrint(parcel, labelFile, unsecuredText());
            co_return std::nullopt;
        }
    }

    // Print, with the pack code stamped on a copy when the seller wants it.
    window_.setStatus(QStringLiteral("Drucke …"), false);
    const PurchaseRecord* record = ofRecord ? records_->of(owner) : nullptr;
    const QString packCode = record && !recordedCode(*record).isEmpty() ? recordedCode(*record)
                                                                        : journal_.codeOf(parcelId);
    const QString jobTitle = record ? record->printJobTitle() : QString();
    record = nullptr;
    std::optional<QString> printFailure;
    try {
        co_await window_.print(*labelFile, packCode, printSettings, jobTitle);
    } catch (const std::exception& error) {
        printFailure = userMessage(error);
    }
    if (!alive) co_return std::nullopt;
    // A reprint leaves the other orders to the settling after each load.
    const bool toShip = bought && records_->of(owner) && !records_->of(owner)->toShip.isEmpty();
    if (printFailure) {
        window_.failPrint(parcel, labelFile, (bought ? boughtPrefix : QString()) + *printFailure);
        co_return toShip ? std::optional(owner) : std::nullopt;
    }

    // Printed: the parcel and its combined orders count as done.
    window_.setPrinted(PurchaseRecord::orderIdsOf(parcel), true);
    if (const PurchaseRecord* printedRecord = records_->of(owner))
        window_.setPrinted(printedRecord->orderIds(), true);
    purchasePrinted(owner);
    window_.ordersChanged();

    // Select the next parcel after a purchase or a reprint, unless the seller chose one
    // meanwhile, and say how it went.
    window_.setLastCode(packCode);
    if (window_.selection() == parcelId) window_.selectNext(shownBefore, parcelId);
    window_.setStatus(ParcelNames::recipient(parcel) + QStringLiteral(": ") +
                          (bought ? QStringLiteral("Label gekauft und gedruckt")
                                  : QStringLiteral("Nachdruck (kein neues Porto)")),
                      false);
    window_.sayUnsaved();
    co_return toShip ? std::optional(owner) : std::nullopt;
}

QCoro::Task<void> PurchaseRoad::shipMembersAfterPrint(qint64 ownerId) {
    const Alive alive(this);
    const PurchaseRecord* record = records_->of(ownerId);
    if (!record || record->toShip.isEmpty()) co_return;
    QList<PurchaseRecord::Member> waiting;
    for (const PurchaseRecord::Member& member : record->members) {
        if (record->toShip.contains(member.id)) waiting.append(member);
    }
    const QString name = record->orderName();
    record = nullptr;
    // From here until the updates end, the settling leaves the members alone and an act on
    // one of them waits; the window says which orders are still being set shipped.
    shipping_.insert(ownerId, waiting);
    emit shippingChanged();
    const auto turn = co_await memberTurns_.takeTurn();
    if (!alive) co_return;
    // The label is printed (or its failure is on screen); the status that says so stays.
    const bool printedWell = !window_.statusIsError();
    const QString printedStatus = window_.statusText();
    const QStringList failed = co_await shipMembers(ownerId, closing_);
    if (!alive) co_return;
    shipping_.remove(ownerId);
    emit shippingChanged();
    if (closing_.isCancelled() || failed.isEmpty()) co_return;
    const QString retried = QStringLiteral("Nicht auf „versendet“ gesetzt: ") +
                            failed.join(QStringLiteral(", ")) +
                            QStringLiteral(" – wird beim nächsten Laden erneut versucht.");
    // A status set meanwhile (the next parcel's purchase, a reprint, a failure) is newer than
    // this one and stays; the failure is then told as a notice.
    if (!printedWell || window_.statusText() != printedStatus) {
        window_.addNotice(name + QStringLiteral(": ") + retried);
        co_return;
    }
    // Shown with the parcel now selected, the pack code kept.
    const QString code = window_.lastCode();
    window_.showSelectedError(name + QStringLiteral(": Label gedruckt. ") + retried);
    window_.setLastCode(code);
    window_.sayUnsaved();
}

bool PurchaseRoad::buying() const {
    const auto& all = records_->all();
    return std::any_of(all.cbegin(), all.cend(), [this](const PurchaseRecord& record) {
        return records_->inFlight(record.orderId);
    });
}

QCoro::Task<void> PurchaseRoad::turnsEnded() {
    const auto turn = co_await turns_.takeTurn();
}

QString PurchaseRoad::unsecuredText() const {
    const QString why = files_.data().lastError(PurchaseRecord::fileName());
    return QStringLiteral("Label ist gekauft und gespeichert, aber nicht gedruckt: der Kauf "
                          "konnte nicht gesichert werden") +
           (why.isEmpty() ? QString() : QStringLiteral(" (") + why + u')') +
           QStringLiteral(" – bitte den Datenordner prüfen und erneut Return drücken.");
}

QString PurchaseRoad::unprintedNotice(const PurchaseRecord& record) const {
    const auto job = sentJobs_.constFind(record.orderId);
    if (job == sentJobs_.cend()) return record.unprintedText();
    return record.orderName() + QStringLiteral(": Label wurde an den Drucker geschickt (Auftrag ") +
           QString::number(*job) +
           QStringLiteral("), aber nicht als gedruckt vermerkt – bitte am Drucker nachsehen. "
                          "Fehlt es: das Paket unter „Braucht deine Hilfe“ wählen und zweimal "
                          "Return drücken. Es wird nichts neu gekauft.");
}

void PurchaseRoad::purchasePrinted(qint64 ownerId) {
    const PurchaseRecord* record = records_->of(ownerId);
    if (!record || record->printed) return;
    // The notice that sent the seller to reprint it is done with.
    window_.dropNotice(unprintedNotice(*record));
    sentJobs_.remove(ownerId);
    secondPaperAsked_.remove(ownerId);
    records_->change(ownerId, PurchaseRecord::Step::printed,
                     [](PurchaseRecord& r) { r.printed = true; });
    records_->removeIfDone(ownerId);
    updateLabelTrouble();
}

namespace {

// The record of a label given up for its order's cancel, among those holding the orders.
std::optional<qint64> givenUpOwner(const PurchaseRecords& records, const QList<qint64>& orderIds) {
    for (const PurchaseRecord& record : records.covering(orderIds)) {
        if (record.labelExists() && record.cancelled && !record.printed) return record.orderId;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<bool> PurchaseRoad::giveUpLabel(QList<qint64> orderIds) {
    const PurchaseRecord* record = boughtUnprinted(orderIds);
    if (!record) co_return true;
    const qint64 ownerId = record->orderId;
    record = nullptr;
    records_->setCancelling(ownerId, true);
    QCoro::Task<bool> write = records_->change(ownerId, PurchaseRecord::Step::printed,
                                               [](PurchaseRecord& r) { r.cancelled = true; });
    updateLabelTrouble();
    window_.ordersChanged();
    co_return co_await std::move(write);
}

QCoro::Task<void> PurchaseRoad::labelKept(QList<qint64> orderIds) {
    const std::optional<qint64> ownerId = givenUpOwner(*records_, orderIds);
    if (!ownerId) co_return;
    records_->setCancelling(*ownerId, false);
    QCoro::Task<bool> write = records_->change(*ownerId, PurchaseRecord::Step::printed,
                                               [](PurchaseRecord& r) { r.cancelled = false; });
    updateLabelTrouble();
    window_.ordersChanged();
    if (!co_await std::move(write))
        log(QStringLiteral("Label nach gescheitertem Storno wieder druckbereit, aber nicht "
                           "gesichert"));
}

QCoro::Task<void> PurchaseRoad::orderCancelled(QList<qint64> orderIds) {
    const Alive alive(this);
    const std::optional<qint64> owner = givenUpOwner(*records_, orderIds);
    if (!owner) co_return;
    const qint64 ownerId = *owner;
    const PurchaseRecord* record = records_->of(ownerId);
    window_.dropNotice(unprintedNotice(*record));
    window_.addNotice(record->orderName() +
                      QStringLiteral(": Bestellung storniert – das Label ist gekauft und wird "
                                     "hier nicht gedruckt. Bitte das Label in Billbee stornieren, "
                                     "damit das Porto erstattet wird."));
    record = nullptr;
    sentJobs_.remove(ownerId);
    secondPaperAsked_.remove(ownerId);
    // Nobody ships the members of a cancelled order's parcel.
    QCoro::Task<bool> write = records_->change(ownerId, PurchaseRecord::Step::printed,
                                               [](PurchaseRecord& r) { r.toShip.clear(); });
    updateLabelTrouble();
    window_.ordersChanged();
    const bool written = co_await std::move(write);
    if (!alive) co_return;
    if (!written) log(QStringLiteral("Storno eines gekauften Labels nicht gesichert"));
    records_->setCancelling(ownerId, false);
    if (records_->removeIfDone(ownerId)) window_.ordersChanged();
}
