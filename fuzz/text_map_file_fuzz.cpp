// The files that map a text to a text (rules, packaging assignments, article names, the image
// cache): read, written back, read again.
#include "MapChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input = fuzz::bytes(data, size);
    fuzz::roundTripWhole(input, &JsonMaps::decodeTexts, &JsonMaps::encodeTexts);
    fuzz::roundTripEntries(
        input, &JsonMaps::readTexts, &JsonMaps::encodeTexts,
        [](const QString& key, const JsonValue& value, const JsonMaps::Entries<QString>& read) {
            if (const QString* text = value.string())
                fuzz::check(read.entries.value(key) == *text && read.entries.contains(key),
                            "a text entry is lost or changed");
        });
    return 0;
}
