/*
 * Answers repeated height questions from a cache per width that holds for one text and one font.
 */
#include "ui/common/WrapLabel.h"

WrapLabel::WrapLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
}

int WrapLabel::heightForWidth(int width) const {
    // Compared at each call because QLabel's setText is not virtual and so cannot be overridden to
    // clear the cache.
    if (text() != text_ || font() != font_) {
        heights_.clear();
        text_ = text();
        font_ = font();
    }
    const auto known = heights_.constFind(width);
    if (known != heights_.constEnd()) {
        return *known;
    }
    const int height = QLabel::heightForWidth(width);
    heights_.insert(width, height);
    return height;
}
