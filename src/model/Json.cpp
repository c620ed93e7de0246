/*
 * Gives typed, non-throwing access to a JsonValue, builds objects and writes values back as JSON
 * text. The getters ask the variant for one alternative, and only the number getters convert
 * between integer and double. Lookup searches an object's members from the end, while insertion
 * appends at the end, so a repeated key reads as its latest value. Writing is one recursive pass
 * that appends to a single shared byte array.
 */
#include "model/Json.h"

#include "model/Text.h"

#include <algorithm>
#include <cmath>

// The parameters hide the members of the same name and are already moved from when utf8 is built,
// hence this->. This also relies on utf8 being declared after path and cause. The text is made
// here because what() returns a pointer into it and must not throw.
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
    // 2.0 gives 2, while 2.5 and 1e300 give nothing. The limit also keeps the cast within qint64.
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
    // Rounds beyond 2^53: 9007199254740993 becomes 9007199254740992, so ids belong in toInteger().
    if (const qint64* i = std::get_if<qint64>(&data)) return double(*i);
    return std::nullopt;
}

namespace {

// The last member under the key, as a later repetition of a key overrides an earlier one.
template <class Key> const JsonValue* lastMember(const JsonValue::Object* members, Key key) {
    // object() is null for any other type, which lets find() be called on every value. The result
    // points into the member vector, so a later insert() may leave it dangling.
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
    // Any value that is not an object, null included, is replaced by an empty object and loses its
    // content.
    if (!object()) data = Object();
    object()->emplace_back(std::move(key), std::move(value));
}

namespace {

// Needs escaping in a JSON string: the quote, the backslash and the control characters.
bool needsEscape(uchar c) {
    return c == '"' || c == '\\' || c < 0x20;
}

void writeString(QByteArray& out, const QString& text) {
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    const char* data = utf8.constData();
    const qsizetype size = utf8.size();
    // First byte not yet copied. For a"b the quote at 1 flushes a, moves this to 2 and writes the
    // escape; the append after the loop adds b.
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
    // type() is the variant's index, so the enum and the variant must keep the same order; the
    // unchecked dereferences below depend on it.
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
        // Empty containers stay on one line as [] or {}.
        if (pretty && !elements.empty()) newline(out, indent);
        out.append(']');
        return;
    }
    case JsonValue::Type::Object: {
        // Sorting pointers leaves the const value untouched and copies no members.
        std::vector<const JsonValue::Member*> members;
        for (const auto& m : *value.object())
            members.push_back(&m);
        // The sort is stable so that repeated keys keep their order and the last one still wins
        // when read back.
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
