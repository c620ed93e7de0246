// The header bar with its tabs, counter and reload, the sync status and the day's progress.
#include "MainWindowTesting.h"
#include "store/WorkflowFixture.h"
#include "ui/main/Capsule.h"
#include "ui/main/DayProgress.h"
#include "ui/main/HeaderBar.h"
#include "ui/main/IconButton.h"
#include "ui/main/NavItem.h"
#include "ui/main/SyncStatus.h"
#include "ui/theme/Brand.h"
#include "ui/theme/Hover.h"

#include <QLabel>
#include <QLocale>
#include <QTest>

namespace {

// Checks the header at three levels. The texts of SyncStatus and the arithmetic of counter and
// progress bar are compared as plain functions, with this fixed load time as the reference.
// HeaderBar and DayProgress are then shown on a demo store whose journal the tests replace, and
// last a header runs against a fake server that can hold or fail a reply. Widgets are read after
// mw::settle(), or after wf::spinUntil() where a load or an animation has to get somewhere first.
const QDateTime loaded(QDate(2026, 3, 5), QTime(14, 5, 0));

// Has to name the same time as loaded. It is formatted by the default locale, so the expected
// texts fit the machine the test runs on.
QString shortTime() {
    return QLocale().toString(QTime(14, 5), QLocale::ShortFormat);
}

// Code and sequence number are derived from the id, so id 2 gives "A2" and 2. The purchase time is
// the present even for an entry with an old day, so only the day decides whether it belongs to
// today. packedAt stays unset unless the entry is packed.
JournalEntry journalEntry(qint64 id, const QString& day, bool packed = false) {
    JournalEntry e;
    e.id = id;
    e.code = QStringLiteral("A") + QString::number(id);
    e.day = day;
    e.seq = static_cast<int>(id);
    e.boughtAt = QDateTime::currentDateTime();
    if (packed) e.packedAt = QDateTime::currentDateTime();
    return e;
}

} // namespace

TEST(SyncStatus, AgeCountsWholeMinutesThenWholeHours) {
    struct Case {
        qint64 seconds;
        const char* text;
    };
    // Units are cut off, not rounded: 5 minutes 59 seconds is still 5 minutes, and 119 minutes is
    // still 1 hour. Anything below a minute reads "gerade eben", and so does a negative age, as
    // when the clock was set back after the load.
    for (const Case& c : QList<Case>{{0, "gerade eben"},
                                     {30, "gerade eben"},
                                     {59, "gerade eben"},
                                     {-300, "gerade eben"},
                                     {60, "vor 1 Min."},
                                     {5 * 60 + 59, "vor 5 Min."},
                                     {59 * 60 + 59, "vor 59 Min."},
                                     {60 * 60, "vor 1 Std."},
                                     {119 * 60, "vor 1 Std."},
                                     {120 * 60, "vor 2 Std."},
                                     {3 * 3600 + 10 * 60, "vor 3 Std."}}) {
        EXPECT_EQ(SyncStatus::age(loaded, loaded.addSecs(c.seconds)), QString::fromUtf8(c.text))
            << c.seconds;
    }
}

