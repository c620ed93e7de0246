// Which parcels the pack list shows and prints, in which order.
#include "ui/pages/PackListOrder.h"

#include "PagesTesting.h"
#include "model/TimeZoneGuard.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using PackListOrder::Choice;
using PackListOrder::Filter;

namespace {

QList<qint64> ids(const QList<JournalEntry>& journal, const QList<qsizetype>& positions) {
    QList<qint64> result;
    for (const qsizetype i : positions)
        result.append(journal[i].id);
    return result;
}

QList<qint64> ids(const QList<JournalEntry>& entries) {
    QList<qint64> result;
    for (const JournalEntry& e : entries)
        result.append(e.id);
    return result;
}

QDateTime local(int day, int hour, int minute) {
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
}

} // namespace

// The journal in the order of purchase calls, out of day order on purpose: 1 and 2 of the
// 2nd, 3 packed on the 2nd, 4 and 5 of the 3rd (4 packed that day), 6 of the 1st packed on
// the 3rd.
class PackListOrderTest : public ::testing::Test {
protected:
    LocalZoneGuard zone{"Europe/Berlin"};
    const QDateTime now = local(3, 18, 0);
    QList<JournalEntry> journal{
        pages::entry(5, QStringLiteral("2026-03-03"), 2),
        pages::entry(1, QStringLiteral("2026-03-02"), 1),
        pages::entry(4, QStringLiteral("2026-03-03"), 1, local(3, 9, 0)),
        pages::entry(2, QStringLiteral("2026-03-02"), 2),
        pages::entry(3, QStringLiteral("2026-03-02"), 3, local(2, 17, 0)),
        pages::entry(6, QStringLiteral("2026-03-01"), 1, local(3, 8, 0)),
    };

    QList<qint64> shown(Choice choice) const {
        return ids(journal, PackListOrder::shown(journal, choice, now));
    }
};

TEST_F(PackListOrderTest, FiltersKeepTheirEntriesInTheirOrder) {
    struct Case {
        const char* what;
        Choice choice;
        QList<qint64> shown;
        QList<qint64> printed;
    };
    const QList<Case> cases{
        {"open: every open entry by day, then by number",
         {Filter::open, false, {}},
         {1, 2, 5},
         {1, 2, 5}},
        {"open, newest first", {Filter::open, true, {}}, {5, 2, 1}, {5, 2, 1}},
        {"open: ticked here stays, but is not printed",
         {Filter::open, false, {4}},
         {1, 2, 4, 5},
         {1, 2, 5}},
        {"today: open ones of any day, packed ones printed or ticked today",
         {Filter::today, false, {}},
         {6, 1, 2, 4, 5},
         {6, 1, 2, 4, 5}},
        {"today, newest first", {Filter::today, true, {}}, {5, 4, 2, 1, 6}, {5, 4, 2, 1, 6}},
        {"packed: latest tick first", {Filter::packed, false, {}}, {4, 6, 3}, {4, 6, 3}},
        {"packed: unticked here first, newest first ignored",
         {Filter::packed, true, {2}},
         {2, 4, 6, 3},
         {2, 4, 6, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(c.choice), c.shown) << c.what;
        EXPECT_EQ(ids(PackListOrder::printable(journal, c.choice, now)), c.printed) << c.what;
    }
}

TEST_F(PackListOrderTest, TodayTurnsOverAtLocalMidnight) {
    // Printed 23:55 on the 2nd and packed at 23:58: yesterday's, once the clock passed 0:00.
    journal = {pages::entry(7, QStringLiteral("2026-03-02"), 4, local(2, 23, 58)),
               pages::entry(8, QStringLiteral("2026-03-02"), 5, local(3, 0, 2))};
    const Choice today{Filter::today, false, {}};
    EXPECT_EQ(ids(journal, PackListOrder::shown(journal, today, local(2, 23, 59))),
              (QList<qint64>{7, 8}));
    EXPECT_EQ(ids(journal, PackListOrder::shown(journal, today, local(3, 0, 5))),
              (QList<qint64>{8}));
    // The stored times are UTC: 23:30 UTC on the 2nd is 0:30 on the 3rd in Berlin.
    journal = {pages::entry(9, QStringLiteral("2026-03-01"), 1,
                            QDateTime(QDate(2026, 3, 2), QTime(23, 30), Qt::UTC))};
    EXPECT_EQ(ids(journal, PackListOrder::shown(journal, today, local(3, 0, 45))),
              (QList<qint64>{9}));
}
