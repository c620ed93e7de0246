// Reading JSON text into JsonValue. simdjson checks the syntax (strict RFC 8259, valid UTF-8,
// no raw control characters, no lone surrogates) and builds its tape; this file only turns
// the tape into values and keeps the reader's own rules: exact 64-bit integers, larger
// integers as doubles, the nesting limit and the key rule.
#include "model/InChunks.h"
#include "model/Json.h"
#include "model/JsonDocument.h"
#include "model/Text.h"

#include <algorithm>
#include <simdjson.h>
#include <span>
#include <string_view>
#include <unordered_map>

namespace {

// Containers deeper than this fail instead of exhausting the stack of whoever walks them.
constexpr size_t maxDepth = 512;

// A parser keeps its buffers between documents; one per thread, as decoding runs on
// workers too. Documents larger than this get a parser of their own, so that a history
// file's buffers are not kept for the life of the thread.
constexpr size_t keptParserCapacity = 4 * 1024 * 1024;

[[noreturn]] void fail(const QString& cause) {
    throw DecodingError(QString(), cause);
}

QString causeOf(simdjson::error_code error) {
    using namespace simdjson;
    switch (error) {
    case EMPTY:
        return QStringLiteral("JSON-Text endet zu früh");
    case UTF8_ERROR:
        return QStringLiteral("Ungültiges UTF-8");
    case UNESCAPED_CHARS:
        return QStringLiteral("Steuerzeichen in einem Text");
    case UNCLOSED_STRING:
        return QStringLiteral("Text ohne schließendes Anführungszeichen");
    case STRING_ERROR:
        return QStringLiteral("Ungültige Maskierung oder einzelnes Surrogat");
    case NUMBER_ERROR:
        return QStringLiteral("Ungültige Zahl oder Zahl außerhalb des darstellbaren Bereichs");
    case T_ATOM_ERROR:
    case F_ATOM_ERROR:
    case N_ATOM_ERROR:
        return QStringLiteral("Ungültiger JSON-Wert");
    case DEPTH_ERROR:
        return QStringLiteral("JSON zu tief verschachtelt");
    case CAPACITY:
        return QStringLiteral("JSON-Text zu groß");
    case MEMALLOC:
        return QStringLiteral("Zu wenig Speicher für den JSON-Text");
    default:
        return QStringLiteral("Ungültiger Aufbau des JSON-Texts");
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// simdjson refuses integers beyond the 64-bit range, which this reader has always taken as
// doubles (no integer field accepts them, a lenient one ignores them). Gives the text with
// every such integer written as a decimal fraction, or nothing when it holds none.
std::optional<QByteArray> wideIntegersAsFractions(QByteArrayView text) {
    QByteArray result;
    qsizetype copied = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-' && !isDigit(c)) continue;
        qsizetype end = i + (c == '-' ? 1 : 0);
        const qsizetype digitsStart = end;
        while (end < text.size() && isDigit(text[end]))
            ++end;
        const qsizetype digits = end - digitsStart;
        const bool integral =
            end == text.size() || (text[end] != '.' && text[end] != 'e' && text[end] != 'E');
        // 19 digits always fit (less than 2^63); 20 fit unsigned up to 18446744073709551615.
        const bool fits = digits < 20 || (digits == 20 && c != '-' &&
                                          QByteArrayView(text.data() + digitsStart, 20) <=
                                              QByteArrayView("18446744073709551615"));
        if (integral && digits > 0 && text[digitsStart] != '0' && !fits) {
            result.append(text.data() + copied, end - copied);
            result.append(".0");
            copied = end;
        }
        // Skip the rest of the number, fraction and exponent included.
        while (end < text.size() && (isDigit(text[end]) || text[end] == '.' || text[end] == 'e' ||
                                     text[end] == 'E' || text[end] == '+' || text[end] == '-'))
            ++end;
        i = end - 1;
    }
    if (copied == 0) return std::nullopt;
    result.append(text.data() + copied, text.size() - copied);
    return result;
}

class TapeReader {
public:
    explicit TapeReader(Json::Keys keys) : keys(keys) {}

    JsonValue value(simdjson::dom::element element) {
        using Type = simdjson::dom::element_type;
        switch (element.type()) {
        case Type::ARRAY:
            return arrayOf(element);
        case Type::OBJECT: {
            const simdjson::dom::object object = element.get_object().value_unsafe();
            JsonValue::Object members;
            members.reserve(object.size());
            for (simdjson::dom::key_value_pair member : object)
                members.emplace_back(key(member.key), value(member.value));
            return JsonValue(std::move(members));
        }
        case Type::INT64:
            return JsonValue(qint64(element.get_int64().value_unsafe()));
        case Type::UINT64:
            // Beyond qint64: kept as a double, which no integer field accepts.
            return JsonValue(double(element.get_uint64().value_unsafe()));
        case Type::DOUBLE:
            return JsonValue(element.get_double().value_unsafe());
        case Type::STRING:
            return JsonValue(text(element.get_string().value_unsafe()));
        case Type::BOOL:
            return JsonValue(element.get_bool().value_unsafe());
        case Type::NULL_VALUE:
            return JsonValue();
        }
        fail(causeOf(simdjson::TAPE_ERROR));
    }

    // Documents repeat the same few keys in every record: one shared string per key.
    const QString& key(std::string_view utf8) {
        auto it = keyCache.find(utf8);
        if (it == keyCache.end()) {
            QString converted = text(utf8);
            if (keys == Json::Keys::LowerFirstCharacter)
                converted = Text::lowerFirstCharacter(converted);
            it = keyCache.emplace(utf8, std::move(converted)).first;
        }
        return it->second;
    }

private:
    JsonValue arrayOf(simdjson::dom::element element) {
        const simdjson::dom::array array = element.get_array().value_unsafe();
        JsonValue::Array elements;
        elements.reserve(array.size());
        for (simdjson::dom::element child : array)
            elements.push_back(value(child));
        return JsonValue(std::move(elements));
    }

    static QString text(std::string_view utf8) {
        for (const char c : utf8)
            if (uchar(c) >= 0x80) return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        return QString::fromLatin1(utf8.data(), qsizetype(utf8.size()));
    }

    Json::Keys keys;
    // The views point into the parser's string buffer, which outlives this reader.
    std::unordered_map<std::string_view, QString> keyCache;
};

// The document's root; it points into the parser's buffers, not into the text. A `padded` text
// is followed by SIMDJSON_PADDING bytes that may be read: the parser then reads it where it
// lies instead of copying it first.
simdjson::dom::element parseRoot(simdjson::dom::parser& parser, QByteArrayView text,
                                 bool padded = false) {
    simdjson::dom::element root;
    // An empty view may have no data at all; the parser takes no null pointer, even for none.
    const char* const bytes = text.isEmpty() ? "" : text.data();
    const auto error =
        parser.parse(bytes, size_t(text.size()), !padded || text.isEmpty()).get(root);
    if (error == simdjson::NUMBER_ERROR) {
        if (const auto widened = wideIntegersAsFractions(text)) return parseRoot(parser, *widened);
    }
    if (error) fail(causeOf(error));
    return root;
}

// Hands the root to `use` while the parser that holds it is alive.
template <class Use> auto parseDocument(QByteArrayView text, const Use& use) {
    if (text.size() >= 3 && uchar(text[0]) == 0xEF && uchar(text[1]) == 0xBB &&
        uchar(text[2]) == 0xBF)
        text = text.sliced(3);
    if (size_t(text.size()) > keptParserCapacity) {
        simdjson::dom::parser parser;
        return use(Json::parseInto(parser, text));
    }
    thread_local simdjson::dom::parser parser;
    return use(Json::parseInto(parser, text));
}

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool isBlank(QByteArrayView text) {
    return std::all_of(text.begin(), text.end(), isSpace);
}

// The commas between the members of a root object whose text runs from `from` (after its
// opening brace) up to `to`, outside strings and nested brackets; `closed` is where a bracket
// closes the object itself (the scan ends there), `open` whether the text ends inside a string
// or a nested value.
struct MemberScan {
    std::vector<qsizetype> commas;
    std::optional<qsizetype> closed;
    bool open = false;
};

MemberScan scanMembers(QByteArrayView text, qsizetype from, qsizetype to) {
    MemberScan scan;
    int depth = 0;
    bool inString = false;
    for (qsizetype i = from; i < to; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth < 0) {
                scan.closed = i;
                return scan;
            }
        } else if (c == ',' && depth == 0) {
            scan.commas.push_back(i);
        }
    }
    scan.open = inString || depth != 0;
    return scan;
}

