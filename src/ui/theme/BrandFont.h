#pragma once

#include <QFont>

// The two typefaces of the windows: Fredoka for display texts (headings, the brand mark,
// quantity badges) and Figtree for everything else. Each falls back to the system font when
// its family is neither registered from the resources nor installed on the system.
// Sizes are logical pixels and do not follow the desktop's text scaling.
namespace BrandFont {

inline constexpr const char* displayFamily = "Fredoka";
inline constexpr const char* bodyFamily = "Figtree";

// Computed once, on first read. Font registration must run before the first read.
bool hasDisplay();
bool hasBody();

QFont display(qreal pixelSize, QFont::Weight weight = QFont::Normal);
QFont body(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// True when the font database can give a font of that family (registered or installed).
bool familyAvailable(const QString& family);

} // namespace BrandFont
