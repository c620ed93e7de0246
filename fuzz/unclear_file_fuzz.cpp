// The records of label purchases ("unklare-labelkaeufe.json"): read, written back, read again.
#include "FuzzSupport.h"
#include "store/PurchaseRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QList<PurchaseRecord> read;
    try {
        read = PurchaseRecord::decodeList(fuzz::bytes(data, size));
    } catch (const std::exception&) {
        return 0;
    }
    // The records now come from a successful read, so an exception while writing or rereading them
    // is a broken rule, unlike one from the input above. A failed check aborts and never reaches
    // the catch.
    try {
        fuzz::check(
            fuzz::sameRecords(PurchaseRecord::decodeList(PurchaseRecord::encodeList(read)), read),
            "what was read is written back changed");
    } catch (const std::exception&) {
        fuzz::fail("what was read is written back unreadably");
    }
    return 0;
}
