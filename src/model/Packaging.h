#pragma once

#include "model/Json.h"
#include "model/JsonRead.h"

#include <QList>
#include <QString>
#include <optional>

// One of the seller's packagings (an envelope, a box).
struct Packaging {
    // Beyond these a weight or a length is a slip of the finger, not a parcel; below the
    // smallest (a hundredth of a gram, a tenth of a millimetre) a figure means nothing that a
    // scale or a ruler shows.
    static constexpr double maxGrams = 100000;
    static constexpr double maxCm = 500;
    static constexpr double minGrams = 0.01;
    static constexpr double minCm = 0.01;

    // The one rule for each figure of a packaging, where it is typed and where it is read.
    // A weight (own, limit, floor): 0, or minGrams to maxGrams.
    static bool isWeight(double grams);
    // A length (outer length, width, thickness): minCm to maxCm.
    static bool isLength(double cm);

    // The three legacy rows use their name; new ones a UUID text.
    QString id;
    QString name;
    double grams = 0;
    // Content weight up to which (inclusive) it is suggested; absent means no limit.
    std::optional<double> upToGrams;
    std::optional<double> lengthCm;
    std::optional<double> widthCm;
    std::optional<double> thicknessCm;
    // Floor of the postage weight of a parcel in this packaging.
    std::optional<double> minPortoGrams;

    // Content plus own weight, but at least the floor.
    double portoGrams(double content) const;

    // C6, B6 and A5, the rows the packaging list is seeded with.
    static const QList<Packaging>& legacyEnvelopes();

    // The first packaging, by limit ascending (no limit last, stable), whose limit reaches
    // the content weight (absent counts as 0).
    static std::optional<Packaging> suggested(std::optional<double> content,
                                              const QList<Packaging>& from);

    // JSON object with the field names as keys; absent values left out.
    JsonValue toJson() const;
    static Packaging read(const JsonValue& json, JsonRead::CodingPath& path);
    // Requires "id", "name" and "grams"; throws DecodingError.
    static Packaging fromJson(const JsonValue& json);
    static QByteArray encodeList(const QList<Packaging>& list);
    // Throws DecodingError when the text or any element does not read.
    static QList<Packaging> decodeList(QByteArrayView json);

    // Why a packaging cannot be used, in a few German words; empty when it can: a weight or a
    // length outside its rule. A name is the seller's text, whatever it holds, an empty one
    // too: the pane stores one as soon as a packaging is added.
    QString flaw() const;
    // A stored list read entry by entry: the usable packagings in their order and, for each
    // entry left out, its name (or place) and why (unreadable, a flaw, an id met before).
    struct UsableList {
        QList<Packaging> usable;
        QStringList dropped;
    };
    // Throws DecodingError only when the text is no list at all.
    static UsableList decodeUsable(QByteArrayView json);

    // A fresh id for a packaging the seller adds: a UUID in upper-case hyphenated form.
    static QString freshId();

    bool operator==(const Packaging&) const = default;
};

size_t qHash(const Packaging& packaging, size_t seed = 0);

// The seller's own weight and height of one article (per SKU).
struct ItemData {
    std::optional<double> grams;
    std::optional<double> heightCm;

    // {"grams", "heightCm"}, each only when present.
    JsonValue toJson() const;
    static ItemData read(const JsonValue& json, JsonRead::CodingPath& path);
    // Throws DecodingError when the value is no object or a present key holds no number.
    static ItemData fromJson(const JsonValue& json);

    // The one rule for each figure, where it is typed and where it is read. A weight:
    // Packaging::minGrams to Packaging::maxGrams (an article weighs something); a height: a
    // packaging's length.
    static bool isGrams(double grams);
    static bool isHeightCm(double cm);
    // Both present figures keep their rules.
    bool isUsable() const;

    bool operator==(const ItemData&) const = default;
};

// The display unit of lengths; lengths are always stored in centimetres.
namespace Length {

// "mm" when the setting `lengthUnit` holds exactly "mm", else "cm".
QString unit(const QString& setting);

} // namespace Length
