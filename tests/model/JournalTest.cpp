/*
 * Covers what the journal keeps about a bought label: its short code, the fitness of that code for
 * printing, the JSON form of entries, and the reading of stored times. Codes and day keys follow
 * the local calendar day, while stored times are written in UTC, so the code tests that depend on
 * a date fix the zone first. The JSON tests encode, alter and decode one sample entry, and the
 * time tests compare what is accepted with what would be written back.
 */
#include "TimeZoneGuard.h"
#include "model/Models.h"
#include "model/PackCode.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// A full entry with packedAt and mergedIds left unset, so tests can show that absent values stay
// absent.
JournalEntry entry() {
    JournalEntry e;
    // Above 2^53 and odd, so a double could not hold it: a detour through floating point anywhere
    // in the JSON code would change the id and fail the round trip.
    e.id = 20000000000012103;
    e.code = QStringLiteral("SO-3");
    e.day = QStringLiteral("2026-09-20");
    e.seq = 3;
    e.number = QStringLiteral("#1041");
    e.shop = QStringLiteral("Kleine Werkstatt (Shopify)");
    e.recipient = QStringLiteral("Ida Brandt");
    e.place = QStringLiteral("Wien, AT");
    e.product = QStringLiteral("Großbrief");
    JournalItem item;
    item.qty = QStringLiteral("2");
    item.title = QStringLiteral("Lesezeichen aus Leder");
    item.detail = QStringLiteral("Cognac");
    item.attrs = QStringList{QStringLiteral("Farbe: Cognac")};
    e.items = {item};
    // The quotation marks make the round trip pass through JSON escaping.
    e.notes = {QStringLiteral("Bitte \"schnell\"")};
    e.boughtAt = QDateTime(QDate(2026, 9, 20), QTime(10, 0), QTimeZone::utc());
    e.envelope = QStringLiteral("C6");
    return e;
}

} // namespace

TEST(PackCode, WeekdayAndRunningNumber) {
    // The weekday is taken in local time, so the expected codes hold only with a fixed zone.
    LocalZoneGuard zone("Europe/Berlin");
    const QDateTime sunday(QDate(2026, 9, 20), QTime(10, 0), QTimeZone::utc());
    EXPECT_EQ(JournalEntry::makeCode(3, sunday), QStringLiteral("SO-3"));
    EXPECT_EQ(JournalEntry::makeCode(1, sunday), QStringLiteral("SO-1"));
    EXPECT_EQ(JournalEntry::makeCode(3, sunday.addDays(-1)), QStringLiteral("SA-3"));
    EXPECT_EQ(JournalEntry::makeCode(12, sunday.addDays(1)), QStringLiteral("MO-12"));
    const char16_t* codes[] = {u"DI", u"MI", u"DO", u"FR"};
    // Two days after the Sunday is Tuesday, so i = 0 meets "DI" and i = 3 meets "FR". The
    // three-digit number shows that no width is imposed.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(JournalEntry::makeCode(100, sunday.addDays(2 + i)),
                  QString::fromUtf16(codes[i]) + QStringLiteral("-100"));
    // 23:30 UTC on Saturday is already Sunday in Berlin: the local weekday counts.
    EXPECT_EQ(
        JournalEntry::makeCode(1, QDateTime(QDate(2026, 9, 19), QTime(23, 30), QTimeZone::utc())),
        QStringLiteral("SO-1"));
    // The day key must turn over at the same moment as the weekday: 23:30 UTC is 01:30 on the 20th
    // in Berlin. Otherwise a code saying Sunday would be filed under Saturday.
    EXPECT_EQ(Dates::dayKey(QDateTime(QDate(2026, 9, 19), QTime(23, 30), QTimeZone::utc())),
              QStringLiteral("2026-09-20"));
}

