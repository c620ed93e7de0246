/*
 * Weighs and suggests packagings and turns them, like the figures of an article, into JSON and
 * back. A stored list can be read strictly, where one bad entry fails the lot, or entry by entry,
 * where each goes through the same record reader, then the range and duplicate checks, and ends up
 * usable or dropped with a reason. Packagings and articles share the range helpers and limits, so
 * changing a limit affects both.
 */
#include "model/Packaging.h"

#include "model/StoredJson.h"

#include <QSet>
#include <QUuid>
#include <algorithm>

// With 29 g of its own and a floor of 51 g, 10 g of content gives 51 and 30 g gives 59.
double Packaging::portoGrams(double content) const {
    return std::max(content + grams, minPortoGrams.value_or(0));
}

const QList<Packaging>& Packaging::legacyEnvelopes() {
    // The values follow the field order of the struct, so a field inserted there shifts them. A5
    // has neither a limit nor measures, but a floor of 51 g.
    static const QList<Packaging> rows{
        {QStringLiteral("C6"), QStringLiteral("C6"), 10, 50, 16.2, 11.4, std::nullopt,
         std::nullopt},
        {QStringLiteral("B6"), QStringLiteral("B6"), 10, 150, 17.6, 12.5, std::nullopt,
         std::nullopt},
        {QStringLiteral("A5"), QStringLiteral("A5"), 29, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt, 51},
    };
    return rows;
}

std::optional<Packaging> Packaging::suggested(std::optional<double> content,
                                              const QList<Packaging>& from) {
    const double weight = content.value_or(0);
    QList<Packaging> sorted = from;
    // Two rows without a limit compare as equal, as a strict ordering demands, and the stable sort
    // keeps their given order. With limits of 50, 150 and none, 50 g picks the first, 51 g the
    // second and 151 g the third. If every row has a limit and none reaches the weight, nothing is
    // suggested.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Packaging& a, const Packaging& b) {
        if (!a.upToGrams) return false;
        if (!b.upToGrams) return true;
        return *a.upToGrams < *b.upToGrams;
    });
    for (const Packaging& p : sorted)
        if (!p.upToGrams || *p.upToGrams >= weight) return p;
    return std::nullopt;
}

QString Packaging::freshId() {
    // Qt writes the hexadecimal digits in lower case, hence the conversion.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

JsonValue Packaging::toJson() const {
    JsonValue json = JsonValue::Object();
    // The keys must match those in read letter for letter, or stored lists no longer load.
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("name"), name);
    json.insert(QStringLiteral("grams"), grams);
    StoredJson::insertIfPresent(json, "upToGrams", upToGrams);
    StoredJson::insertIfPresent(json, "lengthCm", lengthCm);
    StoredJson::insertIfPresent(json, "widthCm", widthCm);
    StoredJson::insertIfPresent(json, "thicknessCm", thicknessCm);
    StoredJson::insertIfPresent(json, "minPortoGrams", minPortoGrams);
    return json;
}

Packaging Packaging::read(const JsonValue& json, JsonRead::CodingPath& path) {
    JsonRead::Fields f(json, path);
    Packaging p;
    p.id = f.required<QString>("id");
    p.name = f.required<QString>("name");
    p.grams = f.required<double>("grams");
    p.upToGrams = f.optional<double>("upToGrams");
    p.lengthCm = f.optional<double>("lengthCm");
    p.widthCm = f.optional<double>("widthCm");
    p.thicknessCm = f.optional<double>("thicknessCm");
    p.minPortoGrams = f.optional<double>("minPortoGrams");
    return p;
}

Packaging Packaging::fromJson(const JsonValue& json) {
    return StoredJson::readRecord<Packaging>(json);
}

QByteArray Packaging::encodeList(const QList<Packaging>& list) {
    return StoredJson::encodeList(list, JsonValue::Layout::Compact, false);
}

QList<Packaging> Packaging::decodeList(QByteArrayView json) {
    return StoredJson::decodeList<Packaging>(json);
}

namespace {

bool within(double value, double least, double most) {
    // NaN fails both comparisons; infinity the upper one.
    return value >= least && value <= most;
}

template <class Rule> bool absentOr(std::optional<double> value, Rule rule) {
    return !value || rule(*value);
}

// The texts of the elements of a JSON array, cut at the commas outside strings, brackets and
// braces, so that each can be read alone; nothing when the text is no array written that way.
std::optional<QList<QByteArrayView>> elementTexts(QByteArrayView text) {
    if (text.startsWith("\xEF\xBB\xBF")) text = text.sliced(3);
    text = text.trimmed();
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
    const QByteArrayView inner = text.sliced(1, text.size() - 2);
    QList<QByteArrayView> elements;
    int depth = 0;
    bool inString = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const char c = inner[i];
        if (inString) {
            // Skips the escaped character, so that an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            // Brackets and braces share one counter, so a mismatched pair passes here and is left
            // to the parser that reads the piece.
            if (--depth < 0) return std::nullopt;
        } else if (c == ',' && depth == 0) {
            elements.append(inner.sliced(start, i - start));
            start = i + 1;
        }
    }
    if (inString || depth != 0) return std::nullopt;
    const QByteArrayView last = inner.sliced(start);
    // An empty array yields no element, but after a comma even a blank rest counts: [1,] yields
    // two.
    if (!last.trimmed().isEmpty() || !elements.isEmpty()) elements.append(last);
    return elements;
}

} // namespace

