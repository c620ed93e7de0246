// The answer to a label purchase: a label comes out of it, or an unclear purchase with what
// the answer said of the shipment. Either way its texts become a label file name, a line of
// the history and a purchase record, which must stay a plain name in the labels
// folder and read back unchanged; a tracking link opened from the history is a web link.
#include "HistoryChecks.h"
#include "client/Billbee.h"
#include "store/HistoryTail.h"
#include "store/PurchaseRecord.h"

namespace {

const QDateTime boughtAt = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

void checkFileName(const QString& name) {
    fuzz::check(!name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
                    !name.contains(QChar(0)) && name.endsWith(QStringLiteral(".pdf")),
                "the label file name is no plain name in the labels folder");
}

void record(const BBLabel& label) {
    const QString name = Shipment::labelName(4711, label.shippingId, boughtAt);
    checkFileName(name);

    Shipment shipment;
    shipment.orderId = 4711;
    shipment.number = QStringLiteral("A-4711");
    shipment.boughtAt = boughtAt;
    shipment.carrier = label.carrier;
    shipment.shippingId = label.shippingId;
    shipment.trackingUrl = label.trackingUrl;
    shipment.labelFile = name;
    fuzz::checkTrackingLink(shipment);
    try {
        const QByteArray line = HistoryTail::line(shipment);
        fuzz::check(line.count('\n') == 1 && line.endsWith('\n'),
                    "the history tail line of a purchase is not one line");
        fuzz::check(fuzz::stored(Shipment::fromJson(Json::parse(line))) == fuzz::stored(shipment),
                    "the history tail line of a purchase reads back changed");
    } catch (const std::exception&) {
        fuzz::fail("the purchase makes the history tail unreadable");
    }
    fuzz::checkHistoryFile({shipment});

    PurchaseRecord unclear;
    unclear.orderId = 4711;
    unclear.number = QStringLiteral("A-4711");
    unclear.at = boughtAt;
    unclear.shippingId = label.shippingId;
    unclear.trackingUrl = label.trackingUrl;
    unclear.carrier = label.carrier;
    try {
        const QList<PurchaseRecord> list{unclear};
        fuzz::check(
            fuzz::sameRecords(PurchaseRecord::decodeList(PurchaseRecord::encodeList(list)), list),
            "the purchase records read the purchase back changed");
    } catch (const std::exception&) {
        fuzz::fail("the purchase makes the purchase records unreadable");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray answer = fuzz::bytes(data, size).toByteArray();
    try {
        const PurchasedLabel label = Billbee::labelOf(answer);
        fuzz::check(!label.pdf.isEmpty(), "a label without a PDF counts as bought");
        record(label.label);
    } catch (const UnclearPurchaseError& error) {
        fuzz::check(!error.message.isEmpty(), "an unclear purchase without a message");
        if (error.label) record(*error.label);
    } catch (const RefusedPurchaseError& error) {
        // A refusal with the service's own code bought nothing: there is nothing to record.
        fuzz::check(!error.message.isEmpty(), "a refusal without a message");
        fuzz::check(error.code != 0, "a refusal without the service's code");
    }
    return 0;
}
