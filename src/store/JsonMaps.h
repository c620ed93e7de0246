#pragma once

#include "model/Packaging.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

// The JSON objects of the data folder that map a text key to a value: rules, packaging
// assignments, article names, the image cache (text → text) and the item data
// (SKU → {"grams", "heightCm"}). Written compact; a text that is not one such object as a
// whole reads as nothing.
namespace JsonMaps {

QByteArray encodeTexts(const QMap<QString, QString>& map);
std::optional<QMap<QString, QString>> decodeTexts(const QByteArray& json);

QByteArray encodeItemData(const QMap<QString, ItemData>& map);
std::optional<QMap<QString, ItemData>> decodeItemData(const QByteArray& json);

} // namespace JsonMaps