TEST(SyncStatus, TextAndTooltipFollowTheStateOfTheLoads) {
    using State = SyncStatus::State;
    // Half a minute after the load, so the fresh state reads "gerade eben".
    const QDateTime now = loaded.addSecs(30);
    const QString error = QStringLiteral("Billbee antwortet nicht.");
    struct Case {
        const char* name;
        State state;
        QString label;
        QString hint;
    };
    // The fields are given by position: load running, demo, time of the last load, error. A
    // running load hides the error in both label and tooltip. Once it is over, the error replaces
    // the age in the label and leads the tooltip.
    const QList<Case> cases{
        {"before any load", State{}, QString(), QString()},
        {"first load running", State{true, false, {}, {}}, QStringLiteral("Rufe Billbee ab …"),
         QString()},
        {"demo load running", State{true, true, {}, {}}, QStringLiteral("Lade …"), QString()},
        {"fresh", State{false, false, loaded, {}}, QStringLiteral("Aktualisiert gerade eben"),
         QStringLiteral("Letzter Abruf von Billbee: ") + shortTime() + QStringLiteral(" Uhr")},
        {"failed refresh", State{false, false, loaded, error},
         QStringLiteral("Abruf fehlgeschlagen · Stand ") + shortTime(),
         error + QStringLiteral("\nAngezeigt wird der Stand von ") + shortTime() +
             QStringLiteral(" Uhr.")},
        {"refreshing wins over the error", State{true, false, loaded, error},
         QStringLiteral("Rufe Billbee ab …"),
         QStringLiteral("Letzter Abruf von Billbee: ") + shortTime() + QStringLiteral(" Uhr")},
        {"error without a load", State{false, false, {}, error}, QString(),
         error + QStringLiteral("\nAngezeigt wird der Stand von  Uhr.")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SyncStatus::label(c.state, now), c.label) << c.name;
        EXPECT_EQ(SyncStatus::hint(c.state), c.hint) << c.name;
    }
}

TEST(HeaderBar, ShowsCountsDoneCounterAndDemoBadgeAfterADemoLoad) {
    mw::DemoStore files;
    Store& s = files.started();
    ASSERT_EQ(s.phase().kind, Store::Phase::ready);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The journal is replaced before the header is built, so the header reads it on construction
    // and no change has to be announced. Two entries are from today, one of them packed, and the
    // third is old and unpacked.
    QueueTestAccess::journal(s) = {journalEntry(1, today), journalEntry(2, today, true),
                                   journalEntry(3, QStringLiteral("2020-01-01"))};
    HeaderBar header(s);
    mw::showAt(&header, QSize(1240, header.height()));

    EXPECT_EQ(named<NavItem>(&header, "ordersTab")->count(), s.needsHelp().size());
    EXPECT_GE(named<NavItem>(&header, "ordersTab")->count(),
              1); // a demo address lacks its house number
    EXPECT_TRUE(named<NavItem>(&header, "ordersTab")->showsBadge());
    EXPECT_TRUE(named<NavItem>(&header, "ordersTab")->active());
    EXPECT_EQ(named<NavItem>(&header, "packListTab")->count(), 2); // entries 1 and 3 are not packed
    EXPECT_FALSE(named<NavItem>(&header, "historyTab")->showsBadge());
    EXPECT_TRUE(named<Capsule>(&header, "demoBadge")->isVisible());
    // Today's two entries count as done whether packed or not, and the old one does not count.
    // With 4 open parcels the text would be "2/6 erledigt".
    EXPECT_EQ(named<QLabel>(&header, "doneCounter")->text(),
              QStringLiteral("2/%1 erledigt").arg(2 + s.open().size()));
    EXPECT_EQ(named<QLabel>(&header, "doneCounter")->textFormat(), Qt::PlainText);
    EXPECT_EQ(named<QLabel>(&header, "syncText")->text(),
              QStringLiteral("Aktualisiert gerade eben"));
    EXPECT_FALSE(named<QLabel>(&header, "syncSymbol")->isVisible());
    EXPECT_FALSE(named<IconButton>(&header, "reload")->busy());
    // Reached by Tab, never focused by a click.
    EXPECT_EQ(named<IconButton>(&header, "reload")->focusPolicy(), Qt::TabFocus);
    mw::shoot(&header, QStringLiteral("header-demo"));

    // Tabs switch the page at once; the active one keeps its honey underline.
    QTest::mouseClick(named<NavItem>(&header, "historyTab"), Qt::LeftButton);
    // The store changes its page within the click, so this is checked before settling. The tabs
    // are compared only afterwards, once the header has followed.
    EXPECT_EQ(s.page(), Store::Page::history);
    mw::settle();
    EXPECT_TRUE(named<NavItem>(&header, "historyTab")->active());
    EXPECT_FALSE(named<NavItem>(&header, "ordersTab")->active());
    EXPECT_EQ(named<NavItem>(&header, "historyTab")->underline(), Brand::honey);
    EXPECT_EQ(named<NavItem>(&header, "ordersTab")->underline(), QColor(Qt::transparent));
    QTest::mouseClick(named<NavItem>(&header, "packListTab"), Qt::LeftButton);
    EXPECT_EQ(s.page(), Store::Page::packList);
}

