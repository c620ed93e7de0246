#pragma once

#include "model/Json.h"
#include "model/SafeFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QList>
#include <utility>

// The file text of a list that is saved whole after every change (the history, the
// journal). A save encodes only the elements that differ from the element last written at
// the same position; the text of the others is copied from the file as it stands on disk,
// where the last write put it. Memory holds only where each element's text lies in that
// file, not the text itself: a history of a hundred thousand shipments would otherwise
// keep its whole file a second time. The result is byte for byte what encoding the whole
// list at once gives.
//
// The file is only taken from when it is exactly what was last written (same size and
// checksum); otherwise, or before the first write, every element is encoded afresh.
//
// Each element's text is read back once when it is made: an element that would not read
// back (a time outside the years 1 to 9999) would make the whole file unreadable, so it is
// left out of the file (it stays in memory) and logged through the traits' `leftOut`.
//
// encode() changes nothing and touches no shared state, so a snapshot of the list and of
// this object can be encoded on a worker thread; written() then records the outcome.
//
// Traits: a type `Saved` that is kept of each written element (a copy of its own, so the
// caller's next change to its list does not copy the whole list), static Saved saved(const T&),
// static bool same(const T&, const Saved&), static void leftOut(const QString& why) and the
// layout of the file.
template <class T, class Traits> class EncodedList {
public:
    // Where the elements of the last written file lie in it.
    struct Layout {
        // What each element was, as far as telling whether it changed needs.
        QList<typename Traits::Saved> elements;
        // Start and length of each element's text; a left-out element has length 0.
        QList<std::pair<qsizetype, qsizetype>> ranges;
        qsizetype fileSize = -1;
        size_t checksum = 0;
    };
    struct Text {
        QByteArray bytes;
        Layout layout;
    };

    // The text for `list`. `onDisk` is the file as it stands now (empty when unknown).
    Text encode(const QList<T>& list, QByteArrayView onDisk) const {
        const bool reusable = layout_.fileSize >= 0 && onDisk.size() == layout_.fileSize &&
                              checksumOf(onDisk) == layout_.checksum;
        QList<QByteArray> fresh(list.size());
        QList<bool> kept(list.size(), false);
        Text text;
        text.layout.elements.reserve(list.size());
        qsizetype size = 2;
        for (qsizetype i = 0; i < list.size(); ++i) {
            kept[i] = reusable && i < layout_.elements.size() &&
                      Traits::same(list[i], layout_.elements[i]);
            text.layout.elements.append(Traits::saved(list[i]));
            if (!kept[i]) fresh[i] = piece(list[i]);
            size += (kept[i] ? layout_.ranges[i].second : fresh[i].size()) + 4;
        }
        QByteArray& bytes = text.bytes;
        bytes.reserve(size);
        text.layout.ranges.reserve(list.size());
        bytes.append('[');
        bool first = true;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QByteArrayView part =
                kept[i] ? onDisk.sliced(layout_.ranges[i].first, layout_.ranges[i].second)
                        : QByteArrayView(fresh[i]);
            if (part.isEmpty()) {
                text.layout.ranges.append({bytes.size(), 0});
                continue;
            }
            if (!first) bytes.append(',');
            first = false;
            if (Traits::layout == JsonValue::Layout::Indented) bytes.append("\n  ");
            text.layout.ranges.append({bytes.size(), part.size()});
            bytes.append(part);
            fresh[i] = QByteArray();
        }
        if (Traits::layout == JsonValue::Layout::Indented && !first) bytes.append('\n');
        bytes.append(']');
        text.layout.fileSize = bytes.size();
        text.layout.checksum = checksumOf(bytes);
        return text;
    }

    // As encode(), reading the file at `path` first when it was written before.
    Text encodeOver(const QList<T>& list, const QString& path) const {
        const SafeFile::ReadResult onDisk =
            hasWritten() ? SafeFile::read(path) : SafeFile::ReadResult{};
        return encode(list, onDisk.bytes);
    }

    // The text made by encode() is now the file on disk. Gives back the layout it replaces
    // (a long list, which the caller may free off the main thread).
    Layout written(Layout layout) { return std::exchange(layout_, std::move(layout)); }
    // Whether a file has been written since this object was made.
    bool hasWritten() const { return layout_.fileSize >= 0; }

private:
    static size_t checksumOf(QByteArrayView bytes) {
        return qHashBits(bytes.data(), size_t(bytes.size()), 0x5354'4150'454c'4d41);
    }

    static QByteArray piece(const T& element) {
        QByteArray text = element.toJson().toJson(Traits::layout, Traits::sortKeys);
        try {
            T::fromJson(Json::parse(text));
        } catch (const std::exception& error) {
            Traits::leftOut(QString::fromUtf8(error.what()));
            return {};
        }
        // An element of the indented array stands one level deeper than on its own.
        if (Traits::layout == JsonValue::Layout::Indented) text.replace('\n', "\n  ");
        return text;
    }

    Layout layout_;
};
