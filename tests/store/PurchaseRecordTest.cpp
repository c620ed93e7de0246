#include "store/PurchaseRecords.h"
#include "store/PurchaseRules.h"
#include "support/AwaitTask.h"

#include <gtest/gtest.h>

// A list written before the records kept their steps is a plain list of unclear purchases:
// each is read as one whose label nobody has seen, and the parcel's orders are its owner's.
TEST(PurchaseRecordTest, AnOlderListIsReadAsUnclearPurchases) {
    const QByteArray older = R"([{"orderId": 7, "number": "#7", "at": "2026-03-01T10:00:00Z",
        "knownShipments": ["70"], "productId": "1:10"},
        {"orderId": 8, "number": "#8", "at": "2026-03-01T10:00:00Z", "knownShipments": [],
         "shippingId": "S-8", "found": "S-8"}])";
    const PurchaseRecord::ReadList read = PurchaseRecord::readList(older);
    ASSERT_FALSE(read.broken);
    EXPECT_EQ(read.unreadable, 0);
    EXPECT_TRUE(read.damagedNotice.isEmpty());
    ASSERT_EQ(read.entries.size(), 2);
    EXPECT_TRUE(read.entries[0].unclear());
    EXPECT_EQ(read.entries[0].orderIds(), QList<qint64>{7});
    const OrderShipment before{"70", "ALT", {}, {}};
    const OrderShipment bought{"71", "S-1", {}, {}};
    EXPECT_EQ(read.entries[0].newShipments(7, {before, bought}), QList<OrderShipment>{bought});
    // A label found before: to be printed in the service, its entries still to be written.
    EXPECT_FALSE(read.entries[1].unclear());
    EXPECT_TRUE(read.entries[1].printElsewhere());
    EXPECT_FALSE(read.entries[1].done());
    EXPECT_FALSE(read.entries[1].cancelled);
    // A cancelled order's label reads back as given up, not as one to print there.
    PurchaseRecord cancelled = read.entries[1];
    cancelled.cancelled = true;
    const QList<PurchaseRecord> back =
        PurchaseRecord::decodeList(PurchaseRecord::encodeList({cancelled}));
    ASSERT_EQ(back.size(), 1);
    EXPECT_TRUE(back[0].cancelled);
    EXPECT_FALSE(back[0].printElsewhere());
}

// The records go to disk with every step and the parcel's members, and a damaged list's
// notice with them; a record goes only once every step is done.
TEST(PurchaseRecordTest, RecordsKeepTheirStepsOnDiskUntilEveryStepIsDone) {
    QByteArray disk;
    bool refuse = false;
    PurchaseRecords records([&](const QByteArray& bytes) {
        if (refuse) return false;
        disk = bytes;
        return true;
    });
    QList<PurchaseRecord::Step> steps;
    QObject::connect(&records, &PurchaseRecords::stepWritten,
                     [&](qint64, PurchaseRecord::Step step) { steps.append(step); });
    records.setDamaged("Liste beschädigt");

    PurchaseRecord record;
    record.orderId = 1;
    record.number = "#1 + #2";
    record.at = QDateTime::currentDateTimeUtc();
    record.members = {{2, "#2", {"20"}}};
    record.toShip = {2};
    ASSERT_TRUE(test_support::awaitTask(records.note(record)));
    EXPECT_EQ(PurchaseRules::purchase(records.covering({2}), records.askFirst()),
              PurchaseRules::Purchase::askFirst);
    EXPECT_TRUE(records.askFirst());

    // A refused write keeps the step in memory and says so.
    refuse = true;
    EXPECT_FALSE(test_support::awaitTask(
        records.change(1, PurchaseRecord::Step::answered, [](PurchaseRecord& r) {
            r.answered = true;
            r.shippingId = "S-1";
        })));
    refuse = false;
    for (const auto step : {PurchaseRecord::Step::labelFile, PurchaseRecord::Step::journal,
                            PurchaseRecord::Step::history, PurchaseRecord::Step::printed})
        records.change(1, step, [](PurchaseRecord& r) {
            r.labelFile = "1-S1.pdf";
            r.journalWritten = r.historyWritten = r.printed = true;
        });
    EXPECT_FALSE(records.removeIfDone(1)); // the member is still open

    const PurchaseRecord::ReadList read = PurchaseRecord::readList(disk);
    ASSERT_EQ(read.entries.size(), 1);
    EXPECT_EQ(read.damagedNotice, "Liste beschädigt");
    EXPECT_EQ(read.entries[0].shippingId, "S-1");
    EXPECT_EQ(read.entries[0].orderIds(), (QList<qint64>{1, 2}));
    EXPECT_EQ(read.entries[0].knownShipmentsOf(2), QStringList{"20"});
    EXPECT_EQ(read.entries[0].toShip, QList<qint64>{2});
    EXPECT_FALSE(read.entries[0].unclear());

    records.change(1, PurchaseRecord::Step::membersShipped,
                   [](PurchaseRecord& r) { r.toShip.clear(); });
    EXPECT_TRUE(records.removeIfDone(1));
    EXPECT_TRUE(test_support::awaitTask(records.confirmDamaged()));
    const PurchaseRecord::ReadList empty = PurchaseRecord::readList(disk);
    EXPECT_TRUE(empty.entries.isEmpty());
    EXPECT_TRUE(empty.damagedNotice.isEmpty());
    EXPECT_EQ(steps.first(), PurchaseRecord::Step::noted);
    EXPECT_EQ(steps.last(), PurchaseRecord::Step::gone);
}
