// Return on the packing table and the label printer: the guards before the purchase road
// takes the parcel, what the window says when it ends, and the store's view of the road's
// records.
#include "client/Alive.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Log.h"
#include "store/ParcelNames.h"
#include "store/Store.h"
#include "store/WorkflowErrors.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace {

const QString printFile = QStringLiteral("_druck.pdf");

} // namespace

PrintSettings Store::labelPrintSettings() const {
    return PrintSettings::from(*settings_);
}

QCoro::Task<void> Store::printLabel(QString labelFile, QString packCode, PrintSettings settings,
                                    QString title) {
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
    // The job carries the label's name, also when a stamped copy is printed: a start after a
    // crash finds it in the print service.
    if (title.isEmpty()) title = QFileInfo(labelFile).fileName();
    co_await Printing::printAsync(file, settings, title);
}

bool Store::boughtHere(qint64 parcelId) const {
    if (demo_) return false;
    return lastHistoryEntry(labelOwner(parcelId)) != nullptr;
}

void Store::setParcelError(const Order& parcel, const QString& text) {
    status_ = ParcelNames::of(parcel) + QStringLiteral(": ") + text;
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
    log(QStringLiteral("Fehler bei ") + ParcelNames::of(parcel) + QStringLiteral(": ") + text);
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
    markChanged();
    co_await road_->takeParcel(parcelId, PurchaseRecord::orderIdsOf(*current), shownBefore);
}

QStringList Store::membersBeingShipped() const {
    return road_->membersBeingShipped();
}

std::optional<QString> Store::changeRefused(qint64 orderId) const {
    return road_->changeRefused(orderId);
}

std::optional<QString> Store::stateRefused(const Order& parcel, qint64 state) const {
    if (auto refused = changeRefused(parcel.id)) return refused;
    return road_->stateRefused(PurchaseRecord::orderIdsOf(parcel), state);
}

bool Store::buyingLabel() const {
    return road_->buying();
}

bool Store::holdsBoughtLabel(const Order& parcel) const {
    return road_->boughtUnprinted(PurchaseRecord::orderIdsOf(parcel)) != nullptr;
}

PurchaseRules::ReturnFacts Store::returnFacts(const Order& parcel) const {
    // A history entry of a label bought here counts as printed, also after a reload that
    // found no file for it: such a parcel is refused, never bought again.
    PurchaseRules::ReturnFacts facts;
    facts.printedHere = printed_.contains(parcel.id);
    facts.boughtHere = boughtHere(parcel.id);
    facts.awaitsReprint = awaitsReprint(parcel.id);
    facts.labelStored = road_->storedLabelOf(parcel.id).has_value();
    facts.blocked = !blockReasons(parcel).isEmpty();
    facts.overridden = overrides_.contains(parcel.id);
    return facts;
}

std::optional<QString> Store::labelTrouble(qint64 parcelId) const {
    return road_->labelTrouble(parcelId);
}

QList<PurchaseRecord> Store::printInBillbee() const {
    return road_->printInBillbee();
}

void Store::dismissPrintInBillbee(qint64 orderId) {
    road_->dismissPrintInBillbee(orderId);
}

void Store::dismissUnclearListNotice() {
    road_->dismissUnclearListNotice();
}

bool Store::selectionJustMoved() const {
    return selfMovedAt_ && clock_->now() - *selfMovedAt_ < returnGuardSeconds;
}
