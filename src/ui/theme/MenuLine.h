#pragma once

#include <QWidget>

// The divider between pop-over menu entries: a 1 px line in Brand::line, inset 6 at the sides
// and 5 above and below.
class MenuLine : public QWidget {
    Q_OBJECT

public:
    explicit MenuLine(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    static constexpr int insetX = 6;
    static constexpr int insetY = 5;

protected:
    void paintEvent(QPaintEvent* event) override;
};
