/*
 * Decides what a label purchase may do next from a record and a few facts passed in, keeping no
 * state between calls. The order of the tests carries the meaning: the first match wins, so each
 * later test relies on the earlier ones having failed. nextStep fixes one sequence of steps, and
 * stepsLeft replays it to give a settling its whole list.
 */
#include "store/PurchaseRules.h"

#include <algorithm>

using Step = PurchaseRecord::Step;

namespace {

constexpr qint64 unclearKeptDays = 21;

} // namespace

namespace PurchaseRules {

Standing standing(const PurchaseRecord& record, bool inFlight) {
    // The flag comes from outside the record and outranks it, so a purchase still running is not
    // reported as unclear.
    if (inFlight) return Standing::underWay;
    if (record.unclear()) return Standing::unclear;
    if (record.printElsewhere()) return Standing::printElsewhere;
    if (record.awaitsReprint()) return Standing::awaitsReprint;
    return Standing::printed;
}

// underWay is in none of these three sets: a running purchase neither calls for help, counts as
// printed nor claims a shipment.
bool needsSeller(Standing standing) {
    return standing == Standing::unclear || standing == Standing::awaitsReprint ||
           standing == Standing::printElsewhere;
}

bool countsPrinted(Standing standing) {
    return standing == Standing::printElsewhere || standing == Standing::printed;
}

bool ownsShipment(Standing standing) {
    return standing == Standing::unclear || standing == Standing::awaitsReprint;
}

Step nextStep(const PurchaseRecord& record) {
    if (!record.labelExists()) return Step::noted;
    // Both entries come before the test for a cancelled order, so a bought label is entered even
    // then.
    if (!record.journalWritten) return Step::journal;
    if (!record.historyWritten) return Step::history;
    // A cancelled order's label never reaches the paper, and nobody ships its parcel.
    if (record.cancelled) return Step::gone;
    if (!record.printed) return Step::printed;
    if (!record.toShip.isEmpty()) return Step::membersShipped;
    return Step::gone;
}

QList<Step> stepsLeft(const PurchaseRecord& record) {
    if (nextStep(record) == Step::noted) return {Step::noted};
    QList<Step> steps;
    // Works on a copy, marking each step as taken so that nextStep moves on. With the journal
    // written, the order not cancelled and two ids in toShip, an unprinted record gives history,
    // printed, membersShipped.
    PurchaseRecord taken = record;
    for (Step step = nextStep(taken); step != Step::gone; step = nextStep(taken)) {
        steps.append(step);
        switch (step) {
        case Step::journal:
            taken.journalWritten = true;
            break;
        case Step::history:
            taken.historyWritten = true;
            break;
        case Step::printed:
            taken.printed = true;
            break;
        case Step::membersShipped:
            taken.toShip.clear();
            break;
        default:
            // A step that nothing above marks as taken would come back from nextStep forever.
            return steps;
        }
    }
    return steps;
}

Verdict verdict(const AnswerFacts& facts) {
    if (!facts.sent) return Verdict::notSent;
    if (facts.labelCarried) return Verdict::bought;
    if (facts.namesShipment) return Verdict::boughtWithoutFile;
    if (facts.refused) return Verdict::refused;
    return Verdict::unclear;
}

Return onReturn(const ReturnFacts& facts) {
    // A label known for the parcel is only ever printed again: a block found since (an
    // address, a state) does not stop a label already paid for.
    if (facts.printedHere || facts.boughtHere || facts.awaitsReprint)
        return facts.labelStored ? Return::reprint : Return::labelMissing;
    if (facts.blocked && !facts.overridden) return Return::blocked;
    return Return::buy;
}

bool keptOnRead(const PurchaseRecord& record, const QDateTime& now) {
    // The limit is strict: an unclear purchase made exactly 21 days before now is dropped.
    return record.labelExists() || record.at > now.addDays(-unclearKeptDays);
}

Purchase purchase(const QList<PurchaseRecord>& covering, bool listDamaged) {
    // A label known for any of the orders is never bought again.
    const bool known = std::any_of(covering.cbegin(), covering.cend(),
                                   [](const PurchaseRecord& r) { return r.labelExists(); });
    if (known) return Purchase::refuse;
    // A damaged list asks even when no record covers the parcel, as the unread part may hold one.
    if (listDamaged || !covering.isEmpty()) return Purchase::askFirst;
    return Purchase::buy;
}

std::optional<OrderShipment> foundLabel(const PurchaseRecord& record, qint64 orderId,
                                        const QList<OrderShipment>& now) {
    // Once the purchase is settled, a shipment that appears later is not taken for its label.
    if (!record.unclear()) return std::nullopt;
    const QList<OrderShipment> added = record.newShipments(orderId, now);
    if (added.isEmpty()) return std::nullopt;
    return added.first();
}

} // namespace PurchaseRules
