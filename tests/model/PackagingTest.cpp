/*
 * Pins down how packagings are suggested, weighed, stored as JSON and checked for range, together
 * with the smaller JSON form of ItemData and the unit setting. Two helpers build short lists and
 * turn a suggestion into a string, while the built-in envelopes supply data for weight, choice and
 * round trip. Reading comes in two strengths: decodeList throws if one entry is bad, whereas
 * decodeUsable keeps the good entries and lists the others.
 */
#include "model/Models.h"

#include <QSettings>
#include <QStandardPaths>
#include <QUuid>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

Packaging packaging(const char* name, std::optional<double> upTo) {
    Packaging p;
    p.id = p.name = QString::fromLatin1(name);
    p.grams = 5;
    p.upToGrams = upTo;
    return p;
}

QString suggestedName(std::optional<double> content, const QList<Packaging>& list) {
    const auto p = Packaging::suggested(content, list);
    return p ? p->name : QStringLiteral("-");
}

} // namespace

TEST(PackagingTest, PostageWeightWithFloor) {
    const auto& legacy = Packaging::legacyEnvelopes();
    // The indexes below need three entries, so any other count ends the test here.
    ASSERT_EQ(legacy.size(), 3);
    EXPECT_EQ(legacy[0].portoGrams(43), 53);
    // With the envelope's own weight simply added, 59 for 30 g means 29 g of envelope. 20 g would
    // then come to 49, so the 51 is the minimum taking over.
    EXPECT_EQ(legacy[2].portoGrams(20), 51);
    EXPECT_EQ(legacy[2].portoGrams(30), 59);
}

TEST(PackagingTest, Suggestion) {
    const auto& legacy = Packaging::legacyEnvelopes();
    EXPECT_EQ(suggestedName(43, legacy), QStringLiteral("C6"));
    // A limit includes its own figure: 50 g still goes into C6 and 100 g into B6.
    EXPECT_EQ(suggestedName(50, legacy), QStringLiteral("C6"));
    EXPECT_EQ(suggestedName(100, legacy), QStringLiteral("B6"));
    EXPECT_EQ(suggestedName(200, legacy), QStringLiteral("A5"));
    EXPECT_EQ(suggestedName(std::nullopt, legacy), QStringLiteral("C6"));
    EXPECT_EQ(suggestedName(10, {}), QStringLiteral("-"));
    EXPECT_EQ(suggestedName(300, {packaging("S", 100), packaging("M", 200)}), QStringLiteral("-"));
    // Entries without a limit take what the limited ones cannot, the first of them in list order.
    EXPECT_EQ(suggestedName(300, {packaging("Karton", std::nullopt),
                                  packaging("Tüte", std::nullopt), packaging("S", 100)}),
              QStringLiteral("Karton"));
    // The tightest limit that fits wins wherever it stands: 60 beats both 100s and the unlimited
    // entry listed ahead of it. Between equal limits, as in the next check, the earlier entry
    // wins.
    EXPECT_EQ(suggestedName(50, {packaging("Karton", std::nullopt), packaging("Erster", 100),
                                 packaging("Zweiter", 100), packaging("Klein", 60)}),
              QStringLiteral("Klein"));
    EXPECT_EQ(suggestedName(80, {packaging("Karton", std::nullopt), packaging("Erster", 100),
                                 packaging("Zweiter", 100)}),
              QStringLiteral("Erster"));
}

TEST(PackagingTest, JsonFormLeavesAbsentValuesOut) {
    Packaging p = packaging("Karton", std::nullopt);
    p.id = QStringLiteral("6F1C2D3E-0000-4000-8000-00000000000A");
    p.grams = 120.5;
    p.thicknessCm = 0.4;
    const QByteArray json = Packaging::encodeList({p, Packaging::legacyEnvelopes()[0]});
    EXPECT_FALSE(json.contains("upToGrams\":null"));
    // The one occurrence belongs to the built-in envelope, which has a limit; p has none and
    // writes no key.
    EXPECT_EQ(json.count("upToGrams"), 1);
    const QList<Packaging> back = Packaging::decodeList(json);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0], p);
    EXPECT_EQ(back[1], Packaging::legacyEnvelopes()[0]);

    const auto read = [](const char* text) {
        return Packaging::fromJson(Json::parse(QByteArray(text)));
    };
    // A null counts as absent, an unknown key is passed over and a whole number reads as a double.
    const Packaging plain =
        read(R"({"id":"x","name":"X","grams":3,"upToGrams":null,"extra":true})");
    EXPECT_EQ(plain.grams, 3.0);
    EXPECT_FALSE(plain.upToGrams || plain.lengthCm || plain.widthCm || plain.thicknessCm ||
                 plain.minPortoGrams);
    // In turn: the required weight missing, a weight given as text, a numeric id, and an optional
    // width given as text. Optional means a key may be left out, not that its type is free.
    for (const char* bad :
         {R"({"id":"x","name":"X"})", R"({"id":"x","name":"X","grams":"3"})",
          R"({"id":1,"name":"X","grams":3})", R"({"id":"x","name":"X","grams":3,"widthCm":"2"})"})
        EXPECT_THROW(read(bad), DecodingError) << bad;
    EXPECT_THROW(Packaging::decodeList(R"([{"id":"x","name":"X","grams":3},{}])"), DecodingError);
}

