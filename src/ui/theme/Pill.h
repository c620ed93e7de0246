#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

// A capsule label: the text in the body font on a filled capsule, padded 0.7 × size at the
// sides and 0.25 × size above and below. The text is shown as it is (plain text).
class Pill : public QWidget {
    Q_OBJECT

public:
    Pill(const QString& text, QColor fill, QColor ink, qreal size, QFont::Weight weight,
         QWidget* parent = nullptr);

    void setText(const QString& text);
    void setColors(QColor fill, QColor ink);
    QString text() const { return text_; }

    qreal paddingX() const { return 0.7 * size_; }
    qreal paddingY() const { return 0.25 * size_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor fill_;
    QColor ink_;
    qreal size_;
};
