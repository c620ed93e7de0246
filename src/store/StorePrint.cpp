// The one-key road of a parcel: buy the label, store it, record it, print it.
//
// A label once bought is never bought again: the parcel is marked as printed as soon as a
// label file is known, a printed parcel without its file is refused, and from the moment the
// purchase answers until the journal and history hold it nothing here waits, so no reload
// can see half a purchase.
#include "client/Alive.h"
#include "model/SafeFile.h"
#include "printing/PackList.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Log.h"
#include "store/ParcelNames.h"
#include "store/PurchaseRules.h"
#include "store/Store.h"
#include "store/WorkflowErrors.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <sys/stat.h>

namespace {

const QString noPrinter =
    QStringLiteral("Kein Drucker eingerichtet. Bitte unter Einstellungen → Drucker auswählen.");
const QString boughtPrefix = QStringLiteral("Label ist gekauft und gespeichert, aber: ");
const QString printFile = QStringLiteral("_druck.pdf");

// The parcel to select after one just printed: the first ready one after it in the order the
// queue showed when its Return was pressed, wrapping round once; the queue as it is now.
std::optional<qint64> nextSelection(const QList<qint64>& shownBefore, const QList<Order>& ready,
                                    qint64 parcelId) {
    if (ready.isEmpty()) return std::nullopt;
    QSet<qint64> readyNow;
    for (const Order& order : ready)
        readyNow.insert(order.id);
    const qsizetype at = shownBefore.indexOf(parcelId);
    if (at >= 0) {
        for (qsizetype i = 1; i < shownBefore.size(); ++i) {
            const qint64 id = shownBefore[(at + i) % shownBefore.size()];
            if (id != parcelId && readyNow.contains(id)) return id;
        }
    }
    for (const Order& order : ready) {
        if (order.id != parcelId) return order.id;
    }
    return std::nullopt;
}

QString parcelName(const Order& parcel) {
    return ParcelNames::of(parcel);
}

// The code of the parcel's own journal entry; "" when it has none.
QString packCodeOf(const QList<JournalEntry>& journal, qint64 parcelId) {
    for (const JournalEntry& entry : journal) {
        if (entry.id == parcelId) return entry.code;
    }
    return QString();
}

QString orDash(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("–");
}

// A paid label that the labels folder did not take: kept in the application's own print
// folder (only this user may enter it), so that the seller can still find it. Where it lies.
std::optional<QString> keepLabelAside(const QString& name, const QByteArray& pdf) {
    const QString folder = Printing::printFolder();
    if (folder.isEmpty()) {
        log(QStringLiteral("Label-PDF nirgends abgelegt: kein privater Druckordner"));
        return std::nullopt;
    }
    const QString aside = folder + u'/' + name;
    if (const auto error = SafeFile::write(aside, pdf)) {
        log(QStringLiteral("Label-PDF auch nicht in ") + aside + QStringLiteral(" abgelegt: ") +
            *error);
        return std::nullopt;
    }
    ::chmod(SafeFile::encodeName(aside).constData(), 0600);
    log(QStringLiteral("Label-PDF ersatzweise abgelegt: ") + aside);
    return aside;
}

} // namespace

PrintSettings Store::labelPrintSettings() const {
    return PrintSettings::from(*settings_);
}

QCoro::Task<void> Store::printLabel(QString labelFile, QString packCode, PrintSettings settings) {
    const Alive alive(this);
    const auto turn = co_await labelPrintTurns_.takeTurn();
    if (!alive) co_return;
    QString file = labelFile;
    if (!packCode.isEmpty() && settings_->get(SettingsKeys::labelCode)) {
        file = labelsFolder() + u'/' + printFile;
        // Stamping reads, changes and writes (synced) a PDF: off the window's thread. One print
        // at a time, so the copy's one name is never written twice at once. The label still
        // goes to the printer when the store closes meanwhile.
        QFuture<std::optional<QString>> stamped =
            QtConcurrent::run([labelFile, packCode, file]() -> std::optional<QString> {
                try {
                    Printing::stamped(labelFile, packCode, file);
                    return std::nullopt;
                } catch (const std::exception& error) {
                    return userMessage(error);
                }
            });
        const std::optional<QString> failure = co_await stamped;
        if (failure) throw AppError(*failure);
    }
    co_await Printing::printAsync(file, settings);
}

