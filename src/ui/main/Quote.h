#pragma once

#include <QColor>
#include <QWidget>

// Content with a 3 px tinted bar on its left (order notes, postage warnings). The row takes
// the height its content needs at the width offered; the bar grows with it.
class Quote : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of `content`.
    Quote(QColor tint, QWidget* content, QWidget* parent = nullptr);
};
