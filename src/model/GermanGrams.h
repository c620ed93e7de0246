#pragma once

#include <QStringView>
#include <optional>

// A weight as a German seller types it: a comma is the decimal mark, a point between groups
// of three digits separates thousands ("1.500" is 1500, "1.500,5" is 1500.5), and the figure
// may end in "g" or in "kg" for kilograms ("31,5 kg" is 31500). Blanks and tabs around the
// figure and before the unit are allowed; a sign may lead it. Nothing else reads: no
// exponent, no other digits than 0–9.
namespace GermanGrams {

struct Reading {
    // The grams; none when the text does not read as a weight.
    std::optional<double> grams;
    // The text could be meant two ways: a point that groups no thousands ("1.5", "0.25",
    // "12.50") is a decimal point to some and a slip to others, so it is not guessed.
    bool ambiguous = false;
};

Reading read(QStringView text);

} // namespace GermanGrams
