#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

// Rounded surfaces the windows put their contents on.

// A panel on a rounded fill (an outcome message, the undo banner).
class RoundedPanel : public QWidget {
    Q_OBJECT

public:
    RoundedPanel(QColor fill, qreal radius, QWidget* parent = nullptr);
    void setFill(QColor fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    qreal radius_;
};

// A card: the surface colour in a rounded rectangle with a 1 px outline drawn inside it.
class CardFrame : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A message on a rounded wash (radius 9): a symbol at the top left and beside it the wrapping,
// selectable text in body 13 medium, in the alert colour until the owner changes it, padded
// 12 by 9. The owner gives the symbol its picture and the text its words.
class MessageBanner : public RoundedPanel {
    Q_OBJECT

public:
    explicit MessageBanner(QColor fill, QWidget* parent = nullptr);

    QLabel* mark() const { return mark_; }
    QLabel* message() const { return message_; }

private:
    QLabel* mark_;
    QLabel* message_;
};
