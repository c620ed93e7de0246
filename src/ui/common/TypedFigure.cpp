#include "ui/common/TypedFigure.h"

#include "model/GermanGrams.h"
#include "model/Packaging.h"
#include "model/Text.h"

#include <charconv>
#include <cmath>

namespace {

// The whole text as a number in the C form, "," read as "."; none when anything is left over.
std::optional<double> cNumber(QString text) {
    text.replace(u',', u'.');
    QByteArray bytes = text.toUtf8();
    // The C form allows a leading "+", which from_chars does not read.
    if (bytes.startsWith('+') && !bytes.startsWith("+-")) bytes.remove(0, 1);
    if (bytes.isEmpty()) return std::nullopt;
    double number = 0;
    const char* end = bytes.constData() + bytes.size();
    const auto [stop, error] = std::from_chars(bytes.constData(), end, number);
    if (error != std::errc() || stop != end) return std::nullopt;
    return number;
}

QString decimal(double value) {
    return Format::g(value).replace(u'.', u',');
}

} // namespace

namespace TypedFigure {

std::optional<double> read(const QString& text, Kind kind, const QString& unit) {
    const QString cleaned = Text::trimmedOfSpacesAndTabs(text);
    if (kind == Kind::length) {
        const auto number = cNumber(cleaned);
        if (!number) return std::nullopt;
        const double cm = unit == u"mm" ? *number / 10 : *number;
        // A packaging's lengths and an article's height keep one rule.
        return Packaging::isLength(cm) ? std::optional(cm) : std::nullopt;
    }
    const auto grams = GermanGrams::read(cleaned).grams;
    if (!grams) return std::nullopt;
    if (kind == Kind::grams) return ItemData::isGrams(*grams) ? grams : std::nullopt;
    // A negative weight is no weight, however small.
    if (*grams < 0) return std::nullopt;
    const double whole = std::round(*grams);
    return Packaging::isWeight(whole) ? std::optional(whole) : std::nullopt;
}

QString refusal(const QString& text, Kind kind, const QString& unit) {
    if (kind == Kind::length) {
        const double factor = unit == u"mm" ? 10 : 1;
        const QString shownUnit = unit == u"mm" ? QStringLiteral("mm") : QStringLiteral("cm");
        return QStringLiteral("Nur Maße von ") + decimal(Packaging::minCm * factor) +
               QStringLiteral(" bis ") + decimal(Packaging::maxCm * factor) + u' ' + shownUnit +
               u'.';
    }
    if (GermanGrams::read(text).ambiguous)
        return QStringLiteral("Tausender mit Punkt, Nachkommastellen mit Komma: 1.500 oder 12,5.");
    const QString most = decimal(Packaging::maxGrams / 1000) + QStringLiteral(" kg.");
    if (kind == Kind::wholeGrams) return QStringLiteral("Nur Gewichte von 0 bis ") + most;
    return QStringLiteral("Nur Gewichte von ") + decimal(Packaging::minGrams) +
           QStringLiteral(" g bis ") + most;
}

} // namespace TypedFigure
