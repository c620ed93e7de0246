/*
 * Compares the demo data with fixed expected values: products, heights, orders and the journal
 * entries made from those orders. Where ages or day keys matter, a test takes one moment and hands
 * it to Demo, so the expected values come from the same clock reading. A guard object changes the
 * time zone of the whole process for its lifetime, which lets one test read the same orders in
 * several zones. That setting is process-wide state, so nothing else that depends on local time
 * may run alongside it.
 */
#include "demo/Demo.h"

#include "model/Dates.h"

#include <QTimeZone>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// Runs the body with the process in another time zone, then restores the old one.
class TimeZone {
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may no longer hold it afterwards. tzset makes the C library take up the new zone.
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // A variable that was not set before has to be removed again: an empty TZ is a setting of its
    // own and would not bring back the system's zone.
    ~TimeZone() {
        if (saved)
            ::setenv("TZ", saved->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at all, which differs from a TZ set to an empty string.
    std::optional<std::string> saved;
};

// Drops the milliseconds, since the orders' times carry whole seconds: 12:00:00.750 becomes
// 12:00:00.
QDateTime wholeSeconds(QDateTime t) {
    return QDateTime::fromSecsSinceEpoch(t.toSecsSinceEpoch(), Qt::UTC);
}

} // namespace

TEST(Demo, ProductsInTheirOrder) {
    const auto& products = Demo::products();
    ASSERT_EQ(products.size(), 6);
    const QStringList ids{"1:10", "1:11", "1:12", "1:13", "1:20", "1:21"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(products[i].id, ids[i]);
        EXPECT_EQ(products[i].provider, QStringLiteral("Post"));
        EXPECT_EQ(products[i].providerId, 1);
    }
    EXPECT_EQ(products[2].name, QStringLiteral("Großbrief - 500g - 1,80€"));
    EXPECT_EQ(products[2].maxGrams(), 500);
    // Compared without tolerance, so price() must give the very double that the literal 1.80
    // stands for.
    EXPECT_EQ(products[2].price(), 1.80);
    // Equal addresses show that each call returns the same list and not a fresh copy.
    EXPECT_EQ(&Demo::products(), &products);
}

TEST(Demo, Heights) {
    EXPECT_EQ(Demo::heights().value("NB-A6-OCK"), 1.2);
    EXPECT_EQ(Demo::heights().size(), 4);
    // Asked with contains(), since value() would give 0 for an unknown key and hide the
    // difference.
    EXPECT_FALSE(Demo::heights().contains("X"));
}

TEST(Demo, OrdersAsConverted) {
    // The size is asserted first, as the loop and the checks after it index the list directly.
    const QList<Order> orders = Demo::orders();
    ASSERT_EQ(orders.size(), 4);
    const QList<qint64> ids{1001, 1002, 1003, 1004};
    const QStringList numbers{"#1041", "#1038", "#1043", "#1044"};
    const QList<double> grams{30, 95, 8, 40};
    for (int i = 0; i < 4; ++i) {
        const Order& o = orders[i];
        EXPECT_EQ(o.id, ids[i]);
        EXPECT_EQ(o.number, numbers[i]);
        ASSERT_EQ(o.items.size(), 1) << i; // discount and coupon lines are dropped
        EXPECT_EQ(o.shop, QStringLiteral("Kleine Werkstatt (Shopify)"));
        EXPECT_EQ(o.platform, QStringLiteral("Shopify"));
        EXPECT_EQ(o.currency, QStringLiteral("EUR"));
        ASSERT_TRUE(o.weightGrams);
        EXPECT_NEAR(*o.weightGrams, grams[i], 1e-9);
    }
    EXPECT_EQ(orders[0].billbeePreset, QStringLiteral("1:11"));
    EXPECT_EQ(orders[0].notes, QStringList{"Ist ein Geschenk, danke fürs schöne Verpacken!"});
    EXPECT_EQ(orders[0].items[0].attrs, QStringList{"Prägung: Für Ida"});
    // Only the first order carries a preset and a note, so the other three show that both stay
    // empty where nothing is given.
    for (int i = 1; i < 4; ++i) {
        EXPECT_FALSE(orders[i].billbeePreset);
        EXPECT_TRUE(orders[i].notes.isEmpty());
    }
    EXPECT_EQ(orders[2].place(), QStringLiteral("Portland, US"));
    EXPECT_TRUE(orders[2].isForeign());
    // The first and last order are by "Greta Probst" and "greta Probst", so the key must not
    // depend on that difference in case.
    EXPECT_EQ(orders[0].recipientKey(), orders[3].recipientKey());
    EXPECT_NE(orders[0].recipientKey(), orders[1].recipientKey());
    EXPECT_FALSE(orders[1].address.issues(orders[1].country).isEmpty());
}

// The placeholders are written in UTC and read back in UTC, so the ages hold in every zone,
// also where the local date differs from the UTC date.
TEST(Demo, AgesInEveryTimeZone) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_TRUE(Demo::orderTemplate().contains("{{-26}}"));
    EXPECT_TRUE(Demo::orderTemplate().contains("{{-2}}"));
    QStringList localDays;
    for (const char* zone : {"UTC", "Europe/Berlin", "Pacific/Honolulu", "Pacific/Kiritimati"}) {
        // Set before the orders are made, so that they are converted in this zone, and undone at
        // the end of each pass.
        TimeZone tz(zone);
        localDays << Dates::dayKey(now);
        const QList<Order> orders = Demo::orders(now);
        // Hours before now, one per order: the second order's 26 gives now minus 93600 seconds.
        const QList<int> hours{3, 26, 2, 1};
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(orders[i].created) << zone;
            EXPECT_EQ(*orders[i].created, wholeSeconds(now.addSecs(-3600 * hours[i])))
                << zone << " " << i;
        }
    }
    // Honolulu and Kiritimati are a whole day apart: the zone really changed.
    EXPECT_NE(localDays[2], localDays[3]);
}

