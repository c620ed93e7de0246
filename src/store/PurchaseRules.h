#pragma once

#include "store/PurchaseRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The rules of one label purchase, as functions of its record and of what the service
// showed: which step comes next, what a new shipment means, whether a parcel may be bought
// and what a record means for the packing queue. Nothing here reads or writes anything.
namespace PurchaseRules {

// What a record means for the parcel that holds one of its orders.
enum class Standing {
    // Its request is under way in this run: nothing to say yet.
    underWay,
    // The service may have bought a label nobody has seen: Return asks it first.
    unclear,
    // A label stored here that has not reached the printer: Return prints it, never buys.
    awaitsReprint,
    // A label bought that must be printed in the service: the parcel is done here.
    printElsewhere,
    // Settled: printed here, seen to be printed in the service, or its order cancelled; only
    // bookkeeping steps may remain.
    printed,
};
// The record's own steps decide it (PurchaseRecord::unclear, printElsewhere, awaitsReprint).
Standing standing(const PurchaseRecord& record, bool inFlight);

// Whether the parcel waits for the seller under "Braucht deine Hilfe".
bool needsSeller(Standing standing);
// Whether a load counts the record's orders as printed: their label is done with here.
bool countsPrinted(Standing standing);
// Whether a shipment the service shows for the parcel's orders is this purchase's own, so
// that it blocks nothing.
bool ownsShipment(Standing standing);

// The next step of a record after its answer, in the order the road takes them: the entries,
// the print, the other orders set shipped; `gone` once every step is done. Unclear records
// wait for the service (`noted`).
PurchaseRecord::Step nextStep(const PurchaseRecord& record);
// Every step the record still has, in the order of nextStep; none once it may go, and only
// `noted` while it is unclear. A settling takes each of them without waiting for the one
// before: the entries are handed to the disk, and a print waits for the seller, while the
// other orders of a bought label are set shipped all the same.
QList<PurchaseRecord::Step> stepsLeft(const PurchaseRecord& record);

// What the road took from the client's answer to a purchase.
struct AnswerFacts {
    // The request may have reached the service: false when it never left (no connection could
    // be made, a cancel before sending).
    bool sent = true;
    // The answer carried a usable label file.
    bool labelCarried = false;
    // The service refused before acting (its refusal codes, refused credentials, too many
    // requests, another status below 500 without a label).
    bool refused = false;
    // The answer names a shipping id or a tracking link.
    bool namesShipment = false;
};
// What the answer means for the purchase and its record.
enum class Verdict {
    // A label with its file: stored, recorded and printed here.
    bought,
    // A label without a usable file: recorded, the parcel is done here and the seller prints
    // the label in the service.
    boughtWithoutFile,
    // Whether a label was bought is not known: the record stays, and a purchase of any of its
    // orders asks the service first.
    unclear,
    // Nothing was bought: the record goes.
    refused,
    notSent,
};
// A label, or a shipment the answer names, is a bought label whatever else the answer says;
// otherwise a refusal or a request that never left bought nothing, and anything else may have.
Verdict verdict(const AnswerFacts& facts);

// What the window knows of a parcel when Return is pressed on it.
struct ReturnFacts {
    // A label of the parcel reached the printer in this run, the history holds one bought
    // here, or a record's stored label waits for its print: Return never buys again.
    bool printedHere = false;
    bool boughtHere = false;
    bool awaitsReprint = false;
    // Its label file is in the labels folder.
    bool labelStored = false;
    // Something in the parcel stops a purchase, unless the seller let it pass.
    bool blocked = false;
    bool overridden = false;
};
// What Return does: buy the label, print the stored one again, or nothing, because the
// parcel is blocked (nothing is said) or its known label has no file here (the window says
// so; nothing is bought).
enum class Return { buy, reprint, blocked, labelMissing };
Return onReturn(const ReturnFacts& facts);

// Whether a record read at start is kept: an unclear purchase older than three weeks is
// dropped, as by then the seller has settled the order in the service and an order that comes
// back much later is a new case. A record whose label is known stays until its steps are done.
bool keptOnRead(const PurchaseRecord& record, const QDateTime& now);

// What buying a parcel may do, given the records that hold any of its orders.
enum class Purchase { buy, askFirst, refuse };
// `listDamaged`: a list of records that could not be read whole waits for the seller.
Purchase purchase(const QList<PurchaseRecord>& covering, bool listDamaged);

// The shipment the service shows now for one of the record's orders that the order did not
// have before: the purchase's label. None while the purchase stays unclear.
std::optional<OrderShipment> foundLabel(const PurchaseRecord& record, qint64 orderId,
                                        const QList<OrderShipment>& now);

} // namespace PurchaseRules