TEST(HeaderBar, DoneCounterCountsTodayAndOpenParcels) {
    // The second number is the sum of done and open, not the open parcels alone: 3 done and 0 open
    // make 3/3.
    EXPECT_EQ(HeaderBar::doneText(0, 5), QStringLiteral("0/5 erledigt"));
    EXPECT_EQ(HeaderBar::doneText(3, 0), QStringLiteral("3/3 erledigt"));
    EXPECT_EQ(HeaderBar::doneText(0, 0), QStringLiteral("0/0 erledigt"));
}

TEST(HeaderBar, WithoutDemoTheGroupBeginsWithTheCounterAndNoTabBadges) {
    TempStore files;
    // Nothing is loaded into this store, so the counts are zero, which hides the badges, and the
    // sync status has neither text nor tooltip.
    Store& s = files.make();
    HeaderBar header(s);
    mw::showAt(&header, QSize(1240, header.height()));
    EXPECT_FALSE(named<Capsule>(&header, "demoBadge")->isVisible());
    EXPECT_FALSE(named<NavItem>(&header, "ordersTab")->showsBadge());
    EXPECT_FALSE(named<NavItem>(&header, "packListTab")->showsBadge());
    EXPECT_EQ(named<QLabel>(&header, "doneCounter")->text(), QStringLiteral("0/0 erledigt"));
    EXPECT_EQ(named<QLabel>(&header, "syncText")->text(), QString());
    EXPECT_EQ(named(&header, "syncStatus")->toolTip(), QString());
}

TEST(DayProgress, FillsWithTheShareDoneTodayAndSaysSoInItsTooltip) {
    // The share is done / (done + open): 2 / (2 + 6) is 0.25 and 3 / (3 + 5) is 0.375. With
    // nothing done and nothing open it is 0 instead of a division by zero.
    EXPECT_EQ(DayProgress::fraction(0, 0), 0.0);
    EXPECT_EQ(DayProgress::fraction(2, 6), 0.25);
    EXPECT_EQ(DayProgress::fraction(3, 5), 0.375);

    mw::DemoStore files;
    Store& s = files.started();
    const int open = static_cast<int>(s.open().size());
    DayProgress bar(s);
    // The bar is 3 px high, so the pixels sampled at y = 1 lie in its middle row.
    mw::showAt(&bar, QSize(400, 3));
    EXPECT_EQ(bar.toolTip(), QStringLiteral("0 von %1 erledigt").arg(open));
    EXPECT_TRUE(mw::near(bar.grab().toImage().pixelColor(2, 1), Brand::line));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QueueTestAccess::journal(s) = {journalEntry(1, today)};
    // Writing the journal through the test access tells nobody. The bar learns of the new entry
    // from this announcement.
    QueueTestAccess::announce(s, Store::Change::journal);
    mw::settle();
    EXPECT_EQ(bar.toolTip(), QStringLiteral("1 von %1 erledigt").arg(1 + open));
    // The fill glides to its share of the width and stops there.
    const int end = qRound(400.0 / (1 + open));
    // Keeps the samples apart: the one 4 px before the end has to lie to the right of the one at x
    // = 2.
    ASSERT_GT(end, 8);
    // The fill is animated, so the test waits until it has passed the point just before its end.
    // The 4 px on either side keep the samples off the edge itself.
    ASSERT_TRUE(wf::spinUntil(
        [&] { return !mw::near(bar.grab().toImage().pixelColor(end - 4, 1), Brand::line); }));
    const QImage image = bar.grab().toImage();
    EXPECT_TRUE(mw::near(image.pixelColor(2, 1), Brand::honey, 12));
    EXPECT_TRUE(mw::near(image.pixelColor(end + 4, 1), Brand::line));
    EXPECT_TRUE(mw::near(image.pixelColor(398, 1), Brand::line));
}

