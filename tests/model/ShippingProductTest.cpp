/*
 * Pins what a shipping product derives from its plain-text name (short name, gram limit, price,
 * maximum dimensions, international flag) and how a product is found by a two-part id key. The
 * first two tests vary only the name, going from whole names to single number patterns. What
 * cannot be read is expected as an empty optional or an empty string, and detail() then leaves
 * that part out. The last two tests turn to key matching, equality and hashing.
 */
#include "model/Models.h"

#include <gtest/gtest.h>

namespace {

ShippingProduct named(const QString& name) {
    return ShippingProduct(1, 12, name, QStringLiteral("Post"));
}

} // namespace

TEST(ShippingProductTest, ValuesReadFromTheName) {
    // The name has no blank before g or €, yet detail() shows both units with one: it is built
    // from the values read, not cut out of the name.
    const ShippingProduct gross = named(QStringLiteral("Großbrief - 500g - 1,80€"));
    EXPECT_EQ(gross.id, QStringLiteral("1:12"));
    EXPECT_EQ(gross.shortName(), QStringLiteral("Großbrief"));
    EXPECT_EQ(gross.maxGrams(), 500);
    EXPECT_EQ(gross.price(), 1.8);
    EXPECT_EQ(gross.maxDims(), (ShippingProduct::Dims{35.3, 25.0, 2.0}));
    EXPECT_FALSE(gross.isInternational());
    EXPECT_EQ(gross.detail(), QStringLiteral("bis 500 g · 1,80 €"));

    const ShippingProduct intl =
        named(QStringLiteral("Standardbrief International - 20g - 1,10 €"));
    EXPECT_TRUE(intl.isInternational());
    EXPECT_EQ(intl.maxGrams(), 20);
    EXPECT_EQ(intl.price(), 1.1);
    EXPECT_EQ(intl.maxDims(), (ShippingProduct::Dims{23.5, 12.5, 0.5}));

    // The suffix becomes part of the short name. Here it costs the dimensions that plain Maxibrief
    // has below, while "Standardbrief International" above keeps its own.
    const ShippingProduct maxi = named(QStringLiteral("Maxibrief INTERNATIONAL - 1000g - 17,00€"));
    EXPECT_EQ(maxi.maxGrams(), 1000);
    EXPECT_FALSE(maxi.maxDims());
    EXPECT_EQ(named(QStringLiteral("Maxibrief - 1000g - 2,75€")).maxDims(),
              (ShippingProduct::Dims{35.3, 25.0, 5.0}));
    EXPECT_EQ(named(QStringLiteral("Kompaktbrief")).maxDims(),
              (ShippingProduct::Dims{23.5, 12.5, 1.0}));
    // The ss spelling is not folded to ß, so the size lookup finds nothing even though the weight
    // is readable.
    EXPECT_FALSE(named(QStringLiteral("Grossbrief - 500g")).maxDims());
    EXPECT_FALSE(
        named(QStringLiteral("Paket - Großbrief")).maxDims()); // only the short name counts

    const ShippingProduct empty = named(QString());
    EXPECT_EQ(empty.shortName(), QString());
    EXPECT_FALSE(empty.maxGrams() || empty.price() || empty.maxDims());
    EXPECT_EQ(empty.detail(), QString());
    // Neither an en dash nor a hyphen without blanks ends the short name, so hyphenated names stay
    // whole.
    EXPECT_EQ(named(QStringLiteral("Paket–Großbrief-x")).shortName(),
              QStringLiteral("Paket–Großbrief-x"));
}

