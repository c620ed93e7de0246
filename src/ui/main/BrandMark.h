#pragma once

#include <QWidget>

// The logo (when it ships) in a 32 × 32 frame and the name "Stapelmaus" in the display font.
class BrandMark : public QWidget {
    Q_OBJECT

public:
    explicit BrandMark(QWidget* parent = nullptr);
};
