// The files that map a text to a text (rules, packaging assignments, article names, the image
// cache): read, written back, read again.
#include "FuzzSupport.h"
#include "store/JsonMaps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::roundTripWhole(fuzz::bytes(data, size), &JsonMaps::decodeTexts, &JsonMaps::encodeTexts);
    return 0;
}
