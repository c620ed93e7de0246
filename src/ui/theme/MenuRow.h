#pragma once

#include "ui/theme/BrandButton.h"

#include <QColor>
#include <functional>

// The look of a pop-over menu entry: tone for title and symbol, the wash under the pointer
// (at 0.6) and while pressed (full). A disabled row is dimmed like a disabled button.
class MenuRowStyle final : public ButtonStyle {
public:
    MenuRowStyle(QColor tone, QColor wash) : tone_(tone), wash_(wash) {}
    QFont font() const override;
    qreal paddingX() const override { return 10; }
    qreal paddingY() const override { return 7; }
    qreal radius() const override { return 8; }
    ButtonLook look(const ButtonState& state) const override;
    bool fillsWidth() const override { return true; }

private:
    QColor tone_;
    QColor wash_;
};

// One entry of a pop-over menu: symbol, title, and an action that runs after the pop-over
// was asked to close. By default closing means hiding the enclosing popup window; a menu
// shown some other way sets its own dismissal.
class MenuRow : public BrandButton {
    Q_OBJECT

public:
    MenuRow(const QString& title, const QString& icon, QColor tone, QColor wash,
            std::function<void()> action, QWidget* parent = nullptr);

    void setDismiss(std::function<void()> dismiss) { dismiss_ = std::move(dismiss); }

    // Where the titles of the rows begin, for texts set under them.
    static constexpr int titleIndent = 10 + symbolColumn + symbolSpacing;

private:
    void activate();
    void dismissEnclosingPopup();

    std::function<void()> action_;
    std::function<void()> dismiss_;
};
