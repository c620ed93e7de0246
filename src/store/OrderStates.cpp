#include "store/OrderStates.h"

#include <algorithm>

namespace OrderStates {

QList<qint64> parse(const QString& text) {
    QList<qint64> states;
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype sign = (piece.startsWith(u'+') || piece.startsWith(u'-')) ? 1 : 0;
        if (sign == piece.size()) continue;
        const bool digitsOnly = std::all_of(piece.begin() + sign, piece.end(),
                                            [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!digitsOnly) continue;
        bool ok = false;
        const qint64 state = piece.toLongLong(&ok);
        if (ok) states.append(state);
    }
    return states;
}

QString text(QList<qint64> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QStringList pieces;
    for (const qint64 id : ids)
        pieces.append(QString::number(id));
    return pieces.join(u',');
}

} // namespace OrderStates
