#pragma once

#include "model/Journal.h"

#include <QDateTime>
#include <QList>
#include <QSet>

// Which journal entries the pack-list page shows and prints, in which order. Derived anew
// from the journal on every call; the page keeps nothing of it.
namespace PackListOrder {

// The three segments of the page, in their order.
enum class Filter { open, today, packed };

struct Choice {
    Filter filter = Filter::open;
    // The list reversed, so the last printed label comes first (not under packed).
    bool newestFirst = false;
    // Entries ticked or unticked on the page since the filter last changed: they stay in
    // the list they were in.
    QSet<qint64> packedHere;
};

// Positions in `journal` of the entries shown, in the order shown. `now` decides "today"
// (its local date).
QList<qsizetype> shown(const QList<JournalEntry>& journal, const Choice& choice,
                       const QDateTime& now = QDateTime::currentDateTime());

// Whether a shown entry goes into a print: not when it is packed under the filter open.
bool printed(const JournalEntry& entry, const Choice& choice);

// The entries a print sends: the shown ones in the shown order, without the packed ones
// under the filter open (a parcel ticked here is not printed again).
QList<JournalEntry> printable(const QList<JournalEntry>& journal, const Choice& choice,
                              const QDateTime& now = QDateTime::currentDateTime());

} // namespace PackListOrder
