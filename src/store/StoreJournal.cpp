// The journal of printed parcels and the shipment history: what a purchase adds to them, the
// pack list's ticks, the search of the history page and the import from the service.
#include "client/Alive.h"
#include "model/Dates.h"
#include "model/Text.h"
#include "store/HistoryTail.h"
#include "store/Log.h"
#include "store/ParcelNames.h"
#include "store/Store.h"
#include "store/WorkflowErrors.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace {

const JournalEntry* entryOf(const QList<JournalEntry>& journal, qint64 id) {
    const auto it = std::find_if(journal.cbegin(), journal.cend(),
                                 [id](const JournalEntry& entry) { return entry.id == id; });
    return it == journal.cend() ? nullptr : &*it;
}

QString shipmentCount(qsizetype count) {
    return Format::counted(count, QStringLiteral("Sendung"), QStringLiteral("Sendungen"));
}

} // namespace

JournalEntry Store::journalEntryOf(const Order& parcel, const ShippingProduct& product) const {
    JournalEntry entry;
    entry.id = parcel.id;
    entry.number = parcel.number;
    entry.shop = parcel.shop;
    entry.recipient = ParcelNames::recipient(parcel);
    entry.place = parcel.place();
    entry.product = product.shortName();
    for (const OrderItem& item : parcel.items) {
        JournalItem line;
        line.qty = Format::g(item.qty);
        line.title = item.head();
        line.detail = item.attrs.join(QStringLiteral(", "));
        // Encoded, as the pack list reads the address strictly: a decoded blank would lose it.
        if (const auto url = image(item)) line.image = url->toString(QUrl::FullyEncoded);
        line.attrs = item.attrs;
        line.sku = item.sku;
        entry.items.append(line);
    }
    entry.notes = parcel.notes;
    if (!parcel.mergedIds.isEmpty()) entry.mergedIds = parcel.mergedIds;
    if (const auto envelope = packaging(parcel)) entry.envelope = envelope->name;
    return entry;
}

void Store::stampPackCode(JournalEntry& entry) const {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString today = Dates::dayKey(now);
    // Codes already printed on a label whose journal entry is still to be written count too:
    // no two parcels of a day carry the same code.
    qint64 seq = 0;
    for (const JournalEntry& other : std::as_const(journal_)) {
        if (other.day == today) seq = std::max(seq, other.seq);
    }
    for (const PurchaseRecord& record : road_->records().all()) {
        if (record.journalEntry && !record.journalEntry->code.isEmpty() &&
            record.journalEntry->day == today)
            seq = std::max(seq, record.journalEntry->seq);
    }
    ++seq;
    entry.code = JournalEntry::makeCode(seq, now);
    entry.day = today;
    entry.seq = seq;
    entry.boughtAt = now;
}

const JournalEntry* Store::journalEntryOfOwner(qint64 ownerId) const {
    return entryOf(journal_, ownerId);
}

void Store::addJournalEntry(JournalEntry entry) {
    if (entryOf(journal_, entry.id)) return;
    // A code given with the entry may be on paper already: it stays.
    if (entry.code.isEmpty()) stampPackCode(entry);

    journal_.append(std::move(entry));
    markChanged(Change::journal);
    saveJournal();
}

Shipment Store::shipmentOf(const Order& parcel, const ShippingProduct& product) const {
    Shipment shipment;
    shipment.orderId = parcel.id;
    shipment.number = parcel.number;
    shipment.recipient = ParcelNames::recipient(parcel);
    shipment.productId = product.id;
    shipment.productName = product.shortName();
    shipment.weightGrams = contentGrams(parcel);
    shipment.shop = parcel.shop;
    QStringList lines;
    for (const OrderItem& item : parcel.items)
        lines.append(item.line());
    shipment.items = lines;
    return shipment;
}

QFuture<void> Store::addShipment(const Order& parcel, const ShippingProduct& product,
                                 const BBLabel& label, const QString& file) {
    Shipment shipment = shipmentOf(parcel, product);
    shipment.carrier = label.carrier;
    shipment.shippingId = label.shippingId;
    shipment.trackingUrl = label.trackingUrl;
    shipment.labelFile = file.isEmpty() ? QString() : QFileInfo(file).fileName();
    return addHistoryEntry(std::move(shipment));
}

QFuture<void> Store::addHistoryEntry(Shipment shipment, std::function<void(bool)> synced) {
    const JournalEntry* entry = entryOf(journal_, shipment.orderId);
    shipment.boughtAt = QDateTime::currentDateTimeUtc();
    shipment.code = entry ? entry->code : QString();

    // The line is synced before the label is printed (the caller waits for the future), away
    // from the main thread; the long file follows on a worker. Should the line not be
    // written, the rewrite still saves the entry.
    QFuture<void> appended =
        QtConcurrent::run(&diskThread_, [path = files_.path(historyTailFileName()),
                                         line = HistoryTail::line(shipment)] {
            return HistoryTail::append(path, line);
        }).then(this, [this, synced = std::move(synced)](const std::optional<QString>& error) {
            if (error) {
                log(QStringLiteral("Versand-Historie: Sendung nicht im Nachtrag gesichert: ") +
                    *error);
                unsaved_.insert(historyFileName(), *error);
                ++historyTailFailures_;
            } else if (historyStep_) {
                historyStep_(HistoryStep::appended);
            }
            if (synced) synced(!error);
        });
    appendToHistory(std::move(shipment));
    saveHistory();
    return appended;
}

