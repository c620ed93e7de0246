// Finding the stored label PDF of an order or a history entry in the "labels" folder.
#include "model/Text.h"
#include "store/Store.h"

#include <QDir>
#include <QFileInfo>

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
    // 1. The history's own entry: the last one of the order.
    for (auto it = history.crbegin(); it != history.crend(); ++it) {
        if (it->orderId == orderId) {
            if (isPlainFileName(it->labelFile) && files.contains(it->labelFile))
                return it->labelFile;
            break;
        }
    }
    // 2. The greatest "<id>-…" name of the folder (the latest shipping id or time).
    const QString prefix = QString::number(orderId) + u'-';
    std::optional<QString> greatest;
    for (const QString& name : files) {
        if (name.startsWith(prefix) && (!greatest || Text::compareCodePoints(name, *greatest) > 0))
            greatest = name;
    }
    if (greatest) return greatest;
    // 3. The naming of earlier versions.
    const QString old = QString::number(orderId) + QStringLiteral(".pdf");
    if (files.contains(old)) return old;
    return std::nullopt;
}

std::optional<QString> Store::labelFile(qint64 orderId) const {
    const auto name = labelName(orderId, history_, labelNames_);
    if (!name) return std::nullopt;
    return labelsFolder() + u'/' + *name;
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
