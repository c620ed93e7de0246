#pragma once

// The parsed document itself, for the readers of long stored lists that take their records
// straight from it instead of building values first. Only for the model's own sources: the
// parser's types do not leave the library.
#include "model/Json.h"

#include <QByteArrayView>
#include <functional>
#include <simdjson.h>
#include <vector>

namespace Json {

// The elements of a document whose root is an array, read as parse reads it, handed to `use`,
// which may look at them only while it runs; false when the root is no array. Throws
// DecodingError for a text that is not well-formed.
bool withElements(QByteArrayView text,
                  const std::function<void(const std::vector<simdjson::dom::element>&)>& use);

// As withElements for a long list as the stored files write it, one element of the root array
// after the other, indented: parsed in pieces side by side. False, having handed nothing, when
// the text is not of that form or a piece does not read; the whole text then tells why.
bool withPieces(QByteArrayView text,
                const std::function<void(const std::vector<simdjson::dom::element>&)>& use);

// Reads a document as parse does into `parser`, which then holds the root.
simdjson::dom::element parseInto(simdjson::dom::parser& parser, QByteArrayView text);

// The value of an element as parse gives it, keys as written.
JsonValue valueOf(simdjson::dom::element element);

} // namespace Json
