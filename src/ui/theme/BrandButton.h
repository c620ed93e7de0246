#pragma once

#include "ui/theme/ButtonStyles.h"

#include <QAbstractButton>
#include <QPainterPath>
#include <memory>
#include <type_traits>

class Hover;

// A push button drawn by one of the brand styles:
//   auto* print = new BrandButton(QStringLiteral("Drucken"), InkButtonStyle(16, 220));
//   connect(print, &QAbstractButton::clicked, ...);
// The title stays on one line. The button takes the focus by Tab only (KeyFocus) and reacts
// to clicks inside its rounded shape only.
class BrandButton : public QAbstractButton {
    Q_OBJECT

public:
    template <class Style, class = std::enable_if_t<std::is_base_of_v<ButtonStyle, Style>>>
    BrandButton(const QString& text, Style style, QWidget* parent = nullptr)
        : BrandButton(text, std::make_unique<Style>(std::move(style)), parent) {}
    BrandButton(const QString& text, std::unique_ptr<ButtonStyle> style, QWidget* parent = nullptr);
    ~BrandButton() override;

    template <class Style, class = std::enable_if_t<std::is_base_of_v<ButtonStyle, Style>>>
    void setButtonStyle(Style style) {
        setButtonStyle(std::make_unique<Style>(std::move(style)));
    }
    void setButtonStyle(std::unique_ptr<ButtonStyle> style);
    const ButtonStyle& buttonStyle() const { return *style_; }

    // A symbol shown before the title in a column of its own (menu rows), or none.
    void setSymbol(const QString& symbol);
    QString symbol() const { return symbol_; }

    ButtonState state() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The symbol column: its width, the gap to the title and the symbol's pixel size.
    static constexpr int symbolColumn = 16;
    static constexpr int symbolSpacing = 9;
    static constexpr int symbolSize = 14;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void changeEvent(QEvent* event) override;

private:
    QPainterPath shape() const;
    void applySizePolicy();

    std::unique_ptr<ButtonStyle> style_;
    Hover* hover_;
    QString symbol_;
};
