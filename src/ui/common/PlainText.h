#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

// Labels for text that comes from the service, the seller or the program: always plain text,
// so that a title holding "<b>" shows those characters instead of being read as markup.
namespace PlainText {

QLabel* label(const QString& text, const QFont& font, QColor color, QWidget* parent = nullptr);
// The same label, wrapping its lines.
QLabel* wrappingLabel(const QString& text, const QFont& font, QColor color,
                      QWidget* parent = nullptr);

// Lets the reader select the text with the mouse without the label taking keyboard focus
// from the packing table's keys.
void makeSelectable(QLabel* label);

// Changes text and colour only when they differ, so that a sync does not relayout for
// nothing.
void setText(QLabel* label, const QString& text);
void setColor(QLabel* label, QColor color);
QColor color(const QLabel* label);

// Tooltips have no plain-text mode and read anything that looks like markup as markup; a text
// that looks so is escaped, every other one is kept as it is.
QString toolTip(const QString& text);

} // namespace PlainText

// A one-line plain-text label that may get narrower than its text and then ends it with
// "…" and shows the whole text as its tooltip, as a row of texts that runs out of room does.
// Text that fits can be selected like any label's.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text, const QFont& font, QColor color,
                         QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // A label kept whole never gets narrower than its text (an order number).
    void setKeptWhole(bool whole);
    // Whether the text shown ends in "…" at the label's width.
    bool isElided() const;
    // A text of fields parted by `separator` ("51,80 € · Versand 4,90 €") gives way by whole
    // fields: what fits of the first ones, then "…"; a field is never cut in the middle.
    void setFieldSeparator(const QString& separator);
    // What is drawn at the label's width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool keptWhole_ = false;
    QString separator_;
};
