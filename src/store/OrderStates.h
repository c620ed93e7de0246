#pragma once

#include <QList>
#include <QString>

// The text of the setting "orderStates": comma-separated order-state ids of the service.
namespace OrderStates {

// The valid, distinct ids in the text, in text order: pieces that are not a whole decimal
// number in full (an optional sign, then digits, within 64 bits), ids below 1 and repeats
// are dropped, so "3, 13" gives only 3 and "3,abc,-1,3" gives 3. The load falls back to
// state 3 when nothing is left; the settings pane shows every switch off then.
QList<qint64> parse(const QString& text);

// As parse, and how many pieces were dropped (empty pieces do not count).
struct Read {
    QList<qint64> ids;
    qsizetype dropped = 0;
};
Read read(const QString& text);

// The normalised text of a set of ids: ascending, without repeats, joined by "," ("1,3,13").
QString text(QList<qint64> ids);

} // namespace OrderStates
