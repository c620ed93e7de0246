#pragma once

#include <QObject>

class QWidget;

// Tracks whether the pointer is over a widget. The widget is "hot" while the pointer is over
// it and it is enabled; every brand control paints its hover look from that. Attaching also
// gives the widget the hand cursor.
class Hover : public QObject {
    Q_OBJECT

public:
    // Attaches to `widget` (once; a second call returns the first attachment).
    static Hover* attach(QWidget* widget);

    // Follows the pointer whether the widget is enabled or not.
    bool hovering() const { return hovering_; }
    bool hot() const;

signals:
    void hotChanged(bool hot);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Hover(QWidget* widget);
    void setHovering(bool hovering);
    void announce();

    QWidget* widget_;
    bool hovering_ = false;
    bool lastHot_ = false;
};
