// Finding the stored label PDF of an order or a history entry in the "labels" folder.
#include "store/Store.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

// A name read from a file is used only as a plain name inside "labels": no separator, and
// not one of the two names that point at a folder.
bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

} // namespace

qint64 Store::labelOwner(qint64 orderId) const {
    for (const JournalEntry& entry : journal_) {
        if (entry.mergedIds && entry.mergedIds->contains(orderId)) return entry.id;
    }
    return orderId;
}

std::optional<QString> Store::labelName(qint64 orderId, const QList<Shipment>& history,
                                        const QSet<QString>& files) {
    const auto last = std::find_if(history.crbegin(), history.crend(),
                                   [orderId](const Shipment& s) { return s.orderId == orderId; });
    return labelNameAfter(orderId, last == history.crend() ? nullptr : &*last, LabelIndex(files));
}

std::optional<QString> Store::labelNameAfter(qint64 orderId, const Shipment* last,
                                             const LabelIndex& files) {
    // 1. The history's own entry: the last one of the order.
    if (last && isPlainFileName(last->labelFile) && files.contains(last->labelFile))
        return last->labelFile;
    // 2. The greatest "<id>-…" name of the folder (the latest shipping id or time).
    if (std::optional<QString> greatest = files.greatestOf(orderId)) return greatest;
    // 3. The naming of earlier versions.
    const QString old = QString::number(orderId) + QStringLiteral(".pdf");
    if (files.contains(old)) return old;
    return std::nullopt;
}

std::optional<QString> Store::labelFile(qint64 orderId) const {
    const auto name = labelNameAfter(orderId, lastHistoryEntry(orderId), labelNames_);
    if (!name) return std::nullopt;
    return labelsFolder() + u'/' + *name;
}

void Store::indexHistoryOrders() {
    historyOrders_.clear();
    historyOrders_.reserve(history_.capacity());
    for (const Shipment& shipment : std::as_const(history_))
        historyOrders_.append(shipment.orderId);
}

const Shipment* Store::lastHistoryEntry(qint64 orderId) const {
    const qsizetype at = historyOrders_.lastIndexOf(orderId);
    return at < 0 || at >= history_.size() ? nullptr : &history_[at];
}

bool Store::staysInLabels(const QString& path) const {
    // A link in the folder must not lead the printer or the file viewer elsewhere.
    const QString folder = QFileInfo(labelsFolder()).canonicalFilePath();
    return !folder.isEmpty() && QFileInfo(path).canonicalFilePath().startsWith(folder + u'/');
}

std::optional<QString> Store::labelURL(const Shipment& shipment) const {
    if (!isPlainFileName(shipment.labelFile)) return std::nullopt;
    const QString path = labelsFolder() + u'/' + shipment.labelFile;
    if (!QFileInfo::exists(path) || !staysInLabels(path)) return std::nullopt;
    return path;
}
