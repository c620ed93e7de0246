#include "model/Json.h"

#include "model/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

DecodingError::DecodingError(QString path, QString cause)
    : path(std::move(path))
    , cause(std::move(cause))
    , utf8((this->path.isEmpty() ? this->cause : this->path + QStringLiteral(": ") + this->cause)
               .toUtf8()) {
}

std::optional<bool> JsonValue::toBool() const {
    if (const bool* b = std::get_if<bool>(&data)) return *b;
    return std::nullopt;
}

std::optional<qint64> JsonValue::toInteger() const {
    if (const qint64* i = std::get_if<qint64>(&data)) return *i;
    if (const double* d = std::get_if<double>(&data)) {
        // Only values a double holds exactly, so no digit of an id is ever guessed.
        constexpr double exactLimit = 9007199254740992.0; // 2^53
        if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) <= exactLimit)
            return qint64(*d);
    }
    return std::nullopt;
}

std::optional<double> JsonValue::toDouble() const {
    if (const double* d = std::get_if<double>(&data)) return *d;
    if (const qint64* i = std::get_if<qint64>(&data)) return double(*i);
    return std::nullopt;
}

namespace {

// The last member under the key, as a later repetition of a key overrides an earlier one.
template <class Key> const JsonValue* lastMember(const JsonValue::Object* members, Key key) {
    if (!members) return nullptr;
    for (auto it = members->rbegin(); it != members->rend(); ++it)
        if (it->first == key) return &it->second;
    return nullptr;
}

} // namespace

const JsonValue* JsonValue::find(QStringView key) const {
    return lastMember(object(), key);
}

const JsonValue* JsonValue::find(QLatin1StringView key) const {
    return lastMember(object(), key);
}

void JsonValue::insert(QString key, JsonValue value) {
    if (!object()) data = Object();
    object()->emplace_back(std::move(key), std::move(value));
}

namespace {

constexpr int maxDepth = 512;

class Parser {
public:
    Parser(QByteArrayView text, Json::Keys keys)
        : begin(text.data())
        , pos(text.data())
        , end(text.data() + text.size())
        , keys(keys) {}

    JsonValue document() {
        if (end - pos >= 3 && uchar(pos[0]) == 0xEF && uchar(pos[1]) == 0xBB &&
            uchar(pos[2]) == 0xBF)
            pos += 3;
        skipWhitespace();
        JsonValue value = parseValue(0);
        skipWhitespace();
        if (pos != end) fail(QStringLiteral("Unerwartete Zeichen nach dem JSON-Wert"));
        return value;
    }

private:
    const char* begin;
    const char* pos;
    const char* end;
    Json::Keys keys;

    [[noreturn]] void fail(const QString& cause) const {
        throw DecodingError(QString(), cause + QStringLiteral(" (Byte ") +
                                           QString::number(pos - begin) + u')');
    }

    void skipWhitespace() {
        while (pos != end && (*pos == ' ' || *pos == '\t' || *pos == '\n' || *pos == '\r'))
            ++pos;
    }

    void expectLiteral(const char* literal) {
        for (const char* l = literal; *l; ++l, ++pos)
            if (pos == end || *pos != *l) fail(QStringLiteral("Ungültiger JSON-Wert"));
    }

    JsonValue parseValue(int depth) {
        if (pos == end) fail(QStringLiteral("JSON-Text endet zu früh"));
        switch (*pos) {
        case '{':
            return parseObject(depth + 1);
        case '[':
            return parseArray(depth + 1);
        case '"':
            return JsonValue(parseString());
        case 't':
            expectLiteral("true");
            return JsonValue(true);
        case 'f':
            expectLiteral("false");
            return JsonValue(false);
        case 'n':
            expectLiteral("null");
            return JsonValue();
        default:
            if (*pos == '-' || (*pos >= '0' && *pos <= '9')) return parseNumber();
            fail(QStringLiteral("Ungültiger JSON-Wert"));
        }
    }

