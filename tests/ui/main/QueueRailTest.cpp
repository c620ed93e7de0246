// The queue rail: its groups, the cards with their texts and badges, and selecting by click.
#include "ui/main/QueueRail.h"

#include "MainWindowTesting.h"
#include "store/WorkflowFixture.h"
#include "ui/common/Thumb.h"
#include "ui/main/QueueCard.h"
#include "ui/main/RegionNames.h"
#include "ui/theme/Brand.h"

#include <QBuffer>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

using queuetest::item;
using queuetest::order;
using queuetest::parcel;

namespace {

// Checks the queue cards first as plain values, with subtitle and look computed from an order, a
// store and a fixed time, and then as widgets in a shown rail that is clicked, scrolled and
// grabbed. The rail tests change the store, let the events settle and then read the rail. Where a
// test writes the store's lists directly, it has to announce the change itself before settling.
// The last tests cover the picture thumb, including one load from a local fake server. The fixed
// noon below keeps the expected ages independent of the day the tests run.
const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));

// Takes the order by value, so one order can be dated differently in several checks. With 1 day
// the result is 9 March, 09:00, which is "gestern"; with 0 it is three hours before now and still
// "heute".
Order createdDaysAgo(Order o, int days) {
    o.created = QDateTime(now.date().addDays(-days), QTime(9, 0));
    return o;
}

// The group headers in their fixed order.
std::array<QueueGroupHeader*, 4> groupHeaders(const QueueRail& rail) {
    // The tests address the headers by index, so 0 to 3 must stay needs help, ready, deferred and
    // done.
    return {named<QueueGroupHeader>(&rail, "needsHelpGroup"),
            named<QueueGroupHeader>(&rail, "readyGroup"),
            named<QueueGroupHeader>(&rail, "deferredGroup"),
            named<QueueGroupHeader>(&rail, "doneGroup")};
}

// A rail in a shown window 262 wide.
struct ShownRail {
    // Declare the store before this object in a test, so that the rail is destroyed first.
    explicit ShownRail(Store& store) : rail(store) {
        rail.setFixedWidth(QueueRail::railWidth);
        mw::showAt(&rail, QSize(QueueRail::railWidth, 700));
    }
    QueueRail rail;
};

} // namespace

TEST(QueueCard, SubtitleGivesQuantityAndAgeOrTheCombinedOrders) {
    Order two = parcel(1, {item("a", 1), item("b", 1)});
    EXPECT_EQ(QueueCard::subtitle(createdDaysAgo(two, 1), now), QStringLiteral("2× · gestern"));
    EXPECT_EQ(QueueCard::subtitle(two, now), QStringLiteral("2×")); // no date
    Order halves = parcel(2, {item("a", 0.5), item("b", 1)});
    EXPECT_EQ(QueueCard::subtitle(createdDaysAgo(halves, 0), now), QStringLiteral("1.5× · heute"));
    Order combined = parcel(3, {item("a", 2), item("b", 1), item("c", 2)});
    // Two merged ids plus the order itself make 3 orders, and the quantities add up to 2 + 1 + 2 =
    // 5. The age of nine days is left out of a combined parcel's line.
    combined.mergedIds = {4, 5};
    EXPECT_EQ(QueueCard::subtitle(createdDaysAgo(combined, 9), now),
              QStringLiteral("3 Bestellungen zusammen · 5×"));
    EXPECT_EQ(QueueCard::subtitle(order(6), now), QStringLiteral("0×"));
}

