#pragma once

#include <QColor>

// The fifteen colours of every window and of the printed pack list. Translucent variants are
// made where they are used (an alpha or a painter opacity); there are no further colours.
namespace Brand {

inline constexpr QColor ink{36, 26, 46};            // main text, primary fill
inline constexpr QColor inkSoft{90, 80, 98};        // secondary text, idle quiet buttons
inline constexpr QColor inkHover{58, 44, 71};       // hovered or pressed primary fill
inline constexpr QColor honey{227, 167, 47};        // accent
inline constexpr QColor honeyBright{252, 208, 106}; // key text inside dark pills
inline constexpr QColor honeyTint{253, 234, 184};   // pale accent background
inline constexpr QColor honeyInk{143, 97, 10};      // dark accent text, captions
inline constexpr QColor ivory{244, 233, 211};       // washes, segment track
inline constexpr QColor page{254, 249, 239};        // window background, text on dark fills
inline constexpr QColor surface{255, 253, 248};     // raised panels, selected segment
inline constexpr QColor line{233, 223, 203};        // separators, hairlines
inline constexpr QColor ok{47, 125, 67};            // positive state text
inline constexpr QColor okBg{238, 246, 234};        // positive state background
inline constexpr QColor alert{166, 72, 20};         // warning text
inline constexpr QColor alertBg{251, 235, 221};     // warning background

// A colour of the palette above at the given opacity, for fills drawn without a painter opacity.
QColor withOpacity(QColor color, qreal opacity);

} // namespace Brand
