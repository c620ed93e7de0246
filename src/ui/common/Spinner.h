#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// A turning arc: the progress indicator of the loading screen and of the reload button.
// Turns only while it is visible.
class Spinner : public QWidget {
    Q_OBJECT

public:
    Spinner(int size, QColor tint, QWidget* parent = nullptr);

    // Draws the arc at the current turn into `box` (the reload button draws its own).
    void paintInto(QPainter& painter, const QRectF& box) const;
    void setTurning(bool turning);
    bool turning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor tint_;
    int angle_ = 0;
    QTimer* timer_;
};