// The codes a day gives its labels are fit to stamp; a code that prints as nothing, or as less
// than it holds, is not.
TEST(PackCode, OnlyCodesThatPrintAsThemselvesAreFit) {
    // No zone is fixed here, since seven days in a row cover each weekday wherever they start.
    const QDateTime sunday(QDate(2026, 9, 20), QTime(10, 0), QTimeZone::utc());
    for (int day = 0; day < 7; ++day)
        for (const qint64 seq : {1, 9, 10, 12345}) {
            const QString code = JournalEntry::makeCode(seq, sunday.addDays(day));
            EXPECT_FALSE(PackCode::fault(code)) << code.toStdString();
        }
    // An empty code is fit, as there is nothing to print, but one made of blanks is not. The
    // length limit lies between 40 and 41. Refused as well are characters that show nothing or act
    // on their neighbours: fillers, joiners, variation selectors, direction overrides and control
    // characters, even amid readable text. A single picture after text passes; two pictures alone
    // do not.
    const struct {
        QString code;
        bool fit;
    } cases[] = {
        {QString(), true},
        {QStringLiteral("Ü-7 b"), true},
        {QStringLiteral("e\u0301-1"), true}, // a combining accent prints on its letter
        {QStringLiteral("MO-1 \U0001F4E6"), true},
        {QString(40, u'M'), true},
        {QString(41, u'M'), false},
        {QStringLiteral("  "), false},
        {QStringLiteral("\u00A0\u3000"), false},
        {QStringLiteral("\u3164"), false},
        {QStringLiteral("\uFFA0"), false},
        {QStringLiteral("\u2800\u2800"), false},
        {QStringLiteral("MO-\uFE0F1"), false},
        {QStringLiteral("MO-\u034F1"), false},
        {QStringLiteral("MO-\u200D1"), false},
        {QStringLiteral("MO-\u200C1"), false},
        {QStringLiteral("MO\U000E0041-1"), false},
        {QStringLiteral("MO-\u202E1"), false},
        {QStringLiteral("MO-\u001B1"), false},
        {QStringLiteral("\U0001F4E6\U0001F4E6"), false},
        {QStringLiteral("\U0001F1E9\U0001F1EA"), false}, // a flag: two letters of one picture
        {QString(QStringLiteral("\U0001F4E6")).repeated(20), false},
    };
    // fault() yields something only for an unfit code, hence the negation.
    for (const auto& c : cases)
        EXPECT_EQ(!PackCode::fault(c.code), c.fit) << c.code.toStdString();
}

TEST(JournalJson, RoundTripAndOptionalKeys) {
    JournalEntry packed = entry();
    packed.packedAt = packed.boughtAt.addSecs(3600);
    packed.mergedIds = QList<qint64>{1004, 20000000000012104};
    const QByteArray text = JournalEntry::encodeList({entry(), packed});
    EXPECT_FALSE(text.contains('\n')); // compact
    // Unset optional values are left out, not written as null.
    EXPECT_FALSE(text.contains("null"));
    EXPECT_TRUE(text.contains("\"envelope\":\"C6\""));
    EXPECT_TRUE(text.contains("\"boughtAt\":\"2026-09-20T10:00:00Z\""));

    const QList<JournalEntry> back = JournalEntry::decodeList(text);
    ASSERT_EQ(back.size(), 2);
    // Comparing the written JSON covers all members and their order in one step.
    EXPECT_EQ(back[0].toJson().toJson(), entry().toJson().toJson());
    EXPECT_EQ(back[1].mergedIds, packed.mergedIds);
    EXPECT_EQ(back[1].packedAt, packed.packedAt);
    EXPECT_EQ(back[0].items, entry().items);
    EXPECT_EQ(back[0].id, Q_INT64_C(20000000000012103));

    JsonValue withoutEnvelope = entry().toJson();
    // A reference into the value itself, so erasing the member here changes withoutEnvelope.
    auto& members = *withoutEnvelope.object();
    std::erase_if(members, [](const JsonValue::Member& m) { return m.first == u"envelope"; });
    const JournalEntry plain = JournalEntry::fromJson(withoutEnvelope);
    EXPECT_FALSE(plain.envelope || plain.packedAt || plain.mergedIds);
}

TEST(JournalJson, RequiredKeysAndTypes) {
    // The three required keys alone. The optional ones read as unset, and writing the item again
    // adds none of them.
    const JournalItem bare =
        JournalItem::fromJson(Json::parse(R"({"qty":"1","title":"T","detail":""})"));
    EXPECT_FALSE(bare.image || bare.attrs || bare.sku);
    EXPECT_EQ(bare.toJson().toJson(), QByteArray(R"({"qty":"1","title":"T","detail":""})"));

    JournalItem withSku = bare;
    // The SKU takes part in both equality and hash, so two items that differ only there stay
    // apart.
    withSku.sku = QStringLiteral("WACHS-3");
    EXPECT_NE(bare, withSku);
    EXPECT_NE(qHash(bare), qHash(withSku));

    // The quantity is stored as text; a number in its place is refused, not converted.
    EXPECT_THROW(JournalItem::fromJson(Json::parse(R"({"qty":1,"title":"T","detail":""})")),
                 DecodingError);
    // One unreadable entry makes the whole journal unreadable, with a message naming it.
    JsonValue broken = entry().toJson();
    // Only the second entry loses its key, so the path must name index 1, and the good first entry
    // must not be returned on its own.
    std::erase_if(*broken.object(), [](const JsonValue::Member& m) { return m.first == u"seq"; });
    const QByteArray text = "[" + entry().toJson().toJson() + "," + broken.toJson() + "]";
    try {
        JournalEntry::decodeList(text);
        // Reached only if decoding did not throw.
        FAIL() << "decoded";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.path, QStringLiteral("[1].seq"));
        EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
    }
    // Malformed JSON raises the same exception as a missing key, so callers need to catch one type
    // only.
    EXPECT_THROW(JournalEntry::decodeList("[{]"), DecodingError);
}

