/*
 * Binds Json::parse to the key rule that decode() relies on.
 */
#include "model/BillbeeJson.h"

namespace BillbeeJson {

JsonValue parse(QByteArrayView bytes) {
    return Json::parse(bytes, Json::Keys::LowerFirstCharacter);
}

} // namespace BillbeeJson
