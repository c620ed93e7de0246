/*
 * Turns the journal and the page's choice into a list of positions. shown() filters and sorts,
 * with its own branch for packed; printable() runs shown() and drops what printed() refuses, so a
 * print keeps the order on screen. Nothing is stored between calls.
 */
#include "ui/pages/PackListOrder.h"

#include "model/Dates.h"

#include <algorithm>

namespace PackListOrder {

QList<qsizetype> shown(const QList<JournalEntry>& journal, const Choice& choice,
                       const QDateTime& now) {
    QList<qsizetype> kept;
    kept.reserve(journal.size());
    if (choice.filter == Filter::packed) {
        for (qsizetype i = 0; i < journal.size(); ++i) {
            const JournalEntry& entry = journal[i];
            if (entry.packedAt || choice.packedHere.contains(entry.id)) kept.append(i);
        }
        // Latest tick first; a parcel unticked here has no tick and counts as the latest.
        std::stable_sort(kept.begin(), kept.end(), [&journal](qsizetype a, qsizetype b) {
            const auto& left = journal[a].packedAt;
            const auto& right = journal[b].packedAt;
            // Two entries without a tick compare as equal, which the sort requires; being stable,
            // it leaves them in journal order.
            if (!right) return false;
            if (!left) return true;
            return *left > *right;
        });
        return kept;
    }

    const QString today = Dates::dayKey(now);
    const QDate todayDate = now.toLocalTime().date();
    for (qsizetype i = 0; i < journal.size(); ++i) {
        const JournalEntry& entry = journal[i];
        bool keep = !entry.packedAt;
        if (!keep && choice.filter == Filter::open) keep = choice.packedHere.contains(entry.id);
        // Here packedAt is set, because keep began as its negation. A parcel labelled yesterday
        // but packed today therefore still counts for today.
        if (!keep && choice.filter == Filter::today)
            keep = entry.day == today || entry.packedAt->toLocalTime().date() == todayDate;
        if (keep) kept.append(i);
    }
    std::stable_sort(kept.begin(), kept.end(), [&journal](qsizetype a, qsizetype b) {
        const JournalEntry& left = journal[a];
        const JournalEntry& right = journal[b];
        // The sequence number decides only within one day: day 1 with seq 9 comes before day 2
        // with seq 1.
        if (left.day != right.day) return left.day < right.day;
        return left.seq < right.seq;
    });
    if (choice.newestFirst) std::reverse(kept.begin(), kept.end());
    return kept;
}

bool printed(const JournalEntry& entry, const Choice& choice) {
    // Under open, a parcel ticked on the page stays in view through packedHere, yet is left out of
    // the print.
    return choice.filter != Filter::open || !entry.packedAt;
}

QList<JournalEntry> printable(const QList<JournalEntry>& journal, const Choice& choice,
                              const QDateTime& now) {
    QList<JournalEntry> entries;
    for (const qsizetype i : shown(journal, choice, now)) {
        if (printed(journal[i], choice)) entries.append(journal[i]);
    }
    return entries;
}

} // namespace PackListOrder
