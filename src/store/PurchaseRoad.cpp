// The purchase road's records and what they mean for the window: the records file read at
// start, the trouble that keeps a parcel under "Braucht deine Hilfe", the parcels waiting for
// their reprint, the notices the seller confirms.
#include "store/PurchaseRoad.h"

#include "client/Alive.h"
#include "model/SafeFile.h"
#include "store/DataFiles.h"
#include "store/Log.h"
#include "store/PurchaseRules.h"

#include <QDateTime>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

using Step = PurchaseRecord::Step;

namespace {

const QString unclearFile = PurchaseRecord::fileName();

const QString labelMissingText =
    QStringLiteral("Das gespeicherte Label fehlt. Zur Sicherheit wird nichts neu gekauft – bitte "
                   "in Billbee prüfen.");

// A real list holds a few hundred entries of a few kilobytes each.
constexpr qint64 unclearReadLimit = 4 * 1024 * 1024;

QString unreadableText(const PurchaseRecord::ReadList& read, bool dropped) {
    if (!dropped && read.unreadable == 0)
        return QStringLiteral("Die Liste der unklaren Label-Käufe war nicht lesbar.");
    if (read.unreadable == 1)
        return QStringLiteral("1 Eintrag der unklaren Label-Käufe war nicht lesbar.");
    return QStringLiteral("%1 Einträge der unklaren Label-Käufe waren nicht lesbar.")
        .arg(read.unreadable > 0 ? QString::number(read.unreadable) : QStringLiteral("Einige"));
}

} // namespace

PurchaseRoad::PurchaseRoad(Access access, CancelToken closing, bool demo, QObject* parent)
    : QObject(parent)
    , service_(access.service)
    , files_(access.files)
    , journal_(access.journal)
    , history_(access.history)
    , window_(access.window)
    , closing_(std::move(closing))
    , demo_(demo) {
    // The records of label purchases outlive every run until each is done; a failed write is
    // said like one of the history.
    records_ = std::make_unique<PurchaseRecords>(
        [files = &files_](const QByteArray& bytes) { return files->writeRecords(bytes); },
        files_.diskThread());
    connect(records_.get(), &PurchaseRecords::written, this,
            [this](bool written) { files_.recordsWritten(written); });
}

void PurchaseRoad::readRecords() {
    // Read on the main thread at construction: a real list holds a few hundred entries at most,
    // so a file far beyond that is refused unread, as a damaged one.
    // The seller hears of a damaged list through its own notice below, which also holds the
    // guard closed; the data files only keep it aside should the move here fail. A link to a
    // plain file is taken over as every data file is.
    DataFiles& data = files_.data();
    const QString path = data.path(unclearFile);
    SafeFile::ReadResult file = data.readFile(unclearFile, unclearReadLimit);
    const bool opened =
        file.status == SafeFile::ReadResult::ok || file.status == SafeFile::ReadResult::missing;
    std::optional<QByteArray> bytes;
    if (opened) bytes = data.accept(unclearFile, std::move(file));
    PurchaseRecord::ReadList read;
    if (bytes) read = PurchaseRecord::readList(*bytes);
    if (!opened || read.broken) data.keepAsideLater(unclearFile);
    const bool whole = opened && !read.broken && read.unreadable == 0;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<PurchaseRecord> kept;
    for (const PurchaseRecord& record : std::as_const(read.entries)) {
        if (PurchaseRules::keptOnRead(record, now)) kept.append(record);
    }
    records_->load(kept, read.damagedNotice);
    if (!whole) {
        // An unclear purchase may be among what could not be read: the guard stays closed, and
        // the original is kept for the seller before the list is written again.
        const QString aside = data.asideName(unclearFile, QStringLiteral("unlesbar"));
        const bool dropped = !read.entries.isEmpty();
        QString keptAs;
        if (dropped) {
            // The entries read are written back; the original stays beside them as it was.
            if (const auto error = SafeFile::write(data.path(aside), *bytes))
                log(QStringLiteral("Unklare Label-Käufe: Original nicht kopiert: ") + *error);
            else
                keptAs = aside;
        } else if (::rename(SafeFile::encodeName(path).constData(),
                            SafeFile::encodeName(data.path(aside)).constData()) == 0) {
            keptAs = aside;
        } else {
            log(QStringLiteral("Unklare Label-Käufe: Datei nicht beiseitegelegt: ") +
                QString::fromLocal8Bit(std::strerror(errno)));
        }
        const QString where =
            keptAs.isEmpty()
                ? QStringLiteral("Die Datei „%1“ bleibt im Datenordner.").arg(unclearFile)
                : QStringLiteral("Die Datei liegt unverändert als „%1“ im Datenordner.")
                      .arg(keptAs);
        const QString what = unreadableText(read, dropped);
        records_->setDamaged(what + u' ' + where +
                             QStringLiteral(" Bis du das bestätigst, fragt jeder Label-Kauf "
                                            "zuerst bei Billbee, ob das Label schon existiert."));
        log(what + u' ' + where);
        // Written down with the notice, so that a restart before the seller confirms it still
        // asks first.
        if (!keptAs.isEmpty()) records_->write();
        window_.ordersChanged();
    }
    updateLabelTrouble();
}

