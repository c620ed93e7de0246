#include "model/HistorySearch.h"

#include "model/InChunks.h"

#include <QTimeZone>
#include <array>
#include <vector>

namespace {

// The day texts of a history's entries. The local date of a time asks the system's time zone
// rules each time, under a lock that every thread waits for, and the entries of a few days
// come mixed: the days met last are kept, and a day on which the clock is not changed is asked
// once, its entries taking its text.
class LocalDays {
public:
    QString of(const Shipment& shipment) {
        // As milliseconds: a local time compared converts itself each time.
        const qint64 at = shipment.boughtAt.toMSecsSinceEpoch();
        for (const Day& day : days)
            if (day.first <= at && at <= day.last) return day.text;
        const QString text = shipment.dayText();
        const QDate date = shipment.boughtAt.toLocalTime().date();
        const QDateTime first = date.startOfDay(Qt::LocalTime);
        const QDateTime last = date.endOfDay(Qt::LocalTime);
        const QTimeZone::OffsetData change = zone.nextTransition(first);
        if (first.isValid() && last.isValid() && first.offsetFromUtc() == last.offsetFromUtc() &&
            (!change.atUtc.isValid() || change.atUtc > last)) {
            const Day day{first.toMSecsSinceEpoch(), last.toMSecsSinceEpoch(), text};
            if (day.first <= at && at <= day.last) days[next++ % days.size()] = day;
        }
        return text;
    }

private:
    struct Day {
        // Empty until a day is kept.
        qint64 first = 1;
        qint64 last = 0;
        QString text;
    };
    const QTimeZone zone = QTimeZone::systemTimeZone();
    std::array<Day, 4> days;
    size_t next = 0;
};

} // namespace

SearchLines searchLinesOf(const QList<Shipment>& history) {
    constexpr qsizetype chunkSize = 2048;
    const qsizetype chunks = (history.size() + chunkSize - 1) / chunkSize;
    std::vector<SearchLines> parts(size_t(chunks), SearchLines{});
    inChunks(size_t(chunks), [&] {
        return [&, days = LocalDays()](size_t chunk) mutable {
            const qsizetype begin = qsizetype(chunk) * chunkSize;
            const qsizetype end = std::min(history.size(), begin + chunkSize);
            SearchLines& part = parts[chunk];
            for (qsizetype i = begin; i < end; ++i)
                part.append(history[i].searchLine(days.of(history[i])));
            return true;
        };
    });
    SearchLines lines;
    qsizetype bytes = 0;
    for (const SearchLines& part : parts)
        bytes += part.byteSize();
    lines.reserve(history.size(), bytes);
    for (SearchLines& part : parts) {
        lines.append(part);
        part = SearchLines();
    }
    return lines;
}
