#pragma once

#include "model/Dates.h"
#include "model/Json.h"
#include "model/JsonRead.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <optional>

// Helpers for the records that the application stores as JSON of its own: keys are the
// field names, an absent optional value is left out (never null), timestamps are ISO 8601.
namespace StoredJson {

inline JsonValue value(const QString& text) {
    return JsonValue(text);
}
inline JsonValue value(qint64 number) {
    return JsonValue(number);
}
inline JsonValue value(double number) {
    return JsonValue(number);
}
inline JsonValue value(const QDateTime& time) {
    return JsonValue(Dates::isoTimestamp(time));
}
template <class T>
requires requires(const T& t) {
    t.toJson();
}
JsonValue value(const T& record) {
    return record.toJson();
}
template <class T> JsonValue value(const QList<T>& list) {
    JsonValue::Array array;
    array.reserve(size_t(list.size()));
    for (const T& element : list)
        array.push_back(value(element));
    return JsonValue(std::move(array));
}

// Adds the member only when the value is present.
template <class T>
void insertIfPresent(JsonValue& object, const char* key, const std::optional<T>& field) {
    if (field) object.insert(QLatin1StringView(key), value(*field));
}

// Reads one record from a JSON value, starting a fresh coding path.
template <class T> T readRecord(const JsonValue& json) {
    JsonRead::CodingPath path;
    return T::read(json, path);
}

// Reads a JSON array of records from a stored file's text; fails as a whole.
// Element by element: a long list never exists whole as JSON values.
template <class T> QList<T> decodeList(QByteArrayView text) {
    QList<T> list;
    JsonRead::CodingPath path;
    const bool isList = Json::forEachElement(
        text, Json::Keys::AsWritten, [&](const JsonValue& element, size_t index, size_t count) {
            if (index == 0) list.reserve(qsizetype(count));
            path.push(qsizetype(index));
            list.append(JsonRead::Read<T>::read(element, path));
            path.pop();
        });
    if (!isList) path.fail(QStringLiteral("Liste erwartet"));
    return list;
}

// The entries of a stored list that read, and how many did not.
template <class T> struct Entries {
    QList<T> entries;
    qsizetype dropped = 0;
};

// Reads a JSON array of records entry by entry: an entry that does not read is left out and
// counted, the others keep their order. Throws DecodingError only when the text is no JSON
// array at all, so one bad record never hides a whole history.
template <class T> Entries<T> readEntries(QByteArrayView text) {
    Entries<T> result;
    const bool isList = Json::forEachElement(
        text, Json::Keys::AsWritten, [&](const JsonValue& element, size_t index, size_t count) {
            if (index == 0) result.entries.reserve(qsizetype(count));
            JsonRead::CodingPath path;
            path.push(qsizetype(index));
            try {
                result.entries.append(JsonRead::Read<T>::read(element, path));
            } catch (const DecodingError&) {
                ++result.dropped;
            }
        });
    if (!isList) JsonRead::CodingPath().fail(QStringLiteral("Liste erwartet"));
    return result;
}

template <class T>
QByteArray encodeList(const QList<T>& list, JsonValue::Layout layout, bool sortKeys) {
    return value(list).toJson(layout, sortKeys);
}

} // namespace StoredJson
