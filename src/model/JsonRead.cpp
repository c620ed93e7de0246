/*
 * Reads the scalar JSON types and builds the position text that goes into an error. Each reader
 * returns what its accessor on the value yields, or else throws through CodingPath::fail, so a
 * caller gets a real value or a DecodingError and never a default.
 */
#include "model/JsonRead.h"

namespace JsonRead {

// A dot goes only before a key that has text ahead of it: key "orders", index 3, key "sku" give
// "orders[3].sku".
QString CodingPath::text() const {
    QString result;
    for (const Segment& s : segments) {
        if (s.key) {
            if (!result.isEmpty()) result += u'.';
            result += QLatin1StringView(s.key);
        } else {
            result += u'[' + QString::number(s.index) + u']';
        }
    }
    return result;
}

void CodingPath::fail(const QString& cause) const {
    throw DecodingError(text(), cause);
}

qint64 Read<qint64>::read(const JsonValue& value, CodingPath& path) {
    if (const auto i = value.toInteger()) return *i;
    path.fail(QStringLiteral("Ganze Zahl erwartet"));
}

double Read<double>::read(const JsonValue& value, CodingPath& path) {
    if (const auto d = value.toDouble()) return *d;
    path.fail(QStringLiteral("Zahl erwartet"));
}

QString Read<QString>::read(const JsonValue& value, CodingPath& path) {
    if (const QString* s = value.string()) return *s;
    path.fail(QStringLiteral("Text erwartet"));
}

bool Read<bool>::read(const JsonValue& value, CodingPath& path) {
    if (const auto b = value.toBool()) return *b;
    path.fail(QStringLiteral("Wahrheitswert erwartet"));
}

// Keeps a pointer to the value and a reference to the path, so both must outlive this object.
Fields::Fields(const JsonValue& value, CodingPath& path) : object(&value), path(path) {
    if (!value.isObject()) path.fail(QStringLiteral("Objekt erwartet"));
}

const JsonValue* Fields::find(const char* key) const {
    return object->find(QLatin1StringView(key));
}

} // namespace JsonRead
