#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

// A short text on a filled capsule with its own padding: the demo badge, the tabs' counts and
// the country badge. Plain text, one line.
class Capsule : public QWidget {
    Q_OBJECT

public:
    Capsule(const QString& text, const QFont& font, QColor fill, QColor ink, qreal padX, qreal padY,
            QWidget* parent = nullptr);

    void setText(const QString& text);
    void setColors(QColor fill, QColor ink);
    QString text() const { return text_; }
    QColor fill() const { return fill_; }
    QColor ink() const { return ink_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The size and the drawing of such a capsule, for widgets that paint their own.
    static QSizeF measure(const QString& text, const QFont& font, qreal padX, qreal padY);
    static void draw(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
                     QColor fill, QColor ink);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor fill_;
    QColor ink_;
    qreal padX_;
    qreal padY_;
};
