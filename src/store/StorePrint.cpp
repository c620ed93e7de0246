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
#include "store/Store.h"
#include "store/WorkflowErrors.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

const QString noPrinter =
    QStringLiteral("Kein Drucker eingerichtet. Bitte unter Einstellungen → Drucker auswählen.");
const QString boughtPrefix = QStringLiteral("Label ist gekauft und gespeichert, aber: ");
const QString printFile = QStringLiteral("_druck.pdf");

// The parcel to select after this one: the next ready parcel, wrapping round once.
std::optional<qint64> nextSelection(const QList<Order>& ready, qint64 parcelId) {
    if (ready.isEmpty()) return std::nullopt;
    qsizetype at = -1;
    for (qsizetype i = 0; i < ready.size() && at < 0; ++i) {
        if (ready[i].id == parcelId) at = i;
    }
    if (at < 0) return ready.first().id;
    if (at + 1 < ready.size()) return ready[at + 1].id;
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
        Printing::stamped(labelFile, packCode, file);
    }
    co_await Printing::printAsync(file, settings);
}

bool Store::boughtHere(qint64 parcelId) const {
    if (demo_) return false;
    const qint64 owner = labelOwner(parcelId);
    return std::any_of(history_.cbegin(), history_.cend(),
                       [owner](const Shipment& shipment) { return shipment.orderId == owner; });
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
    // Whether a parcel was bought here already is looked up in the history: a key pressed
    // in the first moments after start waits for it to arrive.
    if (!historyArrived_) {
        if (!isPrinting_) setStatus(QStringLiteral("Historie wird noch gelesen …"), false);
        co_await historyReady();
        if (!alive) co_return;
        if (status_ == QStringLiteral("Historie wird noch gelesen …")) setStatus(QString(), false);
    }
    // Guards: nothing changes and nothing is said.
    const std::optional<Order> current = this->current();
    if (!current || isPrinting_ || isEditing_ || page_ != Page::orders) co_return;
    const Order parcel = *current;
    // A history entry of a label bought here counts as printed, also after a reload that
    // found no file for it: such a parcel is refused below, never bought again.
    const bool reprint = printed_.contains(parcel.id) || boughtHere(parcel.id);
    if (!reprint && !overrides_.contains(parcel.id) && !blockReasons(parcel).isEmpty()) co_return;

    // From here on a second call ends at the guards.
    isPrinting_ = true;
    lastCode_.clear();
    markChanged();

    // The label already stored for the parcel, and the parcel to select after it.
    std::optional<QString> labelFile = this->labelFile(labelOwner(parcel.id));
    const std::optional<qint64> next = nextSelection(ready(), parcel.id);

    // Demo mode records the parcel and ends.
    if (demo_) {
        const auto product = selectedProduct(parcel);
        if (!product) {
            isPrinting_ = false;
            markChanged();
            co_return;
        }
        if (!reprint) addJournal(parcel, *product);
        printed_.insert(parcel.id);
        for (const qint64 id : parcel.mergedIds)
            printed_.insert(id);
        lastCode_ = packCodeOf(journal_, parcel.id);
        if (!reprint && next) autoSelect(next);
        setStatus(QStringLiteral("Demo: nichts gekauft, nichts gedruckt"), false);
        sayUnsaved();
        isPrinting_ = false;
        markChanged();
        co_return;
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
        if (!alive) co_return;
    }
    if (printerProblem) {
        failPrint(parcel, labelFile, *printerProblem);
        co_return;
    }
    if (labelFile && QFileInfo::exists(*labelFile) && !staysInLabels(*labelFile)) {
        failPrint(parcel, labelFile,
                  QStringLiteral("Die Label-Datei führt aus dem Ordner „labels“ hinaus und wird "
                                 "nicht gedruckt – bitte den Datenordner prüfen."));
        co_return;
    }
    if (reprint && !labelFile) {
        // A label known to be bought in the service says so; else the file went missing.
        failPrint(parcel, labelFile,
                  labelTrouble(parcel.id).value_or(
                      QStringLiteral("Das gespeicherte Label fehlt. Zur Sicherheit wird "
                                     "nichts neu gekauft – bitte in Billbee prüfen.")));
        co_return;
    }

    // The purchase.
    bool bought = false;
    QStringList failedNumbers;
    if (!labelFile) {
        const auto product = selectedProduct(parcel);
        if (!product) {
            isPrinting_ = false;
            markChanged();
            co_return;
        }
        // An earlier purchase of any order of the parcel may have bought a label (or, while
        // the list of purchases is not known, any may have): the service is asked first, and
        // nothing is bought unless it shows no new shipment.
        Order buying = parcel;
        QList<Order> members = mergedOrders(parcel);
        if (purchases_->mustAsk(PurchaseRecord::orderIdsOf(parcel))) {
            const BuyCheck check = co_await askBeforeBuying(parcel);
            if (!alive || closing_.isCancelled()) co_return;
            if (!check.mayBuy) {
                failPrint(parcel, labelFile, check.reason);
                co_return;
            }
            buying.shipments = check.shipments.value(parcel.id);
            for (Order& member : members)
                member.shipments = check.shipments.value(member.id);
        }

        // The purchase is on disk before its request leaves: a crash or a lost answer leaves
        // it unclear, never forgotten. The parcel's other orders are set shipped from it.
        const bool markShipped = settings_->get(SettingsKeys::markShipped);
        PurchaseRecord record =
            recordOf(buying, *product, QDateTime::currentDateTimeUtc(), members);
        if (markShipped) {
            for (const Order& member : std::as_const(members))
                record.toShip.append(member.id);
        }
        if (!purchases_->note(record)) {
            failPrint(parcel, labelFile,
                      QStringLiteral("Nichts gekauft: der Label-Kauf konnte nicht vorgemerkt "
                                     "werden (") +
                          files_.lastError(PurchaseRecord::fileName()) +
                          QStringLiteral(") – bitte den Datenordner prüfen."));
            co_return;
        }
        setStatus(QStringLiteral("Kaufe Label …"), false);
        std::optional<PurchasedLabel> purchase;
        std::optional<QString> failure;
        std::optional<std::optional<BBLabel>> unclear;
        try {
            purchase = co_await api_->buyLabel(parcel.id, *product, markShipped, creds_, closing_);
        } catch (const UnclearPurchaseError& error) {
            failure = error.message;
            unclear = error.label;
        } catch (const std::exception& error) {
            failure = userMessage(error);
        } catch (...) {
            failure = QStringLiteral("Unbekannter Fehler beim Labelkauf.");
        }
        // A store gone meanwhile leaves the purchase on disk: the next start finds it unclear.
        if (!alive || closing_.isCancelled()) co_return;
        if (unclear) {
            rememberUnclear(parcel.id, *unclear);
        } else if (failure) {
            purchases_->remove(parcel.id); // refused: nothing was bought
            updateLabelTrouble();
        }
        if (failure) {
            failPrint(parcel, labelFile, *failure);
            co_return;
        }

        // From the answer to the journal and the history nothing waits.
        const BBLabel& label = purchase->label;
        purchases_->setInFlight(parcel.id, false);
        purchases_->change(parcel.id, PurchaseRecord::Step::answered, [&label](PurchaseRecord& r) {
            r.answered = true;
            r.shippingId = label.shippingId;
            r.carrier = label.carrier;
            r.trackingUrl = label.trackingUrl;
        });
        const QString name = Shipment::labelName(parcel.id, label.shippingId);
        const QString path = labelsFolder() + u'/' + name;
        log(QStringLiteral("Label gekauft: Bestellung ") + parcelName(parcel) +
            QStringLiteral(", ") + product->name + QStringLiteral(", Sendung ") +
            orDash(label.shippingId) + QStringLiteral(", Carrier ") + orDash(label.carrier) +
            QStringLiteral(", Tracking ") + orDash(label.trackingUrl));
        if (const auto writeError = SafeFile::write(path, purchase->pdf)) {
            // The label is paid for: the record keeps it, and the history its shipping id and
            // tracking link, so the next Return refuses instead of buying. The PDF goes to the
            // application's own print folder, never to a place others can read.
            purchases_->change(parcel.id, PurchaseRecord::Step::answered, [](PurchaseRecord& r) {
                r.found = r.shippingId.value_or(QString());
            });
            recordEntries(parcel.id);
            const std::optional<QString> kept = keepLabelAside(name, purchase->pdf);
            for (const qint64 id : PurchaseRecord::orderIdsOf(parcel))
                printed_.insert(id);
            updateLabelTrouble();
            co_await shipMembers(parcel.id, closing_);
            if (!alive || closing_.isCancelled()) co_return;
            failPrint(
                parcel, std::nullopt,
                QStringLiteral("Label ist gekauft, aber das PDF konnte nicht gespeichert "
                               "werden: ") +
                    *writeError +
                    (kept ? QStringLiteral(". Eine Kopie liegt unter %1.").arg(*kept) : QString()));
            co_return;
        }
        purchases_->change(parcel.id, PurchaseRecord::Step::labelFile,
                           [&name](PurchaseRecord& r) { r.labelFile = name; });
        labelFile = path;
        labelNames_.insert(name);
        const QFuture<void> recorded = recordEntries(parcel.id);
        rules_.insert(parcel.ruleKey, product->id);
        markChanged();
        saveRules();
        bought = true;
        // The label goes to the printer once its history line is on disk; the journal and
        // the history then hold the purchase.
        co_await recorded;
        if (!alive) co_return;
        // The other orders of a combined parcel, one request after the other, before the
        // print: a failed print must not leave them open in the service.
        failedNumbers = co_await shipMembers(parcel.id, closing_);
        if (!alive || closing_.isCancelled()) co_return;
    }

    // Print, with the pack code stamped on a copy when the seller wants it.
    setStatus(QStringLiteral("Drucke …"), false);
    const QString packCode = packCodeOf(journal_, parcel.id);
    std::optional<QString> printFailure;
    try {
        co_await printLabel(*labelFile, packCode, printSettings);
    } catch (const std::exception& error) {
        printFailure = userMessage(error);
    }
    if (!alive) co_return;
    if (printFailure) {
        failPrint(parcel, labelFile, (bought ? boughtPrefix : QString()) + *printFailure);
        co_return;
    }

    // Printed: the parcel and its combined orders count as done.
    printed_.insert(parcel.id);
    for (const qint64 id : parcel.mergedIds)
        printed_.insert(id);
    purchasePrinted(labelOwner(parcel.id));
    markChanged();

    // Select the next parcel after a purchase, and say how it went.
    lastCode_ = packCode;
    if (bought && next) autoSelect(next);
    if (!failedNumbers.isEmpty()) {
        // Shown with the parcel now selected; the pack code of the printed one stays.
        const QString code = lastCode_;
        setParcelError(parcel, QStringLiteral("Label gedruckt. Nicht auf „versendet“ gesetzt: ") +
                                   failedNumbers.join(QStringLiteral(", ")) +
                                   QStringLiteral(" – wird beim nächsten Laden erneut versucht."));
        lastCode_ = code;
    } else {
        setStatus(ParcelNames::recipient(parcel) + QStringLiteral(": ") +
                      (bought ? QStringLiteral("Label gekauft und gedruckt")
                              : QStringLiteral("Nachdruck (kein neues Porto)")),
                  false);
    }
    sayUnsaved();
    isPrinting_ = false;
    markChanged();
}
