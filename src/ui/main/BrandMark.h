#pragma once

#include <QWidget>

class QLabel;

// The logo (when it ships) in a 32 × 32 frame and the name "Stapelmaus" in the display font.
class BrandMark : public QWidget {
    Q_OBJECT

public:
    explicit BrandMark(QWidget* parent = nullptr);
    QLabel* name() const { return name_; }

private:
    QLabel* name_;
};
