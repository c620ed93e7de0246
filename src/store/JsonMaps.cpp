#include "store/JsonMaps.h"

#include "model/Json.h"

namespace JsonMaps {

namespace {

template <class T, class Read> Entries<T> readEach(QByteArrayView json, const Read& read) {
    Entries<T> result;
    const auto take = [&](const QString& key, const JsonValue* value) {
        std::optional<T> entry;
        if (value) entry = read(*value);
        if (entry)
            result.entries.insert(key, std::move(*entry));
        else
            ++result.dropped;
    };
    bool isObject = false;
    try {
        isObject = Json::forEachMember(json, Json::Keys::AsWritten, take);
    } catch (const DecodingError&) {
        // A file whose write broke off keeps the entries before the one that was cut.
        if (!Json::forEachMemberBeforeCut(json, Json::Keys::AsWritten, take)) throw;
        ++result.dropped;
        return result;
    }
    if (!isObject) throw DecodingError(QString(), QStringLiteral("Objekt erwartet"));
    return result;
}

template <class T>
std::optional<QMap<QString, T>> whole(Entries<T> (*read)(QByteArrayView), const QByteArray& json) {
    try {
        Entries<T> entries = read(json);
        if (entries.dropped == 0) return std::move(entries.entries);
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
    return readEach<QString>(json, [](const JsonValue& value) -> std::optional<QString> {
        if (const QString* text = value.string()) return *text;
        return std::nullopt;
    });
}

Entries<ItemData> readItemData(QByteArrayView json) {
    return readEach<ItemData>(json, [](const JsonValue& value) -> std::optional<ItemData> {
        try {
            ItemData data = ItemData::fromJson(value);
            if (data.isUsable()) return data;
        } catch (const DecodingError&) {
        }
        return std::nullopt;
    });
}

std::optional<QMap<QString, QString>> decodeTexts(const QByteArray& json) {
    return whole(&readTexts, json);
}

std::optional<QMap<QString, ItemData>> decodeItemData(const QByteArray& json) {
    return whole(&readItemData, json);
}

} // namespace JsonMaps
