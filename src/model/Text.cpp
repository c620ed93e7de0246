/*
 * Counts, cuts, compares, sorts and cleans texts, and writes numbers independently of the locale.
 * The functions that work by user-perceived character take a short way for plain ASCII and run
 * Qt's grapheme finder otherwise; CR LF needs care throughout, being one character made of two
 * ASCII units. compareCodePoints() is the base of the NFC order and also breaks the ties of the
 * natural order, whose collator exists once per thread. The number formats share one helper around
 * std::to_chars.
 */
#include "model/Text.h"

#include <QCollator>
#include <QLocale>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace {

bool isAscii(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// Below the combining marks (U+0300) no two code points form one character except CR LF,
// which covers German and most Western European names and addresses.
bool eachUnitIsACharacter(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x300 || c == u'\r') return false;
    return true;
}

// End of the first user-perceived character starting at 0.
qsizetype firstCharacterEnd(const QString& text) {
    // An empty text gives 0 and a single unit gives 1, so the two reads below stay within the
    // text.
    if (text.size() < 2) return text.size();
    const QChar first = text.at(0), second = text.at(1);
    // Two ASCII characters other than CR LF are never one cluster.
    if (first.unicode() < 0x80 && second.unicode() < 0x80 && !(first == u'\r' && second == u'\n'))
        return 1;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end < 0 ? text.size() : end;
}

// An empty text gives 0 and an unpaired surrogate gives its own value. Neither is a letter or a
// number, so the callers need no check of their own.
char32_t firstCodePoint(QStringView text) {
    if (text.isEmpty()) return 0;
    const QChar c = text.at(0);
    if (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(1));
    return c.unicode();
}

bool isLetterOrNumber(char32_t c) {
    return QChar::isLetter(c) || QChar::isNumber(c);
}

QString formatted(double value, std::chars_format format, int precision) {
    std::array<char, 64> buffer{};
    // A negative precision selects the overload that writes the shortest text which reads back to
    // the same value; the format argument is then ignored.
    const auto result =
        precision < 0
            ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value)
            : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

} // namespace

namespace Text {

QString lowerFirstCharacter(const QString& text) {
    if (text.isEmpty()) return text;
    const QChar first = text.at(0);
    if (first.unicode() < 0x80) {
        // An ASCII character that is no capital letter has nothing to change, so the text is
        // returned as it is.
        if (first.unicode() < 'A' || first.unicode() > 'Z') return text;
        // An ASCII letter followed by a combining mark lower-cases the same way.
        QString result = text;
        result[0] = QChar(first.unicode() + ('a' - 'A'));
        return result;
    }
    const qsizetype end = firstCharacterEnd(text);
    // The lower-case form can be longer than the original, as with "İ", which becomes an i and a
    // combining dot. The text is therefore put together anew instead of being changed in place.
    return text.left(end).toLower() + text.mid(end);
}

qsizetype characterCount(QStringView text) {
    // In ASCII only CR LF joins two units into one character: "a", CR, LF, "b" has four units less
    // one pair, so three characters.
    if (isAscii(text)) return text.size() - text.count(u"\r\n");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.toString());
    qsizetype count = 0;
    // The finder returns -1 after the last boundary, which ends the loop.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString leadingCharacters(const QString& text, qsizetype n) {
    if (n <= 0) return QString();
    // A text with a carriage return takes the slow way, since cutting by units could separate CR
    // from its LF.
    if (isAscii(text) && !text.contains(u'\r')) return text.left(n);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // The text has fewer than n characters, so all of it is returned.
        if (next < 0) return text;
        end = next;
    }
    return text.left(end);
}

QStringList characters(const QString& text) {
    QStringList result;
    if (isAscii(text) && !text.contains(u'\r')) {
        result.reserve(text.size());
        for (QChar c : text)
            result.append(QString(c));
        return result;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Each boundary ends one character and starts the next, so the pieces joined together give the
    // text again.
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        result.append(text.mid(start, end - start));
        start = end;
    }
    return result;
}

// The category also takes in the no-break space U+00A0, which therefore gets trimmed like an
// ordinary blank.
bool isSpaceOrTab(char32_t c) {
    return c == u'\t' || QChar::category(c) == QChar::Separator_Space;
}

QString trimmedOfSpacesAndTabs(QStringView text) {
    qsizetype begin = 0, end = text.size();
    // Every space separator lies in the Basic Multilingual Plane, so UTF-16 units suffice.
    while (begin < end && isSpaceOrTab(text.at(begin).unicode()))
        ++begin;
    // Stopping at begin keeps the range valid for a text of nothing but blanks, which becomes
    // empty.
    while (end > begin && isSpaceOrTab(text.at(end - 1).unicode()))
        --end;
    return text.mid(begin, end - begin).toString();
}

// Fractions and superscripts such as "½" and "²" count as well, so a true result does not mean
// that the text can be converted to an integer.
bool isNumericCharacter(QStringView character) {
    return QChar::isNumber(firstCodePoint(character));
}

bool containsNumericCharacter(const QString& text) {
    for (const QString& c : characters(text))
        if (isNumericCharacter(c)) return true;
    return false;
}

// True for an empty text, as no character speaks against it; a caller that needs at least one
// digit has to test for that separately.
bool isAllNumeric(const QString& text) {
    for (const QString& c : characters(text))
        if (!isNumericCharacter(c)) return false;
    return true;
}

