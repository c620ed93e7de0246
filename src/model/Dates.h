#pragma once

#include "model/JsonRead.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <string_view>

// Points in time as the records store and show them. Nothing here passes through the
// process locale.
namespace Dates {

// ISO 8601 in UTC with whole seconds and a final "Z": "2026-03-05T10:00:00Z".
QString isoTimestamp(const QDateTime& time);

// Reads "yyyy-MM-ddTHH:mm:ss" followed by "Z" or an offset "+hh:mm" / "-hh:mm"; nothing
// else, and nothing that lies outside the years 1 to 9999 in UTC. The result is in UTC.
std::optional<QDateTime> parseIsoTimestamp(const QString& text);
// As parseIsoTimestamp, from UTF-8 text: a long history reads a hundred thousand of them, so
// the usual forms are read from the bytes themselves and only the rest goes through it.
std::optional<QDateTime> parseIsoTimestampUtf8(std::string_view text);

// Whether isoTimestamp() of the time reads back: valid, and in UTC within the years 1 to 9999.
bool storable(const QDateTime& time);

// The day key of a point in time: "yyyy-MM-dd" of its local date.
QString dayKey(const QDateTime& time);

// A civil date and time read as UTC by fixed fields (no local time involved, so no day
// light-saving gap can swallow it); absent when a field is out of range.
std::optional<QDateTime> utcFromFields(int year, int month, int day, int hour, int minute,
                                       int second);

} // namespace Dates

namespace JsonRead {
// A date in the stored files: ISO 8601 text.
template <> struct Read<QDateTime> {
    static QDateTime read(const JsonValue& value, CodingPath& path);
};
} // namespace JsonRead
