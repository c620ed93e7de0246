/*
 * Pins down how an address is checked, how two addresses are recognised as one recipient, and how
 * several orders become one parcel. Tests start from a complete address or from orders built
 * around it, then change a copy, so a differing result can be traced to that change. The expected
 * texts and keys spell out the fixture's own values, which ties them to the helpers below. Merging
 * is called on a const order and hands back a new one, so the same orders serve in several merges
 * within a test.
 */
#include "model/Models.h"

#include <gtest/gtest.h>

namespace {

// Complete enough that issues() finds nothing for "DE"; whatever a test then sees reported comes
// from its own change. The name, street, number and zip also stand literally in the recipient keys
// expected further down, so changing them here breaks those tests too.
AddressFields germanAddress() {
    AddressFields a;
    a.firstName = QStringLiteral("Ida");
    a.lastName = QStringLiteral("Brandt");
    a.street = QStringLiteral("Lindenweg");
    a.houseNumber = QStringLiteral("4");
    a.zip = QStringLiteral("80331");
    a.city = QStringLiteral("München");
    return a;
}

// Builds an order with one line. Total 10 and shipping 2 are the same for each order, so merging
// two must give 20 and 4. Passing std::nullopt for the grams stands for an unknown weight, which
// is not the same as zero.
Order single(qint64 id, const QString& number, const QString& sku, double qty,
             std::optional<double> grams) {
    Order o;
    o.id = id;
    o.number = number;
    o.shop = QStringLiteral("Kleine Werkstatt (Shopify)");
    o.address = germanAddress();
    o.country = QStringLiteral("DE");
    OrderItem item;
    item.qty = qty;
    item.sku = sku;
    o.items = {item};
    // The key is computed from the items, so they have to be set first.
    o.ruleKey = Order::makeRuleKey(o.items);
    o.weightGrams = grams;
    o.total = 10;
    o.shippingPaid = 2;
    o.notes = {number + QStringLiteral(" Notiz")};
    return o;
}

} // namespace

TEST(AddressChecks, IssuesInTheirOrder) {
    // Each call changes a fresh address, so one expectation cannot influence the next.
    const auto issues = [](const std::function<void(AddressFields&)>& change,
                           const QString& country = QStringLiteral("DE")) {
        AddressFields a = germanAddress();
        change(a);
        return a.issues(country);
    };
    EXPECT_TRUE(issues([](AddressFields&) {}).isEmpty());
    EXPECT_EQ(issues([](AddressFields& a) { a.houseNumber.clear(); }),
              QStringList{QStringLiteral("Hausnummer fehlt")});
    // A digit in the street counts as the house number, since many addresses carry both in one
    // field. The second address line serves the same way, and the digit need not be an ASCII one.
    EXPECT_TRUE(issues([](AddressFields& a) {
                    a.houseNumber.clear();
                    a.street = QStringLiteral("Lindenweg 4");
                }).isEmpty());
    EXPECT_TRUE(issues([](AddressFields& a) {
                    a.houseNumber.clear();
                    a.line2 = QStringLiteral("Haus \u0664"); // an Arabic-Indic four
                }).isEmpty());
    // Without a street the missing number is not reported as well: one message covers both.
    EXPECT_EQ(issues([](AddressFields& a) {
                  a.street.clear();
                  a.houseNumber.clear();
              }),
              QStringList{QStringLiteral("Straße fehlt")});

    // Takes UTF-16 text so that a zip with digits outside ASCII can be passed too.
    const auto zipIssues = [&](const char16_t* zip, const char16_t* country) {
        return issues([zip](AddressFields& a) { a.zip = QString::fromUtf16(zip); },
                      QString::fromUtf16(country));
    };
    EXPECT_EQ(zipIssues(u"8033", u"DE"), QStringList{QStringLiteral("PLZ muss 5 Ziffern haben")});
    // The length rule depends on the country code: four digits suit AT and CH, US has no such rule
    // here, and the five-digit rule answers to "DE" in capitals only.
    EXPECT_TRUE(zipIssues(u"8033", u"AT").isEmpty());
    EXPECT_TRUE(zipIssues(u"8033", u"CH").isEmpty());
    EXPECT_TRUE(zipIssues(u"8033", u"US").isEmpty());
    EXPECT_TRUE(zipIssues(u"8033", u"de").isEmpty());
    // Five characters are not enough, they must be numeric: the blank here and the letter O in the
    // next case fail despite the right length.
    EXPECT_EQ(zipIssues(u"80 31", u"DE"), QStringList{QStringLiteral("PLZ muss 5 Ziffern haben")});
    EXPECT_EQ(zipIssues(u"8O331", u"DE"), QStringList{QStringLiteral("PLZ muss 5 Ziffern haben")});
    EXPECT_EQ(zipIssues(u"80 3", u"AT"), QStringList{QStringLiteral("PLZ muss 4 Ziffern haben")});
    // Five user-perceived characters, one with a combining mark: numeric, length right.
    EXPECT_TRUE(zipIssues(u"8033\u0661", u"DE").isEmpty());

    // A company alone satisfies the name check. The other fields are still empty, so the test
    // looks for that one message instead of expecting an empty list.
    AddressFields company;
    company.company = QStringLiteral("Werkstatt GmbH");
    EXPECT_FALSE(company.issues(QStringLiteral("DE")).contains(QStringLiteral("Name fehlt")));
    // An empty zip is reported as missing, not as having the wrong length, and the order of the
    // list is part of the expectation.
    EXPECT_EQ(AddressFields().issues(QString()),
              (QStringList{QStringLiteral("Name fehlt"), QStringLiteral("Straße fehlt"),
                           QStringLiteral("PLZ fehlt"), QStringLiteral("Ort fehlt"),
                           QStringLiteral("Land fehlt")}));
}

