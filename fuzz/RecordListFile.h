#pragma once

#include "FuzzSupport.h"

#include <QList>
#include <exception>

// A data file that holds a list of records, written by an EncodedList: what is read must be
// written back whole (nothing left out), read again unchanged, and the writer's reuse of the
// text on disk must give the same bytes as writing afresh.
namespace fuzz {

template <class T, class Text> void roundTripList(QByteArrayView input) {
    QList<T> read;
    try {
        read = T::decodeList(input);
    } catch (const std::exception&) {
        return; // a file that does not read is kept aside, never written over
    }
    Text text;
    const auto written = text.encode(read, {});
    QList<T> again;
    try {
        again = T::decodeList(written.bytes);
    } catch (const std::exception&) {
        fail("what was read is written back unreadably");
    }
    check(sameRecords(read, again), "what was read is written back changed");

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
