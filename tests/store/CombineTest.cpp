#include "QueueFixture.h"
#include "model/Dates.h"

#include <gtest/gtest.h>

using namespace queuetest;
using Access = QueueTestAccess;

namespace {

// 1, 2 and 3 go to Anna Berger, 4 to someone else, 5 has no street (no recipient key).
struct Recipients {
    TempStore t;
    Store& s = t.make();
    QList<Order> orders{order(1), order(2), order(3), order(4, QStringLiteral("Meier")), order(5)};

    Recipients() {
        orders[4].address.street.clear();
        orders[4].address.houseNumber.clear();
        s.setOrders(orders);
    }

    Order parcel(qint64 id) const {
        for (const Order& p : s.shipments())
            if (p.id == id) return p;
        ADD_FAILURE() << "no parcel " << id;
        return {};
    }
};

} // namespace

TEST(Combine, Siblings) {
    Recipients r;
    Store& s = r.s;
    EXPECT_EQ(ids(s.siblings(r.parcel(1))), (QList<qint64>{2, 3}));
    EXPECT_EQ(ids(s.siblings(r.parcel(3))), (QList<qint64>{1, 2}));
    EXPECT_TRUE(s.siblings(r.parcel(4)).isEmpty());
    EXPECT_TRUE(s.siblings(r.parcel(5)).isEmpty()); // no recipient key

    // A deferred order is nobody's sibling, but may gather the open ones.
    Access::deferred(s) = {3};
    EXPECT_EQ(ids(s.siblings(r.parcel(1))), (QList<qint64>{2}));
    EXPECT_EQ(ids(s.siblings(r.parcel(3))), (QList<qint64>{1, 2}));
    Access::deferred(s).clear();

    // Printed: neither has siblings nor is one.
    Access::printed(s) = {2};
    EXPECT_TRUE(s.siblings(r.parcel(2)).isEmpty());
    EXPECT_EQ(ids(s.siblings(r.parcel(1))), (QList<qint64>{3}));
    Access::printed(s).clear();

    // An address corrected in place counts at once.
    Access::orders(s)[3].address.lastName = QStringLiteral("Berger");
    EXPECT_EQ(ids(s.siblings(r.parcel(1))), (QList<qint64>{2, 3, 4}));

    // A corrected town leaves the recipient as it was; a corrected street after it does not.
    Access::orders(s)[2].address.city = QStringLiteral("Potsdam");
    EXPECT_EQ(ids(s.siblings(r.parcel(1))), (QList<qint64>{2, 3, 4}));
    Access::orders(s)[2].address.street = QStringLiteral("Birkenweg");
    EXPECT_EQ(ids(s.siblings(r.parcel(1))), (QList<qint64>{2, 4}));
    EXPECT_TRUE(s.siblings(r.parcel(3)).isEmpty());

    // A corrected address line in the same turn as a print: the recipients stay, but the
    // printed one leaves the group all the same.
    Access::orders(s)[1].address.line2 = QStringLiteral("Hinterhaus");
    Access::printed(s) = {2};
    EXPECT_EQ(ids(s.siblings(r.parcel(1))), (QList<qint64>{4}));
    EXPECT_EQ(ids(s.siblings(r.parcel(4))), (QList<qint64>{1}));
}

TEST(Combine, KeptSeparateForTheDay) {
    Recipients r;
    Store& s = r.s;
    s.keepSeparate(r.parcel(2));
    const QString key = QStringLiteral("separated-") + Dates::dayKey(QDateTime::currentDateTime());
    EXPECT_EQ(Store::separatedKey(), key);
    EXPECT_EQ(r.t.settings->texts(key), QStringList{*r.orders[0].recipientKey()});
    for (const qint64 id : {1, 2, 3})
        EXPECT_TRUE(s.siblings(r.parcel(id)).isEmpty()) << id;

    // Also for an order to that recipient that arrives later.
    s.setOrders(r.orders + QList<Order>{order(6)});
    EXPECT_TRUE(s.siblings(r.parcel(6)).isEmpty());

    // Nothing to keep apart without a recipient key.
    s.keepSeparate(r.parcel(5));
    EXPECT_EQ(s.separated().size(), 1);
}