TEST(AddressChecks, PackstationWarningComesLast) {
    const QString warning =
        QStringLiteral("Packstation/Postfiliale – Briefe werden dort nicht zugestellt");
    // These four fields are searched, and the word is found in any case. The rest of the address
    // stays complete.
    for (auto field : {&AddressFields::company, &AddressFields::nameAddition,
                       &AddressFields::street, &AddressFields::line2}) {
        AddressFields a = germanAddress();
        a.*field = QStringLiteral("PACKSTATION 123");
        EXPECT_EQ(a.issues(QStringLiteral("DE")).last(), warning);
    }
    // Towns and personal names are not searched, so the same word there raises nothing at all.
    for (auto field : {&AddressFields::city, &AddressFields::firstName, &AddressFields::lastName}) {
        AddressFields a = germanAddress();
        a.*field = QStringLiteral("Postfiliale");
        EXPECT_TRUE(a.issues(QStringLiteral("DE")).isEmpty());
    }
}

TEST(AddressFieldsTest, NameLinesPatchAndEquality) {
    AddressFields a;
    a.street = QStringLiteral("Hauptstraße");
    a.city = QStringLiteral("Ulm");
    // Empty fields leave no blank lines, and a name with one half missing gets no stray space.
    EXPECT_EQ(a.lines(), (QStringList{QStringLiteral("Hauptstraße"), QStringLiteral("Ulm")}));
    EXPECT_EQ(a.name(), QString());
    a.lastName = QStringLiteral("Brandt");
    EXPECT_EQ(a.name(), QStringLiteral("Brandt"));

    const AddressFields before = germanAddress();
    // patch() is called on the edited address with the earlier one as argument. It maps the
    // service's field names to the new values and holds changed fields only.
    AddressFields edited = before;
    edited.zip = QStringLiteral("8033");
    edited.houseNumber = QStringLiteral("4a");
    edited.line2 = QString(); // unchanged: was empty
    EXPECT_EQ(edited.patch(before),
              (QMap<QString, QString>{{QStringLiteral("Zip"), QStringLiteral("8033")},
                                      {QStringLiteral("Housenumber"), QStringLiteral("4a")}}));
    EXPECT_TRUE(before.patch(before).isEmpty());
    edited = before;
    edited.nameAddition = QStringLiteral("Abteilung");
    edited.line2 = QStringLiteral("Hof");
    // Clearing a field is a change: it appears in the patch with an empty text, where leaving it
    // out would mean "keep".
    edited.firstName.clear();
    EXPECT_EQ(edited.patch(before),
              (QMap<QString, QString>{{QStringLiteral("Name2"), QStringLiteral("Abteilung")},
                                      {QStringLiteral("AddressAddition"), QStringLiteral("Hof")},
                                      {QStringLiteral("FirstName"), QString()}}));

    // The same "ü", once as one character and once as u plus a combining mark. Equality and
    // patch() treat both as one text, so a mere difference in composition sends no change.
    AddressFields composed = before, decomposed = before;
    composed.city = QStringLiteral("M\u00FCnchen");
    decomposed.city = QStringLiteral("Mu\u0308nchen");
    EXPECT_TRUE(composed == decomposed);
    EXPECT_TRUE(decomposed.patch(composed).isEmpty());
}