const PurchaseRecord* PurchaseRoad::unprintedRecordOf(qint64 parcelId) const {
    const QList<qint64> ids = parcelOrderIds(parcelId);
    for (const PurchaseRecord& record : records_->covering(ids)) {
        if (PurchaseRules::standing(record, records_->inFlight(record.orderId)) ==
            PurchaseRules::Standing::awaitsReprint)
            return records_->of(record.orderId);
    }
    return nullptr;
}

QList<qint64> PurchaseRoad::parcelOrderIds(qint64 parcelId) const {
    const std::optional<Order> parcel = window_.parcel(parcelId);
    return parcel ? PurchaseRecord::orderIdsOf(*parcel) : QList<qint64>{parcelId};
}

std::optional<QString> PurchaseRoad::changeRefused(qint64 orderId) const {
    if (!buying_.contains(orderId)) return std::nullopt;
    return QStringLiteral("Das Label dieses Pakets wird gerade gekauft – bitte warten, bis es "
                          "gedruckt ist.");
}

const PurchaseRecord* PurchaseRoad::boughtUnprinted(const QList<qint64>& orderIds) const {
    for (const PurchaseRecord& record : records_->covering(orderIds)) {
        if (record.labelExists() && !record.settled()) return records_->of(record.orderId);
    }
    return nullptr;
}

std::optional<QString> PurchaseRoad::stateRefused(const QList<qint64>& orderIds,
                                                  qint64 state) const {
    const PurchaseRecord* record = boughtUnprinted(orderIds);
    // Cancelling is the seller's to decide, once asked (the postage is spent either way).
    if (!record || state == 8) return std::nullopt;
    return QStringLiteral("Das Label dieses Pakets ist schon gekauft – bitte ") +
           (record->labelFile ? QStringLiteral("mit Return") : QStringLiteral("in Billbee")) +
           QStringLiteral(" drucken.");
}

void PurchaseRoad::updateLabelTrouble() {
    QHash<qint64, QString> trouble;
    for (const qint64 id : std::as_const(labelMissing_))
        trouble.insert(id, labelMissingText);
    for (const PurchaseRecord& record : records_->all()) {
        const auto standing = PurchaseRules::standing(record, records_->inFlight(record.orderId));
        if (!PurchaseRules::needsSeller(standing)) continue;
        const QString reason = record.reason();
        for (const qint64 id : record.orderIds())
            trouble.insert(id, reason);
    }
    // A parcel holds the trouble of every order combined into it.
    const QMap<qint64, QList<qint64>> combined = window_.combined();
    for (auto group = combined.cbegin(); group != combined.cend(); ++group) {
        if (trouble.contains(group.key())) continue;
        for (const qint64 member : group.value()) {
            if (!trouble.contains(member)) continue;
            trouble.insert(group.key(), trouble.value(member));
            break;
        }
    }
    if (trouble == labelTrouble_) return;
    labelTrouble_ = std::move(trouble);
    window_.ordersChanged();
}

std::optional<QString> PurchaseRoad::labelTrouble(qint64 parcelId) const {
    const auto it = labelTrouble_.constFind(parcelId);
    if (it == labelTrouble_.cend()) return std::nullopt;
    return *it;
}

QList<PurchaseRecord> PurchaseRoad::printInBillbee() const {
    QList<PurchaseRecord> list;
    for (const PurchaseRecord& record : records_->all()) {
        if (record.printElsewhere() && !records_->inFlight(record.orderId)) list.append(record);
    }
    std::sort(list.begin(), list.end(), [](const PurchaseRecord& a, const PurchaseRecord& b) {
        return a.at != b.at ? a.at < b.at : a.orderId < b.orderId;
    });
    return list;
}

