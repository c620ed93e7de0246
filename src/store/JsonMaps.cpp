#include "store/JsonMaps.h"

#include "model/Json.h"

namespace JsonMaps {

namespace {

// `read` gives an entry's value, or nothing when the entry cannot be kept at all; it names the
// fields it left out of a kept one in `refused`.
template <class T, class Read> Entries<T> readEach(QByteArrayView json, const Read& read) {
    Entries<T> result;
    const auto take = [&](const QString& key, const JsonValue* value) {
        std::optional<T> entry;
        QStringList refused;
        if (value) entry = read(key, *value, refused);
        if (entry) {
            result.entries.insert(key, std::move(*entry));
            result.refused += refused;
        } else {
            ++result.dropped;
        }
    };
    bool isObject = false;
    try {
        isObject = Json::forEachMember(json, Json::Keys::AsWritten, take);
    } catch (const DecodingError&) {
        // A text that lacks only its closing brace holds every entry whole. One whose write
        // broke off inside an entry keeps the entries before it; the cut one counts as left
        // out.
        QByteArray closed;
        closed.reserve(json.size() + 1);
        closed.append(json).append('}');
        try {
            if (Json::forEachMember(closed, Json::Keys::AsWritten, take)) return result;
        } catch (const DecodingError&) {
        }
        if (!Json::forEachMemberBeforeCut(json, Json::Keys::AsWritten, take)) throw;
        ++result.dropped;
        return result;
    }
    if (!isObject) throw DecodingError(QString(), QStringLiteral("Objekt erwartet"));
    return result;
}

// A field's value as the seller's notice names it: its JSON text, cut short when long.
QString shown(const JsonValue& value) {
    constexpr qsizetype most = 24;
    const QString text = QString::fromUtf8(value.toJson());
    return text.size() > most ? text.left(most - 1) + u'…' : text;
}

QString shownKey(const QString& key) {
    constexpr qsizetype most = 60;
    return key.size() > most ? key.left(most - 1) + u'…' : key;
}

// An item's data field: a key that is missing or null is no value; one that does not fit its
// rule is left out alone and named in `refused`.
std::optional<double> itemField(const QString& key, const JsonValue& data, const char* name,
                                const QString& label, const QString& unit, bool (*fits)(double),
                                QStringList& refused) {
    const JsonValue* given = data.find(QLatin1StringView(name));
    if (!given || given->isNull()) return std::nullopt;
    const std::optional<double> number = given->toDouble();
    if (number && fits(*number)) return number;
    refused << shownKey(key) + QStringLiteral(": ") + label + u' ' + shown(*given) +
                   (number ? u' ' + unit : QString());
    return std::nullopt;
}

// An item's data is an object; of it, only a field that does not fit is left out.
std::optional<ItemData> itemDataOf(const QString& key, const JsonValue& value,
                                   QStringList& refused) {
    if (!value.isObject()) return std::nullopt;
    ItemData data;
    data.grams = itemField(key, value, "grams", QStringLiteral("Gewicht"), QStringLiteral("g"),
                           ItemData::isGrams, refused);
    data.heightCm = itemField(key, value, "heightCm", QStringLiteral("Höhe"), QStringLiteral("cm"),
                              ItemData::isHeightCm, refused);
    return data;
}

template <class T>
std::optional<QMap<QString, T>> whole(Entries<T> (*read)(QByteArrayView), const QByteArray& json) {
    try {
        Entries<T> entries = read(json);
        if (entries.dropped == 0 && entries.refused.isEmpty()) return std::move(entries.entries);
    } catch (const DecodingError&) {
    }
    return std::nullopt;
}

} // namespace

QByteArray encodeTexts(const QMap<QString, QString>& map) {
    JsonValue root{JsonValue::Object{}};
    for (auto it = map.begin(); it != map.end(); ++it)
        root.insert(it.key(), JsonValue(it.value()));
    return root.toJson();
}

QByteArray encodeItemData(const QMap<QString, ItemData>& map) {
    JsonValue root{JsonValue::Object{}};
    for (auto it = map.begin(); it != map.end(); ++it)
        root.insert(it.key(), it.value().toJson());
    return root.toJson();
}

Entries<QString> readTexts(QByteArrayView json) {
    return readEach<QString>(
        json, [](const QString&, const JsonValue& value, QStringList&) -> std::optional<QString> {
            if (const QString* text = value.string()) return *text;
            return std::nullopt;
        });
}

Entries<ItemData> readItemData(QByteArrayView json) {
    return readEach<ItemData>(json, &itemDataOf);
}

std::optional<QMap<QString, QString>> decodeTexts(const QByteArray& json) {
    return whole(&readTexts, json);
}

std::optional<QMap<QString, ItemData>> decodeItemData(const QByteArray& json) {
    return whole(&readItemData, json);
}

} // namespace JsonMaps