TEST(PackagingTest, AnEntryThatIsNoJsonSpoilsOnlyItself) {
    // A NaN typed into the settings file by hand: the text is no JSON as a whole, yet the
    // other entries read, in their order, and the spoilt one is named by its place.
    const Packaging::UsableList read = Packaging::decodeUsable(
        R"([{"id":"C6","name":"C6, klein","grams":10,"upToGrams":50},
            {"id":"N","name":"[Kaputt]","grams":NaN},
            {"id":"B6","name":"B6 \"gro\u00DF\"","grams":10}])");
    QStringList names;
    for (const Packaging& p : read.usable)
        names << p.name;
    EXPECT_EQ(names, (QStringList{"C6, klein", "B6 \"groß\""}));
    // Places count from 1, so the entry at index 1 is reported as 2.
    EXPECT_EQ(read.dropped, QStringList{"Eintrag 2 (unlesbar)"});
    // Text that is no array at all still fails as a whole.
    for (const char* bad : {R"({"id":"C6","grams":NaN})", "[{\"id\":1", "[1]]"})
        EXPECT_THROW(Packaging::decodeUsable(bad), DecodingError) << bad;
}

// The one rule of each figure, at its edges: what the windows take and the readers keep.
TEST(PackagingTest, EachFigureHasOneRuleFromTheSmallestToTheLargest) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // nextafter gives the closest double on either side, so an edge is tested without any
    // tolerance.
    const auto below = [](double v) { return std::nextafter(v, -1e9); };
    const auto above = [](double v) { return std::nextafter(v, 1e9); };
    const struct {
        const char* rule;
        bool (*takes)(double);
        double least;
        double most;
        // Whether 0 is taken although it lies under the least figure. Packaging weight alone
        // allows that, and even there the values between 0 and minGrams are refused.
        bool zero;
    } rules[] = {
        {"packaging weight", &Packaging::isWeight, Packaging::minGrams, Packaging::maxGrams, true},
        {"packaging length", &Packaging::isLength, Packaging::minCm, Packaging::maxCm, false},
        {"article weight", &ItemData::isGrams, Packaging::minGrams, Packaging::maxGrams, false},
        {"article height", &ItemData::isHeightCm, Packaging::minCm, Packaging::maxCm, false},
    };
    for (const auto& r : rules) {
        SCOPED_TRACE(r.rule);
        EXPECT_TRUE(r.takes(r.least));
        EXPECT_TRUE(r.takes(r.most));
        EXPECT_FALSE(r.takes(below(r.least)));
        EXPECT_FALSE(r.takes(above(r.most)));
        EXPECT_EQ(r.takes(0), r.zero);
        // 1e-300 catches a rule that only asks for more than zero. NaN catches one that only
        // refuses values below or above the range, since both comparisons are false for it.
        for (const double absurd : {1e-300, -1.0, -r.most, 1e300, inf, -inf, nan})
            EXPECT_FALSE(r.takes(absurd)) << absurd;
    }
    EXPECT_TRUE((ItemData{Packaging::minGrams, Packaging::maxCm}).isUsable());
    EXPECT_FALSE((ItemData{1e-300, std::nullopt}).isUsable());
    EXPECT_FALSE((ItemData{std::nullopt, 600}).isUsable());
}

// A name is the seller's text: a packaging without one, as the pane stores it at once when
// one is added, reads again.
TEST(PackagingTest, APackagingWithoutANameIsKept) {
    Packaging unnamed;
    unnamed.id = Packaging::freshId();
    const Packaging::UsableList read =
        Packaging::decodeUsable(Packaging::encodeList({Packaging::legacyEnvelopes()[0], unnamed}));
    EXPECT_EQ(read.usable, (QList<Packaging>{Packaging::legacyEnvelopes()[0], unnamed}));
    EXPECT_TRUE(read.dropped.isEmpty());
}

// 36 characters means the UUID stands without the braces that Qt's plain toString adds; Qt would
// also write its letters in lower case.
TEST(PackagingTest, FreshIdsAreUpperCaseUuids) {
    const QString id = Packaging::freshId();
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_FALSE(QUuid::fromString(id).isNull());
    EXPECT_NE(id, Packaging::freshId());
}

TEST(ItemDataTest, JsonForm) {
    EXPECT_EQ(ItemData{}.toJson().toJson(), QByteArray("{}"));
    EXPECT_EQ((ItemData{12.5, std::nullopt}.toJson().toJson()), QByteArray("{\"grams\":12.5}"));
    EXPECT_EQ(ItemData::fromJson(Json::parse("{\"heightCm\":1,\"grams\":null}")),
              (ItemData{std::nullopt, 1.0}));
    EXPECT_EQ(ItemData::fromJson(Json::parse("{}")), ItemData{});
    EXPECT_THROW(ItemData::fromJson(Json::parse("{\"grams\":\"1\"}")), DecodingError);
}

TEST(LengthTest, UnitSetting) {
    // The match is exact: other case, a leading blank, a longer word or nothing at all falls back
    // to cm.
    for (const char* value : {"", "cm", "MM", "Millimeter", " mm"})
        EXPECT_EQ(Length::unit(QString::fromLatin1(value)), QStringLiteral("cm")) << value;
    EXPECT_EQ(Length::unit(QStringLiteral("mm")), QStringLiteral("mm"));
}
