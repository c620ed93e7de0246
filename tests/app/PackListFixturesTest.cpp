/*
 * Checks the made-up journal entries that the pack-list modes render: a long one with pictures
 * from a web server, and a variant of given entries whose articles all show one generated red
 * picture. The tests call the builders directly and compare the resulting fields, with no
 * rendering and no network. hasWebImages ties the two together, as it tells a list that needs
 * fetching from one that can be drawn at once.
 */
#include "app/PackListFixtures.h"

#include <QColor>
#include <gtest/gtest.h>

namespace {

TEST(PackListFixtures, StressEntryHoldsFortyPicturesAndOneMissing) {
    const QDateTime now(QDate(2026, 3, 5), QTime(9, 30));
    const JournalEntry entry =
        PackListFixtures::stressEntry(QUrl(QStringLiteral("http://127.0.0.1:8765")), now);
    EXPECT_EQ(entry.id, 9001);
    EXPECT_EQ(entry.code, QStringLiteral("HTTP-STRESS"));
    EXPECT_EQ(entry.day, QStringLiteral("2026-03-05"));
    EXPECT_EQ(entry.number, QStringLiteral("STRESS-9001"));
    EXPECT_EQ(entry.boughtAt, now);
    // These are optionals, so the check is that none of them is set, whatever value it might hold.
    EXPECT_FALSE(entry.packedAt || entry.mergedIds || entry.envelope);
    ASSERT_EQ(entry.items.size(), 41);
    EXPECT_EQ(entry.items[0].title, QStringLiteral("Stressartikel 0 mit langem Variantentext"));
    EXPECT_EQ(entry.items[39].title, QStringLiteral("Stressartikel 39 mit langem Variantentext"));
    // The quantities repeat after three articles: index 0 gives 1, index 1 gives 2, index 2 gives
    // 3, and index 3 starts again at 1.
    const QStringList quantities{entry.items[0].qty, entry.items[1].qty, entry.items[2].qty,
                                 entry.items[3].qty};
    EXPECT_EQ(quantities, (QStringList{"1", "2", "3", "1"}));
    EXPECT_EQ(entry.items[7].image, QStringLiteral("http://127.0.0.1:8765/image-7.png"));
    EXPECT_EQ(entry.items[7].detail, QStringLiteral("Farbe Gold · Format quer · Zusatz 7"));
    EXPECT_EQ(entry.items[7].sku,
              QStringLiteral("SKU-LONGLONGLONGLONGLONGLONGLONGLONGLONGLONG-7-ABCDEFG"));
    EXPECT_EQ(entry.items[7].attrs, QStringList{QStringLiteral("Farbe Gold")});
    const JournalItem& last = entry.items[40];
    EXPECT_EQ(last.title, QStringLiteral("Fehlendes Bild"));
    EXPECT_EQ(last.image, QStringLiteral("http://127.0.0.1:8765/missing.png"));
    // The article with the missing picture has no attribute list at all, which is different from
    // having an empty one.
    EXPECT_FALSE(last.attrs.has_value());
    EXPECT_EQ(last.sku, QStringLiteral("MISSING-404"));
    ASSERT_EQ(entry.notes.size(), 1);
    // repeated leaves a space after the last word, so a note that had been trimmed would not
    // match.
    EXPECT_TRUE(entry.notes[0].endsWith(QStringLiteral("bleiben soll. ") +
                                        QStringLiteral("Notizwort ").repeated(18)));
    EXPECT_TRUE(PackListFixtures::hasWebImages({entry}));
}

TEST(PackListFixtures, PathComponentsJoinWithOneSlash) {
    using PackListFixtures::appendPathComponent;
    // The three bases cover no path at all, a path that ends in a slash and one that does not. In
    // each case exactly one slash separates the base from the name.
    EXPECT_EQ(appendPathComponent(QUrl(QStringLiteral("http://h:1")), QStringLiteral("a.png")),
              QStringLiteral("http://h:1/a.png"));
    EXPECT_EQ(
        appendPathComponent(QUrl(QStringLiteral("http://h/bilder/")), QStringLiteral("a.png")),
        QStringLiteral("http://h/bilder/a.png"));
    EXPECT_EQ(
        appendPathComponent(QUrl(QStringLiteral("https://h/bilder")), QStringLiteral("a.png")),
        QStringLiteral("https://h/bilder/a.png"));
}

TEST(PackListFixtures, MonochromeKeepsTheEntriesAndPaintsEveryArticleRed) {
    JournalEntry demo;
    demo.id = 1001;
    demo.code = QStringLiteral("MI-1");
    demo.notes = {QStringLiteral("Bitte mit Sorgfalt")};
    // Merged ids and envelope are set here so that their removal by monochrome can be seen below.
    demo.mergedIds = QList<qint64>{1001, 1002};
    demo.envelope = QStringLiteral("C5");
    JournalItem item;
    item.qty = QStringLiteral("1");
    item.title = QStringLiteral("Tasse");
    item.detail = QStringLiteral("blau");
    item.image = QStringLiteral("https://bilder.test/tasse.png");
    item.attrs = QStringList{QStringLiteral("Farbe blau")};
    item.sku = QStringLiteral("T-1");
    // Two articles with the same web address show that the replacement does not stop at the first
    // one.
    demo.items = {item, item};

    const auto fixture = PackListFixtures::monochrome({demo});
    ASSERT_EQ(fixture.entries.size(), 1);
    const JournalEntry& entry = fixture.entries[0];
    EXPECT_EQ(entry.code, demo.code);
    EXPECT_EQ(entry.notes, demo.notes);
    EXPECT_FALSE(entry.mergedIds || entry.envelope);
    ASSERT_EQ(entry.items.size(), 2);
    EXPECT_EQ(entry.items[0].qty, QStringLiteral("3"));
    EXPECT_EQ(entry.items[0].image, QStringLiteral("fixture-color"));
    EXPECT_EQ(entry.items[0].title, item.title);
    EXPECT_EQ(entry.items[0].sku, item.sku);
    EXPECT_EQ(entry.items[0].attrs, item.attrs);
    // With the addresses replaced by a local key nothing is left to fetch, so such a list can be
    // drawn without a prefetch.
    EXPECT_FALSE(PackListFixtures::hasWebImages(fixture.entries));
    // Both articles refer to the same key, so a single image serves them.
    ASSERT_EQ(fixture.images.size(), 1);
    const QImage red = fixture.images.value(QStringLiteral("fixture-color"));
    EXPECT_EQ(red.size(), QSize(80, 80));
    EXPECT_EQ(red.pixelColor(40, 40), QColor(Qt::red));
}

} // namespace
