#pragma once

#include <QString>

// How the postage block writes weights and lengths for the seller: German decimal comma,
// whatever the process locale.
namespace PostageText {

// The value in the unit ("mm": times 10), rounded to two decimals (halves away from zero),
// "%g", "." as ",", a blank and the unit: "0,5 cm", "5 mm", "22,9 cm".
QString length(double cm, const QString& unit);

// Whole grams (halves away from zero) and " g": "128 g".
QString grams(double grams);

} // namespace PostageText
