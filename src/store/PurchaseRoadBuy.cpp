// The purchase itself: the record on disk before the request leaves, the answer taken in as a
// bought label, an unclear or refused answer, and the label file with its pack code in the
// record before anything prints it.
#include "client/Alive.h"
#include "model/SafeFile.h"
#include "printing/PackList.h"
#include "store/DataFiles.h"
#include "store/Log.h"
#include "store/ParcelNames.h"
#include "store/PurchaseRoad.h"
#include "store/PurchaseRules.h"
#include "store/WorkflowErrors.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QtConcurrent/QtConcurrentRun>
#include <sys/stat.h>

using Step = PurchaseRecord::Step;

namespace {

std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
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

QStringList PurchaseRoad::shipmentIds(const QList<OrderShipment>& shipments) {
    QStringList ids;
    for (const OrderShipment& shipment : shipments)
        ids.append(shipment.id);
    return ids;
}

PurchaseRecord PurchaseRoad::recordOf(const Order& parcel, const ShippingProduct& product,
                                      const QDateTime& sentAt, const QList<Order>& members) const {
    PurchaseRecord record;
    record.orderId = parcel.id;
    record.number = parcel.number;
    record.recipient = nonEmpty(ParcelNames::recipient(parcel));
    record.productId = nonEmpty(product.id);
    record.productName = nonEmpty(product.shortName());
    record.at = sentAt;
    record.knownShipments = shipmentIds(parcel.shipments);
    for (const Order& order : members) {
        PurchaseRecord::Member member;
        member.id = order.id;
        member.number = order.number;
        member.knownShipments = shipmentIds(order.shipments);
        record.members.append(member);
    }
    // Stamped with the time sent, so that they read back; both take the time they are added.
    record.journalEntry = journal_.entryFor(parcel, product);
    record.journalEntry->boughtAt = sentAt;
    record.shipment = history_.entryFor(parcel, product);
    record.shipment->boughtAt = sentAt;
    return record;
}

void PurchaseRoad::rememberUnclear(qint64 ownerId, const std::optional<BBLabel>& answer,
                                   bool bought) {
    records_->setInFlight(ownerId, false);
    records_->change(ownerId, bought ? Step::answered : Step::noted,
                     [&answer, bought](PurchaseRecord& record) {
                         if (!answer) return;
                         record.shippingId = nonEmpty(answer->shippingId);
                         record.trackingUrl = nonEmpty(answer->trackingUrl);
                         record.carrier = nonEmpty(answer->carrier);
                         record.answered = bought;
                     });
    const PurchaseRecord* record = records_->of(ownerId);
    if (!record) return;
    log(record->orderName() + QStringLiteral(": Label-Kauf unklar, Sendung ") +
        record->shippingId.value_or(QStringLiteral("–")) + QStringLiteral(", Tracking ") +
        record->trackingUrl.value_or(QStringLiteral("–")));
    // A label the answer names is a bought one: the history and the pack list keep it,
    // without a file, and the parcel is done here (its label is printed in the service).
    if (record->labelExists()) {
        window_.setPrinted(record->orderIds(), true);
        window_.ordersChanged();
        recordEntries(ownerId);
    }
    updateLabelTrouble();
}

QCoro::Task<std::optional<qint64>> PurchaseRoad::buyLabel(qint64 parcelId) {
    const Alive alive(this);
    std::optional<Order> found = window_.parcel(parcelId);
    if (!found) co_return std::nullopt;
    const Order parcel = *found;
    found.reset();
    std::optional<ShippingProduct> product = window_.product(parcel);
    if (!product) co_return std::nullopt;
    // An earlier purchase of any order of the parcel may have bought a label (or, while
    // the list of purchases is not known, any may have): the service is asked first, and
    // nothing is bought unless it shows no new shipment.
    std::optional<QHash<qint64, QList<OrderShipment>>> shipmentsNow;
    const QList<PurchaseRecord> covering = records_->covering(PurchaseRecord::orderIdsOf(parcel));
    const PurchaseRules::Purchase may = PurchaseRules::purchase(covering, records_->askFirst());
    if (may == PurchaseRules::Purchase::refuse) {
        // A label known for one of its orders: never bought a second time.
        const auto known = std::find_if(covering.cbegin(), covering.cend(),
                                        [](const PurchaseRecord& r) { return r.labelExists(); });
        window_.failPrint(parcel, std::nullopt, known->reason());
        co_return std::nullopt;
    }
    if (may == PurchaseRules::Purchase::askFirst) {
        BuyCheck check = co_await askBeforeBuying(parcelId);
        if (!alive || closing_.isCancelled()) co_return std::nullopt;
        if (!check.mayBuy) {
            window_.failPrint(parcel, std::nullopt, check.reason);
            co_return std::nullopt;
        }
        shipmentsNow = std::move(check.shipments);
    }
    // The parcel as it is now: the check's requests gave a load time to replace it.
    found = window_.parcel(parcelId);
    if (!found || PurchaseRecord::orderIdsOf(*found) != PurchaseRecord::orderIdsOf(parcel) ||
        !(product = window_.product(*found))) {
        window_.failPrint(parcel, std::nullopt,
                          QStringLiteral("Nichts gekauft: das Paket hat sich während der Prüfung "
                                         "geändert – bitte ansehen und erneut Return drücken."));
        co_return std::nullopt;
    }
    Order buying = *found;
    QList<Order> members = window_.members(buying);
    found.reset();
    if (shipmentsNow) {
        buying.shipments = shipmentsNow->value(parcelId);
        for (Order& member : members)
            member.shipments = shipmentsNow->value(member.id);
    }

    // The purchase is on disk before its request leaves: a crash or a lost answer leaves
    // it unclear, never forgotten. The parcel's other orders are set shipped from it.
    const bool markShipped = window_.marksShipped();
    PurchaseRecord fresh = recordOf(buying, *product, QDateTime::currentDateTimeUtc(), members);
    if (markShipped) {
        for (const Order& member : std::as_const(members))
            fresh.toShip.append(member.id);
    }
    members.clear();
    window_.setStatus(QStringLiteral("Kaufe Label …"), false);
    const bool noted = co_await records_->note(std::move(fresh));
    // An application gone meanwhile has sent nothing: its record, if written, asks at the next
    // start.
    if (!alive || closing_.isCancelled()) co_return std::nullopt;
    if (!noted) {
        window_.failPrint(parcel, std::nullopt,
                          QStringLiteral("Nichts gekauft: der Label-Kauf konnte nicht vorgemerkt "
                                         "werden (") +
                              files_.data().lastError(PurchaseRecord::fileName()) +
                              QStringLiteral(") – bitte den Datenordner prüfen."));
        co_return std::nullopt;
    }
    // The client tells what the service answered; PurchaseRules what that means here.
    std::optional<PurchasedLabel> purchase;
    std::optional<QString> failure;
    std::optional<BBLabel> said;
    PurchaseRules::AnswerFacts facts;
    try {
        purchase = co_await service_.buyLabel(parcelId, *product, markShipped, closing_);
        facts.labelCarried = true;
    } catch (const UnclearPurchaseError& error) {
        failure = error.message;
        said = error.label;
        facts.namesShipment = said && (nonEmpty(said->shippingId) || nonEmpty(said->trackingUrl));
    } catch (const RefusedPurchaseError& error) {
        failure = userMessage(error);
        facts.refused = true;
    } catch (const HttpStatusError& error) {
        failure = userMessage(error);
        facts.refused = true;
    } catch (const std::exception& error) {
        // The client's other failures say that the request never left.
        failure = userMessage(error);
        facts.sent = false;
    } catch (...) {
        failure = QStringLiteral("Unbekannter Fehler beim Labelkauf.");
        facts.sent = false;
    }
    // An application gone meanwhile leaves the purchase on disk: the next start finds it
    // unclear.
    if (!alive || closing_.isCancelled()) co_return std::nullopt;
    const PurchaseRules::Verdict verdict = PurchaseRules::verdict(facts);
    switch (verdict) {
    case PurchaseRules::Verdict::bought:
        break;
    case PurchaseRules::Verdict::boughtWithoutFile:
    case PurchaseRules::Verdict::unclear:
        rememberUnclear(parcelId, said, verdict == PurchaseRules::Verdict::boughtWithoutFile);
        break;
    case PurchaseRules::Verdict::refused:
    case PurchaseRules::Verdict::notSent:
        // Nothing was bought: nothing is left to ask about.
        records_->remove(parcelId);
        updateLabelTrouble();
        break;
    }
    if (verdict != PurchaseRules::Verdict::bought) {
        window_.failPrint(parcel, std::nullopt, failure.value_or(QString()));
        co_return std::nullopt;
    }

    // From the answer to the journal and the history nothing waits. An answer is a bought
    // label, with or without a shipping id.
    const BBLabel& label = purchase->label;
    records_->setInFlight(parcelId, false);
    records_->change(parcelId, Step::answered, [&label](PurchaseRecord& r) {
        r.answered = true;
        r.shippingId = label.shippingId;
        r.carrier = label.carrier;
        r.trackingUrl = label.trackingUrl;
    });
    const QString name = Shipment::labelName(parcelId, label.shippingId);
    const QString path = files_.labelsFolder() + u'/' + name;
    log(QStringLiteral("Label gekauft: Bestellung ") + ParcelNames::of(parcel) +
        QStringLiteral(", ") + product->name + QStringLiteral(", Sendung ") +
        orDash(label.shippingId) + QStringLiteral(", Carrier ") + orDash(label.carrier) +
        QStringLiteral(", Tracking ") + orDash(label.trackingUrl));
    // (Awaited from a named variable: GCC 12 frees a lambda's captures in a co_await
    // expression twice.)
    QFuture<std::optional<QString>> pdfWritten = files_.writeLabel(path, purchase->pdf);
    const std::optional<QString> writeError = co_await pdfWritten;
    if (!alive) co_return std::nullopt;
    if (writeError) {
        // The label is paid for: the record keeps it, and the history its shipping id and
        // tracking link, so the next Return refuses instead of buying. The PDF goes to the
        // application's own print folder, never to a place others can read.
        records_->change(parcelId, Step::answered,
                         [](PurchaseRecord& r) { r.found = r.shippingId.value_or(QString()); });
        recordEntries(parcelId);
        // A synced write like the others: on the disk's thread, behind the records.
        QFuture<std::optional<QString>> keeping = QtConcurrent::run(
            files_.diskThread(), [name, pdf = purchase->pdf] { return keepLabelAside(name, pdf); });
        const std::optional<QString> kept = co_await keeping;
        if (!alive) co_return std::nullopt;
        if (const PurchaseRecord* record = records_->of(parcelId))
            window_.setPrinted(record->orderIds(), true);
        updateLabelTrouble();
        window_.failPrint(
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
    QCoro::Task<bool> named =
        records_->change(parcelId, Step::labelFile, [&name, &coded](PurchaseRecord& r) {
            r.labelFile = name;
            if (coded) r.journalEntry = std::move(*coded);
        });
    files_.addLabelName(name);
    const QFuture<void> recorded = recordEntries(parcelId);
    window_.learnRule(parcel.ruleKey, product->id);
    // The label goes to the printer once its record and its history line are on disk; the
    // journal and the history then hold the purchase. A record that cannot be written is
    // tried once more: paper whose code only memory knows would get another code after a crash.
    const bool namedOnDisk = co_await std::move(named);
    if (!alive) co_return std::nullopt;
    co_await recorded;
    if (!alive) co_return std::nullopt;
    if (!namedOnDisk && !co_await records_->write()) {
        if (!alive) co_return std::nullopt;
        window_.failPrint(parcel, path, unsecuredText());
        co_return std::nullopt;
    }
    if (!alive) co_return std::nullopt;
    co_return parcelId;
}