    JsonValue parseObject(int depth) {
        if (depth > maxDepth) fail(QStringLiteral("JSON zu tief verschachtelt"));
        ++pos;
        JsonValue::Object members;
        skipWhitespace();
        if (pos != end && *pos == '}') {
            ++pos;
            return JsonValue(std::move(members));
        }
        for (;;) {
            skipWhitespace();
            if (pos == end || *pos != '"') fail(QStringLiteral("Schlüssel erwartet"));
            QString key = parseString();
            if (keys == Json::Keys::LowerFirstCharacter) key = Text::lowerFirstCharacter(key);
            skipWhitespace();
            if (pos == end || *pos != ':') fail(QStringLiteral("Doppelpunkt erwartet"));
            ++pos;
            skipWhitespace();
            JsonValue value = parseValue(depth);
            members.emplace_back(std::move(key), std::move(value));
            skipWhitespace();
            if (pos == end) fail(QStringLiteral("JSON-Text endet zu früh"));
            if (*pos == ',') {
                ++pos;
                continue;
            }
            if (*pos == '}') {
                ++pos;
                return JsonValue(std::move(members));
            }
            fail(QStringLiteral("Komma oder } erwartet"));
        }
    }

    JsonValue parseArray(int depth) {
        if (depth > maxDepth) fail(QStringLiteral("JSON zu tief verschachtelt"));
        ++pos;
        JsonValue::Array elements;
        skipWhitespace();
        if (pos != end && *pos == ']') {
            ++pos;
            return JsonValue(std::move(elements));
        }
        for (;;) {
            skipWhitespace();
            elements.push_back(parseValue(depth));
            skipWhitespace();
            if (pos == end) fail(QStringLiteral("JSON-Text endet zu früh"));
            if (*pos == ',') {
                ++pos;
                continue;
            }
            if (*pos == ']') {
                ++pos;
                return JsonValue(std::move(elements));
            }
            fail(QStringLiteral("Komma oder ] erwartet"));
        }
    }

    JsonValue parseNumber() {
        const char* start = pos;
        bool integral = true;
        if (*pos == '-') ++pos;
        if (pos == end) fail(QStringLiteral("Ungültige Zahl"));
        if (*pos == '0') {
            ++pos;
        } else if (*pos >= '1' && *pos <= '9') {
            while (pos != end && *pos >= '0' && *pos <= '9')
                ++pos;
        } else {
            fail(QStringLiteral("Ungültige Zahl"));
        }
        if (pos != end && *pos == '.') {
            integral = false;
            ++pos;
            if (pos == end || *pos < '0' || *pos > '9') fail(QStringLiteral("Ungültige Zahl"));
            while (pos != end && *pos >= '0' && *pos <= '9')
                ++pos;
        }
        if (pos != end && (*pos == 'e' || *pos == 'E')) {
            integral = false;
            ++pos;
            if (pos != end && (*pos == '+' || *pos == '-')) ++pos;
            if (pos == end || *pos < '0' || *pos > '9') fail(QStringLiteral("Ungültige Zahl"));
            while (pos != end && *pos >= '0' && *pos <= '9')
                ++pos;
        }
        if (integral) {
            qint64 value = 0;
            const auto [ptr, ec] = std::from_chars(start, pos, value);
            if (ec == std::errc() && ptr == pos) return JsonValue(value);
            // Beyond 64 bits: kept as a double, which no integer field accepts.
        }
        double value = 0;
        const auto [ptr, ec] = std::from_chars(start, pos, value);
        if (ec == std::errc::result_out_of_range && ptr == pos && belowSmallest(start, pos))
            return JsonValue(*start == '-' ? -0.0 : 0.0);
        if (ec != std::errc() || ptr != pos || !std::isfinite(value))
            fail(QStringLiteral("Zahl außerhalb des darstellbaren Bereichs"));
        return JsonValue(value);
    }

