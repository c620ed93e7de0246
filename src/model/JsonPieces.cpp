// A long history file is one array of records, written one after the other and indented:
// parsing it is most of reading it, and one thread would parse it alone. Its text is cut
// where one record ends and the next begins, and the pieces are parsed side by side.
//
// The cut is made after "\n  }," only. A raw line break never stands inside a JSON text, so
// the brace and the comma after it are the document's own; the piece before is whole exactly
// when that brace closes a record of the root array. Cut anywhere deeper, a piece leaves a
// bracket open and does not parse: then what was read of the other pieces is void, and the
// caller parses the whole text, which reads, or fails, as it always did. Pieces that all parse,
// none of them empty, make up exactly the array the whole text is.
#include "model/InChunks.h"
#include "model/JsonDocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Below this a single parse is quick, and the pieces would not pay for their threads.
constexpr qsizetype smallestCut = 1024 * 1024;
constexpr qsizetype pieceSize = 512 * 1024;

// Where a cut may be made: after the closing brace of an element, before the comma.
constexpr QByteArrayView boundary("\n  },");

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The text between the root array's brackets, cut into runs of whole elements; nothing when
// the text is no array written that way.
std::vector<QByteArrayView> cut(QByteArrayView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    if (end - begin < 2 || text[begin] != '[' || text[end - 1] != ']') return {};
    const QByteArrayView inner = text.sliced(begin + 1, end - begin - 2);
    std::vector<QByteArrayView> pieces;
    qsizetype start = 0;
    while (inner.size() - start > pieceSize) {
        const qsizetype at = inner.indexOf(boundary, start + pieceSize);
        if (at < 0) break;
        const qsizetype comma = at + boundary.size() - 1;
        pieces.push_back(inner.sliced(start, comma - start));
        start = comma + 1;
    }
    pieces.push_back(inner.sliced(start));
    return pieces;
}

// The elements a piece holds when it reads as written: one after each cut inside it, and the
// last one.
size_t elementsIn(QByteArrayView piece) {
    size_t count = 1;
    const char* const end = piece.data() + piece.size();
    for (const char* at = piece.data();;) {
        at = static_cast<const char*>(std::memchr(at, '}', size_t(end - at)));
        if (!at) return count;
        const qsizetype offset = at - piece.data();
        if (offset >= 3 && offset + 1 < piece.size() &&
            piece.sliced(offset - 3, boundary.size()) == boundary)
            ++count;
        ++at;
    }
}

} // namespace

namespace Json {

bool withPieces(QByteArrayView text, const std::function<void(size_t)>& begin,
                const std::function<RunReader()>& makeReader) {
    if (text.size() < smallestCut) return false;
    const std::vector<QByteArrayView> pieces = cut(text);
    if (pieces.size() < 2) return false;
    // Where each piece's elements begin in the whole list. A piece that parses with another
    // number of elements is no piece as written here.
    std::vector<size_t> firsts(pieces.size() + 1, 0);
    inChunks(pieces.size(), [&] {
        return [&](size_t piece) {
            firsts[piece + 1] = elementsIn(pieces[piece]);
            return true;
        };
    });
    for (size_t piece = 0; piece < pieces.size(); ++piece)
        firsts[piece + 1] += firsts[piece];
    begin(firsts.back());
    // Each thread keeps its parser, its copy of a piece and the piece's elements from one piece
    // to the next, their buffers taken once for the largest: a piece's parsed form goes as the
    // next is parsed, and no buffer outgrown is left between the entries read.
    size_t largest = 0;
    size_t most = 0;
    for (size_t piece = 0; piece < pieces.size(); ++piece) {
        largest = std::max(largest, size_t(pieces[piece].size()) + 2);
        most = std::max(most, firsts[piece + 1] - firsts[piece]);
    }
    std::atomic<bool> failed{false};
    inChunks(pieces.size(), [&] {
        std::string whole;
        whole.reserve(largest + simdjson::SIMDJSON_PADDING);
        std::vector<simdjson::dom::element> elements;
        elements.reserve(most);
        return [&, parser = parserFor(largest), whole = std::move(whole),
                elements = std::move(elements), read = makeReader()](size_t piece) mutable {
            if (failed) return false;
            const QByteArrayView text = pieces[piece];
            whole.clear();
            whole.append(1, '[').append(text.data(), size_t(text.size())).append(1, ']');
            const size_t count = firsts[piece + 1] - firsts[piece];
            try {
                simdjson::dom::array array;
                if (parseInto(parser, whole, true).get(array) || array.size() != count) {
                    failed = true;
                    return false;
                }
                elements.assign(array.begin(), array.end());
            } catch (const DecodingError&) {
                failed = true;
                return false;
            }
            return read({firsts[piece], elements});
        };
    });
    return !failed;
}

} // namespace Json
