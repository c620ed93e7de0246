/*
 * Rewrites a typed weight as a plain decimal text and gives that to std::from_chars, which ignores
 * the locale. read() strips unit and sign, splits at the first comma and lets wholePart() check
 * the thousands points. Each failure returns a Reading without grams, and only a point can make it
 * ambiguous.
 */
#include "model/GermanGrams.h"

#include "model/Text.h"

#include <QString>
#include <charconv>
#include <cmath>

namespace {

// True for an empty text, which lets ",5" through without a whole part.
bool allDigits(QStringView text) {
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// The whole part as written: plain digits, or groups of three after a first group of one to
// three digits, each group after a point.
std::optional<QString> wholePart(QStringView text, bool* ambiguous) {
    if (!text.contains(u'.'))
        return allDigits(text) ? std::optional(text.toString()) : std::nullopt;
    const QList<QStringView> groups = text.split(u'.');
    bool grouped = groups.first().size() >= 1 && groups.first().size() <= 3;
    for (const QStringView group : groups) {
        if (!allDigits(group)) return std::nullopt;
        // With a single point an empty group goes on, so ".5" ends as ambiguous, while "1..5" is
        // refused outright.
        if (group.isEmpty() && groups.size() > 2) return std::nullopt;
    }
    for (qsizetype i = 1; i < groups.size(); ++i)
        grouped = grouped && groups[i].size() == 3;
    // "1.500" passes as 1500, but "1.5" and "1234.500" break the grouping.
    if (!grouped) {
        *ambiguous = true;
        return std::nullopt;
    }
    QString digits;
    for (const QStringView group : groups)
        digits += group;
    return digits;
}

} // namespace

namespace GermanGrams {

Reading read(QStringView text) {
    Reading reading;
    QString figure = Text::trimmedOfSpacesAndTabs(text);
    double factor = 1;
    // "kg" must be tested first, since it also ends in "g" and would leave a stray "k".
    if (figure.endsWith(QStringLiteral("kg"), Qt::CaseInsensitive)) {
        factor = 1000;
        figure.chop(2);
    } else if (figure.endsWith(u'g', Qt::CaseInsensitive)) {
        figure.chop(1);
    }
    figure = Text::trimmedOfSpacesAndTabs(figure);
    QString number;
    // std::from_chars takes a minus but no plus, so a plus is dropped. A blank after the sign
    // makes the text unreadable.
    if (figure.startsWith(u'-') || figure.startsWith(u'+')) {
        if (figure.front() == u'-') number = QStringLiteral("-");
        figure.remove(0, 1);
    }
    const qsizetype comma = figure.indexOf(u',');
    const QStringView whole = QStringView(figure).first(comma < 0 ? figure.size() : comma);
    const QStringView fraction = comma < 0 ? QStringView() : QStringView(figure).sliced(comma + 1);
    if (!allDigits(fraction) || (comma >= 0 && fraction.isEmpty())) {
        // A point after the comma ("1,500.5") is the other way of writing numbers.
        reading.ambiguous = fraction.contains(u'.') && !fraction.contains(u',');
        return reading;
    }
    const auto digits = wholePart(whole, &reading.ambiguous);
    // A bare unit or sign has no digits at all and ends here; ",5" continues as "0.5".
    if (!digits || (digits->isEmpty() && fraction.isEmpty())) return reading;
    number += digits->isEmpty() ? QStringLiteral("0") : *digits;
    if (!fraction.isEmpty()) number += u'.' + fraction.toString();
    const QByteArray bytes = number.toLatin1();
    double value = 0;
    const char* end = bytes.constData() + bytes.size();
    const auto [stop, error] = std::from_chars(bytes.constData(), end, value);
    // The product is tested, because a finite figure can still overflow when multiplied by 1000.
    if (error != std::errc() || stop != end || !std::isfinite(value * factor)) return reading;
    reading.grams = value * factor;
    return reading;
}

} // namespace GermanGrams
