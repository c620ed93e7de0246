/*
 * Checks how the store gets from a parcel's articles to a postage product: which products its
 * destination allows, its weight and thickness, the packaging, the recommendation, and the order
 * in which hand choice, learned rule and service preset override it. The tests write products,
 * packagings and article data straight into a store through the access class, then compare short
 * names and German texts. Most cases sit in tables whose first field labels the row in a failure.
 * The last test checks the number formatting on its own.
 */
#include "QueueFixture.h"
#include "store/PostageText.h"

#include <QLocale>
#include <clocale>
#include <functional>
#include <gtest/gtest.h>

using namespace queuetest;
using Access = QueueTestAccess;

namespace {

QStringList names(const QList<ShippingProduct>& products) {
    QStringList result;
    for (const ShippingProduct& p : products)
        result.append(p.shortName());
    return result;
}

// Turns a missing product into "-", so that a table row can expect "no product" in the same string
// column as a name.
QString nameOf(const std::optional<ShippingProduct>& product) {
    return product ? product->shortName() : QStringLiteral("-");
}

// The order matters: tests take products by index and cut off the first five as the domestic ones.
// Rules, presets and choices name a product by a key ending in its id, so "1:12" is the Großbrief.
// The two international names differ in case on purpose, and both must be recognised.
const QList<ShippingProduct>& letterProducts() {
    static const QList<ShippingProduct> list{
        product(10, QStringLiteral("Standardbrief - 20g - 0,95€")),
        product(11, QStringLiteral("Kompaktbrief - 50g - 1,10€")),
        product(12, QStringLiteral("Großbrief - 500g - 1,80€")),
        product(13, QStringLiteral("Maxibrief - 1000g - 2,75€")),
        product(14, QStringLiteral("Päckchen - 2kg - 4,19€")),
        product(20, QStringLiteral("Standardbrief International - 20g - 1,10€")),
        product(21, QStringLiteral("Großbrief INTERNATIONAL - 500g - 3,70€")),
    };
    return list;
}

// The id equals the name, so a remembered packaging can be given by its name. Weight limit, sides,
// thickness and postage floor stay unset until a test fills them in.
Packaging box(const QString& name, double grams) {
    Packaging p;
    p.id = name;
    p.name = name;
    p.grams = grams;
    return p;
}

// The reference points into what t makes, so t has to be declared before it: members are
// initialised in that order. Packagings start empty, so weights are those of the content alone
// unless a test adds one.
struct Postage {
    TempStore t;
    Store& s;
    explicit Postage(const QStringList& arguments = {}) : s(t.make(arguments)) {
        Access::products(s) = letterProducts();
        Access::packagings(s).clear();
    }
};

} // namespace

TEST(Postage, CandidatesByDestination) {
    Postage p;
    const QStringList domestic{"Standardbrief", "Kompaktbrief", "Großbrief", "Maxibrief",
                               "Päckchen"};
    const QStringList international{"Standardbrief International", "Großbrief INTERNATIONAL"};
    struct Case {
        QString country;
        QStringList expected;
    };
    // An empty country counts as domestic, while the comparison with "DE" is case-sensitive: "de"
    // is treated as abroad.
    const QList<Case> cases{
        {"DE", domestic}, {"", domestic}, {"de", international}, {"AT", international}};
    for (const Case& c : cases) {
        Order o = order(1);
        o.country = c.country;
        EXPECT_EQ(names(p.s.candidates(o)), c.expected) << c.country.toStdString();
    }
    // Without any international product a parcel abroad may take every product.
    Access::products(p.s) = letterProducts().mid(0, 5);
    Order abroad = order(1);
    abroad.country = QStringLiteral("AT");
    EXPECT_EQ(names(p.s.candidates(abroad)), domestic);
}

