#pragma once

#include <QObject>

class QWidget;

// The pointing-hand cursor over an enabled clickable widget. The hand is set when the
// pointer moves inside the enabled widget and taken away when the pointer leaves, when the
// widget becomes disabled and when it is hidden; a widget enabled again under a resting
// pointer shows the hand at the next pointer movement.
class HandCursor : public QObject {
    Q_OBJECT

public:
    // Attaches to `widget` (once; a second call returns the first attachment).
    static HandCursor* apply(QWidget* widget);

    // Whether this attachment currently shows the hand on its widget.
    bool pushed() const { return pushed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit HandCursor(QWidget* widget);
    void push();
    void pop();

    QWidget* widget_;
    bool pushed_ = false;
};

// Shorthand for clickable widgets that are not buttons of the brand styles.
inline HandCursor* handCursor(QWidget* widget) {
    return HandCursor::apply(widget);
}
