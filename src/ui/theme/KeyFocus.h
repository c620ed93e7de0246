#pragma once

#include <QObject>
#include <QRectF>

class QAbstractButton;
class QPainter;

// Keyboard reach of the controls that are only clicked (buttons, cards, pills, rows): they
// take the focus by Tab but not by a click, so after a mouse click the window's own keys
// still act. While one has the focus it shows the focus mark, and Space, Return and Enter
// press it; a window-wide Return (the label's print key) does not fire then.
class KeyFocus : public QObject {
    Q_OBJECT

public:
    // Gives `button` its place in the Tab order and its keys (once per button).
    static void attach(QAbstractButton* button);

    // The focus mark: a 2 px ring drawn inside `box` with the control's corner radius, in the
    // dark accent, or in the bright one on a dark fill.
    static void paintMark(QPainter& painter, const QRectF& box, qreal radius, bool onDark = false);

    static constexpr qreal markWidth = 2;
    // The room a control leaves between its own edge (or border) and the mark.
    static constexpr qreal markGap = 2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyFocus(QAbstractButton* button);
    QAbstractButton* button_;
};