bool Store::boughtHere(qint64 parcelId) const {
    if (demo_) return false;
    return lastHistoryEntry(labelOwner(parcelId)) != nullptr;
}

void Store::setParcelError(const Order& parcel, const QString& text) {
    status_ = parcelName(parcel) + QStringLiteral(": ") + text;
    statusIsError_ = true;
    statusParcel_ = selection_;
    lastCode_.clear();
    markChanged();
}

void Store::failPrint(const Order& parcel, const std::optional<QString>& labelFile,
                      const QString& text) {
    if (labelFile) printed_.insert(parcel.id);
    const QString unsaved = unsavedNote();
    setParcelError(parcel, unsaved.isEmpty() ? text : text + u' ' + unsaved);
    statusParcel_ = parcel.id;
    log(QStringLiteral("Fehler bei ") + parcelName(parcel) + QStringLiteral(": ") + text);
    isPrinting_ = false;
    markChanged();
}

void Store::sayUnsaved() {
    const QString unsaved = unsavedNote();
    if (unsaved.isEmpty()) return;
    // The code stays on screen for the parcel; the seller must still learn that its record is
    // not on disk. A note said before is replaced (a rewrite of the history fails after the
    // print).
    QString kept = statusIsError_ ? status_ : QString();
    const qsizetype earlier = kept.indexOf(QStringLiteral("Nicht gespeichert: "));
    if (earlier >= 0) kept = kept.left(earlier).trimmed();
    status_ = (kept.isEmpty() ? QString() : kept + u' ') + unsaved;
    statusIsError_ = true;
}

QCoro::Task<void> Store::printCurrent() {
    const Alive alive(this);
    // The Return is meant for the parcel shown when it was pressed.
    const std::optional<qint64> pressedOn = selection_;
    // Whether a parcel was bought here already is looked up in the history: a key pressed
    // in the first moments after start waits for it to arrive.
    if (!historyArrived_) {
        if (!isPrinting_) setStatus(QStringLiteral("Historie wird noch gelesen …"), false);
        co_await historyReady();
        if (!alive) co_return;
        if (status_ == QStringLiteral("Historie wird noch gelesen …")) setStatus(QString(), false);
        // The seller chose another parcel meanwhile: that one was never asked for.
        if (selection_ != pressedOn) co_return;
    }
    // Guards: nothing changes and nothing is said.
    const std::optional<Order> current = this->current();
    if (!current || isPrinting_ || isEditing_ || page_ != Page::orders) co_return;
    if (!mayTakeRoad(*current)) co_return;
    const qint64 parcelId = current->id;
    QList<qint64> shownBefore;
    for (const Order& order : ready())
        shownBefore.append(order.id);

    // From here on a second call ends at the guards.
    isPrinting_ = true;
    lastCode_.clear();
    const QList<qint64> parcelIds = PurchaseRecord::orderIdsOf(*current);
    buying_ = QSet<qint64>(parcelIds.cbegin(), parcelIds.cend());
    markChanged();
    std::optional<qint64> membersToShip;
    {
        // One act on the purchase records at a time: a settling after a load ends first.
        const auto turn = co_await purchaseTurns_.takeTurn();
        if (!alive) co_return;
        membersToShip = co_await labelRoad(parcelId, shownBefore);
        if (!alive) co_return;
        buying_.clear();
        isPrinting_ = false;
        markChanged();
        // A reload asked for meanwhile loads now; its settling waits for this turn.
        runWaitingReload();
        // The paid label is printed; the parcel's other orders are set shipped after it.
        if (membersToShip && !closing_.isCancelled())
            co_await shipMembersAfterPrint(*membersToShip);
    }
}

std::optional<QString> Store::changeRefused(qint64 orderId) const {
    if (!buying_.contains(orderId)) return std::nullopt;
    return QStringLiteral("Das Label dieses Pakets wird gerade gekauft – bitte warten, bis es "
                          "gedruckt ist.");
}