    // Whether a well-formed number that no double holds lies below the smallest one (as
    // 1e-400) rather than above the largest: the power of ten of its first significant digit
    // is negative. Such a number reads as 0, as most readers take it.
    static bool belowSmallest(const char* p, const char* stop) {
        if (*p == '-') ++p;
        qint64 digitsBeforePoint = 0, seen = 0, firstSignificant = -1;
        bool fraction = false;
        for (; p != stop && *p != 'e' && *p != 'E'; ++p) {
            if (*p == '.') {
                fraction = true;
                continue;
            }
            if (!fraction) ++digitsBeforePoint;
            if (*p != '0' && firstSignificant < 0) firstSignificant = seen;
            ++seen;
        }
        if (firstSignificant < 0) return true; // all zeros: never out of range, but zero
        qint64 exponent = 0;
        bool negative = false;
        if (p != stop) {
            ++p;
            if (*p == '+' || *p == '-') negative = *p++ == '-';
            for (; p != stop; ++p)
                exponent = std::min<qint64>(exponent * 10 + (*p - '0'), qint64(1) << 40);
        }
        const qint64 power =
            digitsBeforePoint - 1 - firstSignificant + (negative ? -exponent : exponent);
        return power < 0;
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    char16_t parseHex4() {
        if (end - pos < 4) fail(QStringLiteral("Ungültige Unicode-Maskierung"));
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(pos[i]);
            if (d < 0) fail(QStringLiteral("Ungültige Unicode-Maskierung"));
            value = value * 16 + d;
        }
        pos += 4;
        return char16_t(value);
    }

    // Checks one multi-byte UTF-8 sequence at pos and steps over it.
    void skipUtf8Sequence() {
        const uchar lead = uchar(*pos);
        int length = 0;
        char32_t min = 0, cp = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, min = 0x80, cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, min = 0x800, cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, min = 0x10000, cp = lead & 0x07;
        } else {
            fail(QStringLiteral("Ungültiges UTF-8"));
        }
        if (end - pos < length) fail(QStringLiteral("Ungültiges UTF-8"));
        for (int i = 1; i < length; ++i) {
            const uchar c = uchar(pos[i]);
            if ((c & 0xC0) != 0x80) fail(QStringLiteral("Ungültiges UTF-8"));
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            fail(QStringLiteral("Ungültiges UTF-8"));
        pos += length;
    }

    QString parseString() {
        ++pos; // opening quote
        QString result;
        const char* run = pos;
        bool ascii = true;
        const auto flush = [&](const char* upTo) {
            if (upTo == run) return;
            if (ascii)
                result.append(QLatin1StringView(run, upTo - run));
            else
                result.append(QString::fromUtf8(run, upTo - run));
        };
        for (;;) {
            if (pos == end) fail(QStringLiteral("Text ohne schließendes Anführungszeichen"));
            const uchar c = uchar(*pos);
            if (c == '"') {
                flush(pos);
                ++pos;
                return result;
            }
            if (c < 0x20) fail(QStringLiteral("Steuerzeichen in einem Text"));
            if (c >= 0x80) {
                ascii = false;
                skipUtf8Sequence();
                continue;
            }
            if (c != '\\') {
                ++pos;
                continue;
            }
            flush(pos);
            ++pos;
            if (pos == end) fail(QStringLiteral("Ungültige Maskierung"));
            const char e = *pos++;
            switch (e) {
            case '"':
                result.append(u'"');
                break;
            case '\\':
                result.append(u'\\');
                break;
            case '/':
                result.append(u'/');
                break;
            case 'b':
                result.append(u'\b');
                break;
            case 'f':
                result.append(u'\f');
                break;
            case 'n':
                result.append(u'\n');
                break;
            case 'r':
                result.append(u'\r');
                break;
            case 't':
                result.append(u'\t');
                break;
            case 'u': {
                const char16_t unit = parseHex4();
                if (QChar::isLowSurrogate(unit)) fail(QStringLiteral("Einzelnes Surrogat"));
                if (QChar::isHighSurrogate(unit)) {
                    if (end - pos < 2 || pos[0] != '\\' || pos[1] != 'u')
                        fail(QStringLiteral("Einzelnes Surrogat"));
                    pos += 2;
                    const char16_t low = parseHex4();
                    if (!QChar::isLowSurrogate(low)) fail(QStringLiteral("Einzelnes Surrogat"));
                    result.append(QChar(unit));
                    result.append(QChar(low));
                } else {
                    result.append(QChar(unit));
                }
                break;
            }
            default:
                fail(QStringLiteral("Ungültige Maskierung"));
            }
            run = pos;
            ascii = true;
        }
    }
};

// Needs escaping in a JSON string: the quote, the backslash and the control characters.
bool needsEscape(uchar c) {
    return c == '"' || c == '\\' || c < 0x20;
}

void writeString(QByteArray& out, const QString& text) {
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    const char* data = utf8.constData();
    const qsizetype size = utf8.size();
    qsizetype runStart = 0;
    // Histories run to megabytes: copy the long unescaped runs whole.
    for (qsizetype i = 0; i < size; ++i) {
        const uchar c = uchar(data[i]);
        if (!needsEscape(c)) continue;
        out.append(data + runStart, i - runStart);
        runStart = i + 1;
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        default: {
            static const char hex[] = "0123456789abcdef";
            out.append("\\u00");
            out.append(hex[c >> 4]);
            out.append(hex[c & 15]);
        }
        }
    }
    out.append(data + runStart, size - runStart);
    out.append('"');
}

