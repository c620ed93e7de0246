#include "model/Models.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>

namespace {

bool parses(const QByteArray& text) {
    try {
        Json::parse(text);
        return true;
    } catch (const DecodingError&) {
        return false;
    }
}

} // namespace

TEST(JsonReader, RejectsEverythingBeyondRfc8259) {
    const char* rejected[] = {
        R"({"a":1,})",        // trailing comma in an object
        "[1,2,]",             // trailing comma in an array
        R"({"a":1 /* c */})", // comment
        "[1] // c",           // line comment
        "[NaN]",
        "[Infinity]",
        "[-Infinity]",
        "[01]", // leading zero
        "[1.]",
        "[.5]",
        "[+1]",
        "[1e]",
        "[0x10]",
        "['a']",              // single quotes
        "{a:1}",              // unquoted key
        "[\"a\tb\"]",         // raw control character in a text
        R"(["\x"])",          // unknown escape
        R"(["\ud800"])",      // lone high surrogate
        R"(["\udc00x"])",     // lone low surrogate
        "[\"\xC3\"]",         // truncated UTF-8
        "[\"\xC0\xAF\"]",     // overlong UTF-8
        "[\"\xED\xA0\x80\"]", // encoded surrogate
        "[1] [2]",            // two documents
        "",                   // nothing
        "[1e999]",            // beyond a double
        "[tru]",
    };
    for (const char* text : rejected)
        EXPECT_FALSE(parses(QByteArray(text))) << text;

    const char* accepted[] = {
        "[]",       "{}",   " \t\r\n[1] ", "[-0]",           "[1E+2]",
        "[0.5e-3]", "null", "\"\"",        "\xEF\xBB\xBF{}", R"(["\ud83d\ude00 \u00e4 \/"])"};
    for (const char* text : accepted)
        EXPECT_TRUE(parses(QByteArray(text))) << text;
}

TEST(JsonReader, DeepNestingFailsInsteadOfOverflowing) {
    EXPECT_FALSE(parses(QByteArray(100000, '[')));
    const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    EXPECT_TRUE(parses(nested(512)));
    EXPECT_FALSE(parses(nested(513)));
}

TEST(JsonReader, NumbersKeepTheirKind) {
    const JsonValue v =
        Json::parse(R"([12345678901234567, 2.0, 2e0, 0.1, -9223372036854775808, 1e20])");
    const auto& a = *v.array();
    EXPECT_EQ(a[0].toInteger(), Q_INT64_C(12345678901234567));
    EXPECT_EQ(a[1].toInteger(), 2); // a zero fraction is still a whole number
    EXPECT_EQ(a[2].toInteger(), 2);
    EXPECT_FALSE(a[3].toInteger());
    EXPECT_EQ(a[4].toInteger(), std::numeric_limits<qint64>::min());
    EXPECT_FALSE(a[5].toInteger()); // beyond what a double holds exactly
    EXPECT_EQ(a[5].toDouble(), 1e20);
    EXPECT_FALSE(a[0].string());
}

// RFC 8259 leaves the range to the reader: a number too small for a double reads as zero (of
// its sign), one too large fails the document. A reader replacing this one must keep that.
TEST(JsonReader, NumbersBelowTheSmallestDoubleReadAsZero) {
    const struct {
        const char* text;
        double value;
    } small[] = {{"1e-400", 0.0},
                 {"-1e-400", -0.0},
                 {"0.000001e-320", 0.0},
                 {"123.45e-330", 0.0},
                 {"1e-99999999999999999999", 0.0},
                 {"1e-310", 1e-310}, // below the normal range, still a double
                 {"1000e-326", 1e-323}};
    for (const auto& c : small) {
        const JsonValue v = Json::parse(QByteArray("[") + c.text + "]");
        const auto d = v.array()->at(0).toDouble();
        ASSERT_TRUE(d.has_value()) << c.text;
        EXPECT_EQ(*d, c.value) << c.text;
        EXPECT_EQ(std::signbit(*d), std::signbit(c.value)) << c.text;
    }
    const QByteArray manyDigits = "1" + QByteArray(400, '0') + "e-10"; // 1e390
    for (const QByteArray& large :
         {QByteArray("1e309"), QByteArray("-1e400"), QByteArray("0.001e312"),
          QByteArray("1e99999999999999999999"), manyDigits})
        EXPECT_FALSE(parses("[" + large + "]")) << large.constData();
    // One such number in a field nobody reads does not spoil the answer around it.
    const auto order = BillbeeJson::decode<ApiResult<BBOrder>>(
        R"({"Data":{"BillBeeOrderId":7,"OrderNumber":"A-7","Unbekannt":1e-400}})");
    ASSERT_TRUE(order.data);
    EXPECT_EQ(order.data->orderNumber, "A-7");
}

