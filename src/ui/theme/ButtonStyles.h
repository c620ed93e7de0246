#pragma once

#include <QColor>
#include <QFont>
#include <optional>

// What a brand button shows in one state. Pressed wins over hot, hot over idle; a disabled
// button is never hot and is drawn at opacity 0.35 (fill, border and text together).
struct ButtonState {
    bool hot = false;
    bool pressed = false;
    bool enabled = true;
};

struct ButtonLook {
    QColor text;
    QColor fill = Qt::transparent;
    QColor border = Qt::transparent;
    qreal borderWidth = 0; // drawn inside the rounded rectangle
    qreal opacity = 1;
};

// The look of a button: font, padding, corner radius, width and the colours per state.
// Styles are small values; a BrandButton owns a copy of its style.
class ButtonStyle {
public:
    virtual ~ButtonStyle() = default;
    virtual QFont font() const = 0;
    virtual qreal paddingX() const = 0;
    virtual qreal paddingY() const = 0;
    virtual qreal radius() const = 0;
    virtual ButtonLook look(const ButtonState& state) const = 0;
    // A fixed width of the whole button; none gives the natural width.
    virtual std::optional<qreal> fixedWidth() const { return std::nullopt; }
    // Rows of a menu take the full width and start their content at the leading edge.
    virtual bool fillsWidth() const { return false; }
};

inline constexpr qreal disabledOpacity = 0.35;

// The filled primary button: page-coloured text on ink.
class InkButtonStyle final : public ButtonStyle {
public:
    explicit InkButtonStyle(qreal size, std::optional<qreal> wide = std::nullopt)
        : size_(size)
        , wide_(wide) {}
    QFont font() const override;
    qreal paddingX() const override { return 18; }
    qreal paddingY() const override { return 9; }
    qreal radius() const override { return 10; }
    ButtonLook look(const ButtonState& state) const override;
    std::optional<qreal> fixedWidth() const override { return wide_; }

private:
    qreal size_;
    std::optional<qreal> wide_;
};

// The outlined secondary button: a 2 px ink border, filled with ink while pressed.
class GhostButtonStyle final : public ButtonStyle {
public:
    explicit GhostButtonStyle(qreal size) : size_(size) {}
    QFont font() const override;
    qreal paddingX() const override { return 16; }
    qreal paddingY() const override { return 8; }
    qreal radius() const override { return 10; }
    ButtonLook look(const ButtonState& state) const override;

private:
    qreal size_;
};

// The borderless tertiary button: soft text, an ivory wash under the pointer.
class QuietButtonStyle final : public ButtonStyle {
public:
    explicit QuietButtonStyle(qreal size) : size_(size) {}
    QFont font() const override;
    qreal paddingX() const override { return 10; }
    qreal paddingY() const override { return 6; }
    qreal radius() const override { return 8; }
    ButtonLook look(const ButtonState& state) const override;

private:
    qreal size_;
};
