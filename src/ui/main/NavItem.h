#pragma once

#include <QAbstractButton>
#include <QColor>

class Hover;

// A page tab of the header: the title (semibold when active), a count badge in its tone when
// the count is 1 or more, and a 2 px underline: honey when active, the line colour while
// hovered, none otherwise. Takes no keyboard focus.
class NavItem : public QAbstractButton {
    Q_OBJECT

public:
    NavItem(const QString& title, int count, QColor tone, bool active, QWidget* parent = nullptr);

    void setCount(int count);
    void setActive(bool active);
    int count() const { return count_; }
    bool active() const { return active_; }
    bool showsBadge() const { return count_ >= 1; }
    QColor titleColor() const;
    QColor underline() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    QFont badgeFont() const;

    int count_;
    QColor tone_;
    bool active_;
    Hover* hover_;
};