TEST(JsonReader, NumbersBeyondTheLimitsStillRead) {
    // Integers beyond 64 bits read as doubles (no integer field takes them). A text that looks
    // like such a number stays as is.
    const JsonValue v = Json::parse(R"([123456789012345678901234, -12345678901234567890,
        18446744073709551615, 9223372036854775807, "123456789012345678901234",
        {"k\"123456789012345678901234": 100000000000000000000e2}])");
    const auto& a = *v.array();
    EXPECT_FALSE(a[0].toInteger());
    EXPECT_EQ(a[0].toDouble(), 123456789012345678901234.0);
    EXPECT_EQ(a[1].toDouble(), -12345678901234567890.0);
    EXPECT_FALSE(a[2].toInteger());
    EXPECT_EQ(a[2].toDouble(), 18446744073709551615.0);
    EXPECT_EQ(a[3].toInteger(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(*a[4].string(), QStringLiteral("123456789012345678901234"));
    EXPECT_EQ(a[5].find(u"k\"123456789012345678901234")->toDouble(), 1e22);
    EXPECT_FALSE(parses("[1" + QByteArray(400, '0') + "]"));
}

// A number beyond a double's range fails a whole parse; read member by member, it costs only
// its own member.
TEST(JsonReader, AMemberThatDoesNotReadHidesNoOtherMember) {
    struct Read {
        QStringList keys;
        QStringList withoutValue;
    };
    const auto members = [](const QByteArray& text) {
        Read read;
        EXPECT_TRUE(Json::forEachMember(text, Json::Keys::AsWritten,
                                        [&](const QString& key, const JsonValue* value) {
                                            read.keys << key;
                                            if (!value) read.withoutValue << key;
                                        }));
        return read;
    };
    const Read plain = members(R"({"a":1,"b":{"c":[2]}})");
    EXPECT_EQ(plain.keys, (QStringList{"a", "b"}));
    EXPECT_TRUE(plain.withoutValue.isEmpty());
    // The members are cut apart outside texts and nesting only.
    const Read cut =
        members(R"( {"a,}\"":"x,}{\"]", "b":1e999, "c":{"d":[1,{"e":-1e400}]}, "f":[3]} )");
    EXPECT_EQ(cut.keys, (QStringList{"a,}\"", "b", "c", "f"}));
    EXPECT_EQ(cut.withoutValue, (QStringList{"b", "c"}));
    // Any other member that does not read costs only itself too (a bare NaN, a raw NUL, a
    // value missing); its key comes along when that reads.
    const struct {
        QByteArray text;
        QStringList keys;
        QStringList withoutValue;
    } alone[] = {
        {R"({"a":NaN,"b":"x"})", {"a", "b"}, {"a"}},
        {QByteArray("{\"a\":\"x\",\"b\":\"y\0z\",\"c\":\"w\"}", 27), {"a", "b", "c"}, {"b"}},
        {QByteArray("{\"a\":\"x\",\0\"b\":\"y\"}", 18), {"a", ""}, {""}},
        {R"({"a":1e999,"b":})", {"a", "b"}, {"a", "b"}},
        {R"({"a":"x","b":tru})", {"a", "b"}, {"b"}},
        {R"({"a":"x",})", {"a", ""}, {""}},
    };
    for (const auto& c : alone) {
        SCOPED_TRACE(c.text.toStdString());
        const Read read = members(c.text);
        EXPECT_EQ(read.keys, c.keys);
        EXPECT_EQ(read.withoutValue, c.withoutValue);
    }
    // A text whose brackets do not balance still fails whole; no object is no object.
    for (const char* broken : {R"({"a":1e999} x)", R"({"a":1e999)", R"({"a":"x}", "[1e999]"}) {
        EXPECT_THROW(Json::forEachMember(broken, Json::Keys::AsWritten,
                                         [](const QString&, const JsonValue*) {}),
                     DecodingError)
            << broken;
    }
    EXPECT_FALSE(
        Json::forEachMember("[1]", Json::Keys::AsWritten, [](const QString&, const JsonValue*) {}));
}

TEST(JsonReader, KeysFollowTheServiceRule) {
    const JsonValue v = Json::parse(R"({"BillBeeOrderId":1,"ÄRGER":2,"url":3,"a":[{"Url":4}]})",
                                    Json::Keys::LowerFirstCharacter);
        EXPECT_EQ(v.find(u"billBeeOrderId")->toInteger(), 1);
        EXPECT_EQ(v.find(u"äRGER")->toInteger(), 2);
        EXPECT_EQ(v.find(u"url")->toInteger(), 3);
        EXPECT_EQ(v.find(u"a")->array()->at(0).find(u"url")->toInteger(), 4);
}

TEST(JsonReader, TextsDecodeEscapesAndUtf8) {
        const JsonValue v = Json::parse("[\"Gr\xC3\xB6\xC3\x9F"
                                        "e \\u00e4\\n\\\"\\ud83d\\ude00\"]");
        EXPECT_EQ(*v.array()->at(0).string(), QString::fromUtf8("Größe ä\n\"\xF0\x9F\x98\x80"));
}

TEST(JsonWriter, RoundTripsAndIgnoresTheProcessLocale) {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        const std::string saved = previous ? previous : "C";
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locale de_DE.UTF-8 missing";
        JsonValue object = JsonValue::Object();
        object.insert(QStringLiteral("b"), 0.1);
        object.insert(QStringLiteral("a"), Q_INT64_C(20000000000012103));
        object.insert(QStringLiteral("c"), QStringLiteral("x\"\\\n\x01ä"));
        object.insert(QStringLiteral("d"), 1.5e300);
        const QByteArray compact = object.toJson();
        const QByteArray sorted = object.toJson(JsonValue::Layout::Indented, true);
        std::setlocale(LC_ALL, saved.c_str());

        EXPECT_EQ(compact,
                  QByteArray("{\"b\":0.1,\"a\":20000000000012103,\"c\":\"x\\\"\\\\\\n\\u0001") +
                      "\xC3\xA4" + "\",\"d\":1.5e+300}");
        EXPECT_TRUE(sorted.startsWith("{\n  \"a\" : 20000000000012103,\n  \"b\" : 0.1,"));
        const JsonValue back = Json::parse(sorted);
        EXPECT_EQ(back.find(u"a")->toInteger(), Q_INT64_C(20000000000012103));
        EXPECT_EQ(*back.find(u"c")->string(), QStringLiteral("x\"\\\n\x01ä"));
        EXPECT_EQ(back.find(u"d")->toDouble(), 1.5e300);
}
