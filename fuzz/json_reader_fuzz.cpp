// Feeds arbitrary bytes to the JSON reader: it must either refuse them with DecodingError or
// give a value whose written text reads back, and after that one round stays the same text.
// (One round may change the text: -0.0 is written "-0", which reads as the integer 0.)
#include "model/Json.h"

#include <cstdint>
#include <cstdlib>

namespace {

void roundTrip(QByteArrayView text, Json::Keys keys) {
    JsonValue value;
    try {
        value = Json::parse(text, keys);
    } catch (const DecodingError&) {
        return;
    }
    const auto reread = [](const QByteArray& written) {
        try {
            return Json::parse(written);
        } catch (const DecodingError&) {
            std::abort(); // the writer produced text the reader refuses
        }
    };
    // Element by element gives the same values as the whole document.
    if (const JsonValue::Array* whole = value.array()) {
        size_t seen = 0;
        const bool isList =
            Json::forEachElement(text, keys, [&](const JsonValue& e, size_t i, size_t n) {
                if (i != seen++ || n != whole->size() || e.toJson() != (*whole)[i].toJson())
                    std::abort();
            });
        if (!isList || seen != whole->size()) std::abort();
    } else if (Json::forEachElement(text, keys, [](const JsonValue&, size_t, size_t) {})) {
        std::abort();
    }
    const QByteArray once = reread(value.toJson()).toJson();
    if (reread(once).toJson() != once) std::abort();
    const QByteArray sorted = reread(value.toJson(JsonValue::Layout::Indented, true))
                                  .toJson(JsonValue::Layout::Indented, true);
    if (reread(sorted).toJson(JsonValue::Layout::Indented, true) != sorted) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    roundTrip(text, Json::Keys::AsWritten);
    roundTrip(text, Json::Keys::LowerFirstCharacter);
    return 0;
}
