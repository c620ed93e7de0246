/*
 * Checks how the store learns article names from order lines, keeps them in artikelnamen.json, and
 * turns the SKUs of a rule key back into readable names. The tests feed orders through setOrders
 * or names through learnNames, then read them back with itemNames, by SKU or by whole key. Where a
 * file matters, written() waits for pending writes before the disk is looked at.
 */
#include "StoreFixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

Order orderWith(qint64 id, QList<std::pair<QString, QString>> lines) {
    Order o;
    o.id = id;
    for (const auto& [sku, title] : lines) {
        OrderItem item;
        item.qty = 1;
        item.sku = sku;
        item.title = title;
        o.items.append(item);
    }
    return o;
}

} // namespace

TEST(ItemNames, CleanedFromTheEntityTable) {
    TempStore t;
    Store& s = t.make();
    // The title is cut at " | " and entities are decoded in a single pass: "&amp;lt;" becomes
    // "&lt;" and must not go on to "<". A line lacking its SKU or its title teaches nothing, so
    // four lines leave two names.
    s.setOrders({orderWith(1, {{"A", "Tom &amp; Jerry | blau"},
                               {"B", "&amp;lt;b&amp;gt; &#39;x&#x27; &quot;y&#34; &nbsp;z"},
                               {"", "ohne SKU"},
                               {"C", ""}})});
    EXPECT_EQ(s.itemNames().value("A"), QStringLiteral("Tom & Jerry"));
    EXPECT_EQ(s.itemNames().value("B"), QStringLiteral("&lt;b&gt; 'x' \"y\"  z"));
    EXPECT_EQ(s.itemNames().size(), 2);
}

TEST(ItemNames, LaterLinesWinAndKnownNamesWriteNothing) {
    TempStore t;
    Store& s = t.make();
    const QList<Order> orders{orderWith(1, {{"A", "Alt"}}), orderWith(2, {{"A", "Neu"}})};
    s.setOrders(orders);
    EXPECT_EQ(s.itemNames().value("A"), QStringLiteral("Neu"));
    const QString file = t.dataFile(QStringLiteral("artikelnamen.json"));
    EXPECT_EQ(t.readFile(QStringLiteral("artikelnamen.json")), QByteArray(R"({"A":"Neu"})"));
    const QList<Order> known{orderWith(3, {{"A", "Neu"}}), orderWith(4, {{"B", "Zweites"}})};
    s.setOrders(known);
    t.written(); // the name of B is on disk before the file goes
    QFile::remove(file);
    // Both names are known by now, so this call must not bring the removed file back.
    s.setOrders(known);
    t.written();
    EXPECT_FALSE(QFile::exists(file));
}

TEST(ItemNames, DemoModeLearnsInMemoryOnly) {
    TempStore t;
    Store& s = t.make({QStringLiteral("--demo")});
    s.setOrders({orderWith(1, {{"A", "Name"}})});
    EXPECT_EQ(s.itemNames().value("A"), QStringLiteral("Name"));
    EXPECT_FALSE(QFile::exists(t.dataFile(QStringLiteral("artikelnamen.json"))));
    // Packaging assignments are written all the same.
    s.setPackaging(QStringLiteral("C6"), QStringLiteral("1xA"));
    t.written();
    EXPECT_TRUE(QFile::exists(t.dataFile(QStringLiteral("umschlaege.json"))));
}

TEST(ItemNames, TextOfARuleKey) {
    TempStore t;
    Store& s = t.make();
    s.learnNames({{"WACHS-3", "Bienenwachstuch"}, {"BOXx2", "Box mit x"}, {"7", "Sieben"}});
    struct Case {
        const char* key;
        const char* text;
    };
    // Parts are split at "|" and an unknown SKU is left out, not shown raw. In "xx1xWACHS-3" the
    // leading "x"s are skipped, "1" is the quantity and the rest is the SKU.
    const QList<Case> cases{
        {"1xWACHS-3|2xLESEZ-COG", "Bienenwachstuch"},
        {"", ""},
        {"1xUNBEKANNT", ""},
        {"2xBOXx2", "Box mit x"}, // only the first "x" separates quantity and SKU
        {"xx1xWACHS-3", "Bienenwachstuch"},
        {"7x", "Sieben"}, // ends in its only "x": the text before it
        {"WACHS-3||1xWACHS-3", "Bienenwachstuch · Bienenwachstuch"},
        {"x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.itemNames(QString::fromUtf8(c.key)), QString::fromUtf8(c.text)) << c.key;
    // Learning adds to the known names: WACHS-3 still resolves, and the part that was missing from
    // the same key now appears.
    s.learnNames({{"LESEZ-COG", "Lesezeichen aus Leder"}});
    EXPECT_EQ(s.itemNames("1xWACHS-3|2xLESEZ-COG"),
              QStringLiteral("Bienenwachstuch · Lesezeichen aus Leder"));
}
