// The seller's item data ("artikeldaten.json"): read, written back, read again. An entry is
// never dropped whole for one field: it keeps every field that fits, and one left out is named.
#include "MapChecks.h"

namespace {

void keepsWhatFits(const QString& key, const JsonValue& value,
                   const JsonMaps::Entries<ItemData>& read) {
    if (!value.isObject()) return;
    fuzz::check(read.entries.contains(key), "an item's data is dropped whole");
    const ItemData kept = read.entries.value(key);
    bool leftOut = false;
    const auto field = [&](const char* name, const std::optional<double>& got) {
        const JsonValue* given = value.find(QLatin1StringView(name));
        if (!given || given->isNull()) {
            fuzz::check(!got, "a field appears from nowhere");
        } else if (got) {
            fuzz::check(given->toDouble() == *got, "a field is read changed");
        } else {
            leftOut = true;
        }
    };
    field("grams", kept.grams);
    field("heightCm", kept.heightCm);
    fuzz::check(!leftOut || !read.refused.isEmpty(), "a field is left out untold");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input = fuzz::bytes(data, size);
    fuzz::roundTripWhole(input, &JsonMaps::decodeItemData, &JsonMaps::encodeItemData);
    fuzz::roundTripEntries(input, &JsonMaps::readItemData, &JsonMaps::encodeItemData,
                           keepsWhatFits);
    return 0;
}
