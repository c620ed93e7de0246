// A long history file is one array of records, written one after the other and indented:
// parsing it is most of reading it, and one thread would parse it alone. Its text is cut
// where one record ends and the next begins, and the pieces are parsed side by side.
//
// The cut is made after "\n  }," only. A raw line break never stands inside a JSON text, so
// the brace and the comma after it are the document's own; the piece before is whole exactly
// when that brace closes a record of the root array. Cut anywhere deeper, a piece leaves a
// bracket open and does not parse: then nothing is handed on, and the caller parses the whole
// text, which reads, or fails, as it always did. Pieces that all parse, none of them empty,
// make up exactly the array the whole text is.
#include "model/InChunks.h"
#include "model/JsonDocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <atomic>
#include <memory>

namespace {

// Below this a single parse is quick, and the pieces would not pay for their threads.
constexpr qsizetype smallestCut = 1024 * 1024;
constexpr qsizetype pieceSize = 2 * 1024 * 1024;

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
    const QByteArrayView boundary("\n  },");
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

} // namespace

namespace Json {

bool withPieces(QByteArrayView text, const std::function<void(std::vector<Run>&)>& use,
                const std::function<void()>& parsed) {
    if (text.size() < smallestCut) return false;
    const std::vector<QByteArrayView> pieces = cut(text);
    if (pieces.size() < 2) return false;
    // Only the parsed documents are kept: a parser also holds the places of the piece's
    // punctuation, four bytes for each, which nothing needs once it is parsed.
    std::vector<Run> runs(pieces.size());
    std::atomic<bool> failed{false};
    inChunks(pieces.size(), [&] {
        return [&](size_t piece) {
            if (failed) return false;
            QByteArray whole;
            whole.reserve(pieces[piece].size() + 2);
            whole.append('[').append(pieces[piece]).append(']');
            try {
                simdjson::dom::parser parser;
                parseInto(parser, whole);
                auto document = std::make_unique<simdjson::dom::document>(std::move(parser.doc));
                simdjson::dom::array array;
                if (document->root().get(array) || array.size() == 0) {
                    failed = true;
                    return false;
                }
                runs[piece].elements.assign(array.begin(), array.end());
                runs[piece].document = std::move(document);
            } catch (const DecodingError&) {
                failed = true;
                return false;
            }
            return true;
        };
    });
    if (failed) return false;
    if (parsed) parsed();
    use(runs);
    return true;
}

} // namespace Json