bool Store::mayTakeRoad(const Order& parcel) const {
    // A history entry of a label bought here counts as printed, also after a reload that
    // found no file for it: such a parcel is refused below, never bought again.
    const bool reprint =
        printed_.contains(parcel.id) || boughtHere(parcel.id) || unprintedRecordOf(parcel.id);
    return reprint || overrides_.contains(parcel.id) || blockReasons(parcel).isEmpty();
}

const PurchaseRecord* Store::unprintedRecordOf(qint64 parcelId) const {
    const QList<qint64> ids = parcelOrderIds(parcelId);
    for (const PurchaseRecord& record : purchases_->covering(ids)) {
        if (record.awaitsReprint() && !purchases_->inFlight(record.orderId))
            return purchases_->of(record.orderId);
    }
    return nullptr;
}

QList<qint64> Store::parcelOrderIds(qint64 parcelId) const {
    const std::optional<Order> parcel = parcelById(parcelId);
    return parcel ? PurchaseRecord::orderIdsOf(*parcel) : QList<qint64>{parcelId};
}

std::optional<QString> Store::storedLabelOf(qint64 parcelId) const {
    // A record's label not yet printed is the parcel's, also when no journal entry ties its
    // orders together any more.
    if (const PurchaseRecord* record = unprintedRecordOf(parcelId)) {
        if (labelNames_.contains(*record->labelFile))
            return labelsFolder() + u'/' + *record->labelFile;
    }
    return labelFile(labelOwner(parcelId));
}

