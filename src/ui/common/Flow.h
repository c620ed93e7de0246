#pragma once

#include <QLayout>
#include <QList>
#include <QPointF>
#include <QSizeF>

// A layout that places its children left to right and starts a new line when the next child
// would end beyond the width. The first child of a line never moves down, even when it is
// wider than the width (it then sticks out). Children that wrap their text (height for
// width) are offered the whole width and take no more than their natural width.
class Flow : public QLayout {
    Q_OBJECT

public:
    explicit Flow(qreal spacing, QWidget* parent = nullptr);
    ~Flow() override;

    struct Arrangement {
        QSizeF size;
        QList<QPointF> points; // one top-left corner per child, in child order
    };
    // The arranging step: children of the given sizes on lines of width `width` (infinity:
    // one line).
    static Arrangement arrange(const QList<QSizeF>& sizes, qreal width, qreal spacing);

    qreal flowSpacing() const { return spacing_; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    void insertWidget(int index, QWidget* widget);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override;

private:
    // Each child measured once for a width offered.
    QList<QSizeF> measure(qreal width) const;
    QSize outer(QSizeF inner) const;

    QList<QLayoutItem*> items_;
    qreal spacing_;
};
