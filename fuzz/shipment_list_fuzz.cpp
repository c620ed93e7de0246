// A page of the service's shipment list, as the history import takes it in: each shipment
// with a shipping id comes in once, and what comes in is written to the history file and
// read back unchanged; a tracking link opened from the history is a web link.
#include "HistoryChecks.h"
#include "model/Wire.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Paged<BBShipment> page;
    try {
        page = BillbeeJson::decode<Paged<BBShipment>>(fuzz::bytes(data, size));
    } catch (const DecodingError&) {
        return 0;
    }
    const QList<BBShipment> items = page.data.value_or(QList<BBShipment>{});
    static const QList<ShippingProduct> products{
        ShippingProduct(1, 10, QStringLiteral("Großbrief - 500g - 1,80€"), QStringLiteral("Post")),
        ShippingProduct(2, 20, QStringLiteral("Paket 2kg"), QStringLiteral("DHL"))};

    QSet<QString> known{QStringLiteral("KNOWN-1")};
    const QList<Shipment> imported = Shipment::newOnes(items, known, products);
    QSet<QString> seen{QStringLiteral("KNOWN-1")};
    for (const Shipment& shipment : imported) {
        fuzz::check(shipment.shippingId && !shipment.shippingId->isEmpty(),
                    "a shipment without a shipping id is taken in");
        fuzz::check(!seen.contains(*shipment.shippingId), "a shipment is taken in twice");
        seen.insert(*shipment.shippingId);
        fuzz::check(known.contains(*shipment.shippingId), "a shipment taken in is not known");
        fuzz::checkTrackingLink(shipment);
        (void)shipment.searchLine();
    }
    fuzz::check(Shipment::newOnes(items, known, products).isEmpty(),
                "a second import of the same page takes shipments in again");

    fuzz::checkHistoryFile(imported);
    return 0;
}
