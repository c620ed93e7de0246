#include "store/PostageText.h"

#include "model/Text.h"

#include <cmath>
#include <limits>

namespace PostageText {

QString length(double cm, const QString& unit) {
    const double value = unit == u"mm" ? cm * 10 : cm;
    const double rounded = std::round(value * 100) / 100 + 0.0; // no "-0"
    return Format::g(rounded).replace(u'.', u',') + u' ' + unit;
}

QString grams(double grams) {
    const double rounded = std::round(grams);
    // Beyond a whole 64-bit number (or not a number at all) the figure is written as it is.
    constexpr double limit = 9.2e18;
    if (!std::isfinite(rounded) || std::fabs(rounded) > limit)
        return Format::g(grams).replace(u'.', u',') + QStringLiteral(" g");
    return QString::number(qint64(rounded)) + QStringLiteral(" g");
}

} // namespace PostageText
