/*
 * Keeps all lines in one UTF-8 buffer with a list of end offsets beside it; an append must extend
 * both.
 */
#include "model/SearchLines.h"

void SearchLines::reserve(qsizetype lines, qsizetype bytes) {
    ends_.reserve(lines);
    text_.reserve(bytes);
}

void SearchLines::squeeze() {
    ends_.squeeze();
    text_.squeeze();
}

void SearchLines::append(const QString& line) {
    text_.append(line.toUtf8());
    ends_.append(text_.size());
}

void SearchLines::append(const SearchLines& other, qsizetype index) {
    text_.append(other.view(index));
    ends_.append(text_.size());
}

void SearchLines::append(const SearchLines& other) {
    const qsizetype start = text_.size();
    text_.append(other.text_);
    // Ends 3 and 5 appended to 10 bytes become 13 and 15.
    for (const qsizetype end : other.ends_)
        ends_.append(start + end);
}
