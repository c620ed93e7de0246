#pragma once

#include <QLabel>

// A small upper-case section caption in the body font, 10 px bold, letter-spaced 0.8, in
// Brand::honeyInk.
class Caption : public QLabel {
    Q_OBJECT

public:
    explicit Caption(const QString& text, QWidget* parent = nullptr);
    void setCaption(const QString& text);
};
