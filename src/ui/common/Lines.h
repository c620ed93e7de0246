#pragma once

#include <QWidget>

// A 1 px separator in Brand::line across the width offered.
class HLine : public QWidget {
    Q_OBJECT

public:
    explicit HLine(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A 1 px separator in Brand::line over the height offered.
class VLine : public QWidget {
    Q_OBJECT

public:
    explicit VLine(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