TEST(Demo, PackEntries) {
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_TRUE(Demo::packEntries(0, now).isEmpty());
    const QList<JournalEntry> entries = Demo::packEntries(4, now);
    // Four rounds of the four orders make 16 entries. The sequence number runs on across rounds
    // while the orders repeat: index 5 has number 6 and order 1002.
    ASSERT_EQ(entries.size(), 16);
    const QList<qint64> ids{1001, 1002, 1003, 1004};
    for (int i = 0; i < 16; ++i) {
        const JournalEntry& e = entries[i];
        EXPECT_EQ(e.seq, i + 1);
        EXPECT_EQ(e.code, JournalEntry::makeCode(i + 1, now));
        EXPECT_EQ(e.id, ids[i % 4]);
        EXPECT_EQ(e.day, Dates::dayKey(now));
        EXPECT_EQ(e.product, QStringLiteral("Großbrief"));
        EXPECT_FALSE(e.packedAt);
        EXPECT_FALSE(e.mergedIds);
        EXPECT_FALSE(e.envelope);
        for (const JournalItem& item : e.items)
            EXPECT_FALSE(item.image);
    }
    const JournalEntry& first = entries[0];
    EXPECT_EQ(first.recipient, QStringLiteral("Greta Probst"));
    ASSERT_EQ(first.items.size(), 1);
    EXPECT_EQ(first.items[0].qty, QStringLiteral("2"));
    EXPECT_EQ(first.items[0].title, QStringLiteral("Lesezeichen aus Leder"));
    EXPECT_EQ(first.items[0].detail, QStringLiteral("Prägung: Für Ida"));
    EXPECT_EQ(first.items[0].attrs, QStringList{"Prägung: Für Ida"});
    EXPECT_EQ(first.items[0].sku, QStringLiteral("LESEZ-COG"));
    EXPECT_EQ(first.notes, QStringList{"Ist ein Geschenk, danke fürs schöne Verpacken!"});
    EXPECT_EQ(entries[1].recipient, QStringLiteral("Till Berger"));
    EXPECT_EQ(entries[1].items[0].title, QStringLiteral("Notizbuch A6"));
    EXPECT_EQ(entries[2].place, QStringLiteral("Portland, US"));
    // The name keeps its spelling here, though the recipient key treats it like the first order's.
    EXPECT_EQ(entries[3].recipient, QStringLiteral("greta Probst"));
    EXPECT_EQ(entries[3].items[0].sku, QStringLiteral("WACHS-3"));
}
