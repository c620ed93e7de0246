#pragma once

#include "model/JsonRead.h"

#include <QByteArrayView>

// The one decoder of all service JSON: strict RFC 8259, the key rule (the first
// user-perceived character of every object key lower-cased, nothing else normalised), no
// conversion between JSON types, and no rule for dates or bytes (they stay text).
namespace BillbeeJson {

// Parses the bytes with the key rule; throws DecodingError on a syntax error.
JsonValue parse(QByteArrayView bytes);

// Decodes one answer as T (a record, a list of records, or an envelope around one).
// Throws DecodingError; nothing of a failed answer is delivered.
template <class T> T decode(QByteArrayView bytes) {
    const JsonValue root = parse(bytes);
    JsonRead::CodingPath path;
    return JsonRead::Read<T>::read(root, path);
}

} // namespace BillbeeJson