TEST(Postage, ContentWeightHeightAndThickness) {
    Postage p;
    Store& s = p.s;
    // A has both figures, Z a known weight of 0 g but no height, H a height but no weight. A
    // missing value and a zero must not be mixed up.
    Access::itemData(s) = {
        {"A", ItemData{40.0, 0.4}},
        {"Z", ItemData{0.0, std::nullopt}},
        {"H", ItemData{std::nullopt, 0.7}},
    };
    Access::heights(s) = {{77, 0.2}};

    struct Case {
        const char* what;
        Order parcel;
        std::optional<double> grams;
    };
    // The parcel's own weight of 30 g beats the article's 999 g. An article weight of 0 g from the
    // service counts as missing, so two of A give 2 × 40 = 80 g, but the seller's 0 g for Z is a
    // real value. In the fourth row 2 × 15 + 0 = 30 g. One article without any weight makes the
    // whole sum unknown.
    const QList<Case> cases{
        {"the service's weight wins", parcel(1, {item("A", 1, 999)}, 30.0), 30.0},
        {"service 0 g takes the seller's", parcel(2, {item("A", 2, 0.0)}), 80.0},
        {"a seller's 0 g is known", parcel(3, {item("Z", 3)}), 0.0},
        {"the service's article weight", parcel(4, {item("A", 2, 15.0), item("Z")}), 30.0},
        {"one unknown article", parcel(5, {item("A"), item("unknown")}), std::nullopt},
        {"no articles", parcel(6, {}), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.contentGrams(c.parcel), c.grams) << c.what;

    // The service's height comes first, then the seller's; demo heights only in demo mode.
    EXPECT_EQ(s.heightCm(item("A", 1, {}, 77)), 0.2);
    EXPECT_EQ(s.heightCm(item("A", 1, {}, 78)), 0.4);
    EXPECT_EQ(s.heightCm(item("NB-A6-OCK")), std::nullopt);
    Postage demo({QStringLiteral("--demo")});
    EXPECT_EQ(demo.s.heightCm(item("NB-A6-OCK")), 1.2);

    Packaging thick = box("Karton", 50);
    thick.thicknessCm = 1.0;
    Access::packagings(s) = {thick};
    // 2 × 0.4 for A, 0.7 for H and 1.0 for the packaging make 2.5 cm.
    EXPECT_DOUBLE_EQ(*s.thicknessCm(parcel(7, {item("A", 2), item("H")})), 2.5);
    // One unknown height hides the whole thickness, the packaging's included.
    EXPECT_EQ(s.thicknessCm(parcel(8, {item("A"), item("Z")})), std::nullopt);
    // A parcel without articles has no thickness, although the packaging's own 1.0 cm is known.
    EXPECT_EQ(s.thicknessCm(parcel(9, {})), std::nullopt);
}

TEST(Postage, PackagingAndWeightLine) {
    Postage p;
    Store& s = p.s;
    Packaging small = box("C6", 10);
    // Only this packaging has a limit. 12.5 g of content fits under 50 g and takes it although the
    // other stands first in the list; 200 g does not and is left with the box without a limit.
    small.upToGrams = 50;
    Packaging large = box("Karton", 120.5);
    Access::packagings(s) = {large, small};

    const Order light = parcel(1, {item("A", 1, 12.5)});
    EXPECT_EQ(s.packaging(light)->name, QStringLiteral("C6"));
    // Halves away from zero, and the plain sum rather than the postage weight.
    EXPECT_EQ(s.weightText(light), QStringLiteral("13 g Inhalt + 10 g C6 = 23 g"));

    const Order heavy = parcel(2, {item("A", 1, 200)});
    EXPECT_EQ(s.weightText(heavy), QStringLiteral("200 g Inhalt + 121 g Karton = 321 g"));

    // The remembered packaging for these articles wins; one that is gone does not count.
    Access::envelopes(s) = {{light.ruleKey, QStringLiteral("Karton")}};
    EXPECT_EQ(s.packaging(light)->name, QStringLiteral("Karton"));
    // No packaging has this id, so the choice falls back to the one by weight.
    Access::envelopes(s) = {{light.ruleKey, QStringLiteral("weg")}};
    EXPECT_EQ(s.packaging(light)->name, QStringLiteral("C6"));

    Access::packagings(s).clear();
    // Without a packaging the line shows the content alone and names its source; with the weight
    // unknown as well there is no line at all.
    EXPECT_EQ(s.weightText(light), QStringLiteral("13 g laut Billbee"));
    EXPECT_EQ(s.weightText(parcel(3, {item("unknown")})), std::nullopt);
}

TEST(Postage, RecommendationBySmallestWeightClassThenPrice) {
    struct Case {
        const char* what;
        QList<ShippingProduct> products;
        Order parcel;
        QString expected;
    };
    // Weight class and price have no argument of their own, so the name has to carry both.
    const auto tie = [](qint64 id, const char* name) {
        return product(id, QString::fromUtf8(name));
    };
    // A weight limit includes its own value: 20 g still goes as a Standardbrief, 21 g needs the 50
    // g class. 5000 g is above the largest limit, 2 kg, and yields nothing, as does an unknown
    // weight. Within one class the price decides, and a product without a price comes last, even
    // behind 9,80€. At equal prices the list order decides, so reordering the products can change
    // the recommendation.
    const QList<Case> cases{
        {"smallest class", letterProducts(), parcel(1, {item("A", 1, 15)}), "Standardbrief"},
        {"exactly at the limit", letterProducts(), parcel(2, {item("A", 1, 20)}), "Standardbrief"},
        {"one gram over", letterProducts(), parcel(3, {item("A", 1, 21)}), "Kompaktbrief"},
        {"unknown weight", letterProducts(), parcel(4, {item("unknown")}), "-"},
        {"too heavy for all", letterProducts(), parcel(5, {item("A", 1, 5000)}), "-"},
        {"equal class and price: the earlier",
         {tie(1, "Brief A - 500g - 1,80€"), tie(2, "Brief B - 500g - 1,80€")},
         parcel(6, {item("A", 1, 100)}),
         "Brief A"},
        {"equal class: the cheaper",
         {tie(1, "Brief A - 500g - 1,90€"), tie(2, "Brief B - 500g - 1,80€")},
         parcel(7, {item("A", 1, 100)}),
         "Brief B"},
        {"without a price loses to any price",
         {tie(1, "Brief A - 500g"), tie(2, "Brief B - 500g - 9,80€")},
         parcel(8, {item("A", 1, 100)}),
         "Brief B"},
        {"no weight limit: never recommended",
         {tie(1, "Warenpost")},
         parcel(9, {item("A", 1, 100)}),
         "-"},
    };
    for (const Case& c : cases) {
        Postage p;
        Access::products(p.s) = c.products;
        EXPECT_EQ(nameOf(p.s.recommended(c.parcel)), c.expected) << c.what;
    }

    // A floor of 500 g: 100 g content and 10 g packaging count as 500 g.
    Postage p;
    Packaging floor = box("Polster", 10);
    floor.minPortoGrams = 500;
    Access::packagings(p.s) = {floor};
    EXPECT_EQ(nameOf(p.s.recommended(parcel(1, {item("A", 1, 100)}))), "Großbrief");
    // The parcel still weighs 110 g, but a floor of 501 g is just past the Großbrief's 500 g and
    // moves it to the 1000 g class.
    Access::packagings(p.s)[0].minPortoGrams = 501;
    EXPECT_EQ(nameOf(p.s.recommended(parcel(1, {item("A", 1, 100)}))), "Maxibrief");

    // Too thick for the two small letters.
    Access::packagings(p.s).clear();
    // By its 15 g alone this article would go as a Standardbrief; only the thickness of 1.5 cm
    // pushes it up to the Großbrief.
    Access::itemData(p.s) = {{"T", ItemData{15.0, 1.5}}};
    EXPECT_EQ(nameOf(p.s.recommended(parcel(2, {item("T")}))), "Großbrief");
}

// The learned rule, then the service's preset when the parcel fits it, then the
// recommendation; the note tells which.
TEST(Postage, PresetOrderAndItsNote) {
    Postage p;
    Store& s = p.s;
    // Both weigh 15 g, so only the thickness tells them apart: 0.8 cm is too much for a
    // Standardbrief but not for a Kompaktbrief. A is left out here, which gives the parcels with A
    // a weight but no thickness.
    Access::itemData(s) = {{"flat", ItemData{15.0, 0.2}}, {"thick", ItemData{15.0, 0.8}}};

    struct Case {
        const char* what;
        Order parcel;
        QMap<QString, QString> rules;
        std::optional<QString> billbee;
        QString product;
        QString note;
    };
    const Order flat = parcel(1, {item("flat")});
    const Order heavy = parcel(2, {item("A", 1, 1500)});
    const Order thick = parcel(3, {item("thick")});
    const Order noHeight = parcel(4, {item("A", 1, 15)});
    const Order noWeight = parcel(5, {item("nothing")});
    // A learned product is taken even for 1500 g on a 20 g letter, but it must be a candidate for
    // the destination: "1:20" is international and is passed over. A service preset has to be a
    // candidate too and is dropped when the weight or thickness is known to exceed it, as with
    // 1500 g against 500 g. An unknown weight cannot rule it out, so it stays. The
    // recommendation's note asks the seller to check the thickness when that is unknown.
    const QList<Case> cases{
        {"learned, without a weight test",
         heavy,
         {{heavy.ruleKey, "1:10"}},
         "1:12",
         "Standardbrief",
         "zuletzt für diese Artikel gedruckt"},
        {"learned product no candidate",
         flat,
         {{flat.ruleKey, "1:20"}},
         std::nullopt,
         "Standardbrief",
         "Vorschlag nach Gewicht und Dicke"},
        {"service preset that fits", flat, {}, "1:12", "Großbrief", "Vorgabe aus Billbee"},
        {"service preset too heavy",
         heavy,
         {},
         "1:12",
         "Päckchen",
         "Vorschlag nach Gewicht – Dicke selbst prüfen"},
        {"service preset too thick",
         thick,
         {},
         "1:10",
         "Kompaktbrief",
         "Vorschlag nach Gewicht und Dicke"},
        {"service preset, weight unknown",
         noWeight,
         {},
         "1:11",
         "Kompaktbrief",
         "Vorgabe aus Billbee"},
        {"service preset no candidate",
         flat,
         {},
         "1:20",
         "Standardbrief",
         "Vorschlag nach Gewicht und Dicke"},
        {"thickness unknown",
         noHeight,
         {},
         std::nullopt,
         "Standardbrief",
         "Vorschlag nach Gewicht – Dicke selbst prüfen"},
        {"nothing known", noWeight, {}, std::nullopt, "-", ""},
    };
    for (const Case& c : cases) {
        // The rows share one store, so each replaces the rules of the row before. The preset goes
        // into a copy of the parcel, since several rows use the same one with different presets.
        s.setRules(c.rules);
        Order o = c.parcel;
        o.billbeePreset = c.billbee;
        EXPECT_EQ(nameOf(s.selectedProduct(o)), c.product) << c.what;
        EXPECT_EQ(s.presetNote(o), c.note) << c.what;
    }
}

TEST(Postage, HandChoiceIsLookedUpAmongAllProducts) {
    Postage p;
    Store& s = p.s;
    const Order o = parcel(1, {item("A", 1, 15)});
    // "1:21" is international and no candidate for this domestic parcel, yet a choice made by hand
    // is accepted. The note stays empty because it only explains products picked automatically.
    s.setChosen({{1, QStringLiteral("1:21")}});
    EXPECT_EQ(nameOf(s.selectedProduct(o)), "Großbrief INTERNATIONAL");
    EXPECT_EQ(s.presetNote(o), QString());
    // A product that disappeared leaves the parcel without one; no preset steps in.
    s.setChosen({{1, QStringLiteral("1:99")}});
    EXPECT_EQ(s.selectedProduct(o), std::nullopt);
    EXPECT_EQ(s.presetNote(o), QString());
}

TEST(Postage, ShortlistTakesKeysFromEveryRule) {
    Postage p;
    Store& s = p.s;
    const Order o = parcel(1, {item("A", 1, 15)});
    // Another combination's rule names the Päckchen; this parcel is recommended a letter.
    s.setRules({{QStringLiteral("1xOTHER"), QStringLiteral("1:14")}});
    Store::Shortlist list = s.shortlist(o);
    // The top part joins the recommendation with the products named by rules, in the order of the
    // product list and not by where they came from. The other candidates follow in the rest.
    EXPECT_EQ(names(list.top), (QStringList{"Standardbrief", "Päckchen"}));
    EXPECT_EQ(names(list.rest), (QStringList{"Kompaktbrief", "Großbrief", "Maxibrief"}));

    // The hand choice joins the top part.
    s.setChosen({{1, QStringLiteral("1:12")}});
    // The Großbrief lands between the two others, again by its place in the product list.
    EXPECT_EQ(names(s.shortlist(o).top), (QStringList{"Standardbrief", "Großbrief", "Päckchen"}));

    // Nothing to put on top: everything is.
    s.setRules({});
    s.setChosen({});
    // With the weight unknown there is no recommendation either, so all five domestic candidates
    // go on top and the rest is empty.
    list = s.shortlist(parcel(2, {item("unknown")}));
    EXPECT_EQ(list.top.size(), 5);
    EXPECT_TRUE(list.rest.isEmpty());
}

TEST(Postage, SizeProblemMessages) {
    Postage p;
    Store& s = p.s;
    const ShippingProduct standard = letterProducts()[0];
    const ShippingProduct compact = letterProducts()[1];
    Access::itemData(s) = {{"T", ItemData{15.0, 0.8}}, {"F", ItemData{15.0, 0.2}}};
    // The thickness stays unset and adds nothing, so the 0.8 cm in the messages is the article's
    // alone. Length and width are set with the shorter side first, so a plain length-to-length
    // comparison would give a different result.
    Packaging carton = box("Karton", 0);
    carton.lengthCm = 16.2;
    carton.widthCm = 22.9;
    Access::packagings(s) = {carton};
    const Order thick = parcel(1, {item("T")});
    const Order flat = parcel(2, {item("F")});

    EXPECT_EQ(s.sizeProblem(standard, thick),
              QStringLiteral("Standardbrief nur bis 0,5 cm dick – die Sendung ist 0,8 cm."));
    // The longer side against the length limit, the shorter one against the width.
    EXPECT_EQ(s.sizeProblem(compact, flat),
              QStringLiteral("Karton (22,9 cm × 16,2 cm) ist größer als ein Kompaktbrief "
                             "(23,5 cm × 12,5 cm)."));
    EXPECT_EQ(s.sizeProblem(letterProducts()[2], flat), std::nullopt);  // Großbrief: fits
    EXPECT_EQ(s.sizeProblem(letterProducts()[4], thick), std::nullopt); // no letter sizes

    // The unit changes only the text: the same limit and thickness read 5 and 8 mm instead of 0,5
    // and 0,8 cm.
    p.t.settings->set(SettingsKeys::lengthUnit, QStringLiteral("mm"));
    EXPECT_EQ(s.sizeProblem(standard, thick),
              QStringLiteral("Standardbrief nur bis 5 mm dick – die Sendung ist 8 mm."));

    // A packaging without width never yields a size problem.
    Access::packagings(s)[0].widthCm.reset();
    // The same product and parcel were refused above; with one side unknown there is nothing to
    // compare.
    EXPECT_EQ(s.sizeProblem(compact, flat), std::nullopt);
}

TEST(Postage, DigitKeysPickFromTheTopPart) {
    Postage p;
    Store& s = p.s;
    QList<ShippingProduct> nine;
    // The names carry neither weight class nor price, so none of these products can be recommended
    // and the top part is not narrowed.
    for (qint64 n = 1; n <= 9; ++n)
        nine.append(product(n, QStringLiteral("Sorte %1").arg(n)));
    Access::products(s) = nine;
    // No weight, no rule, no preset: all nine are on top.
    s.setOrders({parcel(5, {item("unknown")})});
    s.setSelection(5);

    // The index counts from zero, so 8 picks the ninth product, whose key is "1:9".
    s.pickShortlist(8);
    EXPECT_EQ(s.chosen().value(5), QStringLiteral("1:9"));

    struct Guard {
        const char* what;
        std::function<void()> set;
        std::function<void()> unset;
        int index;
    };
    // Each row sets up one condition that must block the pick, and how to undo it. Apart from the
    // first two, the rows use index 0, which would be valid without the condition. In the first
    // row removing one product leaves eight, so index 8 is just past the end.
    const QList<Guard> guards{
        {"index past the top part", [&] { Access::products(s).removeLast(); },
         [&] { Access::products(s) = nine; }, 8},
        {"negative index", [] {}, [] {}, -1},
        {"printed", [&] { Access::printed(s) = {5}; }, [&] { Access::printed(s).clear(); }, 0},
        {"printing", [&] { Access::isPrinting(s) = true; }, [&] { Access::isPrinting(s) = false; },
         0},
        {"editing", [&] { s.setEditing(true); }, [&] { s.setEditing(false); }, 0},
        {"another page", [&] { s.setPage(Store::Page::history); },
         [&] { s.setPage(Store::Page::orders); }, 0},
        {"no current parcel", [&] { s.setSelection(77); }, [&] { s.setSelection(5); }, 0},
    };
    for (const Guard& g : guards) {
        // The choice is emptied before each attempt, the first of which would otherwise still find
        // "1:9" from above; an empty map afterwards shows that the pick was refused.
        s.setChosen({});
        g.set();
        s.pickShortlist(g.index);
        EXPECT_TRUE(s.chosen().isEmpty()) << g.what;
        g.unset();
    }
    // With every condition undone the same call works again, so the refusals came from the
    // conditions and not from state left behind.
    s.pickShortlist(0);
    EXPECT_EQ(s.chosen().value(5), QStringLiteral("1:1"));
}

// German decimal comma whatever the process locale, halves away from zero.
TEST(Postage, FiguresForTheSeller) {
    // A default-constructed QLocale holds the current default, which is put back at the end
    // because it applies to the whole process.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The call returns null where the system lacks this locale. The test then goes on without it,
    // as the expected texts are the same either way.
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    struct Case {
        double cm;
        const char* unit;
        const char* text;
    };
    // Trailing zeros are dropped, so 2.0 reads "2 cm". 0.125 is exact in binary and thus a true
    // half, which goes up to 0,13. In millimetres the value is multiplied by ten: 35.3 becomes
    // 353. Very large values switch to exponent form with six significant digits, still with a
    // comma.
    const QList<Case> lengths{
        {0.5, "cm", "0,5 cm"},    {0.5, "mm", "5 mm"},
        {22.9, "cm", "22,9 cm"},  {2.0, "cm", "2 cm"},
        {0.125, "cm", "0,13 cm"}, {35.3, "mm", "353 mm"},
        {0.0, "cm", "0 cm"},      {1234567, "cm", "1,23457e+06 cm"},
    };
    for (const Case& c : lengths)
        EXPECT_EQ(PostageText::length(c.cm, QString::fromLatin1(c.unit)), QString::fromUtf8(c.text))
            << c.cm << c.unit;
    EXPECT_EQ(PostageText::grams(2.5), QStringLiteral("3 g"));
    // Rounding halves to the even number would give 2 and -2 for these two; away from zero they
    // become 3 and -3.
    EXPECT_EQ(PostageText::grams(-2.5), QStringLiteral("-3 g"));
    EXPECT_EQ(PostageText::grams(0.4), QStringLiteral("0 g"));
    // No thousands separator appears, although the German default locale set above would write
    // 1.235.
    EXPECT_EQ(PostageText::grams(1234.5), QStringLiteral("1235 g"));
    if (german) std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(before);
}
