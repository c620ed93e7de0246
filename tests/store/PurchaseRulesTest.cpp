// The rules of one purchase as tables of records: no store, no service, no files.
#include "store/PurchaseRules.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using Step = PurchaseRecord::Step;
using PurchaseRules::Purchase;
using PurchaseRules::Standing;

namespace {

// A record of order 1 (with member 2) as it stands after the steps named.
PurchaseRecord recordOf(bool answered = false, std::optional<QString> shippingId = {},
                        std::optional<QString> found = {}, std::optional<QString> labelFile = {},
                        bool entries = false, bool printed = false, QList<qint64> toShip = {}) {
    PurchaseRecord record;
    record.orderId = 1;
    record.number = "#1 + #2";
    record.members = {{2, "#2", {"20"}}};
    record.knownShipments = {"10"};
    record.answered = answered;
    record.shippingId = shippingId;
    record.found = found;
    record.labelFile = labelFile;
    record.journalWritten = entries;
    record.historyWritten = entries;
    record.printed = printed;
    record.toShip = toShip;
    return record;
}

PurchaseRecord cancelledOf(PurchaseRecord record) {
    record.cancelled = true;
    return record;
}

} // namespace

// Each shape a record can have on disk: what it means for its parcel and which step comes
// next. An answer is a bought label with or without a shipping id.
TEST(PurchaseRulesTest, EachRecordStandsForItsParcelAndNamesItsNextStep) {
    const std::optional<QString> none;
    const struct {
        const char* what;
        PurchaseRecord record;
        Standing standing;
        Step next;
    } cases[] = {
        {"sent, no answer", recordOf(), Standing::unclear, Step::noted},
        {"answered without a shipping id", recordOf(true), Standing::printElsewhere, Step::journal},
        {"answered with a shipping id", recordOf(true, "S-1"), Standing::printElsewhere,
         Step::journal},
        {"found in the service", recordOf(true, "S-1", "S-1"), Standing::printElsewhere,
         Step::journal},
        {"label file stored", recordOf(true, none, none, "1-1700000000.pdf"),
         Standing::awaitsReprint, Step::journal},
        {"entries written, not printed", recordOf(true, "S-1", none, "1-S1.pdf", true),
         Standing::awaitsReprint, Step::printed},
        {"printed, member open", recordOf(true, "S-1", none, "1-S1.pdf", true, true, {2}),
         Standing::printed, Step::membersShipped},
        {"every step done", recordOf(true, "S-1", none, "1-S1.pdf", true, true), Standing::printed,
         Step::gone},
        {"printed in the service, seen", recordOf(true, "S-1", "S-1", none, true, true),
         Standing::printed, Step::gone},
        {"seen, member open", recordOf(true, "S-1", "S-1", none, true, true, {2}),
         Standing::printed, Step::membersShipped},
        {"stored, order cancelled before its entries",
         cancelledOf(recordOf(true, "S-1", none, "1-S1.pdf")), Standing::printed, Step::journal},
        {"stored, order cancelled", cancelledOf(recordOf(true, "S-1", none, "1-S1.pdf", true)),
         Standing::printed, Step::gone},
        {"to print in the service, order cancelled",
         cancelledOf(recordOf(true, "S-1", none, none, true)), Standing::printed, Step::gone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PurchaseRecord& record = c.record;
        EXPECT_EQ(PurchaseRules::standing(record, false), c.standing);
        EXPECT_EQ(PurchaseRules::standing(record, true), Standing::underWay);
        EXPECT_EQ(PurchaseRules::nextStep(record), c.next);
        EXPECT_EQ(record.done(), c.next == Step::gone);
        // The record's own predicates say the same.
        EXPECT_EQ(record.unclear(), c.standing == Standing::unclear);
        EXPECT_EQ(record.printElsewhere(), c.standing == Standing::printElsewhere);
        EXPECT_EQ(record.awaitsReprint(), c.standing == Standing::awaitsReprint);
        EXPECT_EQ(record.settled(), c.standing == Standing::printed);
    }
    // Where each standing puts the parcel.
    const struct {
        Standing standing;
        bool seller, ownsShipment, printed;
    } meanings[] = {
        {Standing::underWay, false, false, false},    {Standing::unclear, true, true, false},
        {Standing::awaitsReprint, true, true, false}, {Standing::printElsewhere, true, false, true},
        {Standing::printed, false, false, true},
    };
    for (const auto& m : meanings) {
        SCOPED_TRACE(int(m.standing));
        EXPECT_EQ(PurchaseRules::needsSeller(m.standing), m.seller);
        EXPECT_EQ(PurchaseRules::ownsShipment(m.standing), m.ownsShipment);
        EXPECT_EQ(PurchaseRules::countsPrinted(m.standing), m.printed);
    }
}

// The steps a settling takes for a record, in nextStep's order: the print waits for the seller,
// while a bought label's other orders are set shipped all the same; a cancelled order's parcel
// ships none.
TEST(PurchaseRulesTest, ASettlingTakesEveryStepLeftInOrder) {
    const std::optional<QString> none;
    const struct {
        const char* what;
        PurchaseRecord record;
        QList<Step> steps;
    } cases[] = {
        {"sent, no answer", recordOf(), {Step::noted}},
        {"stored, nothing written, member open",
         recordOf(true, "S-1", none, "1-S1.pdf", false, false, {2}),
         {Step::journal, Step::history, Step::printed, Step::membersShipped}},
        {"to print in the service, member open",
         recordOf(true, "S-1", "S-1", none, true, false, {2}),
         {Step::printed, Step::membersShipped}},
        {"printed, member open",
         recordOf(true, "S-1", none, "1-S1.pdf", true, true, {2}),
         {Step::membersShipped}},
        {"every step done", recordOf(true, "S-1", none, "1-S1.pdf", true, true), {}},
        {"order cancelled before its entries, member open",
         cancelledOf(recordOf(true, "S-1", none, "1-S1.pdf", false, false, {2})),
         {Step::journal, Step::history}},
        {"order cancelled, member open",
         cancelledOf(recordOf(true, "S-1", none, "1-S1.pdf", true, false, {2})),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PurchaseRules::stepsLeft(c.record), c.steps);
        EXPECT_EQ(PurchaseRules::nextStep(c.record),
                  c.steps.isEmpty() ? Step::gone : c.steps.first());
    }
}

// Whether a parcel may be bought, from the records that hold any of its orders; and what a
// new shipment of one of those orders means.
TEST(PurchaseRulesTest, AParcelIsBoughtOnlyWhenNoRecordCouldHoldItsLabel) {
    const PurchaseRecord unclear = recordOf();
    const PurchaseRecord bought = recordOf(true);
    const struct {
        const char* what;
        QList<PurchaseRecord> covering;
        bool damaged;
        Purchase expected;
    } cases[] = {
        {"no record", {}, false, Purchase::buy},
        {"no record, damaged list", {}, true, Purchase::askFirst},
        {"an unclear purchase", {unclear}, false, Purchase::askFirst},
        {"a bought label", {bought}, false, Purchase::refuse},
        {"a bought label, damaged list", {bought}, true, Purchase::refuse},
        {"unclear and bought", {unclear, bought}, false, Purchase::refuse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PurchaseRules::purchase(c.covering, c.damaged), c.expected);
    }

    const OrderShipment before{"20", "ALT", {}, {}};
    const OrderShipment label{"21", "S-1", "DHL", {}};
    // The member's new shipment is the label; a shipment it had is not.
    EXPECT_EQ(PurchaseRules::foundLabel(unclear, 2, {before, label}), label);
    EXPECT_EQ(PurchaseRules::foundLabel(unclear, 2, {before}), std::nullopt);
    // The owner's shipments are judged by what the owner had.
    EXPECT_EQ(PurchaseRules::foundLabel(unclear, 1, {before}), before);
    // A record whose label is known looks for none.
    EXPECT_EQ(PurchaseRules::foundLabel(bought, 2, {before, label}), std::nullopt);
}

// What the service's answer to a purchase means: a label, or a shipment the answer names, is a
// bought label whatever the status; a refusal or a request that never left bought nothing; any
// other trouble after sending leaves it unclear.
TEST(PurchaseRulesTest, AnAnswerIsABoughtLabelWheneverItShowsOne) {
    using PurchaseRules::AnswerFacts;
    using PurchaseRules::Verdict;
    const struct {
        const char* what;
        AnswerFacts facts;
        Verdict expected;
    } cases[] = {
        {"a label", {.labelCarried = true}, Verdict::bought},
        {"no usable label, a shipment named", {.namesShipment = true}, Verdict::boughtWithoutFile},
        {"a failing status that names a shipment",
         {.refused = true, .namesShipment = true},
         Verdict::boughtWithoutFile},
        {"refused by the service", {.refused = true}, Verdict::refused},
        {"broken off, failed on the service's side or unreadable", {}, Verdict::unclear},
        {"never left", {.sent = false}, Verdict::notSent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PurchaseRules::verdict(c.facts), c.expected);
    }
}

// What Return does on a parcel: a label known for it is only ever printed again, whatever
// blocks the parcel since; a block stops only a purchase.
TEST(PurchaseRulesTest, ReturnBuysOnlyAParcelWithoutAKnownLabel) {
    using PurchaseRules::Return;
    using PurchaseRules::ReturnFacts;
    const struct {
        const char* what;
        ReturnFacts facts;
        Return expected;
    } cases[] = {
        {"nothing known, nothing blocks", {}, Return::buy},
        {"blocked", {.blocked = true}, Return::blocked},
        {"blocked, let pass by the seller", {.blocked = true, .overridden = true}, Return::buy},
        {"printed in this run", {.printedHere = true, .labelStored = true}, Return::reprint},
        {"printed in this run, file gone", {.printedHere = true}, Return::labelMissing},
        {"bought here, now blocked",
         {.boughtHere = true, .labelStored = true, .blocked = true},
         Return::reprint},
        {"bought here, no file", {.boughtHere = true, .blocked = true}, Return::labelMissing},
        {"stored label awaits its print",
         {.awaitsReprint = true, .labelStored = true},
         Return::reprint},
        {"a stray file of a parcel never bought", {.labelStored = true}, Return::buy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PurchaseRules::onReturn(c.facts), c.expected);
    }
}

// Which records a start keeps: an unclear purchase for three weeks, a known label until its
// steps are done, however old.
TEST(PurchaseRulesTest, AStartDropsOnlyUnclearPurchasesOlderThanThreeWeeks) {
    const QDateTime now(QDate(2026, 3, 29), QTime(12, 0), QTimeZone::utc());
    const struct {
        const char* what;
        PurchaseRecord record;
        qint64 ageSeconds;
        bool kept;
    } cases[] = {
        {"unclear, a day old", recordOf(), 24 * 3600, true},
        {"unclear, a minute short of three weeks", recordOf(), 21 * 24 * 3600 - 60, true},
        {"unclear, three weeks old", recordOf(), 21 * 24 * 3600, false},
        {"unclear, a year old", recordOf(), 365 * 24 * 3600, false},
        {"answered, a year old", recordOf(true), 365 * 24 * 3600, true},
        {"found in the service, a month old", recordOf(false, {}, "S-1"), 30 * 24 * 3600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PurchaseRecord record = c.record;
        record.at = now.addSecs(-c.ageSeconds);
        EXPECT_EQ(PurchaseRules::keptOnRead(record, now), c.kept);
    }
}
