#pragma once

// The parsed document itself, for the readers of long stored lists that take their records
// straight from it instead of building values first. Only for the model's own sources: the
// parser's types do not leave the library.
#include "model/Json.h"

#include <QByteArrayView>
#include <functional>
#include <simdjson.h>

namespace Json {

// Reads a document as parse does and hands its root to `use`, which may look at it only
// while it runs. Throws DecodingError for a text that is not well-formed.
void withRoot(QByteArrayView text, const std::function<void(simdjson::dom::element)>& use);

// The value of an element as parse gives it, keys as written.
JsonValue valueOf(simdjson::dom::element element);

} // namespace Json
