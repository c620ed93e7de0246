#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// A JSON value as RFC 8259 defines it. Integers written without fraction or exponent stay
// exact 64-bit values (service ids have 17 digits and more, beyond a double's precision);
// every other number is a double. Object members keep their order of appearance.
class JsonValue {
public:
    enum class Type { Null, Bool, Integer, Double, String, Array, Object };
    using Array = std::vector<JsonValue>;
    using Member = std::pair<QString, JsonValue>;
    using Object = std::vector<Member>;

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool b) : data(b) {}
    JsonValue(int i) : data(qint64(i)) {}
    JsonValue(qint64 i) : data(i) {}
    JsonValue(double d) : data(d) {}
    JsonValue(QString s) : data(std::move(s)) {}
    JsonValue(const char* s) : data(QString::fromUtf8(s)) {}
    JsonValue(Array a) : data(std::move(a)) {}
    JsonValue(Object o) : data(std::move(o)) {}

    Type type() const { return Type(data.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }
    bool isNumber() const { return type() == Type::Integer || type() == Type::Double; }

    // Typed access; each gives nothing when the value is of another JSON type.
    std::optional<bool> toBool() const;
    // Integers written as such, and numbers with a zero fraction that a double holds exactly
    // (2.0, 2e0); a fractional value or one beyond the 64-bit range gives nothing.
    std::optional<qint64> toInteger() const;
    // Any JSON number as a double.
    std::optional<double> toDouble() const;
    const QString* string() const { return std::get_if<QString>(&data); }
    const Array* array() const { return std::get_if<Array>(&data); }
    const Object* object() const { return std::get_if<Object>(&data); }
    Array* array() { return std::get_if<Array>(&data); }
    Object* object() { return std::get_if<Object>(&data); }

    // The member of an object under exactly this key (the last one when a key repeats);
    // null when this is no object or the key is missing.
    const JsonValue* find(QStringView key) const;
    const JsonValue* find(QLatin1StringView key) const;

    // Builds objects for writing: appends a member (no check for repeated keys).
    void insert(QString key, JsonValue value);

    enum class Layout { Compact, Indented };
    // Writes the value as UTF-8 JSON. Numbers never depend on the process locale; doubles
    // use the shortest text that reads back to the same value. With sortKeys the members of
    // every object are written in code-point order of their keys.
    QByteArray toJson(Layout layout = Layout::Compact, bool sortKeys = false) const;

private:
    std::variant<std::monostate, bool, qint64, double, QString, Array, Object> data;
};

// A JSON text that is not well-formed, or a JSON value that does not fit the record it is
// read as. `path` names the place by keys and list positions ("data[2].orderItems[0]");
// it is empty for a syntax error, whose cause names the offset.
class DecodingError : public std::exception {
public:
    DecodingError(QString path, QString cause);
    const char* what() const noexcept override { return utf8.constData(); }
    QString path;
    QString cause;

private:
    QByteArray utf8;
};

namespace Json {

// How object keys are taken from the text.
enum class Keys {
    AsWritten,
    // The service's key rule: the first user-perceived character lower-cased, the rest as is.
    LowerFirstCharacter,
};

// Reads one JSON document strictly by RFC 8259: no comments, no trailing commas, no NaN or
// infinity, no unescaped control characters, no lone surrogates, valid UTF-8 only, nothing
// but white space after the value. A leading UTF-8 byte-order mark is skipped. Throws
// DecodingError.
JsonValue parse(QByteArrayView text, Keys keys = Keys::AsWritten);

// Reads a document as parse does and, when its root is an array, gives its elements one by
// one with their position and the array's length, so that a long list never exists whole
// as values. False when the root is no array. Throws DecodingError for a text that is not
// well-formed, before the first element.
bool forEachElement(QByteArrayView text, Keys keys,
                    const std::function<void(const JsonValue&, size_t index, size_t count)>& each);

// Reads a document as parse does and, when its root is an object, gives its members one by
// one with their keys. A member that fails a whole parse (a number beyond a double's range, a
// bare NaN, a control character or a byte that is no UTF-8) comes with no value (null pointer),
// and with an empty key when its key does not read either, so that one such member never hides
// the others; that holds for a text whose object's brackets and quotes balance. False when the
// root is no object. Throws DecodingError for any other text that is not well-formed, before
// the first member.
bool forEachMember(QByteArrayView text, Keys keys,
                   const std::function<void(const QString& key, const JsonValue* value)>& each);

// For a text whose root object is cut off (a write that broke off midway): the members before
// the one that was cut, as forEachMember gives them. False, having handed nothing on, when the
// text is no object cut off that way or a member before the cut is not well-formed.
bool forEachMemberBeforeCut(
    QByteArrayView text, Keys keys,
    const std::function<void(const QString& key, const JsonValue* value)>& each);

} // namespace Json