// Adds nothing to the fixture. GoogleTest names the suite after the class, so the test is listed
// under the header.
class HeaderReload : public WorkflowTest {};

TEST_F(HeaderReload, CtrlRAndTheButtonReloadAndAFailedRefreshShowsInTheStatus) {
    serve({wf::wireOrder(1), wf::wireOrder(2)});
    Store& s = makeSignedIn();
    reloadAndWait();
    mw::settle();
    HeaderBar header(s);
    mw::showAt(&header, QSize(1240, header.height()));
    // Counts afresh on each call, and only requests for the order list, so other calls to the
    // server do not disturb the numbers.
    const auto orderRequests = [&] {
        int n = 0;
        for (const fake::Request& r : fake.requests())
            n += r.path == QStringLiteral("/orders") ? 1 : 0;
        return n;
    };
    // The load before the header was built is the only one so far: building and showing the header
    // must not start another.
    EXPECT_EQ(orderRequests(), 1);

    // Ctrl+R: a new load, the button spins while it runs.
    fake.enqueue(
        "GET", "/orders",
        fake::Reply::json(wf::ordersPage({wf::wireOrder(1)})).heldUntil(QStringLiteral("seen")));
    // The reply queued above is held back until "seen" is opened. Without that the load could
    // finish before the test has looked at the busy button and the running text.
    QTest::keyClick(&header, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(wf::spinUntil([&] { return named<IconButton>(&header, "reload")->busy(); }));
    EXPECT_EQ(named<QLabel>(&header, "syncText")->text(), QStringLiteral("Rufe Billbee ab …"));
    // Lets the held reply go, so the load can end and the button can come to rest.
    fake.open(QStringLiteral("seen"));
    ASSERT_TRUE(wf::spinUntil([&] { return !named<IconButton>(&header, "reload")->busy(); }));
    EXPECT_EQ(orderRequests(), 2);

    // The button: this refresh fails while orders are shown.
    fake.enqueue("GET", "/orders", fake::Reply::json(R"({"Message":"kaputt"})", 500));
    QTest::mouseClick(named<IconButton>(&header, "reload"), Qt::LeftButton);
    // Both conditions are needed: while a load is still running, the status shows that instead of
    // the error.
    ASSERT_TRUE(wf::spinUntil([&] { return s.refreshError().has_value() && !s.isRefreshing(); }));
    mw::settle();
    // A lower bound, because the test does not fix how many requests a failing refresh makes.
    EXPECT_GE(orderRequests(), 3);
    QWidget* status = named(&header, "syncStatus");
    EXPECT_TRUE(named<QLabel>(status, "syncSymbol")->isVisible());
    const QLabel* text = named<QLabel>(status, "syncText");
    // Only the start is compared, since the time that follows is that of the real load and not the
    // fixed one used above.
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("Abruf fehlgeschlagen · Stand ")));
    EXPECT_EQ(text->palette().color(QPalette::WindowText), Brand::alert);
    // The error comes first and the time of the orders still shown follows on its own line. The
    // wait above has made sure that there is an error to read.
    EXPECT_TRUE(status->toolTip().startsWith(*s.refreshError() + u'\n'));
    EXPECT_TRUE(status->toolTip().endsWith(QStringLiteral(" Uhr.")));
    mw::shoot(&header, QStringLiteral("header-refresh-failed"));
}
