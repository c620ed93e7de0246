#pragma once

#include "FuzzSupport.h"

#include <QList>
#include <exception>

// A data file that holds a list of records, read entry by entry and written by an
// EncodedList: every entry read must be written back (nothing left out) and read again
// unchanged, and the writer's reuse of the text on disk must give the same bytes as writing
// afresh.
namespace fuzz {

template <class T, class Text> void roundTripList(QByteArrayView input) {
    QList<T> read;
    try {
        read = T::readList(input).entries; // the entries that read; the others are kept aside
    } catch (const std::exception&) {
        return; // a file that is no list is kept aside, never written over
    }
    Text text;
    const auto written = text.encode(read, {});
    try {
        const auto again = T::readList(written.bytes);
        check(again.dropped == 0, "an entry that was read is written back unreadably");
        check(sameRecords(read, again.entries), "what was read is written back changed");
    } catch (const std::exception&) {
        fail("what was read is written back unreadably");
    }

    // The next save copies the unchanged elements' text from the file as written.
    text.written(written.layout);
    check(text.encode(read, written.bytes).bytes == written.bytes,
          "a save that reuses the file gives other bytes than a fresh one");
    if (!read.isEmpty()) {
        QList<T> shorter = read;
        shorter.removeFirst();
        Text fresh;
        check(text.encode(shorter, written.bytes).bytes == fresh.encode(shorter, {}).bytes,
              "a save after a removal differs from a fresh one");
    }
}

} // namespace fuzz