// Zero needs its own test because it lies below minGrams: 0 and 0.01 pass, 0.005 does not.
bool Packaging::isWeight(double grams) {
    return grams == 0 || within(grams, minGrams, maxGrams);
}

bool Packaging::isLength(double cm) {
    return within(cm, minCm, maxCm);
}

QString Packaging::flaw() const {
    // Weights are tested first, so a packaging with both flaws is reported for its weight alone.
    if (!isWeight(grams) || !absentOr(upToGrams, isWeight) || !absentOr(minPortoGrams, isWeight))
        return QStringLiteral("unmögliches Gewicht");
    if (!absentOr(lengthCm, isLength) || !absentOr(widthCm, isLength) ||
        !absentOr(thicknessCm, isLength))
        return QStringLiteral("unmögliches Maß");
    return QString();
}

Packaging::UsableList Packaging::decodeUsable(QByteArrayView json) {
    UsableList list;
    QSet<QString> ids;
    // Sorts one entry into usable or dropped. An empty element stands for text that did not parse,
    // and index counts from 0 while the place shown counts from 1.
    const auto take = [&](const std::optional<JsonValue>& element, size_t index) {
        const QString place = QStringLiteral("Eintrag ") + QString::number(index + 1);
        Packaging p;
        bool read = false;
        try {
            if (element) {
                p = fromJson(*element);
                read = true;
            }
        } catch (const std::exception&) {
        }
        if (!read) {
            list.dropped << place + QStringLiteral(" (unlesbar)");
            return;
        }
        // A blank name would leave the seller nothing to recognise the entry by, so its place
        // stands in.
        const QString named = p.name.trimmed().isEmpty() ? place : p.name;
        QString why = p.flaw();
        if (why.isEmpty() && ids.contains(p.id)) why = QStringLiteral("doppelte Kennung");
        if (!why.isEmpty()) {
            list.dropped << named + QStringLiteral(" (") + why + u')';
            return;
        }
        // Only an accepted entry claims its id: after a flawed one, a later entry with the same id
        // can still be taken.
        ids.insert(p.id);
        list.usable.append(std::move(p));
    };
    bool isList = false;
    try {
        isList = Json::forEachElement(
            json, Json::Keys::AsWritten,
            [&](const JsonValue& element, size_t index, size_t) { take(element, index); });
    } catch (const DecodingError&) {
        // One entry that is no JSON (a NaN written by hand) spoils the text as a whole, not
        // the other entries: each is read alone.
        const auto elements = elementTexts(json);
        // Text that cannot be cut either passes the first error on to the caller. Otherwise list
        // and ids carry on as they are, so this path relies on no element having reached take
        // before the throw.
        if (!elements) throw;
        for (qsizetype i = 0; i < elements->size(); ++i) {
            std::optional<JsonValue> element;
            try {
                element = Json::parse((*elements)[i]);
            } catch (const DecodingError&) {
            }
            take(element, size_t(i));
        }
        return list;
    }
    if (!isList) JsonRead::CodingPath().fail(QStringLiteral("Liste erwartet"));
    return list;
}

size_t qHash(const Packaging& p, size_t seed) {
    // Covers the same fields as the comparison, so equal packagings hash alike. An absent figure
    // counts as a fixed 1; a present one with that hash merely collides.
    const auto h = [](const std::optional<double>& v) { return v ? qHash(*v) : size_t(1); };
    return qHashMulti(seed, p.id, p.name, p.grams, h(p.upToGrams), h(p.lengthCm), h(p.widthCm),
                      h(p.thicknessCm), h(p.minPortoGrams));
}

JsonValue ItemData::toJson() const {
    JsonValue json = JsonValue::Object();
    StoredJson::insertIfPresent(json, "grams", grams);
    StoredJson::insertIfPresent(json, "heightCm", heightCm);
    return json;
}

ItemData ItemData::read(const JsonValue& json, JsonRead::CodingPath& path) {
    JsonRead::Fields f(json, path);
    // Filled by position, so the order must stay that of the struct: grams, then heightCm.
    return {f.optional<double>("grams"), f.optional<double>("heightCm")};
}

ItemData ItemData::fromJson(const JsonValue& json) {
    return StoredJson::readRecord<ItemData>(json);
}

// Unlike isWeight this refuses 0; an unknown weight is left absent instead.
bool ItemData::isGrams(double grams) {
    return within(grams, Packaging::minGrams, Packaging::maxGrams);
}

bool ItemData::isHeightCm(double cm) {
    return Packaging::isLength(cm);
}

bool ItemData::isUsable() const {
    return absentOr(grams, isGrams) && absentOr(heightCm, isHeightCm);
}

namespace Length {

QString unit(const QString& setting) {
    // The comparison is exact, so an empty setting or "MM" gives "cm".
    return setting == u"mm" ? QStringLiteral("mm") : QStringLiteral("cm");
}

} // namespace Length
