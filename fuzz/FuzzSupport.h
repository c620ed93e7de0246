#pragma once

#include "model/Json.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What every target shares: a Qt application for the objects that need one, the input as
// bytes, and a stop that says which rule the input broke.
namespace fuzz {

inline QByteArrayView bytes(const uint8_t* data, size_t size) {
    return QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Ends the run with the broken rule; libFuzzer keeps the input that did it.
[[noreturn]] inline void fail(const char* rule) {
    std::fprintf(stderr, "broken rule: %s\n", rule);
    std::abort();
}

inline void check(bool holds, const char* rule) {
    if (!holds) fail(rule);
}

// The application object some targets need (timers, threads, file watchers).
inline void startQt() {
    static int argc = 1;
    static char name[] = "stapelmaus-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// The text of a record as the data folder holds it: every stored field, keys sorted.
template <class T> QByteArray stored(const T& record) {
    return record.toJson().toJson(JsonValue::Layout::Compact, true);
}

// Whether two lists of records hold the same stored text, element by element.
template <class T> bool sameRecords(const QList<T>& a, const QList<T>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (stored(a[i]) != stored(b[i])) return false;
    return true;
}

// A file read whole by `decode` (nothing when it does not read) and written by `encode`: what
// was read is written back readably and unchanged.
template <class Decode, class Encode>
void roundTripWhole(QByteArrayView input, Decode decode, Encode encode) {
    const auto read = decode(input.toByteArray());
    if (!read) return;
    const auto again = decode(encode(*read));
    check(again.has_value(), "what was read is written back unreadably");
    check(*again == *read, "what was read is written back changed");
}

} // namespace fuzz
