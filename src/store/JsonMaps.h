#pragma once

#include "model/Packaging.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// The JSON objects of the data folder that map a text key to a value: rules, packaging
// assignments, article names, the image cache (text → text) and the item data
// (SKU → {"grams", "heightCm"}). Written compact.
namespace JsonMaps {

// The entries of a stored map that read, how many did not, and the fields left out of entries
// that were kept ("<key>: <field> <value as written>").
template <class T> struct Entries {
    QMap<QString, T> entries;
    qsizetype dropped = 0;
    QStringList refused;
};

QByteArray encodeTexts(const QMap<QString, QString>& map);
QByteArray encodeItemData(const QMap<QString, ItemData>& map);

// Entry by entry: an entry whose value is not of the map's kind (a number where a text
// belongs, an item's data that is no object, a token that is no JSON such as a bare NaN) is
// left out and counted, so that one bad entry never hides a seller's weights or rules. Of an
// item's data only the field the seller could not have typed (a weight or height beyond the
// rules, a figure given as text) is left out, and named in `refused`: the weight stays when the
// height is refused. A text cut off inside an entry keeps the entries before it (the cut one
// counts as left out); one missing only its closing brace keeps them all. Throw DecodingError
// only when the text is no JSON object at all.
Entries<QString> readTexts(QByteArrayView json);
Entries<ItemData> readItemData(QByteArrayView json);

// The whole map, or nothing when any entry or field does not read.
std::optional<QMap<QString, QString>> decodeTexts(const QByteArray& json);
std::optional<QMap<QString, ItemData>> decodeItemData(const QByteArray& json);

} // namespace JsonMaps
