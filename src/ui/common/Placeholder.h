#pragma once

#include <QList>
#include <QWidget>

class QLabel;

// A centred empty or error panel: the logo (when it ships), a title, a text and a row of
// actions, in a column at most 440 px wide that fills the space offered on the page colour.
// Title and text are shown as given (plain text).
class Placeholder : public QWidget {
    Q_OBJECT

public:
    Placeholder(const QString& title, const QString& text, QList<QWidget*> actions = {},
                QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setText(const QString& text);

    static constexpr int maxColumnWidth = 440;

private:
    QLabel* title_;
    QLabel* text_;
};
