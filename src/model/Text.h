#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Text rules shared by the records. Where characters are counted they are user-perceived
// characters (grapheme clusters); where texts are compared they are brought into NFC first;
// where they are sorted it is by code point. Nothing here depends on the process locale.
namespace Text {

// The first user-perceived character lower-cased (Unicode, locale-free), the rest unchanged.
QString lowerFirstCharacter(const QString& text);

// Number of user-perceived characters.
qsizetype characterCount(QStringView text);

// The first n user-perceived characters (all of them when there are fewer).
QString leadingCharacters(const QString& text, qsizetype n);

// The text split into its user-perceived characters.
QStringList characters(const QString& text);

// A blank in the Unicode sense (general category Zs) or a tab; line breaks are not.
bool isSpaceOrTab(char32_t c);

// The text without Unicode blanks and tabs at both ends; line breaks stay.
QString trimmedOfSpacesAndTabs(QStringView text);

// Whether one user-perceived character counts as numeric (its first code point is a
// Unicode number: decimal digits of any script, letter-like numbers, fractions, ...).
bool isNumericCharacter(QStringView character);
bool containsNumericCharacter(const QString& text);
bool isAllNumeric(const QString& text);

// Compares by Unicode code point (not by UTF-16 unit, which orders characters beyond the
// Basic Multilingual Plane wrongly); -1, 0 or 1.
int compareCodePoints(QStringView a, QStringView b);

// The order of names a seller expects (as a file manager sorts): letters without regard to
// case, runs of digits by their value ("SKU-2" before "SKU-10"), in a fixed German collation
// whatever the machine's locale; -1, 0 or 1. Texts that collate equal are ordered by code
// point, so the order is total.
int compareNatural(const QString& a, const QString& b);
// Sorts a list of texts in that order (faster than comparing pair by pair).
void sortNatural(QStringList& texts);

// Whether `text` contains `query`, with letter case ignored (Unicode case folding, both in
// NFC). An empty query is contained in every text.
bool containsIgnoringCase(const QString& text, const QString& query);

// a < b after bringing both into NFC, by code point.
bool lessInNfc(const QString& a, const QString& b);

// Equal after bringing both into NFC (canonical equivalence).
bool equalInNfc(const QString& a, const QString& b);

// The eight HTML entities of shop texts decoded in a fixed order, "&amp;" last, so that a
// doubly encoded entity is decoded once.
QString htmlDecoded(QString text);

// Keeps only the user-perceived characters that are letters or numbers (any script), plus
// the extra character when given.
QString lettersAndNumbers(const QString& text, QChar extra = QChar());

} // namespace Text

// Numbers as text, the same in every process locale (a decimal point, never a comma).
namespace Format {

// printf "%g": six significant digits, trailing zeros removed, exponent form at the extremes.
QString g(double value);
// printf "%.2f".
QString fixed2(double value);
// The shortest text that reads back to the same double ("0.1", "1e+300", "27").
QString shortest(double value);
// A count with its noun in the number it takes: "1 Sendung", "0 Sendungen", "2 Sendungen".
QString counted(qint64 count, const QString& one, const QString& many);

} // namespace Format
