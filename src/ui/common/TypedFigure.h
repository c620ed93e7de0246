#pragma once

#include <QString>
#include <optional>

// A figure as the seller types it into a field of the windows (the settings' weights and
// lengths, the packing table's missing weights and heights), read by the one rule of the value
// it stands for (Packaging, ItemData), which the files' readers apply too; and the few words
// that say why a text was refused.
namespace TypedFigure {

enum class Kind {
    // A packaging's outer length, width or thickness, or an article's height: typed in the
    // length unit with a comma or a point as the decimal mark, stored in centimetres.
    length,
    // An article's weight in grams, as a German seller writes it (GermanGrams).
    grams,
    // A packaging's weight (own weight, limit): whole grams, halves away from zero; 0 too.
    wholeGrams,
};

// The value a text stands for, trimmed of blanks and tabs; none when it does not read or
// breaks the value's rule. A length in "mm" is divided by 10.
std::optional<double> read(const QString& text, Kind kind, const QString& unit);
// Why this text was refused: the range the rule allows, in the unit it is typed in, or, for a
// weight whose point could be meant either way, how to write it.
QString refusal(const QString& text, Kind kind, const QString& unit);

} // namespace TypedFigure
