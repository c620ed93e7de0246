#include "QueueFixture.h"
#include "model/Dates.h"

#include <gtest/gtest.h>

using namespace queuetest;
using Access = QueueTestAccess;

namespace {

const QString existingShipment =
    QStringLiteral("In Billbee existiert schon eine Sendung für diese Bestellung");

// Nine orders, one of each kind the queue tells apart.
//   1 fine                      -> ready
//   2 no street                 -> needs help
//   3 no street, released       -> ready (reasons still listed)
//   4 fine, deferred            -> deferred
//   5 fine, deferred and printed-> done
//   6 has a shipment            -> needs help
//   7 has a shipment, printed   -> done, no reason
//   8 owner of a group with 9   -> ready, merged with 9
//   9 member of 8's group       -> in no list
struct Kinds {
    TempStore t;
    Store& s = t.make();

    Kinds() {
        QList<Order> orders;
        for (qint64 id = 1; id <= 9; ++id)
            orders.append(order(id));
        orders[1].address.street.clear();
        orders[2].address.street.clear();
        orders[5].hasShipment = true;
        orders[6].hasShipment = true;
        s.setOrders(orders);
        s.setOverrides({3});
        Access::deferred(s) = {4, 5};
        Access::printed(s) = {5, 7};
        Access::combined(s) = {{8, {9}}};
    }
};

} // namespace

