// The unclear label purchases ("unklare-labelkaeufe.json"): read, written back, read again.
#include "FuzzSupport.h"
#include "store/UnclearPurchase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QList<UnclearPurchase> read;
    try {
        read = UnclearPurchase::decodeList(fuzz::bytes(data, size));
    } catch (const std::exception&) {
        return 0;
    }
    try {
        fuzz::check(
            fuzz::sameRecords(UnclearPurchase::decodeList(UnclearPurchase::encodeList(read)), read),
            "what was read is written back changed");
    } catch (const std::exception&) {
        fuzz::fail("what was read is written back unreadably");
    }
    return 0;
}
