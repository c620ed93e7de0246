/*
 * Keeps the whole text in `full_` while the QLabel holds the shortened form. A new text and a
 * resize both end in refresh(), which cuts again from `full_`, so a widened cell regains its text.
 */
#include "ui/pages/CellLabel.h"

#include "ui/common/PlainText.h"

#include <cmath>

CellLabel::CellLabel(const QFont& font, QColor color, Qt::TextElideMode elide, QWidget* parent)
    : QLabel(parent)
    , elide_(elide) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    PlainText::setColor(this, color);
    PlainText::makeSelectable(this);
}

void CellLabel::takeRoomLeft() {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void CellLabel::setFullText(const QString& text) {
    if (text == full_ && !text.isEmpty()) return;
    full_ = text;
    refresh();
}

QSize CellLabel::sizeHint() const {
    // Measured from `full_`: a width taken from the shortened text would keep the cell short.
    // Rounding up and adding 1 leaves room for fractions.
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(full_))) + 1,
            QLabel::sizeHint().height()};
}

QSize CellLabel::minimumSizeHint() const {
    // A minimum width of 0 lets a layout squeeze the cell.
    return {0, QLabel::minimumSizeHint().height()};
}

void CellLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refresh();
}

void CellLabel::refresh() {
    const QString shown = fontMetrics().elidedText(full_, elide_, width());
    if (shown != text()) QLabel::setText(shown);
}
