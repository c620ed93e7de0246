#pragma once

#include <QWidget>

// A row of a LazyList that follows the pointer: hovering() is true while the pointer is over
// it. A row reused for another entry under a resting pointer takes its real state with
// followPointer().
class ListRow : public QWidget {
    Q_OBJECT

public:
    explicit ListRow(QWidget* parent = nullptr) : QWidget(parent) {}

    bool hovering() const { return hovering_; }

protected:
    void followPointer() { setHovering(underMouse()); }
    // Called after hovering() changed; the row repaints.
    virtual void hoverChanged() {}
    void enterEvent(QEnterEvent*) override { setHovering(true); }
    void leaveEvent(QEvent*) override { setHovering(false); }

private:
    void setHovering(bool hovering) {
        if (hovering == hovering_) return;
        hovering_ = hovering;
        hoverChanged();
        update();
    }

    bool hovering_ = false;
};
