#pragma once

// The parsed document itself, for the readers of long stored lists that take their records
// straight from it instead of building values first. Only for the model's own sources: the
// parser's types do not leave the library.
#include "model/Json.h"

#include <QByteArrayView>
#include <functional>
#include <memory>
#include <simdjson.h>
#include <vector>

namespace Json {

// A run of consecutive elements of a root array, and the document that holds them when it
// was parsed apart from the others.
struct Run {
    std::vector<simdjson::dom::element> elements;
    std::unique_ptr<simdjson::dom::document> document;

    // Gives the run's memory back once its elements are read: a long history's parsed form is
    // as large as the entries made from it, and need not be held beside all of them.
    void release() {
        elements = {};
        document.reset();
    }
};

// The elements of a document whose root is an array, in runs in their order, read as parse
// reads it, handed to `use`, which may look at them only while it runs and may release each run
// when done with it; false when the root is no array. Throws DecodingError for a text that is
// not well-formed. `parsed`, when given, is called once the text is parsed and no longer
// looked at, before `use`: the parsed form holds copies of all it needs.
bool withElements(QByteArrayView text, const std::function<void(std::vector<Run>&)>& use,
                  const std::function<void()>& parsed = {});

// As withElements for a long list as the stored files write it, one element of the root array
// after the other, indented: parsed in pieces side by side, a run each. False, having handed
// nothing, when the text is not of that form or a piece does not read; the whole text then
// tells why.
bool withPieces(QByteArrayView text, const std::function<void(std::vector<Run>&)>& use,
                const std::function<void()>& parsed = {});

// Reads a document as parse does into `parser`, which then holds the root.
simdjson::dom::element parseInto(simdjson::dom::parser& parser, QByteArrayView text);

// The value of an element as parse gives it, keys as written.
JsonValue valueOf(simdjson::dom::element element);

} // namespace Json
