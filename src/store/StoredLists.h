#pragma once

#include "model/Journal.h"
#include "model/Shipment.h"
#include "store/EncodedList.h"

// The two growing files and how their elements are compared and written.
struct HistoryFileForm {
    static constexpr JsonValue::Layout layout = JsonValue::Layout::Indented;
    static constexpr bool sortKeys = true;
    static bool same(const Shipment& a, const Shipment& b);
    static void leftOut(const QString& why);
};

struct JournalFileForm {
    static constexpr JsonValue::Layout layout = JsonValue::Layout::Compact;
    static constexpr bool sortKeys = false;
    static bool same(const JournalEntry& a, const JournalEntry& b);
    static void leftOut(const QString& why);
};

using HistoryText = EncodedList<Shipment, HistoryFileForm>;
using JournalText = EncodedList<JournalEntry, JournalFileForm>;