TEST(Queue, SortsEveryParcelIntoExactlyOneGroup) {
    Kinds k;
    Store& s = k.s;
    EXPECT_EQ(ids(s.shipments()), (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(ids(s.open()), (QList<qint64>{1, 2, 3, 6, 8}));
    EXPECT_EQ(ids(s.needsHelp()), (QList<qint64>{2, 6}));
    EXPECT_EQ(ids(s.ready()), (QList<qint64>{1, 3, 8}));
    EXPECT_EQ(ids(s.deferredOrders()), (QList<qint64>{4}));
    EXPECT_EQ(ids(s.done()), (QList<qint64>{5, 7}));
    EXPECT_EQ(ids(s.queue()), (QList<qint64>{2, 6, 1, 3, 8, 4, 5, 7}));

    // The owner's parcel carries its member; the member is nobody's parcel.
    const Order owner = s.shipments().last();
    EXPECT_EQ(owner.mergedIds, QList<qint64>{9});
    EXPECT_EQ(owner.number, QStringLiteral("8 + 9"));
    s.setSelection(9);
    EXPECT_FALSE(s.current());
    s.setSelection(8);
    ASSERT_TRUE(s.current());
    EXPECT_EQ(s.current()->mergedIds, QList<qint64>{9});
}

TEST(Queue, BlockReasons) {
    Kinds k;
    Store& s = k.s;
    const QList<Order> parcels = s.shipments();
    const auto reasons = [&](qint64 id) {
        for (const Order& p : parcels)
            if (p.id == id) return s.blockReasons(p);
        return QStringList{QStringLiteral("no parcel")};
    };
    EXPECT_EQ(reasons(1), QStringList{});
    EXPECT_EQ(reasons(2), QStringList{QStringLiteral("Straße fehlt")});
    // Released, and still told why.
    EXPECT_EQ(reasons(3), QStringList{QStringLiteral("Straße fehlt")});
    EXPECT_EQ(reasons(6), QStringList{existingShipment});
    EXPECT_EQ(reasons(7), QStringList{});

    // An order that is no parcel as it stands (an edited copy) is judged as given.
    Order edited = parcels[1];
    edited.address.street = QStringLiteral("Lindenweg");
    edited.hasShipment = true;
    EXPECT_EQ(s.blockReasons(edited), QStringList{existingShipment});
}

// The lists follow every change of the state at once, also one made in place.
TEST(Queue, ListsFollowEachChange) {
    Kinds k;
    Store& s = k.s;
    EXPECT_EQ(ids(s.needsHelp()), (QList<qint64>{2, 6}));

    Access::orders(s)[1].address.street = QStringLiteral("Birkenallee");
    EXPECT_EQ(ids(s.needsHelp()), (QList<qint64>{6}));
    Access::printed(s).insert(6);
    EXPECT_TRUE(s.needsHelp().isEmpty());
    EXPECT_EQ(ids(s.done()), (QList<qint64>{5, 6, 7}));

    // All members gone: the owner is still a parcel, merged with nothing.
    s.setOrders(s.orders().mid(0, 8));
    EXPECT_EQ(ids(s.shipments()), (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(s.shipments().last().mergedIds.isEmpty());
    Access::combined(s).clear();
    Access::deferred(s).remove(4);
    EXPECT_EQ(ids(s.ready()), (QList<qint64>{1, 2, 3, 4, 8}));
}

// The parcels follow every change of the purchase records, not only of the orders: a stored
// label waiting for its reprint keeps its parcel whole as bought, and a shipment that a
// purchase of the parcel may have made blocks nothing while the purchase is unclear.
TEST(Queue, ListsFollowEachChangeOfThePurchaseRecords) {
    TempStore t;
    Store& s = t.make();
    QList<Order> orders{order(20), order(21, QStringLiteral("Kunz")), order(30)};
    orders[2].hasShipment = true;
    s.setOrders(orders);
    const auto reasonsOf30 = [&s] { return s.blockReasons(s.orders()[2]); };
    EXPECT_EQ(ids(s.shipments()), (QList<qint64>{20, 21, 30}));
    EXPECT_EQ(reasonsOf30(), QStringList{existingShipment});

    PurchaseRecord stored;
    stored.orderId = 20;
    stored.number = QStringLiteral("#20");
    stored.members.append({21, QStringLiteral("#21"), {}});
    stored.at = QDateTime::currentDateTimeUtc();
    stored.answered = true;
    stored.labelFile = QStringLiteral("20-S.pdf");
    PurchaseRecord unclear;
    unclear.orderId = 30;
    unclear.number = QStringLiteral("#30");
    unclear.at = stored.at;
    PurchaseRecords& records = Access::records(s);
    records.load({stored, unclear}, QString());
    EXPECT_EQ(ids(s.shipments()), (QList<qint64>{20, 30}));
    EXPECT_EQ(s.shipments().first().mergedIds, QList<qint64>{21});
    EXPECT_TRUE(reasonsOf30().isEmpty());

    // Its reprint under way, then back to waiting.
    records.setInFlight(20, true);
    EXPECT_EQ(ids(s.shipments()), (QList<qint64>{20, 21, 30}));
    records.setInFlight(20, false);
    EXPECT_EQ(ids(s.shipments()), (QList<qint64>{20, 30}));
    // Printed: its orders stand alone again.
    records.change(20, PurchaseRecord::Step::printed, [](PurchaseRecord& r) { r.printed = true; });
    EXPECT_EQ(ids(s.shipments()), (QList<qint64>{20, 21, 30}));
    // The unclear purchase turns out to have bought a label printed in the service.
    records.change(30, PurchaseRecord::Step::noted, [](PurchaseRecord& r) { r.answered = true; });
    EXPECT_EQ(reasonsOf30(), QStringList{existingShipment});
    // Unclear again, then gone: its shipment blocks as any other.
    records.load({unclear}, QString());
    EXPECT_TRUE(reasonsOf30().isEmpty());
    records.remove(30);
    EXPECT_EQ(reasonsOf30(), QStringList{existingShipment});
    test_support::awaitTask(s.filesWritten());
}

TEST(Queue, MoveStepsThroughTheQueueWithoutWrapping) {
    Kinds k;
    Store& s = k.s;
    // Queue: 2 6 | 1 3 8 | 4 | 5 7
    struct Case {
        std::optional<qint64> from;
        int offset;
        std::optional<qint64> to;
        bool statusCleared;
    };
    const QList<Case> cases{
        {6, 1, 1, true},   // last of needs help -> first ready
        {1, -1, 6, true},  // and back
        {8, 1, 4, true},   // into the deferred ones
        {7, 1, 7, false},  // last: nothing, not even the status line
        {2, -1, 2, false}, // first: nothing
        {9, 1, 9, false},  // a member is not in the queue
        {std::nullopt, 1, std::nullopt, false},
        {4, 2, 7, true},
    };
    for (const Case& c : cases) {
        s.setSelection(c.from);
        s.setStatus(QStringLiteral("Gedruckt"), false);
        s.move(c.offset);
        EXPECT_EQ(s.selection(), c.to) << c.from.value_or(-1) << " " << c.offset;
        EXPECT_EQ(s.status().isEmpty(), c.statusCleared) << c.from.value_or(-1);
    }

    s.setSelection(1);
    s.setEditing(true);
    s.move(1);
    EXPECT_EQ(s.selection(), 1);
    s.setEditing(false);
    Access::isPrinting(s) = true;
    s.move(1);
    EXPECT_EQ(s.selection(), 1);
}

// An order repeated in the list is one parcel: the later copy, at the first copy's place.
TEST(Queue, ARepeatedOrderIsOneParcel) {
    TempStore t;
    Store& s = t.make();
    Order first = order(1);
    first.items = {OrderItem{}};
    first.items[0].title = QStringLiteral("Alte Kopie");
    Order later = order(1);
    later.items = {OrderItem{}};
    later.items[0].title = QStringLiteral("Neue Kopie");
    s.setOrders({first, order(2), later, order(3)});

    const QList<Order> parcels = s.shipments();
    ASSERT_EQ(parcels.size(), 3);
    EXPECT_EQ(parcels[0].id, 1);
    EXPECT_EQ(parcels[0].items[0].title, QStringLiteral("Neue Kopie"));
    EXPECT_EQ(s.ready().size(), 3);
    s.setSelection(1);
    EXPECT_EQ(s.current()->items[0].title, QStringLiteral("Neue Kopie"));
    s.move(1);
    EXPECT_EQ(s.selection(), 2);
    s.move(1);
    EXPECT_EQ(s.selection(), 3);
}

TEST(Queue, DeferringSelectsTheDefaultAndStoresTheDay) {
    TempStore t;
    Store& s = t.make();
    // A 64-bit id that a double would round.
    const qint64 big = 9007199254740993;
    QList<Order> orders{order(big), order(2), order(3)};
    orders[2].address.zip.clear(); // needs help
    s.setOrders(orders);
    EXPECT_EQ(s.defaultSelection(), big);

    // Deferring a parcel that is not shown still moves to the first ready one.
    s.setSelection(3);
    s.setDeferred(orders[1], true);
    EXPECT_EQ(s.selection(), big);
    const QString key = QStringLiteral("deferred-") + Dates::dayKey(QDateTime::currentDateTime());
    EXPECT_EQ(Store::deferredKey(), key);
    EXPECT_EQ(t.settings->integers(key), (QList<qint64>{2}));

    // The last ready one: the first that needs help.
    s.setDeferred(orders[0], true);
    EXPECT_EQ(s.selection(), 3);
    EXPECT_EQ(t.settings->integers(key), (QList<qint64>{2, big}));
    {
        Settings reread(t.settingsFile());
        EXPECT_EQ(reread.integers(key), (QList<qint64>{2, big}));
    }

    // Taking one back rewrites the key and keeps the selection.
    s.setDeferred(orders[1], false);
    EXPECT_EQ(s.selection(), 3);
    EXPECT_EQ(t.settings->integers(key), (QList<qint64>{big}));
    EXPECT_EQ(ids(s.ready()), (QList<qint64>{2}));

    // Nothing ready, nothing that needs help: the first deferred one (the one just put back).
    s.setOrders({orders[0]});
    s.setDeferred(orders[1], true);
    s.setDeferred(orders[0], true);
    EXPECT_EQ(s.selection(), big);
    Access::printed(s) = {big};
    s.setDeferred(orders[0], true);
    EXPECT_EQ(s.selection(), big); // done is the last resort
    s.setOrders({});
    s.setDeferred(orders[0], true);
    EXPECT_FALSE(s.selection());
}

TEST(Queue, JournalCounts) {
    TempStore t;
    Store& s = t.make();
    const QString today = Dates::dayKey(QDateTime::currentDateTime());
    const QString earlier = Dates::dayKey(QDateTime::currentDateTime().addDays(-1));
    auto entry = [](const QString& day, bool packed) {
        JournalEntry e;
        e.day = day;
        // A time of today on an entry of an earlier day still counts by its day.
        e.boughtAt = QDateTime::currentDateTime();
        if (packed) e.packedAt = QDateTime::currentDateTime();
        return e;
    };
    Access::journal(s) = {entry(today, false), entry(today, true), entry(earlier, false)};
    EXPECT_EQ(s.unpackedCount(), 2);
    EXPECT_EQ(s.doneToday(), 2);
}
