#pragma once

// The parsed document itself, for the readers of long stored lists that take their records
// straight from it instead of building values first. Only for the model's own sources: the
// parser's types do not leave the library.
#include "model/Json.h"

#include <QByteArrayView>
#include <functional>
#include <simdjson.h>
#include <span>
#include <vector>

namespace Json {

// Consecutive elements of a root array: element `first` of the array and those after it.
struct Run {
    size_t first = 0;
    std::span<const simdjson::dom::element> elements;
};

// Reads the runs one thread is given, keeping what it needs from one to the next; false to
// read no further runs on that thread.
using RunReader = std::function<bool(const Run&)>;

// Reads the elements of a document whose root is an array as parse reads it: `begin` is told
// their number, then runs of them go to readers on several threads at once, in no set order,
// each thread's to the reader `makeReader` made for it there. A run may be looked at only while
// its reader reads it. `begin` may be told again: what was read before is then void and every
// run comes again. `parsed`, when given, is called once the text is no longer looked at. False
// when the root is no array. Throws DecodingError for a text that is not well-formed.
bool withElements(QByteArrayView text, const std::function<void(size_t)>& begin,
                  const std::function<RunReader()>& makeReader,
                  const std::function<void()>& parsed = {});

// As withElements for a long list as the stored files write it, one element of the root array
// after the other, indented: cut in pieces, each parsed and read on one thread while the others
// are parsed and read on others, so that the parsed form of the whole list is never held at
// once. False when the text is not of that form, having told nothing, or when a piece does not
// read, after runs of other pieces may have been read: the whole text then tells why.
bool withPieces(QByteArrayView text, const std::function<void(size_t)>& begin,
                const std::function<RunReader()>& makeReader);

// A parser whose buffers hold documents of up to `capacity` bytes.
simdjson::dom::parser parserFor(size_t capacity);

// Reads a document as parse does into `parser`, which then holds the root; the parser's
// buffers are kept and grown as needed. A `padded` text is followed by SIMDJSON_PADDING bytes
// that may be read, and is then parsed where it lies.
simdjson::dom::element parseInto(simdjson::dom::parser& parser, QByteArrayView text,
                                 bool padded = false);

// The value of an element as parse gives it, keys as written.
JsonValue valueOf(simdjson::dom::element element);

} // namespace Json
