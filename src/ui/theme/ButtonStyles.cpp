/*
 * Supplies the fonts and the colours per state for the three button styles. Each look() tests
 * pressed before hot, since a button held under the pointer is both, and shows the disabled state
 * through the opacity alone.
 */
#include "ui/theme/ButtonStyles.h"

#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"

namespace {

qreal opacityOf(const ButtonState& state) {
    return state.enabled ? 1.0 : disabledOpacity;
}

} // namespace

QFont InkButtonStyle::font() const {
    return BrandFont::body(size_, QFont::DemiBold);
}

ButtonLook InkButtonStyle::look(const ButtonState& state) const {
    ButtonLook look;
    look.text = Brand::page;
    look.fill = state.pressed ? Brand::withOpacity(Brand::inkHover, 0.85)
                : state.hot   ? Brand::inkHover
                              : Brand::ink;
    look.opacity = opacityOf(state);
    return look;
}

QFont GhostButtonStyle::font() const {
    return BrandFont::body(size_, QFont::DemiBold);
}

ButtonLook GhostButtonStyle::look(const ButtonState& state) const {
    ButtonLook look;
    // The text changes together with the fill: ink text would vanish on the ink fill of a pressed
    // button.
    look.text = state.pressed ? Brand::page : Brand::ink;
    look.fill = state.pressed ? Brand::ink
                : state.hot   ? Brand::withOpacity(Brand::ink, 0.08)
                              : QColor(Qt::transparent);
    look.border = Brand::ink;
    look.borderWidth = 2;
    look.opacity = opacityOf(state);
    return look;
}

QFont QuietButtonStyle::font() const {
    return BrandFont::body(size_, QFont::Medium);
}

ButtonLook QuietButtonStyle::look(const ButtonState& state) const {
    ButtonLook look;
    // The text follows the pointer alone, so a button pressed from the keyboard without hovering
    // keeps its soft text on the ivory fill.
    look.text = state.hot ? Brand::ink : Brand::inkSoft;
    look.fill = state.pressed ? Brand::ivory
                : state.hot   ? Brand::withOpacity(Brand::ivory, 0.7)
                              : QColor(Qt::transparent);
    look.opacity = opacityOf(state);
    return look;
}
