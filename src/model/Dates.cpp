#include "model/Dates.h"

#include <QTimeZone>

namespace {

// Reads exactly `count` ASCII digits at `at`; -1 when any is not one.
int digits(QStringView text, qsizetype at, int count) {
    if (at + count > text.size()) return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text.at(at + i).unicode();
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The same as digits, on bytes.
int digits(std::string_view text, size_t at, int count) {
    if (at + size_t(count) > text.size()) return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[at + size_t(i)];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

QString twoDigits(int value) {
    return QString::number(value).rightJustified(2, u'0');
}

} // namespace

namespace Dates {

std::optional<QDateTime> utcFromFields(int year, int month, int day, int hour, int minute,
                                       int second) {
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    // UTC as a time spec, not as a zone: a time with a zone keeps a part of its own on the
    // heap (about 170 bytes each, a sixth of a long history's memory); one in UTC holds it
    // all in the value.
    return QDateTime(date, time, Qt::UTC);
}

QString isoTimestamp(const QDateTime& time) {
    const QDateTime utc = time.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QString::number(d.year()).rightJustified(4, u'0') + u'-' + twoDigits(d.month()) + u'-' +
           twoDigits(d.day()) + u'T' + twoDigits(t.hour()) + u':' + twoDigits(t.minute()) + u':' +
           twoDigits(t.second()) + u'Z';
}

std::optional<QDateTime> parseIsoTimestamp(const QString& text) {
    // yyyy-MM-ddTHH:mm:ss then Z (20 units) or ±hh:mm (25 units)
    if (text.size() != 20 && text.size() != 25) return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    if (text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u'T' || text.at(13) != u':' ||
        text.at(16) != u':')
        return std::nullopt;
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    auto utc = utcFromFields(year, month, day, hour, minute, second);
    if (!utc) return std::nullopt;
    if (text.size() == 20) {
        if (text.at(19) != u'Z') return std::nullopt;
        return utc;
    }
    const QChar sign = text.at(19);
    const int offsetHours = digits(text, 20, 2), offsetMinutes = digits(text, 23, 2);
    if ((sign != u'+' && sign != u'-') || text.at(22) != u':' || offsetHours < 0 ||
        offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59)
        return std::nullopt;
    const int offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (sign == u'+' ? 1 : -1);
    const QDateTime shifted = utc->addSecs(-offsetSeconds);
    // The stored form has four-digit years: a time that leaves them in UTC could be written
    // but never read back.
    if (!storable(shifted)) return std::nullopt;
    return shifted;
}

std::optional<QDateTime> parseIsoTimestampUtf8(std::string_view text) {
    const bool zulu = text.size() == 20 && text[19] == 'Z';
    const bool offset =
        text.size() == 25 && (text[19] == '+' || text[19] == '-') && text[22] == ':';
    if ((zulu || offset) && text[4] == '-' && text[7] == '-' && text[10] == 'T' &&
        text[13] == ':' && text[16] == ':') {
        const QDate date(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
        const int hour = digits(text, 11, 2), minute = digits(text, 14, 2);
        const int second = digits(text, 17, 2);
        const int offsetHours = offset ? digits(text, 20, 2) : 0;
        const int offsetMinutes = offset ? digits(text, 23, 2) : 0;
        // A digit that is none gives -1, which QDate refuses and the checks below catch.
        if (date.isValid() && date.year() > 0 && QTime::isValid(hour, minute, second) &&
            offsetHours >= 0 && offsetHours <= 23 && offsetMinutes >= 0 && offsetMinutes <= 59) {
            constexpr qint64 unixEpochDay = 2440588; // the Julian day of 1970-01-01
            const qint64 offsetSeconds =
                (offsetHours * 3600 + offsetMinutes * 60) * (text[19] == '-' ? -1 : 1);
            const qint64 seconds = (date.toJulianDay() - unixEpochDay) * 86400 + hour * 3600 +
                                   minute * 60 + second - offsetSeconds;
            // The years 1 to 9999 in UTC, as storable() asks.
            static const qint64 first = (QDate(1, 1, 1).toJulianDay() - unixEpochDay) * 86400;
            static const qint64 end = (QDate(10000, 1, 1).toJulianDay() - unixEpochDay) * 86400;
            if (seconds >= first && seconds < end)
                return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        }
    }
    return parseIsoTimestamp(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

bool storable(const QDateTime& time) {
    const int year = time.toUTC().date().year();
    return time.isValid() && year >= 1 && year <= 9999;
}

QString dayKey(const QDateTime& time) {
    const QDate d = time.toLocalTime().date();
    return QString::number(d.year()).rightJustified(4, u'0') + u'-' + twoDigits(d.month()) + u'-' +
           twoDigits(d.day());
}

} // namespace Dates

namespace JsonRead {

QDateTime Read<QDateTime>::read(const JsonValue& value, CodingPath& path) {
    const QString* text = value.string();
    if (!text) path.fail(QStringLiteral("Zeitpunkt als Text erwartet"));
    const auto time = Dates::parseIsoTimestamp(*text);
    if (!time) path.fail(QStringLiteral("Zeitpunkt im Format ISO 8601 erwartet"));
    return *time;
}

} // namespace JsonRead