QCoro::Task<std::optional<qint64>> Store::labelRoad(qint64 parcelId, QList<qint64> shownBefore) {
    const Alive alive(this);
    // Looked up again after the wait for the turn: a load may have replaced or settled it.
    std::optional<Order> found = parcelById(parcelId);
    if (!found || !mayTakeRoad(*found)) co_return std::nullopt;
    for (const qint64 id : PurchaseRecord::orderIdsOf(*found)) {
        if (!changing_.contains(id)) continue;
        failPrint(*found, std::nullopt,
                  QStringLiteral("Nichts gekauft: die Bestellung wird gerade in Billbee geändert – "
                                 "bitte danach erneut Return drücken."));
        co_return std::nullopt;
    }
    // What the parcel was when Return acted, for the texts; every decision after an await
    // looks the store up again.
    const Order parcel = *found;
    found.reset();
    const bool reprint = printed_.contains(parcelId) || boughtHere(parcelId) ||
                         unprintedRecordOf(parcelId) != nullptr;

    // Demo mode records the parcel and ends.
    if (demo_) {
        const auto product = selectedProduct(parcel);
        if (!product) co_return std::nullopt;
        if (!reprint) addJournal(parcel, *product);
        printed_.insert(parcelId);
        for (const qint64 id : parcel.mergedIds)
            printed_.insert(id);
        lastCode_ = packCodeOf(journal_, parcelId);
        if (!reprint) {
            if (const auto next = nextSelection(shownBefore, ready(), parcelId)) autoSelect(next);
        }
        setStatus(QStringLiteral("Demo: nichts gekauft, nichts gedruckt"), false);
        sayUnsaved();
        co_return std::nullopt;
    }

    // A printer must exist, and a reprint needs its stored label: nothing is bought again.
    const PrintSettings printSettings = labelPrintSettings();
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
        failPrint(parcel, labelFile, *printerProblem);
        co_return std::nullopt;
    }
    if (labelFile && QFileInfo::exists(*labelFile) && !staysInLabels(*labelFile)) {
        failPrint(parcel, labelFile,
                  QStringLiteral("Die Label-Datei führt aus dem Ordner „labels“ hinaus und wird "
                                 "nicht gedruckt – bitte den Datenordner prüfen."));
        co_return std::nullopt;
    }
    if (reprint && !labelFile) {
        // A label known to be bought in the service says so; else the file went missing.
        failPrint(parcel, labelFile,
                  labelTrouble(parcelId).value_or(
                      QStringLiteral("Das gespeicherte Label fehlt. Zur Sicherheit wird "
                                     "nichts neu gekauft – bitte in Billbee prüfen.")));
        co_return std::nullopt;
    }

    // The purchase.
    bool bought = false;
    qint64 owner = labelOwner(parcelId);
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
            const PurchaseRecord* record = purchases_->of(parcelId);
            const bool toShip = record && record->labelExists() && !record->toShip.isEmpty();
            co_return toShip ? std::optional(parcelId) : std::nullopt;
        }
        owner = *boughtFor;
        const PurchaseRecord* record = purchases_->of(owner);
        if (!record || !record->labelFile) co_return std::nullopt;
        labelFile = labelsFolder() + u'/' + *record->labelFile;
        bought = true;
        ofRecord = true;
    }

    // Print, with the pack code stamped on a copy when the seller wants it.
    setStatus(QStringLiteral("Drucke …"), false);
    const PurchaseRecord* record = ofRecord ? purchases_->of(owner) : nullptr;
    const QString packCode = record && !recordedCode(*record).isEmpty()
                                 ? recordedCode(*record)
                                 : packCodeOf(journal_, parcelId);
    record = nullptr;
    std::optional<QString> printFailure;
    try {
        co_await printLabel(*labelFile, packCode, printSettings);
    } catch (const std::exception& error) {
        printFailure = userMessage(error);
    }
    if (!alive) co_return std::nullopt;
    // A reprint leaves the other orders to the settling after each load.
    const bool toShip = bought && purchases_->of(owner) && !purchases_->of(owner)->toShip.isEmpty();
    if (printFailure) {
        failPrint(parcel, labelFile, (bought ? boughtPrefix : QString()) + *printFailure);
        co_return toShip ? std::optional(owner) : std::nullopt;
    }

    // Printed: the parcel and its combined orders count as done.
    for (const qint64 id : PurchaseRecord::orderIdsOf(parcel))
        printed_.insert(id);
    if (const PurchaseRecord* printedRecord = purchases_->of(owner)) {
        for (const qint64 id : printedRecord->orderIds())
            printed_.insert(id);
    }
    purchasePrinted(owner);
    markChanged();

    // Select the next parcel after a purchase, unless the seller chose one meanwhile, and
    // say how it went.
    lastCode_ = packCode;
    if (bought && selection_ == parcelId) {
        if (const auto next = nextSelection(shownBefore, ready(), parcelId)) autoSelect(next);
    }
    setStatus(ParcelNames::recipient(parcel) + QStringLiteral(": ") +
                  (bought ? QStringLiteral("Label gekauft und gedruckt")
                          : QStringLiteral("Nachdruck (kein neues Porto)")),
              false);
    sayUnsaved();
    co_return toShip ? std::optional(owner) : std::nullopt;
}

QCoro::Task<void> Store::shipMembersAfterPrint(qint64 ownerId) {
    const Alive alive(this);
    const PurchaseRecord* record = purchases_->of(ownerId);
    if (!record || record->toShip.isEmpty()) co_return;
    QStringList waiting;
    for (const PurchaseRecord::Member& member : record->members) {
        if (record->toShip.contains(member.id)) waiting.append(member.number);
    }
    const QString name = record->orderName();
    record = nullptr;
    // The label is printed (or its failure is on screen): the status says what still waits,
    // and the pack code stays shown.
    const bool printedWell = !statusIsError_;
    const QString before = status_;
    const QString code = lastCode_;
    const QString shipping = QStringLiteral("Label gedruckt – setze ") +
                             waiting.join(QStringLiteral(", ")) +
                             QStringLiteral(" in Billbee auf „versendet“ …");
    if (printedWell) {
        status_ = shipping;
        markChanged(Change::status);
    }
    const QStringList failed = co_await shipMembers(ownerId, closing_);
    if (!alive || closing_.isCancelled()) co_return;
    const QString retried = QStringLiteral("Nicht auf „versendet“ gesetzt: ") +
                            failed.join(QStringLiteral(", ")) +
                            QStringLiteral(" – wird beim nächsten Laden erneut versucht.");
    // A status set meanwhile (a reprint, a failure) is newer than this one and stays; the
    // failure is then told as a notice.
    if (!printedWell || status_ != shipping) {
        if (!failed.isEmpty()) addNotice(name + QStringLiteral(": ") + retried);
        co_return;
    }
    if (failed.isEmpty()) {
        status_ = before;
    } else {
        // Shown with the parcel now selected.
        status_ = name + QStringLiteral(": Label gedruckt. ") + retried;
        statusIsError_ = true;
        statusParcel_ = selection_;
    }
    lastCode_ = code;
    sayUnsaved();
    markChanged();
}

