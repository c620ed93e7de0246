/*
 * Keeps the set of names and, per order id, its greatest name in step, so greatestOf() is one hash
 * look-up. Both the constructor and insert() go through index(), which skips names without an
 * order id.
 */
#include "store/LabelIndex.h"

#include "model/Text.h"

LabelIndex::LabelIndex(const QSet<QString>& names) : names_(names) {
    greatest_.reserve(names.size());
    for (const QString& name : names)
        index(name);
}

void LabelIndex::insert(const QString& name) {
    if (names_.contains(name)) return;
    names_.insert(name);
    index(name);
}

std::optional<QString> LabelIndex::greatestOf(qint64 orderId) const {
    const auto it = greatest_.constFind(orderId);
    if (it == greatest_.cend()) return std::nullopt;
    return *it;
}

std::optional<qint64> LabelIndex::orderOf(const QString& name) {
    // The separator after the id; a negative id keeps its own sign in front of it.
    const qsizetype dash = name.indexOf(u'-', 1);
    if (dash < 0) return std::nullopt;
    const QStringView id = QStringView(name).first(dash);
    bool ok = false;
    const qint64 orderId = id.toLongLong(&ok);
    // "0123" parses to 123, which is written back as "123" and so does not match.
    if (!ok || QString::number(orderId) != id) return std::nullopt;
    return orderId;
}

void LabelIndex::index(const QString& name) {
    const std::optional<qint64> orderId = orderOf(name);
    if (!orderId) return;
    // A new order gets an empty string here, which the next line replaces with its first name.
    QString& greatest = greatest_[*orderId];
    if (greatest.isEmpty() || Text::compareCodePoints(name, greatest) > 0) greatest = name;
}
