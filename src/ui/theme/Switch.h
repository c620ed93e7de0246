#pragma once

#include <QAbstractButton>
#include <QColor>

class Hover;

// An on/off switch at the small control size: a capsule track, filled with the tint while
// on, and a round knob that sits at the leading end while off and at the trailing end while
// on. A click flips it and emits clicked(bool) with the new state; setChecked() from code
// emits toggled() only, so an owner can tell the seller's choice from its own sync. A
// disabled switch is drawn dimmed like a disabled button and ignores clicks. While it has the
// focus a dark ring stands around the track, apart from it, so it is seen on the honey track
// of a switch that is on as well as on the pale one of a switch that is off.
class Switch : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr QSize trackSize{32, 18};
    static constexpr int knobInset = 2;
    // The room around the track for the focus ring: the ring and a gap as wide.
    static constexpr int ringMargin = 4;
    static constexpr QSize outerSize{trackSize.width() + 2 * ringMargin,
                                     trackSize.height() + 2 * ringMargin};

    explicit Switch(QWidget* parent = nullptr);

    void setTint(const QColor& tint);
    QColor tint() const { return tint_; }

    QSize sizeHint() const override { return outerSize; }
    QSize minimumSizeHint() const override { return outerSize; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    Hover* hover_;
    QColor tint_;
};
