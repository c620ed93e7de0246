// The seller's item data ("artikeldaten.json"): read, written back, read again.
#include "FuzzSupport.h"
#include "store/JsonMaps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::roundTripWhole(fuzz::bytes(data, size), &JsonMaps::decodeItemData,
                         &JsonMaps::encodeItemData);
    return 0;
}