TEST(RecipientKey, SameRecipientWhateverTheSpelling) {
    Order o;
    o.address = germanAddress();
    o.country = QStringLiteral("DE");
    EXPECT_EQ(o.recipientKey(), QStringLiteral("idabrandt|lindenweg4|80331|de"));

    Order lower = o;
    lower.address.firstName = QStringLiteral("ida");
    EXPECT_EQ(lower.recipientKey(), o.recipientKey());

    QStringList keys;
    // Five spellings of one street. The last loses its case, hyphen and blank, and its ending
    // shrinks to "str", so "HAUPT-STRASSE" with " 5" gives "hauptstr5". The number may also sit in
    // the street field.
    for (const auto& [street, number] : {std::pair{u"Hauptstraße", u"5"},
                                         {u"Hauptstrasse", u"5"},
                                         {u"Hauptstr.", u"5"},
                                         {u"Hauptstr. 5", u""},
                                         {u"HAUPT-STRASSE", u" 5"}}) {
        Order s = o;
        s.address.street = QString::fromUtf16(street);
        s.address.houseNumber = QString::fromUtf16(number);
        keys.append(*s.recipientKey());
    }
    for (const QString& key : keys)
        EXPECT_EQ(key, QStringLiteral("idabrandt|hauptstr5|80331|de"));

    // Umlauts stay as letters and only the hyphen goes; "Bär" and "Bar" therefore remain different
    // people.
    Order umlaut = o;
    umlaut.address.lastName = QStringLiteral("Bär-Öz");
    EXPECT_EQ(umlaut.recipientKey(), QStringLiteral("idabäröz|lindenweg4|80331|de"));

    Order otherZip = o;
    otherZip.address.zip = QStringLiteral("80332");
    EXPECT_NE(otherZip.recipientKey(), o.recipientKey());
    Order otherCountry = o;
    otherCountry.country = QStringLiteral("AT");
    EXPECT_NE(otherCountry.recipientKey(), o.recipientKey());

    // The company takes the place of a missing name. With neither of them, or without a street,
    // there is no key at all instead of one with an empty part.
    Order company = o;
    company.address.firstName.clear();
    company.address.lastName.clear();
    company.address.company = QStringLiteral("Werkstatt GmbH");
    EXPECT_EQ(company.recipientKey(), QStringLiteral("werkstattgmbh|lindenweg4|80331|de"));
    company.address.company.clear();
    EXPECT_FALSE(company.recipientKey());
    Order noStreet = o;
    noStreet.address.street.clear();
    noStreet.address.houseNumber.clear();
    EXPECT_FALSE(noStreet.recipientKey());
}

