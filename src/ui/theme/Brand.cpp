/*
 * Multiplies the alpha a colour already has: 0.5 at opacity 0.5 gives 0.25.
 */
#include "ui/theme/Brand.h"

namespace Brand {

QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

} // namespace Brand
