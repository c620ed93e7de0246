#pragma once

#include "FuzzSupport.h"
#include "store/JsonMaps.h"

#include <exception>

// A data file that maps a text key to a value, read entry by entry as a start reads it: what is
// kept is written back and read again whole and unchanged, every entry a whole parse of the text
// offers that fits the map's kind is kept (`fits` judges the value, the last one of a repeated
// key), and a text that lacks only its closing brace keeps the same entries.
namespace fuzz {

template <class T, class Fits>
void roundTripEntries(QByteArrayView input, JsonMaps::Entries<T> (*read)(QByteArrayView),
                      QByteArray (*encode)(const QMap<QString, T>&), const Fits& fits) {
    JsonMaps::Entries<T> entries;
    try {
        entries = read(input);
    } catch (const std::exception&) {
        return; // a file that is no object is kept aside, never written over
    }
    try {
        const JsonMaps::Entries<T> again = read(encode(entries.entries));
        check(again.dropped == 0 && again.refused.isEmpty(),
              "an entry that was kept is written back unreadably");
        check(again.entries == entries.entries, "what was kept is written back changed");
    } catch (const std::exception&) {
        fail("what was kept is written back unreadably");
    }

    JsonValue whole;
    try {
        whole = Json::parse(input);
    } catch (const std::exception&) {
        return;
    }
    const JsonValue::Object* members = whole.object();
    if (!members || members->empty()) return;
    for (const auto& [key, value] : *members) {
        if (&value != whole.find(key)) continue; // a later one of the same key counts
        fits(key, value, entries);
    }

    // The same text without its closing brace.
    QByteArrayView open = input.trimmed();
    if (open.isEmpty() || open.back() != '}') return;
    open.chop(1);
    try {
        const JsonMaps::Entries<T> cut = read(open);
        check(cut.entries == entries.entries && cut.refused == entries.refused,
              "a text without its closing brace loses a whole entry");
    } catch (const std::exception&) {
        fail("a text without its closing brace does not read");
    }
}

} // namespace fuzz