TEST(QueueCard, LookFollowsReasonsAgePrintingAndCountry) {
    TempStore files;
    Store& s = files.make();
    // Seven and eight days are the two sides of the age limit: the first keeps the soft colour,
    // the second turns to the alert colour. The title also ends before the " | " in the article
    // name.
    Order fresh = createdDaysAgo(parcel(1, {item("Kerze | Bienenwachs", 2)}), 7);
    Order old = createdDaysAgo(parcel(2, {item("Seife", 1)}), 8);
    Order noHouse = createdDaysAgo(parcel(3, {item("Tasse", 1)}), 1);
    noHouse.address.houseNumber.clear();
    Order empty = order(4);
    empty.country = QStringLiteral("AT");
    empty.address.zip = QStringLiteral("1010");
    // No rail listens here and each look is computed on demand, so the list is filled without
    // announcing a change.
    QueueTestAccess::orders(s) = {fresh, old, noHouse, empty};

    QueueCard::Look look = QueueCard::look(s, fresh, now);
    EXPECT_EQ(look.title, QStringLiteral("Kerze"));
    EXPECT_EQ(look.second, QStringLiteral("2× · vor 7 Tagen"));
    EXPECT_EQ(look.secondColor, Brand::inkSoft);
    EXPECT_EQ(look.badge, QueueCard::Badge::flag);
    EXPECT_EQ(look.badgeText, QStringLiteral("🇩🇪"));
    EXPECT_EQ(look.badgeTip, QStringLiteral("Deutschland"));

    look = QueueCard::look(s, old, now);
    EXPECT_EQ(look.secondColor, Brand::alert);
    // Being printed outranks age: the same eight-day-old order loses its alert colour.
    QueueTestAccess::printed(s) = {2};
    look = QueueCard::look(s, old, now);
    EXPECT_TRUE(look.printed);
    EXPECT_EQ(look.secondColor, Brand::inkSoft);
    EXPECT_EQ(look.titleColor, Brand::inkSoft);

    // An address problem is the second line, also once printed, until the seller overrides.
    look = QueueCard::look(s, noHouse, now);
    const QStringList reasons = s.blockReasons(noHouse);
    // Stops the test here, since first() must not be called on an empty list.
    ASSERT_FALSE(reasons.isEmpty());
    EXPECT_EQ(look.second, reasons.first());
    EXPECT_EQ(look.secondColor, Brand::alert);
    // The override is keyed by order id. With it the reason gives way to the normal quantity and
    // age, although the house number is still empty.
    s.setOverrides({3});
    look = QueueCard::look(s, noHouse, now);
    EXPECT_EQ(look.second, QStringLiteral("1× · gestern"));

    // No articles: the order number, no picture; abroad: flag, blank and code.
    look = QueueCard::look(s, empty, now);
    EXPECT_EQ(look.title, QStringLiteral("4"));
    EXPECT_EQ(look.second, QStringLiteral("0×"));
    EXPECT_FALSE(look.picture);
    EXPECT_EQ(look.badge, QueueCard::Badge::abroad);
    EXPECT_EQ(look.badgeText, QStringLiteral("🇦🇹 AT"));
    EXPECT_EQ(look.badgeTip, QStringLiteral("Geht ins Ausland: Österreich"));
}

TEST(QueueCard, CountryBadgesForOddCodes) {
    TempStore files;
    Store& s = files.make();
    struct Case {
        QString country;
        QueueCard::Badge badge;
        QString text;
        QString tip;
    };
    // An empty code gives no badge at all. The flag needs two letters, so "GBR" keeps just the
    // blank before the code, while its name is still found. The home country is matched exactly:
    // lower-case "de" counts as abroad, though its flag and name resolve. A code without a known
    // name, such as "XQ", stands in for the name in the tip.
    const QList<Case> cases{
        {"", QueueCard::Badge::none, "", ""},
        {"GBR", QueueCard::Badge::abroad, " GBR", "Geht ins Ausland: Vereinigtes Königreich"},
        {"de", QueueCard::Badge::abroad, "🇩🇪 de", "Geht ins Ausland: Deutschland"},
        {"CH", QueueCard::Badge::abroad, "🇨🇭 CH", "Geht ins Ausland: Schweiz"},
        {"XQ", QueueCard::Badge::abroad, "🇽🇶 XQ", "Geht ins Ausland: XQ"},
    };
    for (const Case& c : cases) {
        Order o = order(1);
        o.country = c.country;
        const QueueCard::Look look = QueueCard::look(s, o, now);
        EXPECT_EQ(look.badge, c.badge) << c.country.toStdString();
        EXPECT_EQ(look.badgeText, c.text) << c.country.toStdString();
        EXPECT_EQ(look.badgeTip, c.tip) << c.country.toStdString();
    }
}

