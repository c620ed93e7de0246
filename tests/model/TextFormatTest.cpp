/*
 * Checks that numbers and text are formatted, measured, filtered, sorted and searched by fixed
 * rules, whatever locale the process runs in. The number test runs under a German C locale and the
 * sorting test under a Turkish QLocale default; both settings are process-wide and are put back
 * afterwards. The text tests count what a reader sees as one character, so a letter and its
 * combining mark stay together.
 */
#include "model/Models.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace {

// Switches the C locale the way QCoreApplication does from the environment, for one test.
class GermanCLocale {
public:
    GermanCLocale() {
        // A null argument only asks for the current locale. The answer is copied at once because
        // the next setlocale call may overwrite that buffer.
        const char* current = std::setlocale(LC_ALL, nullptr);
        saved = current ? current : "C";
        // setlocale returns null and changes nothing if the locale is not installed; the test has
        // to check active, or it would prove nothing.
        active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    // Also runs when an ASSERT leaves the test early, so later tests do not inherit the comma.
    ~GermanCLocale() { std::setlocale(LC_ALL, saved.c_str()); }
    bool active = false;

private:
    std::string saved;
};

} // namespace

TEST(FormatTest, SameTextInEveryLocale) {
    GermanCLocale german;
    ASSERT_TRUE(german.active) << "locale de_DE.UTF-8 is not installed";
    // g rounds to six significant digits, so 1234567 becomes 1.23457e+06, while shortest keeps all
    // seven. The double nearest 1.005 lies slightly below it, which is why fixed2 gives 1.00 and
    // not 1.01.
    const struct {
        double value;
        const char* g;
        const char* fixed2;
        const char* shortest;
    } cases[] = {
        {2, "2", "2.00", "2"},
        {1.5, "1.5", "1.50", "1.5"},
        {0.1, "0.1", "0.10", "0.1"},
        {1234567, "1.23457e+06", "1234567.00", "1234567"},
        {0.00001, "1e-05", "0.00", "1e-05"},
        {-0.5, "-0.5", "-0.50", "-0.5"},
        {1.005, "1.005", "1.00", "1.005"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format::g(c.value), QLatin1StringView(c.g)) << c.value;
        EXPECT_EQ(Format::fixed2(c.value), QLatin1StringView(c.fixed2)) << c.value;
        EXPECT_EQ(Format::shortest(c.value), QLatin1StringView(c.shortest)) << c.value;
    }
    // Prices show a comma by their own format, whereas the quantities below keep the point even
    // under a comma locale.
    EXPECT_EQ(ShippingProduct(1, 2, QStringLiteral("Brief - 20g - 0,95€"), QString()).detail(),
              QStringLiteral("bis 20 g · 0,95 €"));
    OrderItem half;
    half.qty = 0.5;
    half.title = QStringLiteral("Band");
    EXPECT_EQ(half.line(), QStringLiteral("0.5× Band"));
    EXPECT_EQ(Order::makeRuleKey({half}), QStringLiteral("0.5xBand"));
}

TEST(TextTest, SpacesTabsAndLineBreaks) {
    EXPECT_EQ(Text::trimmedOfSpacesAndTabs(u"\u00A0\u2003\t a b \u3000\t"), QStringLiteral("a b"));
    // Line breaks are not trimmed, and they shield the blanks behind them.
    EXPECT_EQ(Text::trimmedOfSpacesAndTabs(u"\n a \r"), QStringLiteral("\n a \r"));
    EXPECT_EQ(Text::trimmedOfSpacesAndTabs(u" \t "), QString());
}

TEST(TextTest, CharactersAndNumbers) {
    // Eight UTF-16 units but seven characters, as u and its mark count once. Likewise CR LF is one
    // character, and so are the two regional indicators that form a flag.
    EXPECT_EQ(Text::characterCount(u"Mu\u0308nchen"), 7);
    EXPECT_EQ(Text::characterCount(u"a\r\nb"), 3);
    EXPECT_EQ(Text::characterCount(u"\U0001F1E9\U0001F1EA!"), 2);
    // The cut falls after three UTF-16 units, never between a letter and its mark.
    EXPECT_EQ(Text::leadingCharacters(QStringLiteral("e\u0301tude"), 2),
              QStringLiteral("e\u0301t"));
    // Numeric is wider than 0 to 9: an Arabic-Indic three and the fraction one half pass as well.
    EXPECT_TRUE(Text::isAllNumeric(QStringLiteral("\u0663\u00BD12")));
    EXPECT_FALSE(Text::isAllNumeric(QStringLiteral("12a")));
    EXPECT_TRUE(Text::containsNumericCharacter(QStringLiteral("Hof \u2163"))); // roman numeral four
    EXPECT_FALSE(Text::containsNumericCharacter(QStringLiteral("Hof")));
    // The second argument names a character to keep besides letters and numbers.
    EXPECT_EQ(Text::lettersAndNumbers(QStringLiteral("a-b c|1.ß\u0301"), u'|'),
              QStringLiteral("abc|1ß\u0301"));
    // Latin text without combining marks, and a decomposed umlaut that stays whole.
    EXPECT_EQ(Text::lettersAndNumbers(QStringLiteral("Jörg Müller-Łaś, Straße 5\r\n")),
              QStringLiteral("JörgMüllerŁaśStraße5"));
    EXPECT_EQ(Text::lettersAndNumbers(QStringLiteral("Mu\u0308ller")),
              QStringLiteral("Mu\u0308ller"));
}

TEST(TextTest, NaturalOrderComparesDigitRunsByValueAndIgnoresCase) {
    // The machine's locale must not matter.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    QStringList skus{"sku-10", "SKU-2",   "Öl-1",  "Oel-2",  "apfel",
                     "Zange",  "SKU-02b", "sku-2", "Bürste", "Burste"};
    Text::sortNatural(skus);
    // 2 sorts before 10 by value, and 02 equals 2, so only the trailing b puts SKU-02b after
    // sku-2.
    EXPECT_EQ(skus, (QStringList{"apfel", "Burste", "Bürste", "Oel-2", "Öl-1", "SKU-2", "sku-2",
                                 "SKU-02b", "sku-10", "Zange"}));
    // Strictly less, even for SKU-2 and sku-2: ties are broken, so the result does not depend on
    // the input order.
    for (qsizetype i = 0; i + 1 < skus.size(); ++i)
        EXPECT_LT(Text::compareNatural(skus[i], skus[i + 1]), 0)
            << skus[i].toStdString() << " / " << skus[i + 1].toStdString();
    EXPECT_EQ(Text::compareNatural("A-1", "A-1"), 0);
    QLocale::setDefault(before);
}

TEST(TextTest, ContainsIgnoringCase) {
    EXPECT_TRUE(Text::containsIgnoringCase("2xLESEZ-COG|1xWACHS-3", "lesez"));
    // ß folds to ss, so a match can differ in length from the search text.
    EXPECT_TRUE(Text::containsIgnoringCase("Straßenkarte", "STRASSE"));
    EXPECT_TRUE(Text::containsIgnoringCase(QString::fromUtf8("Gru\u0308n"), "GRÜN"));
    EXPECT_TRUE(Text::containsIgnoringCase("egal", ""));
    EXPECT_FALSE(Text::containsIgnoringCase("Wachs", "wachse"));
}
