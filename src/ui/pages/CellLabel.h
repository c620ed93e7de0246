#pragma once

#include <QLabel>

// One line of outside text in a list cell: plain text, selectable with the mouse, shortened
// with "…" (at the end or in the middle) when the cell is narrower than the text. A cell of
// its own width gets setFixedWidth(); one that takes the room left asks for none (its whole
// text would push the other cells).
class CellLabel : public QLabel {
    Q_OBJECT

public:
    CellLabel(const QFont& font, QColor color, Qt::TextElideMode elide, QWidget* parent = nullptr);

    // The whole text; what shows may be shortened.
    void setFullText(const QString& text);
    QString fullText() const { return full_; }

    // The cell takes what room is left instead of the width of its text.
    void takeRoomLeft();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    QString full_;
    Qt::TextElideMode elide_;
};
