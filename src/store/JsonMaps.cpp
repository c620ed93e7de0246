#include "store/JsonMaps.h"

#include "model/Json.h"

namespace JsonMaps {

namespace {

std::optional<JsonValue::Object> parseObject(const QByteArray& json) {
    try {
        JsonValue root = Json::parse(json);
        if (JsonValue::Object* members = root.object()) return std::move(*members);
    } catch (const std::exception&) {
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

std::optional<QMap<QString, QString>> decodeTexts(const QByteArray& json) {
    const auto members = parseObject(json);
    if (!members) return std::nullopt;
    QMap<QString, QString> map;
    for (const auto& [key, value] : *members) {
        const QString* text = value.string();
        if (!text) return std::nullopt;
        map.insert(key, *text);
    }
    return map;
}

QByteArray encodeItemData(const QMap<QString, ItemData>& map) {
    JsonValue root{JsonValue::Object{}};
    for (auto it = map.begin(); it != map.end(); ++it)
        root.insert(it.key(), it.value().toJson());
    return root.toJson();
}

std::optional<QMap<QString, ItemData>> decodeItemData(const QByteArray& json) {
    const auto members = parseObject(json);
    if (!members) return std::nullopt;
    QMap<QString, ItemData> map;
    try {
        for (const auto& [key, value] : *members)
            map.insert(key, ItemData::fromJson(value));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return map;
}

} // namespace JsonMaps
