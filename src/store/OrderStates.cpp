/*
 * Turns comma-separated state ids into a checked list and back into normalised text, with read()
 * doing the checking for parse() as well.
 */
#include "store/OrderStates.h"

#include <algorithm>

namespace OrderStates {

Read read(const QString& text) {
    Read read;
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts)) {
        // The digits are tested by hand because toLongLong() would also accept spaces around the
        // number. A lone "+" has no digit after the sign and is dropped.
        const qsizetype sign = (piece.startsWith(u'+') || piece.startsWith(u'-')) ? 1 : 0;
        const bool digitsOnly =
            sign < piece.size() && std::all_of(piece.begin() + sign, piece.end(),
                                               [](QChar c) { return c >= u'0' && c <= u'9'; });
        bool ok = false;
        const qint64 state = digitsOnly ? piece.toLongLong(&ok) : 0;
        // The service's state ids count from 1; a repeat would ask for the same orders twice.
        if (ok && state >= 1 && !read.ids.contains(state))
            read.ids.append(state);
        else
            ++read.dropped;
    }
    return read;
}

QList<qint64> parse(const QString& text) {
    return read(text).ids;
}

QString text(QList<qint64> ids) {
    std::sort(ids.begin(), ids.end());
    // unique() removes only neighbouring repeats, so the sort must come first: 13, 3, 3, 1 becomes
    // "1,3,13".
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QStringList pieces;
    for (const qint64 id : ids)
        pieces.append(QString::number(id));
    return pieces.join(u',');
}

} // namespace OrderStates
