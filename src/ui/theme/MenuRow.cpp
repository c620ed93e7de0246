#include "ui/theme/MenuRow.h"

#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"

QFont MenuRowStyle::font() const {
    return BrandFont::body(14, QFont::Medium);
}

ButtonLook MenuRowStyle::look(const ButtonState& state) const {
    ButtonLook look;
    look.text = tone_;
    look.fill = state.pressed ? wash_
                : state.hot   ? Brand::withOpacity(wash_, 0.6)
                              : QColor(Qt::transparent);
    // An entry that cannot be chosen now looks so, as every other control does.
    if (!state.enabled) look.opacity = disabledOpacity;
    return look;
}

MenuRow::MenuRow(const QString& title, const QString& icon, QColor tone, QColor wash,
                 std::function<void()> action, QWidget* parent)
    : BrandButton(title, MenuRowStyle(tone, wash), parent)
    , action_(std::move(action)) {
    setSymbol(icon);
    connect(this, &QAbstractButton::clicked, this, &MenuRow::activate);
}

void MenuRow::activate() {
    // Closing the pop-over may schedule this row for deletion; the action is kept aside first.
    const auto action = action_;
    if (dismiss_) {
        dismiss_();
    } else {
        dismissEnclosingPopup();
    }
    if (action) {
        action();
    }
}

void MenuRow::dismissEnclosingPopup() {
    QWidget* top = window();
    if (top != this && top->windowType() == Qt::Popup) {
        top->close();
    }
}
