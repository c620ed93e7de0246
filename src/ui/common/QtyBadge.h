#pragma once

#include <QWidget>

// The quantity of an article line: the text followed by "×" in the display font, bold, on a
// rounded badge: honey-ink on honey-tint for exactly "1", ink on honey for anything else.
class QtyBadge : public QWidget {
    Q_OBJECT

public:
    QtyBadge(const QString& text, qreal size, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setSize(qreal size);
    QString text() const { return text_; }
    QString shown() const { return text_ + QChar(0x00D7); }
    bool isOne() const { return text_ == QStringLiteral("1"); }
    QColor fill() const;
    QColor ink() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Distance from the top to the text's baseline, for aligning it with a title.
    int baseline() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    qreal size_;
};