TEST(QueueCard, SameAddressSymbolForSiblingsAndCombinedParcels) {
    TempStore files;
    Store& s = files.make();
    Order a = parcel(1, {item("a")});
    Order b = parcel(2, {item("b")}); // same person and street
    Order c = order(3, QStringLiteral("Fuchs"), QStringLiteral("Hauptstraße"));
    QueueTestAccess::orders(s) = {a, b, c};
    EXPECT_TRUE(QueueCard::look(s, a, now).sameAddress);
    EXPECT_FALSE(QueueCard::look(s, c, now).sameAddress);
    // The same order without a sibling gets the symbol once it carries a merged id, so either
    // condition is enough.
    Order merged = c;
    merged.mergedIds = {9};
    EXPECT_TRUE(QueueCard::look(s, merged, now).sameAddress);
}

TEST(QueueRail, ListsTheGroupsInOrderWithTheirCountsAfterALoad) {
    mw::DemoStore files;
    Store& s = files.started();
    ShownRail shown(s);
    QueueRail& rail = shown.rail;

    // These pointers are read again after each later change, which relies on the rail keeping its
    // header widgets and just showing or hiding them.
    const auto headers = groupHeaders(rail);
    EXPECT_EQ(headers[0]->title(), QStringLiteral("Braucht deine Hilfe"));
    EXPECT_EQ(headers[0]->color(), Brand::alert);
    EXPECT_EQ(headers[3]->title(), QStringLiteral("Erledigt"));
    EXPECT_EQ(headers[0]->count(), s.needsHelp().size());
    EXPECT_EQ(headers[1]->count(), s.ready().size());
    EXPECT_TRUE(headers[0]->isVisible());
    EXPECT_TRUE(headers[1]->isVisible());
    EXPECT_FALSE(headers[2]->isVisible()); // nothing deferred
    EXPECT_FALSE(headers[3]->isVisible()); // nothing done
    QList<qint64> expected;
    for (const Order& o : s.needsHelp() + s.ready())
        expected << o.id;
    EXPECT_EQ(mw::railOrder(&rail), expected);
    // Cards run down the rail in that order, below their headers.
    int lastBottom = headers[0]->geometry().bottom();
    for (const qint64 id : expected) {
        QueueCard* card = mw::cardOf(&rail, id);
        ASSERT_NE(card, nullptr);
        // QRect::bottom() is the last row inside the card, so cards may touch but not overlap by a
        // single pixel.
        EXPECT_GT(card->geometry().top(), lastBottom);
        lastBottom = card->geometry().bottom();
    }
    mw::shoot(&rail, QStringLiteral("rail-demo"));

    // Deferring and printing move cards between groups; the card widgets stay the same.
    const qint64 moved = expected.last();
    // The pointer is kept to compare it after the move; an equal pointer shows that the card was
    // moved and not rebuilt. The demo queue needs at least two orders here, or the deferred and
    // the printed one would be the same.
    QueueCard* card = mw::cardOf(&rail, moved);
    QueueTestAccess::deferred(s) = {moved};
    QueueTestAccess::printed(s) = {expected.first()};
    QueueTestAccess::announce(s, Store::Change::orders);
    mw::settle();
    EXPECT_TRUE(headers[2]->isVisible());
    EXPECT_TRUE(headers[3]->isVisible());
    EXPECT_EQ(mw::cardOf(&rail, moved), card);
    EXPECT_EQ(mw::railOrder(&rail).last(), expected.first()); // done comes last
    EXPECT_TRUE(mw::cardOf(&rail, expected.first())->look().printed);
    mw::shoot(&rail, QStringLiteral("rail-demo-deferred-done"));

    // An order that is gone takes its card with it.
    QList<Order> orders = s.orders();
    // Edits a copy of the list, which is then written back. The id stays in the deferred set, so
    // the header must hide because no order is left in the group, not because the set is empty.
    orders.removeIf([&](const Order& o) { return o.id == moved; });
    QueueTestAccess::orders(s) = orders;
    QueueTestAccess::announce(s, Store::Change::orders);
    mw::settle();
    EXPECT_EQ(mw::cardOf(&rail, moved), nullptr);
    EXPECT_FALSE(headers[2]->isVisible());
}