TEST(ShippingProductTest, WeightAndPricePatterns) {
    // Kilograms become whole grams: 1,0004 kg is 1000.4 g and gives 1000. In "1.000g" the digits
    // after the point are read alone, hence 0. The 64-bit limit is 9223372036854775807, so
    // 9223372036854775 kg still fits as ...775000 g and one kilogram more does not. A price needs
    // a comma, two cent digits and the € sign.
    const struct {
        const char16_t* name;
        std::optional<qint64> grams;
        std::optional<double> price;
    } cases[] = {
        {u"Paket 31,5 kg", 31500, std::nullopt}, // a decimal kilogram figure is read as written
        {u"DHL Paket - bis 31,5 kg - 16,49 €", 31500, 16.49},
        {u"Paket 2.25kg", 2250, std::nullopt},
        {u"Paket 1,0004 kg", 1000, std::nullopt},
        {u"Brief 1.000g", 0, std::nullopt}, // gram figures stay whole
        {u"Paket - 2kg - 4,99€", 2000, 4.99},
        {u"Paket 2 KG", std::nullopt, std::nullopt}, // the unit is case-sensitive
        {u"Paket 20gramm, 10 g", 10, std::nullopt},  // a unit running into a word is skipped
        {u"Brief 5g - 1,8€", 5, std::nullopt},       // one cent digit
        {u"Brief 5g - 1.80€", 5, std::nullopt},
        {u"Brief 5g - 1,80 EUR", 5, std::nullopt},
        {u"Brief - 0,85\u00A0€", std::nullopt, 0.85}, // a no-break space is a blank too
        // The grams of this kilogram figure do not fit 64 bits: no limit.
        {u"Fracht 9223372036854776kg", std::nullopt, std::nullopt},
        {u"Fracht 9223372036854775kg", Q_INT64_C(9223372036854775000), std::nullopt},
        {u"Fracht 99999999999999999999g", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const ShippingProduct p = named(QString::fromUtf16(c.name));
        EXPECT_EQ(p.maxGrams(), c.grams) << p.name.toStdString();
        // Compared without tolerance, so 16,49 must give the same double as the literal 16.49.
        EXPECT_EQ(p.price(), c.price) << p.name.toStdString();
    }
    // With only one value known, the dot between weight and price goes too.
    EXPECT_EQ(named(QStringLiteral("Brief - 3,50€")).detail(), QStringLiteral("3,50 €"));
    EXPECT_EQ(named(QStringLiteral("Brief 20g")).detail(), QStringLiteral("bis 20 g"));
    // The result holds captured groups only, without the whole match. The optional (x) took no
    // part and is dropped, so later groups move up and an index need not equal the group number.
    EXPECT_EQ(named(QStringLiteral("a1b2")).match(QStringLiteral("(\\d)(x)?b(\\d)")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // An invalid pattern yields an empty list, just like no match.
    EXPECT_TRUE(named(QStringLiteral("a")).match(QStringLiteral("(")).isEmpty());
}

TEST(ShippingProductTest, MatchingByKeyWithLongAndShortIds) {
    // 26918 and 51706 plus 300000000000000 each give the first entry's long ids. The second entry
    // has the short provider id itself, but its product id merely ends in 51706.
    const QList<ShippingProduct> products{
        ShippingProduct(300000000026918, 300000000051706, QStringLiteral("DHL Paket"),
                        QStringLiteral("DHL")),
        ShippingProduct(26918, 1051706, QStringLiteral("Später"), QStringLiteral("DHL")),
    };
    // Empty parts between colons are skipped, so the last two keys still come down to two numbers.
    for (const char* key :
         {"26918:51706", "300000000026918:300000000051706", "26918::51706", ":26918:51706:"})
        EXPECT_EQ(ShippingProduct::matching(products, QString::fromLatin1(key))->name,
                  QStringLiteral("DHL Paket"))
            << key;
    // 43769 belongs to no product, the next three keys have fewer than two parts and the last has
    // three.
    for (const char* key : {"26918:43769", "26918", "26918:", "", "1:2:3"})
        EXPECT_FALSE(ShippingProduct::matching(products, QString::fromLatin1(key))) << key;
}

TEST(ShippingProductTest, EqualityCoversEveryField) {
    const ShippingProduct a(1, 12, QStringLiteral("Großbrief"), QStringLiteral("Post"));
    ShippingProduct b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // Both ids stay the same, so comparing ids alone would still call the two equal.
    b.name = QStringLiteral("Großbrief neu");
    EXPECT_NE(a, b);
}