QCoro::Task<std::optional<qint64>> Store::buyLabel(qint64 parcelId) {
    const Alive alive(this);
    std::optional<Order> found = parcelById(parcelId);
    if (!found) co_return std::nullopt;
    const Order parcel = *found;
    found.reset();
    std::optional<ShippingProduct> product = selectedProduct(parcel);
    if (!product) co_return std::nullopt;
    // An earlier purchase of any order of the parcel may have bought a label (or, while
    // the list of purchases is not known, any may have): the service is asked first, and
    // nothing is bought unless it shows no new shipment.
    std::optional<QHash<qint64, QList<OrderShipment>>> shipmentsNow;
    const QList<PurchaseRecord> covering = purchases_->covering(PurchaseRecord::orderIdsOf(parcel));
    const PurchaseRules::Purchase may = PurchaseRules::purchase(covering, purchases_->askFirst());
    if (may == PurchaseRules::Purchase::refuse) {
        // A label known for one of its orders: never bought a second time.
        const auto known = std::find_if(covering.cbegin(), covering.cend(),
                                        [](const PurchaseRecord& r) { return r.labelExists(); });
        failPrint(parcel, std::nullopt, known->reason());
        co_return std::nullopt;
    }
    if (may == PurchaseRules::Purchase::askFirst) {
        BuyCheck check = co_await askBeforeBuying(parcelId);
        if (!alive || closing_.isCancelled()) co_return std::nullopt;
        if (!check.mayBuy) {
            failPrint(parcel, std::nullopt, check.reason);
            co_return std::nullopt;
        }
        shipmentsNow = std::move(check.shipments);
    }
    // The parcel as it is now: the check's requests gave a load time to replace it.
    found = parcelById(parcelId);
    if (!found || PurchaseRecord::orderIdsOf(*found) != PurchaseRecord::orderIdsOf(parcel) ||
        !(product = selectedProduct(*found))) {
        failPrint(parcel, std::nullopt,
                  QStringLiteral("Nichts gekauft: das Paket hat sich während der Prüfung "
                                 "geändert – bitte ansehen und erneut Return drücken."));
        co_return std::nullopt;
    }
    Order buying = *found;
    QList<Order> members = mergedOrders(buying);
    found.reset();
    if (shipmentsNow) {
        buying.shipments = shipmentsNow->value(parcelId);
        for (Order& member : members)
            member.shipments = shipmentsNow->value(member.id);
    }

    // The purchase is on disk before its request leaves: a crash or a lost answer leaves
    // it unclear, never forgotten. The parcel's other orders are set shipped from it.
    const bool markShipped = settings_->get(SettingsKeys::markShipped);
    PurchaseRecord fresh = recordOf(buying, *product, QDateTime::currentDateTimeUtc(), members);
    if (markShipped) {
        for (const Order& member : std::as_const(members))
            fresh.toShip.append(member.id);
    }
    members.clear();
    setStatus(QStringLiteral("Kaufe Label …"), false);
    const bool noted = co_await purchases_->note(std::move(fresh));
    // A store gone meanwhile has sent nothing: its record, if written, asks at the next start.
    if (!alive || closing_.isCancelled()) co_return std::nullopt;
    if (!noted) {
        failPrint(parcel, std::nullopt,
                  QStringLiteral("Nichts gekauft: der Label-Kauf konnte nicht vorgemerkt "
                                 "werden (") +
                      files_.lastError(PurchaseRecord::fileName()) +
                      QStringLiteral(") – bitte den Datenordner prüfen."));
        co_return std::nullopt;
    }
    std::optional<PurchasedLabel> purchase;
    std::optional<QString> failure;
    std::optional<std::optional<BBLabel>> unclear;
    try {
        purchase = co_await api_->buyLabel(parcelId, *product, markShipped, creds_, closing_);
    } catch (const UnclearPurchaseError& error) {
        failure = error.message;
        unclear = error.label;
    } catch (const std::exception& error) {
        failure = userMessage(error);
    } catch (...) {
        failure = QStringLiteral("Unbekannter Fehler beim Labelkauf.");
    }
    // A store gone meanwhile leaves the purchase on disk: the next start finds it unclear.
    if (!alive || closing_.isCancelled()) co_return std::nullopt;
    if (unclear) {
        rememberUnclear(parcelId, *unclear);
    } else if (failure) {
        purchases_->remove(parcelId); // refused: nothing was bought
        updateLabelTrouble();
    }
    if (failure) {
        failPrint(parcel, std::nullopt, *failure);
        co_return std::nullopt;
    }

    // From the answer to the journal and the history nothing waits. An answer is a bought
    // label, with or without a shipping id.
    const BBLabel& label = purchase->label;
    purchases_->setInFlight(parcelId, false);
    purchases_->change(parcelId, PurchaseRecord::Step::answered, [&label](PurchaseRecord& r) {
        r.answered = true;
        r.shippingId = label.shippingId;
        r.carrier = label.carrier;
        r.trackingUrl = label.trackingUrl;
    });
    const QString name = Shipment::labelName(parcelId, label.shippingId);
    const QString path = labelsFolder() + u'/' + name;
    log(QStringLiteral("Label gekauft: Bestellung ") + parcelName(parcel) + QStringLiteral(", ") +
        product->name + QStringLiteral(", Sendung ") + orDash(label.shippingId) +
        QStringLiteral(", Carrier ") + orDash(label.carrier) + QStringLiteral(", Tracking ") +
        orDash(label.trackingUrl));
    // (Awaited from a named variable: GCC 12 frees a lambda's captures in a co_await
    // expression twice.)
    QFuture<std::optional<QString>> pdfWritten = QtConcurrent::run(
        &diskThread_, [path, pdf = purchase->pdf] { return SafeFile::write(path, pdf); });
    const std::optional<QString> writeError = co_await pdfWritten;
    if (!alive) co_return std::nullopt;
    if (writeError) {
        // The label is paid for: the record keeps it, and the history its shipping id and
        // tracking link, so the next Return refuses instead of buying. The PDF goes to the
        // application's own print folder, never to a place others can read.
        purchases_->change(parcelId, PurchaseRecord::Step::answered,
                           [](PurchaseRecord& r) { r.found = r.shippingId.value_or(QString()); });
        recordEntries(parcelId);
        const std::optional<QString> kept = keepLabelAside(name, purchase->pdf);
        if (const PurchaseRecord* record = purchases_->of(parcelId)) {
            for (const qint64 id : record->orderIds())
                printed_.insert(id);
        }
        updateLabelTrouble();
        failPrint(
            parcel, std::nullopt,
            QStringLiteral("Label ist gekauft, aber das PDF konnte nicht gespeichert "
                           "werden: ") +
                *writeError +
                (kept ? QStringLiteral(". Eine Kopie liegt unter %1.").arg(*kept) : QString()));
        co_return std::nullopt;
    }
    // The pack code goes into the record with the file, in one write, before the paper
    // carries it.
    std::optional<JournalEntry> coded = codedEntryOf(parcelId);
    QCoro::Task<bool> named = purchases_->change(parcelId, PurchaseRecord::Step::labelFile,
                                                 [&name, &coded](PurchaseRecord& r) {
                                                     r.labelFile = name;
                                                     if (coded) r.journalEntry = std::move(*coded);
                                                 });
    labelNames_.insert(name);
    const QFuture<void> recorded = recordEntries(parcelId);
    rules_.insert(parcel.ruleKey, product->id);
    markChanged();
    saveRules();
    // The label goes to the printer once its record and its history line are on disk; the
    // journal and the history then hold the purchase.
    co_await std::move(named);
    if (!alive) co_return std::nullopt;
    co_await recorded;
    if (!alive) co_return std::nullopt;
    co_return parcelId;
}
