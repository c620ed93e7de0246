#pragma once

#include "model/Json.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

// A value that is read tolerantly: a JSON value of the wrong type or shape leaves `value`
// absent instead of failing the answer.
template <class T> struct Lenient { std::optional<T> value; };

// The value of an optional lenient field; absent key, null and a value that did not read
// all count alike as no value.
template <class T> std::optional<T> lenientValue(const std::optional<Lenient<T>>& field) {
    return field ? field->value : std::nullopt;
}

// Reading JSON values into records: the four readings of a field (required, optional,
// lenient, tolerant), no conversion between JSON types, and a coding path for the error.
namespace JsonRead {

// Where the reader stands in the document, for the error message.
class CodingPath {
public:
    void push(const char* key) { segments.push_back({key, -1}); }
    void push(qsizetype index) { segments.push_back({nullptr, index}); }
    void pop() { segments.pop_back(); }
    QString text() const;
    [[noreturn]] void fail(const QString& cause) const;

private:
    struct Segment {
        const char* key;
        qsizetype index;
    };
    std::vector<Segment> segments;
};

// Reading one JSON value as a type; specialised below for the JSON types, lists and
// Lenient; every record type T provides `static T read(const JsonValue&, CodingPath&)`.
template <class T> struct Read {
    static T read(const JsonValue& value, CodingPath& path) { return T::read(value, path); }
};

template <> struct Read<qint64> { static qint64 read(const JsonValue& value, CodingPath& path); };
template <> struct Read<double> { static double read(const JsonValue& value, CodingPath& path); };
template <> struct Read<QString> { static QString read(const JsonValue& value, CodingPath& path); };
template <> struct Read<bool> { static bool read(const JsonValue& value, CodingPath& path); };

template <class T> struct Read<QList<T>> {
    static QList<T> read(const JsonValue& value, CodingPath& path) {
        const JsonValue::Array* elements = value.array();
        if (!elements) path.fail(QStringLiteral("Liste erwartet"));
        QList<T> result;
        result.reserve(qsizetype(elements->size()));
        for (size_t i = 0; i < elements->size(); ++i) {
            path.push(qsizetype(i));
            result.append(Read<T>::read((*elements)[i], path));
            path.pop();
        }
        return result;
    }
};

template <class T> struct Read<Lenient<T>> {
    static Lenient<T> read(const JsonValue& value, CodingPath& path) {
        try {
            CodingPath inner = path;
            return Lenient<T>{Read<T>::read(value, inner)};
        } catch (const DecodingError&) {
            return Lenient<T>{};
        }
    }
};

// The fields of one JSON object, read by the four readings. Keys are the converted ones.
class Fields {
public:
    // Fails unless the value is an object.
    Fields(const JsonValue& value, CodingPath& path);

    // Present, not null and of the right type, else the answer fails.
    template <class T> T required(const char* key) {
        const JsonValue* value = find(key);
        path.push(key);
        if (!value || value->isNull()) path.fail(QStringLiteral("Pflichtfeld fehlt"));
        T result = Read<T>::read(*value, path);
        path.pop();
        return result;
    }

    // Absent or null gives nothing; a value of the wrong type fails the answer.
    template <class T> std::optional<T> optional(const char* key) {
        const JsonValue* value = find(key);
        if (!value || value->isNull()) return std::nullopt;
        path.push(key);
        T result = Read<T>::read(*value, path);
        path.pop();
        return result;
    }

    // Absent or null gives nothing; a value that does not read gives an empty Lenient.
    template <class T> std::optional<Lenient<T>> lenient(const char* key) {
        const JsonValue* value = find(key);
        if (!value || value->isNull()) return std::nullopt;
        return Read<Lenient<T>>::read(*value, path);
    }

    // As lenient, without the wrapper.
    template <class T> std::optional<T> tolerant(const char* key) {
        return lenientValue(lenient<T>(key));
    }

    const JsonValue* find(const char* key) const;

private:
    const JsonValue* object = nullptr;
    CodingPath& path;
};

} // namespace JsonRead