void Store::appendToHistory(Shipment shipment) {
    searchIndex_.append(shipment.searchLine());
    historyOrders_.append(shipment.orderId);
    history_.append(std::move(shipment));
    markChanged(Change::history);
}

void Store::setPacked(qint64 entryId, bool packed) {
    const auto it =
        std::find_if(journal_.begin(), journal_.end(),
                     [entryId](const JournalEntry& entry) { return entry.id == entryId; });
    if (it == journal_.end()) return;
    if (packed)
        it->packedAt = QDateTime::currentDateTimeUtc();
    else
        it->packedAt.reset();
    markChanged(Change::journal);
    saveJournal();
}

QString Store::code(const Order& order) const {
    const JournalEntry* entry = entryOf(journal_, labelOwner(order.id));
    return entry ? entry->code : QString();
}

QList<Shipment> Store::searchHistory(const QString& query, std::optional<int> days) const {
    const QByteArray normalized = Shipment::normalizedQuery(query).toUtf8();
    QDateTime since;
    if (days) since = QDateTime::currentDateTime().addDays(-*days);
    QList<Shipment> found;
    for (qsizetype i = history_.size() - 1; i >= 0; --i) {
        const Shipment& shipment = history_[i];
        if (since.isValid() && shipment.boughtAt < since) continue;
        if (i < searchIndex_.size() && searchIndex_.contains(i, normalized)) found.append(shipment);
    }
    return found;
}

void Store::importStatus(const QString& text, bool error) {
    // The line belongs to a purchase while its road runs and while its result, its failure or
    // its pack code is shown: the import's progress stays off it, and a failure of the import
    // is told as a notice.
    const bool purchaseShown = isPrinting_ || !lastCode_.isEmpty() || statusParcel_.has_value();
    if (!purchaseShown)
        setStatus(text, error);
    else if (error)
        addNotice(text);
}

QCoro::Task<void> Store::importHistory() {
    if (importing_) co_return;
    if (demo_) {
        setStatus(QStringLiteral("Demo: es wird nichts aus Billbee geladen."), false);
        co_return;
    }
    if (!creds_.isComplete()) {
        setStatus(QStringLiteral("Dafür fehlen die Billbee-Zugangsdaten – bitte in den "
                                 "Einstellungen hinterlegen."),
                  true);
        co_return;
    }
    importing_ = true;
    markChanged(Change::importing);

    const Alive alive(this);
    // What the service lists is compared with the whole history, never with a part of it.
    co_await historyReady();
    if (!alive) co_return;
    QSet<QString> known;
    for (const Shipment& shipment : std::as_const(history_)) {
        if (shipment.shippingId && !shipment.shippingId->isEmpty())
            known.insert(*shipment.shippingId);
    }
    QList<Shipment> found;
    qint64 page = 1;
    std::optional<QString> failure;
    for (;;) {
        importStatus(QStringLiteral("Lade Sendungen aus Billbee … (Seite ") +
                         QString::number(page) + u')',
                     false);
        ShipmentPage answer;
        try {
            answer = co_await api_->shipments(page, creds_, closing_);
        } catch (const std::exception& error) {
            failure = userMessage(error);
        } catch (...) {
            failure = QStringLiteral("Unbekannter Fehler");
        }
        if (!alive) co_return;
        if (failure) break;
        found += Shipment::newOnes(answer.items, known, products_);
        if (page >= answer.totalPages) break;
        ++page;
    }

    // Purchases made while the pages came in are in the history already: what the service
    // lists of them is not taken a second time.
    QSet<QString> present;
    for (const Shipment& shipment : std::as_const(history_)) {
        if (shipment.shippingId && !shipment.shippingId->isEmpty())
            present.insert(*shipment.shippingId);
    }
    found.removeIf([&present](const Shipment& shipment) {
        return shipment.shippingId && present.contains(*shipment.shippingId);
    });

    if (!found.isEmpty()) {
        QList<Shipment> history = history_;
        history += found;
        std::stable_sort(history.begin(), history.end(), [](const Shipment& a, const Shipment& b) {
            return a.boughtAt < b.boughtAt;
        });
        setHistory(std::move(history));
        saveHistory();
        log(QStringLiteral("Historie importiert: ") + QString::number(found.size()) +
            QStringLiteral(" Sendungen aus ") + QString::number(page) + QStringLiteral(" Seiten"));
    }
    const QString count = shipmentCount(found.size());
    if (failure) {
        QString text = QStringLiteral("Import abgebrochen: ") + *failure;
        if (!found.isEmpty())
            text += u' ' + count +
                    (found.size() == 1 ? QStringLiteral(" ist übernommen.")
                                       : QStringLiteral(" sind übernommen."));
        importStatus(text, true);
    } else if (!found.isEmpty()) {
        importStatus(count +
                         QStringLiteral(" aus Billbee übernommen – ohne Label, mit Tracking-Link."),
                     false);
    } else {
        importStatus(QStringLiteral("Billbee kennt keine Sendungen, die hier fehlen."), false);
    }
    if (const QString unsaved = unsavedNote(); !unsaved.isEmpty()) importStatus(unsaved, true);
    importing_ = false;
    markChanged(Change::importing);
}