TEST(Combine, CombineThenSplitRestoresTheQueue) {
    Recipients r;
    Store& s = r.s;
    s.setChosen({{1, QStringLiteral("1:13")}, {2, QStringLiteral("1:12")}});
    s.setSelection(1);
    const QList<qint64> before = ids(s.queue());

    s.combine(r.parcel(1));
    EXPECT_EQ(s.combined().value(1), (QList<qint64>{2, 3}));
    EXPECT_EQ(ids(s.queue()), (QList<qint64>{5, 1, 4}));
    EXPECT_EQ(s.selection(), 1);
    EXPECT_FALSE(s.chosen().contains(1));
    const Order combined = *s.current();
    EXPECT_EQ(combined.mergedIds, (QList<qint64>{2, 3}));
    EXPECT_EQ(ids(s.mergedOrders(combined)), (QList<qint64>{2, 3}));

    // The combined parcel has no siblings, and a new order cannot join the group.
    EXPECT_TRUE(s.siblings(combined).isEmpty());
    s.combine(combined);
    EXPECT_EQ(s.combined().value(1), (QList<qint64>{2, 3}));
    s.setOrders(r.orders + QList<Order>{order(6)});
    EXPECT_TRUE(s.siblings(r.parcel(6)).isEmpty());
    s.setOrders(r.orders);

    // Neither while a label is printed, nor once the parcel's label is bought.
    Access::isPrinting(s) = true;
    s.split(combined);
    EXPECT_TRUE(s.combined().contains(1));
    Access::isPrinting(s) = false;
    Access::printed(s) = {1};
    s.split(combined);
    EXPECT_TRUE(s.combined().contains(1));
    Access::printed(s).clear();

    s.setChosen({{1, QStringLiteral("1:11")}, {2, QStringLiteral("1:12")}});
    s.split(combined);
    EXPECT_TRUE(s.combined().isEmpty());
    EXPECT_EQ(ids(s.queue()), before);
    // The owner's choice is gone; the members' own choices apply again.
    EXPECT_EQ(s.chosen(), (QHash<qint64, QString>{{2, QStringLiteral("1:12")}}));

    // No group: splitting only drops the hand choice.
    s.split(r.parcel(2));
    EXPECT_TRUE(s.chosen().isEmpty());

    // Not while printing.
    Access::isPrinting(s) = true;
    s.combine(r.parcel(1));
    EXPECT_TRUE(s.combined().isEmpty());
}

TEST(Combine, MergedOrdersFollowTheStoredOrder) {
    Recipients r;
    Order parcel = r.orders[0];
    parcel.mergedIds = {3, 2, 99};
    EXPECT_EQ(ids(r.s.mergedOrders(parcel)), (QList<qint64>{2, 3}));
    EXPECT_TRUE(r.s.mergedOrders(r.orders[0]).isEmpty());
}

TEST(Combine, SavingsOnlyAboveFractionsOfACent) {
    struct Case {
        const char* what;
        QStringList products;
        QList<double> weights; // the first is the order's own, an absent weight is < 0
        std::optional<double> saving;
    };
    const QStringList letters{"Standardbrief - 20g - 0,95€", "Kompaktbrief - 50g - 1,10€",
                              "Großbrief - 500g - 1,80€"};
    const QList<Case> cases{
        {"two letters into one", letters, {15, 15}, 0.80},
        {"three letters into one", letters, {15, 15, 15}, 1.75},
        {"no others", letters, {15}, std::nullopt},
        {"equal postage", {"Brief - 20g - 0,95€", "Doppel - 50g - 1,90€"}, {15, 15}, std::nullopt},
        {"dearer together",
         {"Brief - 20g - 0,95€", "Doppel - 50g - 2,10€"},
         {15, 15},
         std::nullopt},
        {"one cent", {"Brief - 20g - 0,95€", "Doppel - 50g - 1,89€"}, {15, 15}, 0.01},
        {"one weight unknown", letters, {15, -1}, std::nullopt},
        {"nothing for the group", letters, {400, 400}, std::nullopt},
        {"no price", {"Brief - 20g", "Doppel - 50g"}, {15, 15}, std::nullopt},
    };
    for (const Case& c : cases) {
        TempStore t;
        Store& s = t.make();
        for (qint64 n = 0; n < c.products.size(); ++n)
            Access::products(s).append(product(n + 1, c.products[n]));
        QList<Order> orders;
        for (qint64 n = 0; n < c.weights.size(); ++n) {
            const double w = c.weights[n];
            orders.append(parcel(n + 1, {item(QStringLiteral("S%1").arg(n), 1,
                                              w < 0 ? std::nullopt : std::optional(w))}));
        }
        const auto saving = s.savings(orders[0], orders.mid(1));
        ASSERT_EQ(saving.has_value(), c.saving.has_value()) << c.what;
        if (saving) {
            EXPECT_NEAR(*saving, *c.saving, 1e-9) << c.what;
        }
    }
}

// The banner of a combined parcel asks with the parcel itself: its owner's single order
// counts, not the merged one.
TEST(Combine, SavingsOfACombinedParcel) {
    TempStore t;
    Store& s = t.make();
    for (const char* name : {"Standardbrief - 20g - 0,95€", "Kompaktbrief - 50g - 1,10€"})
        Access::products(s).append(product(Access::products(s).size() + 1, name));
    const QList<Order> orders{parcel(1, {item("A", 1, 15)}), parcel(2, {item("B", 1, 15)})};
    s.setOrders(orders);
    s.combine(s.shipments()[0]);
    const Order combined = s.shipments()[0];
    ASSERT_EQ(combined.mergedIds, QList<qint64>{2});
    const auto saving = s.savings(combined, s.mergedOrders(combined));
    ASSERT_TRUE(saving);
    EXPECT_NEAR(*saving, 0.80, 1e-9);
}
