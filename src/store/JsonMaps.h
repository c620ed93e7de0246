#pragma once

#include "model/Packaging.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <optional>

// The JSON objects of the data folder that map a text key to a value: rules, packaging
// assignments, article names, the image cache (text → text) and the item data
// (SKU → {"grams", "heightCm"}). Written compact.
namespace JsonMaps {

// The entries of a stored map that read, and how many did not.
template <class T> struct Entries {
    QMap<QString, T> entries;
    qsizetype dropped = 0;
};

QByteArray encodeTexts(const QMap<QString, QString>& map);
QByteArray encodeItemData(const QMap<QString, ItemData>& map);

// Entry by entry: an entry whose value is not of the map's kind (a number where a text
// belongs, a weight given as text, a number beyond any range, a weight or height the seller
// could not have typed) is left out and counted, so that one bad entry never hides a seller's
// weights or rules. A text cut off inside an entry keeps the entries before it (the cut one
// counts as left out). Throw DecodingError only when the text is no JSON object at all.
Entries<QString> readTexts(QByteArrayView json);
Entries<ItemData> readItemData(QByteArrayView json);

// The whole map, or nothing when any entry does not read.
std::optional<QMap<QString, QString>> decodeTexts(const QByteArray& json);
std::optional<QMap<QString, ItemData>> decodeItemData(const QByteArray& json);

} // namespace JsonMaps