void PurchaseRoad::dismissPrintInBillbee(qint64 orderId) {
    const PurchaseRecord* record = records_->of(orderId);
    if (!record || !record->printElsewhere()) return;
    // The seller prints it in the service; the history holds the label, so a Return for the
    // order refuses rather than buys. The record stays while entries or members are open.
    records_->change(orderId, Step::printed, [](PurchaseRecord& r) { r.printed = true; });
    records_->removeIfDone(orderId);
    updateLabelTrouble();
    window_.ordersChanged();
}

void PurchaseRoad::dismissUnclearListNotice() {
    if (records_->damagedNotice().isEmpty()) return;
    // Gone at once; back when the list could not be written without it.
    [](PurchaseRoad* road) -> QCoro::Task<void> {
        const Alive alive(road);
        const bool written = co_await road->records_->confirmDamaged();
        if (alive && !written) road->window_.ordersChanged();
    }(this);
    window_.ordersChanged();
}

const PurchaseRoad::ForQueue& PurchaseRoad::forQueue() const {
    if (forQueue_.revision == records_->revision()) return forQueue_;
    ForQueue made;
    made.revision = records_->revision();
    for (const PurchaseRecord& record : records_->all()) {
        if (PurchaseRules::ownsShipment(PurchaseRules::standing(record, false))) {
            for (const qint64 id : record.orderIds())
                made.owningShipments.insert(id);
        }
        if (PurchaseRules::standing(record, records_->inFlight(record.orderId)) !=
            PurchaseRules::Standing::awaitsReprint)
            continue;
        QList<qint64> members = record.orderIds();
        members.removeFirst();
        made.reprints.insert(record.orderId, members);
    }
    forQueue_ = std::move(made);
    return forQueue_;
}

const QMap<qint64, QList<qint64>>& PurchaseRoad::reprintGroups() const {
    return forQueue().reprints;
}

std::optional<Order> PurchaseRoad::standIn(qint64 ownerId) const {
    const PurchaseRecord* record = records_->of(ownerId);
    if (!record) return std::nullopt;
    Order parcel;
    parcel.id = record->orderId;
    parcel.number = record->number;
    parcel.address.lastName = record->recipient.value_or(QString());
    for (const PurchaseRecord::Member& member : record->members)
        parcel.mergedIds.append(member.id);
    if (record->journalEntry) {
        parcel.shop = record->journalEntry->shop;
        parcel.notes = record->journalEntry->notes;
        for (const JournalItem& line : record->journalEntry->items) {
            OrderItem item;
            item.id = parcel.items.size();
            // Written as Germans write it ("1,5").
            item.qty = QString(line.qty).replace(u',', u'.').toDouble();
            item.title = line.title;
            item.sku = line.sku.value_or(QString());
            item.attrs = line.attrs.value_or(QStringList{});
            parcel.items.append(item);
        }
    }
    return parcel;
}

bool PurchaseRoad::ownsShipments(const QList<qint64>& orderIds) const {
    const QSet<qint64>& owning = forQueue().owningShipments;
    return std::any_of(orderIds.cbegin(), orderIds.cend(),
                       [&owning](qint64 id) { return owning.contains(id); });
}

PurchaseRoad::LoadedLabels PurchaseRoad::labelsOfLoad(const QList<Order>& orders) const {
    LoadedLabels labels;
    const QSet<qint64> boughtHere = history_.owners();
    for (const Order& order : orders) {
        const qint64 owner = window_.labelOwner(order.id);
        // A label printed in the service is done here; one stored here but never printed
        // waits for its reprint under "Braucht deine Hilfe".
        const QList<PurchaseRecord> records = records_->covering({order.id, owner});
        const auto any = [&records](const auto& rule) {
            return std::any_of(records.cbegin(), records.cend(), [&rule](const PurchaseRecord& r) {
                return rule(PurchaseRules::standing(r, false));
            });
        };
        const bool done = any(PurchaseRules::countsPrinted);
        const bool unprinted = any([](PurchaseRules::Standing standing) {
            return standing == PurchaseRules::Standing::awaitsReprint;
        });
        if (done)
            labels.printed.insert(order.id);
        else if (unprinted)
            continue;
        else if (history_.hasLabelFile(owner))
            labels.printed.insert(order.id);
        else if (boughtHere.contains(owner))
            labels.labelMissing.insert(order.id);
    }
    return labels;
}
