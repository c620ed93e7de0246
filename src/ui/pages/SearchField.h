#pragma once

#include <QWidget>

class QAbstractButton;
class QLineEdit;

// The search box of the history: a magnifying glass, the field and, while there is text, a
// button that empties it; on a rounded Brand::surface box with a Brand::line edge, ringed
// while the field has the focus (the box takes the focus for its field).
class SearchField : public QWidget {
    Q_OBJECT

public:
    explicit SearchField(QWidget* parent = nullptr);

    QString text() const;
    // Sets the text without moving the cursor when it is the same.
    void setText(const QString& text);

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* field_;
    QAbstractButton* clear_;
};