TEST(QueueRail, EmptyQueueIsAnEmptyTintedArea) {
    TempStore files;
    Store& s = files.make();
    ShownRail shown(s);
    for (const auto* header : groupHeaders(shown.rail))
        EXPECT_FALSE(header->isVisible());
    EXPECT_TRUE(mw::railOrder(&shown.rail).isEmpty());
    const QImage image = shown.rail.grab().toImage();
    // The expected colour is (244, 233, 211) at 55 % over (254, 249, 239). For green that is
    // 128.15 + 112.05 = 240.2, rounded to 240.
    EXPECT_TRUE(mw::near(image.pixelColor(100, 100),
                         QColor(qRound(0.55 * 244 + 0.45 * 254), qRound(0.55 * 233 + 0.45 * 249),
                                qRound(0.55 * 211 + 0.45 * 239))));
}

TEST(QueueRail, ACardClickSelectsAndClearsTheStatusUnlessEditing) {
    mw::DemoStore files;
    Store& s = files.started();
    ShownRail shown(s);
    const QList<qint64> ids = mw::railOrder(&shown.rail);
    ASSERT_GE(ids.size(), 2);
    // Picks a card that is not selected yet, as clicking the selected one would prove nothing.
    // Dereferencing the selection requires that the started store has one.
    const qint64 other = ids[0] == *s.selection() ? ids[1] : ids[0];

    s.setStatus(QStringLiteral("Etikett gedruckt"), false);
    s.setEditing(true);
    mw::settle();
    // While editing, the click must leave both the selection and the status text alone.
    QTest::mouseClick(mw::cardOf(&shown.rail, other), Qt::LeftButton);
    EXPECT_NE(s.selection(), std::optional<qint64>(other));
    EXPECT_EQ(s.status(), QStringLiteral("Etikett gedruckt"));

    s.setEditing(false);
    mw::settle();
    QueueCard* card = mw::cardOf(&shown.rail, other);
    EXPECT_EQ(card->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(s.selection(), std::optional<qint64>(other));
    EXPECT_EQ(s.status(), QString());
    mw::settle();
    EXPECT_TRUE(card->look().selected);
    // The selected card on the surface colour, the selection bar in honey at its leading edge
    // (seen without the focus mark, which the rail alone in its window hands the card).
    card->clearFocus();
    const QImage image = card->grab().toImage();
    EXPECT_TRUE(mw::near(image.pixelColor(card->width() / 2, 2), Brand::surface));
    EXPECT_TRUE(mw::near(image.pixelColor(1, card->height() / 2), Brand::honey, 10));
}

TEST(QueueRail, TheSelectedCardIsScrolledIntoView) {
    TempStore files;
    Store& s = files.make();
    QList<Order> orders;
    for (qint64 id = 1; id <= 30; ++id)
        orders.append(order(id));
    s.setOrders(orders);
    QueueRail rail(s);
    rail.setFixedWidth(QueueRail::railWidth);
    mw::showAt(&rail, QSize(QueueRail::railWidth, 300));
    const auto inView = [&](qint64 id) {
        // A card's geometry is relative to the scrolled content, whose position is the negative
        // scroll offset. Scrolled by 500, a card at 520 lies at 20 in the viewport. The whole card
        // must fit to count as in view.
        const QRect card = mw::cardOf(&rail, id)->geometry().translated(rail.widget()->pos());
        return rail.viewport()->rect().contains(card);
    };
    s.setSelection(1);
    mw::settle();
    ASSERT_TRUE(inView(1));
    // Makes sure the window is too low for all thirty cards; otherwise the checks below would pass
    // without scrolling.
    ASSERT_FALSE(inView(30));

    s.setSelection(30); // a move the store makes, as after printing
    mw::settle();
    EXPECT_TRUE(inView(30));
    EXPECT_FALSE(inView(1));
    // 29 steps up from 30 end at 1. Events settle once after the last step, so the rail has to end
    // at the final selection.
    for (int step = 0; step < 29; ++step)
        s.move(-1); // the arrow keys
    mw::settle();
    EXPECT_EQ(s.selection(), 1);
    EXPECT_TRUE(inView(1));
}

TEST(QueueRail, CardTooltipsNameTheCountryAndTheSameAddress) {
    mw::DemoStore files;
    Store& s = files.started();
    ShownRail shown(s);
    // 1003 goes to the United States; 1001 and 1004 go to the same person.
    QueueCard* abroad = mw::cardOf(&shown.rail, 1003);
    ASSERT_NE(abroad, nullptr);
    EXPECT_EQ(abroad->look().badgeTip,
              QStringLiteral("Geht ins Ausland: ") + RegionNames::german(QStringLiteral("US")));
    // The check above compares the tip with the same lookup, so the name itself is pinned here.
    EXPECT_EQ(RegionNames::german(QStringLiteral("US")), QStringLiteral("Vereinigte Staaten"));
    EXPECT_TRUE(mw::cardOf(&shown.rail, 1001)->look().sameAddress);
    EXPECT_TRUE(mw::cardOf(&shown.rail, 1004)->look().sameAddress);
    EXPECT_FALSE(abroad->look().sameAddress);
}

TEST(Thumb, CornerRadiusFollowsTheEdge) {
    EXPECT_EQ(Thumb::radius(40), 8);
    EXPECT_EQ(Thumb::radius(60), 8);
    EXPECT_EQ(Thumb::radius(61), 12);
    Thumb none(std::nullopt, 40);
    const QImage image = none.grab().toImage();
    EXPECT_TRUE(mw::near(image.pixelColor(8, 20), Brand::ivory));
    // At half height the left edge is straight, as the corners of radius 8 end at y 8 and begin
    // again at 32, so x 0 shows the border line.
    EXPECT_TRUE(mw::near(image.pixelColor(0, 20), Brand::line, 10));
}

TEST(Thumb, ShowsThePictureOnceTheSharedLoaderHasIt) {
    fake::FakeBillbee server;
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    // The buffer writes into png, which holds the encoded picture once save() returns.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    fake::Reply reply;
    reply.body = png;
    reply.contentType = "image/png";
    server.answer("GET", "/bild.png", reply);
    const QUrl url(server.baseUrl().toString() + QStringLiteral("/bild.png"));

    Thumb thumb(url, 80);
    mw::showAt(&thumb, QSize(80, 80));
    // The picture arrives asynchronously, so the thumb is grabbed again until its centre turns
    // red.
    ASSERT_TRUE(wf::spinUntil(
        [&] { return mw::near(thumb.grab().toImage().pixelColor(40, 40), QColor(Qt::red)); }));
    // Scaled to fill the square: the wide picture covers it from top to bottom.
    EXPECT_TRUE(mw::near(thumb.grab().toImage().pixelColor(40, 4), QColor(Qt::red)));
    // A second thumb of the same address asks the service no more.
    Thumb again(url, 40);
    mw::showAt(&again, QSize(40, 40));
    // Checked without waiting: the picture must be there at once, even at another size.
    EXPECT_TRUE(mw::near(again.grab().toImage().pixelColor(20, 20), QColor(Qt::red)));
    EXPECT_EQ(server.requests().size(), 1);
}