void newline(QByteArray& out, int indent) {
    out.append('\n');
    out.append(qsizetype(indent) * 2, ' ');
}

void write(QByteArray& out, const JsonValue& value, bool pretty, bool sortKeys, int indent) {
    switch (value.type()) {
    case JsonValue::Type::Null:
        out.append("null");
        return;
    case JsonValue::Type::Bool:
        out.append(*value.toBool() ? "true" : "false");
        return;
    case JsonValue::Type::Integer:
        out.append(QByteArray::number(*value.toInteger()));
        return;
    case JsonValue::Type::Double: {
        const double d = *value.toDouble();
        // JSON has no NaN or infinity; such a value is written as null.
        out.append(std::isfinite(d) ? Format::shortest(d).toLatin1() : QByteArray("null"));
        return;
    }
    case JsonValue::Type::String:
        writeString(out, *value.string());
        return;
    case JsonValue::Type::Array: {
        const auto& elements = *value.array();
        out.append('[');
        for (size_t i = 0; i < elements.size(); ++i) {
            if (i) out.append(',');
            if (pretty) newline(out, indent + 1);
            write(out, elements[i], pretty, sortKeys, indent + 1);
        }
        if (pretty && !elements.empty()) newline(out, indent);
        out.append(']');
        return;
    }
    case JsonValue::Type::Object: {
        std::vector<const JsonValue::Member*> members;
        for (const auto& m : *value.object())
            members.push_back(&m);
        if (sortKeys)
            std::stable_sort(members.begin(), members.end(), [](auto* a, auto* b) {
                return Text::compareCodePoints(a->first, b->first) < 0;
            });
        out.append('{');
        for (size_t i = 0; i < members.size(); ++i) {
            if (i) out.append(',');
            if (pretty) newline(out, indent + 1);
            writeString(out, members[i]->first);
            out.append(pretty ? " : " : ":");
            write(out, members[i]->second, pretty, sortKeys, indent + 1);
        }
        if (pretty && !members.empty()) newline(out, indent);
        out.append('}');
        return;
    }
    }
}

} // namespace

QByteArray JsonValue::toJson(Layout layout, bool sortKeys) const {
    QByteArray out;
    write(out, *this, layout == Layout::Indented, sortKeys, 0);
    return out;
}

namespace Json {

JsonValue parse(QByteArrayView text, Keys keys) {
    return Parser(text, keys).document();
}

} // namespace Json
