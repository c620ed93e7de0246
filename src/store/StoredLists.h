#pragma once

#include "model/Journal.h"
#include "model/Shipment.h"
#include "store/EncodedList.h"

#include <utility>

// The two growing files and how their elements are compared and written.
struct HistoryFileForm {
    static constexpr JsonValue::Layout layout = JsonValue::Layout::Indented;
    static constexpr bool sortKeys = true;
    static bool same(const Shipment& a, const Shipment& b);
    // A hundred thousand written entries are remembered by a 128-bit fingerprint of every
    // field rather than by a copy of the entries.
    using Saved = std::pair<size_t, size_t>;
    static Saved saved(const Shipment& shipment);
    static bool same(const Shipment& a, const Saved& b) { return saved(a) == b; }
    static void leftOut(const QString& why);
};

struct JournalFileForm {
    static constexpr JsonValue::Layout layout = JsonValue::Layout::Compact;
    static constexpr bool sortKeys = false;
    using Saved = JournalEntry;
    static const JournalEntry& saved(const JournalEntry& entry) { return entry; }
    static bool same(const JournalEntry& a, const JournalEntry& b);
    static void leftOut(const QString& why);
};

using HistoryText = EncodedList<Shipment, HistoryFileForm>;
using JournalText = EncodedList<JournalEntry, JournalFileForm>;