TEST(Merging, CombinesArticlesAmountsAndIds) {
    const Order owner = single(1001, QStringLiteral("#1041"), QStringLiteral("LESEZ-COG"), 2, 30);
    const Order other = single(1004, QStringLiteral("#1044"), QStringLiteral("WACHS-3"), 1, 40);
    const Order parcel = owner.merging({other});
    ASSERT_EQ(parcel.items.size(), 2);
    EXPECT_EQ(parcel.items[0].id, 0);
    // Item ids of a merged order are shifted by 1000 times its position, because each order counts
    // its own lines from 0.
    EXPECT_EQ(parcel.items[1].id, 1000);
    EXPECT_EQ(parcel.weightGrams, 70.0);
    EXPECT_EQ(parcel.total, 20.0);
    EXPECT_EQ(parcel.shippingPaid, 4.0);
    // Rebuilt over both lines and sorted, so the owner's line comes second although its item is
    // first.
    EXPECT_EQ(parcel.ruleKey, QStringLiteral("1xWACHS-3|2xLESEZ-COG"));
    // Lists the absorbed orders only; the owner's id stays in the id field.
    EXPECT_EQ(parcel.mergedIds, QList<qint64>{1004});
    EXPECT_EQ(parcel.shop, QStringLiteral("Kleine Werkstatt (Shopify)"));
    EXPECT_EQ(parcel.number, QStringLiteral("#1041 + #1044"));
    EXPECT_EQ(parcel.notes,
              (QStringList{QStringLiteral("#1041 Notiz"), QStringLiteral("#1044 Notiz")}));
    EXPECT_EQ(parcel.id, 1001);
    EXPECT_FALSE(parcel.hasShipment);

    // Differs from the others on purpose: another shop, no weight, no total, already shipped, and
    // a number the owner has too.
    Order third = single(1007, QStringLiteral("#1041"), QStringLiteral("X"), 1, std::nullopt);
    third.shop = QStringLiteral("Pferdeladen");
    third.total.reset();
    third.hasShipment = true;
    const Order three = parcel.merging({other, third});
    // Index 3 because the parcel brings two lines and the other order one. The third order in the
    // row is shifted by 2000.
    EXPECT_EQ(three.items[3].id, 2000);
    // One unknown weight or total makes the sum unknown, where adding up the rest would give too
    // low a figure. A shipment on any one order marks the parcel as shipped.
    EXPECT_FALSE(three.weightGrams);
    EXPECT_FALSE(three.total);
    EXPECT_TRUE(three.hasShipment);
    EXPECT_EQ(three.mergedIds, (QList<qint64>{1004, 1007})); // the owner's earlier ids are not kept
    EXPECT_EQ(three.shop, QStringLiteral("Kleine Werkstatt (Shopify) + Pferdeladen"));
    // Shops are named once each, but numbers are joined as they come, repeats included.
    EXPECT_EQ(three.number, QStringLiteral("#1041 + #1044 + #1044 + #1041"));

    // An order without a number leaves no empty place in the number; when none has one, the
    // parcel has none either (and the messages name it by its recipient).
    Order unnumbered = third;
    unnumbered.number.clear();
    EXPECT_EQ(parcel.merging({other, unnumbered}).number, QStringLiteral("#1041 + #1044 + #1044"));
    Order first = owner;
    first.number.clear();
    EXPECT_EQ(first.merging({unnumbered}).number, QString());
    // Likewise an order without a shop: "Pferdeladen", never " + Pferdeladen".
    Order shopless = owner;
    shopless.shop.clear();
    EXPECT_EQ(shopless.merging({third}).shop, QStringLiteral("Pferdeladen"));

    // Merging with nothing keeps the earlier merged ids, unlike a merge that brings orders.
    const Order alone = parcel.merging({});
    EXPECT_EQ(alone.mergedIds, QList<qint64>{1004});
    EXPECT_EQ(alone.items.size(), 2);
}
