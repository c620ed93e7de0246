#pragma once

#include <QAbstractButton>

class Hover;
class QTimer;

// A square symbol button (32 × 32): the symbol in Brand::ink on a Brand::surface rounded
// rectangle (radius 9) with a Brand::line border; hovered, an ivory wash at 0.55 and a honey
// border; pressed, full ivory. While busy it shows a turning arc instead of the symbol and
// stays clickable. Takes no keyboard focus. The hint is its tooltip, shown as given.
class IconButton : public QAbstractButton {
    Q_OBJECT

public:
    IconButton(const QString& symbol, const QString& hint, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool busy() const { return busy_; }
    QString symbol() const { return symbol_; }

    // The fill and the border for the current pointer state.
    QColor fillColor() const;
    QColor borderColor() const;

    QSize sizeHint() const override { return QSize(edge, edge); }

    static constexpr int edge = 32;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    Hover* hover_;
    bool busy_ = false;
    int angle_ = 0;
    QTimer* turn_;
};