// The members of a root object, each as its own text ("key": value), cut at the commas that
// stand between two members; nothing when the text is no object of balanced brackets.
std::optional<std::vector<QByteArrayView>> memberTexts(QByteArrayView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    if (end - begin < 2 || text[begin] != '{' || text[end - 1] != '}') return std::nullopt;
    const MemberScan scan = scanMembers(text, begin + 1, end - 1);
    if (scan.closed || scan.open) return std::nullopt;
    std::vector<QByteArrayView> members;
    qsizetype start = begin + 1;
    for (const qsizetype comma : scan.commas) {
        members.push_back(text.sliced(start, comma - start));
        start = comma + 1;
    }
    const QByteArrayView last = text.sliced(start, end - 1 - start);
    if (!members.empty() || !isBlank(last)) members.push_back(last);
    return members;
}

// The text of the members of a root object that is cut off, up to the comma after the last
// whole one ("{" + that + "}" is an object again); nothing when the object is closed or not
// even its first member is whole.
std::optional<QByteArrayView> wholeMembersBeforeCut(QByteArrayView text) {
    qsizetype begin = 0;
    while (begin < text.size() && isSpace(text[begin]))
        ++begin;
    if (begin == text.size() || text[begin] != '{') return std::nullopt;
    const MemberScan scan = scanMembers(text, begin + 1, text.size());
    if (scan.closed || scan.commas.empty()) return std::nullopt;
    return text.sliced(begin + 1, scan.commas.back() - begin - 1);
}