int compareCodePoints(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x == y) continue;
        // Surrogates (D800-DFFF) stand for code points above FFFF: rank them above E000-FFFF.
        const auto rank = [](char16_t u) -> char32_t {
            return (u >= 0xD800 && u <= 0xDFFF) ? char32_t(u) + 0x10000 : char32_t(u);
        };
        // U+FF21 against U+1F600, which starts with the unit D83D: the ranks are FF21 and 1D83D,
        // so U+FF21 comes first, although D83D is the smaller unit. Where two pairs share the high
        // surrogate, the loop passes over it and the low one decides.
        return rank(x) < rank(y) ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    // One text is the beginning of the other here, and the shorter one comes first.
    return a.size() < b.size() ? -1 : 1;
}

bool lessInNfc(const QString& a, const QString& b) {
    return compareCodePoints(a.normalized(QString::NormalizationForm_C),
                             b.normalized(QString::NormalizationForm_C)) < 0;
}

namespace {

// The reference belongs to the calling thread and must not be handed to another one.
QCollator& naturalCollator() {
    // One per thread: a collator is not safe to share between threads.
    thread_local QCollator collator = [] {
        QCollator c{QLocale(QLocale::German, QLocale::Germany)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return collator;
}

} // namespace

int compareNatural(const QString& a, const QString& b) {
    const int order = naturalCollator().compare(a, b);
    // The collator promises only the sign, so the result is brought to -1 or 1. Texts that differ
    // just in case collate equal and go on to the code points, which put "A" before "a".
    if (order != 0) return order < 0 ? -1 : 1;
    return compareCodePoints(a, b);
}

void sortNatural(QStringList& texts) {
    const QCollator& collator = naturalCollator();
    // Each sort key is computed once and kept with the index of its text. The indexes refer to the
    // unsorted list, so that list must stay unchanged until the sorted copy is complete.
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        keys.emplace_back(collator.sortKey(texts[i]), i);
    std::sort(keys.begin(), keys.end(), [&texts](const auto& x, const auto& y) {
        const int order = x.first.compare(y.first);
        if (order != 0) return order < 0;
        // The same tie-break as in compareNatural(); if one changes, the other has to follow, or
        // the two orders differ.
        return compareCodePoints(texts[x.second], texts[y.second]) < 0;
    });
    QStringList sorted;
    sorted.reserve(texts.size());
    for (const auto& key : keys)
        sorted.append(texts[key.second]);
    texts = std::move(sorted);
}

namespace {

// Unicode's full case folding where it differs from the simple one that Qt applies: "ß"
// (and the capital "ẞ", which folds to it) folds to "ss".
QString folded(const QString& text) {
    // Composing comes first, so a letter with a separate mark folds like its single code point.
    // The replacement comes last because "ẞ" becomes "ß" only through the folding. "Straße" and
    // "STRASSE" both end as "strasse".
    return text.normalized(QString::NormalizationForm_C)
        .toCaseFolded()
        .replace(QChar(0x00DF), QStringLiteral("ss"));
}

} // namespace

bool containsIgnoringCase(const QString& text, const QString& query) {
    if (query.isEmpty()) return true;
    return folded(text).contains(folded(query));
}

bool equalInNfc(const QString& a, const QString& b) {
    // Identical texts need no normalisation, which spares the cost in the plain case.
    if (a == b) return true;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

QString htmlDecoded(QString text) {
    if (!text.contains(u'&')) return text;
    static const std::array<std::pair<const char16_t*, const char16_t*>, 8> entities{{
        {u"&#39;", u"'"},
        {u"&#x27;", u"'"},
        {u"&quot;", u"\""},
        {u"&#34;", u"\""},
        {u"&lt;", u"<"},
        {u"&gt;", u">"},
        {u"&nbsp;", u" "},
        {u"&amp;", u"&"},
    }};
    // Each replacement runs over the whole text before the next begins. "&amp;lt;" passes the
    // "&lt;" step untouched and becomes "&lt;" in the last one; with "&amp;" earlier it would end
    // as "<".
    for (const auto& [entity, replacement] : entities)
        text.replace(QString::fromUtf16(entity), QString::fromUtf16(replacement));
    return text;
}

QString lettersAndNumbers(const QString& text, QChar extra) {
    QString result;
    result.reserve(text.size());
    // Without combining marks each unit can be judged alone. Otherwise a mark has to stay with its
    // letter, and a test unit by unit would drop it, as a mark is neither letter nor number.
    if (eachUnitIsACharacter(text)) {
        for (QChar c : text)
            if (c.isLetterOrNumber() || (!extra.isNull() && c == extra)) result.append(c);
        return result;
    }
    for (const QString& c : characters(text)) {
        // The extra character must make up the whole cluster here; one that carries a combining
        // mark is dropped.
        if (isLetterOrNumber(firstCodePoint(c)) || (!extra.isNull() && c == QString(extra)))
            result.append(c);
    }
    return result;
}

} // namespace Text

namespace Format {

// Only exactly 1 takes the singular; 0 and negative counts take the plural.
QString counted(qint64 count, const QString& one, const QString& many) {
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

// 1234567 gives "1.23457e+06".
QString g(double value) {
    return formatted(value, std::chars_format::general, 6);
}

QString fixed2(double value) {
    return formatted(value, std::chars_format::fixed, 2);
}

// The -1 asks for the shortest form, so the format named here has no effect.
QString shortest(double value) {
    return formatted(value, std::chars_format::general, -1);
}

} // namespace Format
