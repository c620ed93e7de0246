#pragma once

#include <QFont>
#include <QHash>
#include <QLabel>

// A word-wrapped label that remembers its height per width. Each layout pass asks a wrapped
// label for its height at several widths, and QLabel lays its text out anew every time; for
// a colour emoji such as a country flag that means decoding the glyph's bitmap again.
class WrapLabel : public QLabel {
public:
    explicit WrapLabel(QWidget* parent = nullptr);

    int heightForWidth(int width) const override;

private:
    mutable QHash<int, int> heights_;
    mutable QString text_;
    mutable QFont font_;
};