// A stored time must read back after it is written: one that leaves the four-digit years once
// its offset is applied is refused where it is read, and every accepted one round-trips.
TEST(StoredTimes, OnlyTimesThatReadBackAreAccepted) {
    // The offset decides: 01:00 at +01:00 on the first day of year 1 is midnight UTC and passes,
    // while 00:30 at the same offset falls on the day before, outside the range.
    const struct {
        const char* text;
        const char* stored; // nullptr: refused
    } cases[] = {
        {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
        {"0001-01-01T01:00:00+01:00", "0001-01-01T00:00:00Z"},
        {"0001-01-01T00:30:00+01:00", nullptr}, // year 0 in UTC
        {"0001-01-01T00:00:00+00:01", nullptr},
        {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},
        {"9999-12-31T22:59:59-01:00", "9999-12-31T23:59:59Z"},
        {"9999-12-31T23:30:00-01:00", nullptr}, // year 10000 in UTC
        {"0000-06-01T00:00:00Z", nullptr},
    };
    for (const auto& c : cases) {
        const auto time = Dates::parseIsoTimestamp(QString::fromLatin1(c.text));
        EXPECT_EQ(time.has_value(), c.stored != nullptr) << c.text;
        // Refused cases end here, so their null pointer is never turned into a text below.
        if (!time) continue;
        const QString stored = Dates::isoTimestamp(*time);
        EXPECT_EQ(stored, QString::fromLatin1(c.stored)) << c.text;
        EXPECT_EQ(Dates::parseIsoTimestamp(stored), time) << c.text;
    }
    // A record holding such a time is unreadable, so its file is kept aside, not half-read.
    QByteArray text = JournalEntry::encodeList({entry()});
    // Works only while the entry's time is written exactly like this; if nothing were replaced,
    // the decoding would succeed and the test fail.
    text.replace("2026-09-20T10:00:00Z", "9999-12-31T23:30:00-01:00");
    EXPECT_THROW(JournalEntry::decodeList(text), DecodingError);
}

// The history's times are read from the file's bytes: every form reads as the text reader
// reads it, the same point in time in the same zone, or is refused alike.
TEST(StoredTimes, BytesReadAsTheText) {
    // There are no expected values: the text reader sets the standard, and the byte reader must
    // agree with it on valid and invalid forms alike. A change to one reader has to be made in the
    // other.
    const char* const forms[] = {
        "2026-03-05T10:00:00Z",       "2026-03-05T11:00:00+01:00",
        "2026-03-05T05:30:00-04:30",  "2024-02-29T23:59:59Z",
        "2026-12-31T23:30:00-01:00",  "2026-03-05T10:00:00.5Z",
        "2026-03-05T10:00:00z",       "2026-03-05 10:00:00Z",
        "2026-03-05T10:00:00",        "2026-03-05T10:00:00+0100",
        "2026-03-05T10:00:00+24:00",  "2026-03-05T10:00:00+01:60",
        "2025-02-29T10:00:00Z",       "2026-13-05T10:00:00Z",
        "2026-03-05T24:00:00Z",       "2026-03-05T10:60:00Z",
        "2026-03-05T10:00:60Z",       "-026-03-05T10:00:00Z",
        "2026-0a-05T10:00:00Z",       "2026-03-05T10:00:00+0a:00",
        "0000-01-01T00:00:00Z",       "0001-01-01T00:30:00+01:00",
        "9999-12-31T23:30:00-01:00",  "9999-12-31T23:59:59Z",
        "2026-03-05T10:00:00Ü",       "",
        "2026-03-05T10:00:00+01:00Z",
    };
    for (const char* form : forms) {
        const auto text = Dates::parseIsoTimestamp(QString::fromUtf8(form));
        const auto bytes = Dates::parseIsoTimestampUtf8(form);
        // Must stop the test on a mismatch, because both results are dereferenced below.
        ASSERT_EQ(bytes.has_value(), text.has_value()) << form;
        if (!text) continue;
        // The instant alone would not do: 11:00 at +01:00 and 10:00 UTC are the same moment but
        // differ in zone and in how they print.
        EXPECT_EQ(bytes->toMSecsSinceEpoch(), text->toMSecsSinceEpoch()) << form;
        EXPECT_EQ(bytes->timeSpec(), text->timeSpec()) << form;
        EXPECT_EQ(bytes->timeZone(), text->timeZone()) << form;
        EXPECT_EQ(bytes->toString(Qt::ISODateWithMs), text->toString(Qt::ISODateWithMs)) << form;
    }
}
