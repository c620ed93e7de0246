// The seller's item data ("artikeldaten.json"): read, written back, read again.
#include "FuzzSupport.h"
#include "store/JsonMaps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto read = JsonMaps::decodeItemData(fuzz::bytes(data, size).toByteArray());
    if (!read) return 0;
    const auto again = JsonMaps::decodeItemData(JsonMaps::encodeItemData(*read));
    fuzz::check(again.has_value(), "what was read is written back unreadably");
    fuzz::check(*again == *read, "what was read is written back changed");
    return 0;
}
