#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// Symbol images from the Phosphor icon set (resources/icons/{regular,fill}), rendered from
// SVG and tinted. The views name symbols as the rest of the code base does
// ("printer", "xmark", "checkmark.circle.fill"); those names map onto Phosphor's. A Phosphor
// name ("gear-six", "warning-fill") is accepted as well. A missing file gives a null pixmap.
namespace BrandIcon {

// The Phosphor file name (without ".svg") for a symbol name, e.g. "xmark" -> "x".
QString phosphorName(const QString& symbol);

// The symbol as a square pixmap of `pixelSize` logical pixels in `tint`, cached per process.
// Main thread only (the cache is not locked).
QPixmap pixmap(const QString& symbol, const QColor& tint, int pixelSize,
               qreal devicePixelRatio = 1.0);

} // namespace BrandIcon
