#pragma once

#include <QAbstractButton>
#include <QColor>

class Hover;

// An on/off switch at the small control size: a capsule track, filled with the tint while
// on, and a round knob that sits at the leading end while off and at the trailing end while
// on. A click flips it and emits clicked(bool) with the new state; setChecked() from code
// emits toggled() only, so an owner can tell the seller's choice from its own sync. A
// disabled switch is drawn dimmed like a disabled button and ignores clicks.
class Switch : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr QSize trackSize{32, 18};
    static constexpr int knobInset = 2;

    explicit Switch(QWidget* parent = nullptr);

    void setTint(const QColor& tint);
    QColor tint() const { return tint_; }

    QSize sizeHint() const override { return trackSize; }
    QSize minimumSizeHint() const override { return trackSize; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    Hover* hover_;
    QColor tint_;
};