// The key of a member text, the value left out; nothing when it does not read.
std::optional<QString> keyOf(QByteArrayView member, Json::Keys keys) {
    qsizetype at = 0;
    while (at < member.size() && isSpace(member[at]))
        ++at;
    if (at == member.size() || member[at] != '"') return std::nullopt;
    qsizetype end = at + 1;
    while (end < member.size() && member[end] != '"')
        end += member[end] == '\\' ? 2 : 1;
    if (end >= member.size()) return std::nullopt;
    QByteArray alone;
    alone.append('{').append(member.sliced(at, end + 1 - at)).append(":0}");
    simdjson::dom::parser parser;
    simdjson::dom::object object;
    if (parser.parse(alone.constData(), size_t(alone.size())).get(object) || object.size() != 1)
        return std::nullopt;
    return TapeReader(keys).key((*object.begin()).key);
}

// A whole parse fails on one member that does not read (a number beyond a double's range, a
// bare NaN, a control character). Then each member is parsed on its own: such a member comes
// without its value (and without its key when that does not read either), the others as they
// are. False, having handed nothing on, when the text is no object of balanced brackets.
bool membersOneByOne(QByteArrayView text, Json::Keys keys,
                     const std::function<void(const QString&, const JsonValue*)>& each) {
    const auto members = memberTexts(text);
    if (!members) return false;
    std::vector<std::pair<QString, std::optional<JsonValue>>> read;
    read.reserve(members->size());
    simdjson::dom::parser parser;
    for (const QByteArrayView member : *members) {
        QByteArray alone;
        alone.reserve(member.size() + 2);
        alone.append('{').append(member).append('}');
        simdjson::dom::object object;
        bool whole = false;
        try {
            whole = !Json::parseInto(parser, alone).get(object) && object.size() == 1;
        } catch (const DecodingError&) {
        }
        if (!whole) {
            read.emplace_back(keyOf(member, keys).value_or(QString()), std::nullopt);
            continue;
        }
        // The reader's keys point into the parser, which the next member reuses.
        TapeReader reader(keys);
        const simdjson::dom::key_value_pair only = *object.begin();
        read.emplace_back(QString(reader.key(only.key)), reader.value(only.value));
    }
    for (const auto& [key, value] : read)
        each(key, value ? &*value : nullptr);
    return true;
}

} // namespace

