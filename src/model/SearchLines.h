#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// The search lines of the history, one per entry, in the entries' order. A long history
// has a hundred thousand of them: they are kept as UTF-8 in one buffer rather than as a
// string each, which takes less than half the memory and searches faster. A UTF-8 text
// contains another exactly when its UTF-16 form does, so matching is unchanged.
class SearchLines {
public:
    qsizetype size() const { return ends_.size(); }
    bool isEmpty() const { return ends_.isEmpty(); }
    // The UTF-8 text of all lines, in bytes.
    qsizetype byteSize() const { return text_.size(); }
    void reserve(qsizetype lines, qsizetype bytes);
    // Gives back what reserve() or growth left unused.
    void squeeze();

    void append(const QString& line);
    // Appends line `index` of another index.
    void append(const SearchLines& other, qsizetype index);
    // Appends every line of another index.
    void append(const SearchLines& other);

    QString line(qsizetype index) const { return QString::fromUtf8(view(index)); }
    // True for an empty query, else when the line contains the query (UTF-8 of a query as
    // Shipment::normalizedQuery gives it).
    bool contains(qsizetype index, QByteArrayView query) const {
        return query.isEmpty() || view(index).contains(query);
    }

private:
    QByteArrayView view(qsizetype index) const {
        const qsizetype start = index == 0 ? 0 : ends_[index - 1];
        return QByteArrayView(text_).sliced(start, ends_[index] - start);
    }

    QByteArray text_;
    QList<qsizetype> ends_;
};
