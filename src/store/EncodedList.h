#pragma once

#include "model/Json.h"

#include <QByteArray>
#include <QList>

// The file text of a list that is saved whole after every change (the history, the
// journal). The text of each element is kept from the last save, so a save encodes only
// the elements that differ from the element saved at the same position; the rest is
// joined. The result is byte for byte what encoding the whole list at once gives.
//
// Each element's text is read back once when it is made: an element that would not read
// back (a time outside the years 1 to 9999) would make the whole file unreadable, so it is
// left out of the file (it stays in memory) and logged through the traits' `leftOut`.
//
// Traits: static bool same(const T&, const T&), static void leftOut(const QString& why) and
// the layout of the file.
template <class T, class Traits> class EncodedList {
public:
    QByteArray encode(const QList<T>& list) {
        QList<QByteArray> parts;
        parts.reserve(list.size());
        qsizetype size = 2;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i < saved_.size() && Traits::same(list[i], saved_[i]))
                parts.append(parts_[i]);
            else
                parts.append(piece(list[i]));
            size += parts.last().size() + 4;
        }
        QByteArray text;
        text.reserve(size);
        text.append('[');
        bool first = true;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (parts[i].isEmpty()) continue;
            if (!first) text.append(',');
            first = false;
            if (Traits::layout == JsonValue::Layout::Indented) text.append("\n  ");
            text.append(parts[i]);
        }
        if (Traits::layout == JsonValue::Layout::Indented && !first) text.append('\n');
        text.append(']');
        // A copy of its own: the caller's next change to its list (a purchase appending to the
        // history while this ran on a worker) then does not copy the whole list.
        saved_ = list;
        saved_.detach();
        parts_ = std::move(parts);
        return text;
    }

private:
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

    QList<T> saved_;
    QList<QByteArray> parts_;
};