namespace Json {

JsonValue parse(QByteArrayView text, Keys keys) {
    return parseDocument(
        text, [keys](simdjson::dom::element root) { return TapeReader(keys).value(root); });
}

bool forEachElement(QByteArrayView text, Keys keys,
                    const std::function<void(const JsonValue&, size_t, size_t)>& each) {
    return parseDocument(text, [&](simdjson::dom::element root) {
        simdjson::dom::array array;
        if (root.get(array)) return false;
        TapeReader reader(keys);
        const size_t count = array.size();
        size_t index = 0;
        for (simdjson::dom::element element : array)
            each(reader.value(element), index++, count);
        return true;
    });
}

bool forEachMember(QByteArrayView text, Keys keys,
                   const std::function<void(const QString&, const JsonValue*)>& each) {
    if (text.size() >= 3 && uchar(text[0]) == 0xEF && uchar(text[1]) == 0xBB &&
        uchar(text[2]) == 0xBF)
        text = text.sliced(3);
    bool parsed = false;
    try {
        return parseDocument(text, [&](simdjson::dom::element root) {
            parsed = true;
            simdjson::dom::object object;
            if (root.get(object)) return false;
            TapeReader reader(keys);
            for (simdjson::dom::key_value_pair member : object) {
                const JsonValue value = reader.value(member.value);
                each(reader.key(member.key), &value);
            }
            return true;
        });
    } catch (const DecodingError&) {
        if (parsed || !membersOneByOne(text, keys, each)) throw;
        return true;
    }
}

bool forEachMemberBeforeCut(QByteArrayView text, Keys keys,
                            const std::function<void(const QString&, const JsonValue*)>& each) {
    if (text.size() >= 3 && uchar(text[0]) == 0xEF && uchar(text[1]) == 0xBB &&
        uchar(text[2]) == 0xBF)
        text = text.sliced(3);
    const auto whole = wholeMembersBeforeCut(text);
    if (!whole) return false;
    QByteArray closed;
    closed.reserve(whole->size() + 2);
    closed.append('{').append(*whole).append('}');
    try {
        return forEachMember(closed, keys, each);
    } catch (const DecodingError&) {
        return false;
    }
}

simdjson::dom::element parseInto(simdjson::dom::parser& parser, QByteArrayView text, bool padded) {
    // A parser's first document sets its depth; later ones grow its buffers as needed and keep
    // it.
    if (parser.max_depth() != maxDepth && parser.allocate(size_t(text.size()), maxDepth))
        fail(causeOf(simdjson::MEMALLOC));
    return parseRoot(parser, text, padded);
}

simdjson::dom::parser parserFor(size_t capacity) {
    simdjson::dom::parser parser;
    if (parser.allocate(capacity, maxDepth)) fail(causeOf(simdjson::MEMALLOC));
    return parser;
}

bool withElements(QByteArrayView text, const std::function<void(size_t)>& begin,
                  const std::function<RunReader()>& makeReader,
                  const std::function<void()>& parsed) {
    if (text.size() >= 3 && uchar(text[0]) == 0xEF && uchar(text[1]) == 0xBB &&
        uchar(text[2]) == 0xBF)
        text = text.sliced(3);
    if (withPieces(text, begin, makeReader)) {
        if (parsed) parsed();
        return true;
    }
    return parseDocument(text, [&](simdjson::dom::element root) {
        simdjson::dom::array array;
        if (root.get(array)) return false;
        const std::vector<simdjson::dom::element> elements(array.begin(), array.end());
        if (parsed) parsed();
        begin(elements.size());
        // Runs of this size pay for a thread of their own.
        constexpr size_t runSize = 2048;
        inChunks((elements.size() + runSize - 1) / runSize, [&] {
            return [&, read = makeReader()](size_t run) {
                const size_t first = run * runSize;
                const size_t count = std::min(runSize, elements.size() - first);
                return read({first, std::span(elements).subspan(first, count)});
            };
        });
        return true;
    });
}

JsonValue valueOf(simdjson::dom::element element) {
    return TapeReader(Keys::AsWritten).value(element);
}

} // namespace Json
