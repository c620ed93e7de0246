/*
 * Follows an order from the service's JSON to the texts shown for it. The first group decodes
 * small JSON documents and checks what the conversion keeps, drops, combines or falls back to. The
 * later groups build orders and items directly and check the parsing of dates, the displayed
 * texts, the rule key and the comparison used after a reload. Tests with local dates set the time
 * zone first; the conversion itself treats service times as UTC.
 */
#include "Samples.h"
#include "TimeZoneGuard.h"
#include "model/Models.h"

#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Takes the whole path: the JSON becomes a BBOrder, and the Order constructor derives everything
// else from it. Fields a test leaves out therefore also exercise the defaults.
Order orderFrom(const QByteArray& json) {
    return Order(BillbeeJson::decode<BBOrder>(json));
}

// The SKU comes before the title because it names the item in the rule key; tests of the title
// fallback pass an empty SKU.
OrderItem item(double qty, const QString& sku, const QString& title = QString()) {
    OrderItem i;
    i.qty = qty;
    i.sku = sku;
    i.title = title;
    return i;
}

} // namespace

TEST(OrderFromWire, LinesShopWeightAndPreset) {
    const Order o = orderFrom(R"({"BillBeeOrderId": 1001, "OrderNumber": "#1041",
        "Seller": {"BillbeeShopName": "Kleine Werkstatt", "Platform": "Shopify"},
        "ShipWeightKg": 0.03, "ShippingProviderId": 1, "ShippingProviderProductId": 11,
        "OrderItems": [
          {"Quantity": 2, "TotalPrice": 30, "Product": {"SKU": "LESEZ-COG", "Weight": 15,
           "Title": "Lesezeichen | Cognac", "BillbeeId": 77}},
          {"Quantity": 1, "TotalPrice": -2.0, "Product": {"Title": "Rabatt"}}]})");
    EXPECT_EQ(o.id, 1001);
    EXPECT_EQ(o.number, QStringLiteral("#1041"));
    // The discount line with its negative price is dropped, and it is missing from the rule key as
    // well.
    ASSERT_EQ(o.items.size(), 1);
    EXPECT_EQ(o.items[0].id, 0);
    EXPECT_EQ(o.items[0].productId, 77);
    // Both sources agree here: 0.03 kg is 30 g, and so are two pieces of 15 g.
    EXPECT_EQ(o.weightGrams, 30.0);
    EXPECT_EQ(o.ruleKey, QStringLiteral("2xLESEZ-COG"));
    // Provider and product id joined by a colon; neither identifies the shipping product alone.
    EXPECT_EQ(o.billbeePreset, QStringLiteral("1:11"));
    EXPECT_EQ(o.shop, QStringLiteral("Kleine Werkstatt (Shopify)"));
    EXPECT_EQ(o.platform, QStringLiteral("Shopify"));
    EXPECT_FALSE(o.hasShipment);
    EXPECT_TRUE(o.mergedIds.isEmpty());
}

// The platform follows the shop name in brackets unless it only repeats it, which is judged
// without regard to case. If one of the two is empty, the other stands alone.
TEST(OrderFromWire, ShopText) {
    const struct {
        const char* shop;
        const char* platform;
        const char16_t* expected;
    } cases[] = {{"Pferdeladen", "pferdeLADEN", u"Pferdeladen"},
                 {"", "Etsy", u"Etsy"},
                 {"Laden", "", u"Laden"},
                 {"Laden", "Etsy", u"Laden (Etsy)"}};
    for (const auto& c : cases) {
        const QByteArray json = QByteArray(R"({"BillBeeOrderId":1,"Seller":{"BillbeeShopName":")") +
                                c.shop + R"(","Platform":")" + c.platform + R"("}})";
        EXPECT_EQ(orderFrom(json).shop, QString::fromUtf16(c.expected)) << c.shop << c.platform;
    }
    EXPECT_EQ(orderFrom(R"({"BillBeeOrderId":1})").shop, QString());
}

// An item's id is its position in the received list, counted before anything is dropped. The
// coupon (0) and the digital article (1) go, so the remaining items keep 2 and 3. Renumbering them
// would break that link to the received lines.
TEST(OrderFromWire, DroppedLinesLeaveGapsInTheIds) {
    const Order o = orderFrom(R"({"BillBeeOrderId":1,"OrderItems":[
        {"IsCoupon": true, "Product": {"Title": "Gutschein"}},
        {"Quantity": 1, "Product": {"Title": "Datei", "IsDigital": true}},
        {"Quantity": 1, "TotalPrice": 0, "Product": {"Title": "Gratis"}},
        {"Quantity": 1.5, "Attributes": [{"Name": "Farbe", "Value": "Rot &amp; Blau"}, {}]}]})");
    ASSERT_EQ(o.items.size(), 2);
    EXPECT_EQ(o.items[0].id, 2);
    // A price of zero does not drop a line; only the negative one in the test above did.
    EXPECT_EQ(o.items[0].title, QStringLiteral("Gratis"));
    EXPECT_EQ(o.items[1].id, 3);
    EXPECT_EQ(o.items[1].title, QString());
    // Entities are decoded in attribute values, and an attribute with neither name nor value still
    // gives ": ". OrderItem::line() leaves such empty ones out when it builds its text.
    EXPECT_EQ(o.items[1].attrs,
              (QStringList{QStringLiteral("Farbe: Rot & Blau"), QStringLiteral(": ")}));
}

TEST(OrderFromWire, WeightFromItemsOnlyWhenEveryItemHasOne) {
    // The default of "0" counts as no stated weight, so the items decide unless a test passes
    // another value.
    const auto weight = [](const char* items, const char* kg = "0") {
        return orderFrom(QByteArray(R"({"BillBeeOrderId":1,"ShipWeightKg":)") + kg +
                         R"(,"OrderItems":)" + items + "}")
            .weightGrams;
    };
    const char* both =
        R"([{"Quantity":1,"Product":{"Weight":40}},{"Quantity":2,"Product":{"Weight":15}}])";
    // 1 × 40 g plus 2 × 15 g.
    EXPECT_EQ(weight(both), 70.0);
    EXPECT_EQ(weight(both, "\"1\""), 70.0); // a text weight is no weight
    // One item without a weight, or with a weight of 0, makes the sum unknown; the 40 g alone
    // would understate the parcel.
    EXPECT_FALSE(weight(R"([{"Quantity":1,"Product":{"Weight":40}},{"Quantity":2,"Product":{}}])"));
    EXPECT_FALSE(weight(
        R"([{"Quantity":1,"Product":{"Weight":40}},{"Quantity":2,"Product":{"Weight":0}}])"));
    // No items means no weight rather than 0 g, unless the order states its own: 1.25 kg gives
    // 1250 g.
    EXPECT_FALSE(weight("[]"));
    EXPECT_EQ(weight("[]", "1.25"), 1250.0);
}

TEST(OrderFromWire, AddressCountryNotesAndShipments) {
    const Order named = orderFrom(R"({"BillBeeOrderId":1,"ShippingAddress":{"BillbeeId":
        20000000000012103,"City":"Wien","Country":"Österreich","FirstName":"Ida","Line2":"Hof 2"},
        "Comments":[{"Text":""},{"Text":"Bitte klingeln"},{}],"SellerComment":"Geschenk",
        "ShippingIds":[{"ShippingId":"1"}],"TotalCost":27,"Currency":"EUR"})");
    // Without an ISO code the country name is taken as it stands. It is not "DE", so the order
    // counts as foreign and the place shows the country after the city.
    EXPECT_EQ(named.country, QStringLiteral("Österreich"));
    EXPECT_TRUE(named.isForeign());
    EXPECT_EQ(named.place(), QStringLiteral("Wien, Österreich"));
    // Too large for a double to hold exactly, so the id has to be read as an integer all the way.
    EXPECT_EQ(named.addressId, Q_INT64_C(20000000000012103));
    EXPECT_EQ(named.address.firstName, QStringLiteral("Ida"));
    EXPECT_EQ(named.address.line2, QStringLiteral("Hof 2"));
    // Empty and missing comment texts are skipped, and the seller's comment follows the buyer's.
    EXPECT_EQ(named.notes,
              (QStringList{QStringLiteral("Bitte klingeln"), QStringLiteral("Geschenk")}));
    EXPECT_TRUE(named.hasShipment);
    EXPECT_EQ(named.total, 27.0);
    EXPECT_EQ(named.currency, QStringLiteral("EUR"));

    // An empty ISO code is treated like a missing one, so Country steps in. For a domestic order
    // the place is the city alone.
    const Order coded = orderFrom(
        R"({"BillBeeOrderId":1,"ShippingAddress":{"CountryISO2":"","Country":"DE","City":"Ulm"}})");
    EXPECT_EQ(coded.country, QStringLiteral("DE"));
    EXPECT_FALSE(coded.isForeign());
    EXPECT_EQ(coded.place(), QStringLiteral("Ulm"));

    // Germany's name in any case is the domestic code; other names stay foreign.
    for (const char* name : {"Deutschland", "GERMANY", "germany", " deutschland "}) {
        const Order german = orderFrom(QByteArray(R"({"BillBeeOrderId":1,"ShippingAddress":{)") +
                                       R"("Country":")" + name + R"(","City":"Ulm"}})");
        EXPECT_EQ(german.country, QStringLiteral("DE")) << name;
        EXPECT_FALSE(german.isForeign()) << name;
    }
    // The whole name has to match; merely beginning with it is not enough.
    EXPECT_TRUE(orderFrom(R"({"BillBeeOrderId":1,"ShippingAddress":{"Country":"Deutschlandweit"}})")
                    .isForeign());

    // Without a city the place is the country alone, with no leading comma.
    const Order none = orderFrom(R"({"BillBeeOrderId":1,"ShippingAddress":{"CountryISO2":"US"}})");
    EXPECT_EQ(none.place(), QStringLiteral("US"));
    EXPECT_EQ(orderFrom(R"({"BillBeeOrderId":1})").addressId, std::nullopt);
}

TEST(OrderFromWire, OnlyWebLinksBecomeInlineImages) {
    // Inserts the argument as a raw JSON value, so callers bring their own quotation marks and can
    // also pass null. The second image is always valid and marked as default, which lets the tests
    // show that it is not used.
    const auto image = [](const char* url) {
        const QByteArray json =
            QByteArray(R"({"BillBeeOrderId":1,"OrderItems":[{"Product":{"Images":[{"Url":)") + url +
            R"(},{"Url":"https://b.example/2.jpg","IsDefault":true}]}}]})";
        return orderFrom(json).items.first().inlineImage;
    };
    // The first image in the list wins, even over the one marked as default.
    EXPECT_EQ(image(R"("https://cdn.example/1.jpg")"),
              QUrl(QStringLiteral("https://cdn.example/1.jpg")));
    // A blank in the path does not spoil the link. Only the host is compared, leaving open how the
    // blank is encoded.
    EXPECT_EQ(image(R"("http://cdn.example/a b.jpg")")->host(), QStringLiteral("cdn.example"));
    // Other schemes, a relative path, a web link without a host, an empty text and null all give
    // no image, and the valid second one does not step in. The x delimiter is needed because the
    // script text contains the characters that would end a plain raw string.
    for (const char* refused : {R"("file:///etc/passwd")", R"x("javascript:alert(1)")x",
                                R"("/img/1.jpg")", R"("https://")", R"("")", "null"})
        EXPECT_FALSE(image(refused)) << refused;
}

TEST(OrderFromWire, ServiceSample) {
    const Order o(*BillbeeJson::decode<ApiResult<BBOrder>>(sample("order-get.json")).data);
    EXPECT_TRUE(o.items.isEmpty()); // its only line is a digital article
    // With no items left to add up, this can only come from the weight stated for the shipment.
    EXPECT_EQ(o.weightGrams, 6000.0);
    EXPECT_EQ(o.shop, QStringLiteral("test (avocadostore)"));
    EXPECT_EQ(o.billbeePreset, QStringLiteral("100000000022240:100000000288647"));
    EXPECT_EQ(o.created, QDateTime(QDate(2022, 7, 22), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(o.notes, (QStringList{QStringLiteral("test"),
                                    QStringLiteral("Eigene Notizen zu der Bestellung")}));
}

TEST(HtmlEntities, FixedTableAmpersandLast) {
    EXPECT_EQ(Text::htmlDecoded(QStringLiteral("Children&#39;s Party &amp; Co &quot;A6&quot;")),
              QStringLiteral("Children's Party & Co \"A6\""));
    // Only one level is decoded. If the ampersand were replaced first, the result would contain
    // "&#39;" and be decoded again into an apostrophe the sender never wrote.
    EXPECT_EQ(Text::htmlDecoded(QStringLiteral("&amp;#39;")), QStringLiteral("&#39;"));
    // Entities outside the table, such as &auml;, stay as they are.
    EXPECT_EQ(Text::htmlDecoded(QStringLiteral("&#x27;&#34;&lt;b&gt;&nbsp;&auml;")),
              QStringLiteral("'\"<b> &auml;"));
    EXPECT_EQ(Text::htmlDecoded(QStringLiteral("ohne Codes")), QStringLiteral("ohne Codes"));
}

// Whatever follows the nineteenth character is cut off, an offset included: 10:00 with +02:00
// still reads as 10:00 UTC, not 08:00. Dates::parseIsoTimestamp, used for the journal, does apply
// the offset, so the two are not interchangeable.
TEST(ParseDate, FirstNineteenCharactersAsUtc) {
    const QDateTime expected(QDate(2026, 9, 20), QTime(10, 0), QTimeZone::utc());
    for (const char* text :
         {"2026-09-20T10:00:00", "2026-09-20T10:00:00Z", "2026-09-20T10:00:00.123+02:00"})
        EXPECT_EQ(Order::parseDate(QString::fromLatin1(text)), expected) << text;
    // Too short, a blank in place of the T, a day or an hour that does not exist, and nineteen
    // characters without separators: each gives no date instead of a guessed one.
    for (const char* text : {"2026-09-20T10:00", "2026-09-20 10:00:00", "2026-02-30T10:00:00",
                             "2026-09-20T25:00:00", "20260920T100000xxxx", ""})
        EXPECT_FALSE(Order::parseDate(QString::fromLatin1(text))) << text;
    EXPECT_FALSE(Order::parseDate(std::nullopt));
    // A combining mark makes the 19th character another one.
    EXPECT_FALSE(Order::parseDate(QStringLiteral("2026-09-20T10:00:0\u03010")));
}

TEST(ParseDate, NoLocalTimeInvolved) {
    // 02:30 on this day does not exist in Berlin (clocks jump from 2 to 3).
    LocalZoneGuard zone("Europe/Berlin");
    // Going through local time would move the missing hour, and the result would no longer be
    // 02:30 UTC.
    EXPECT_EQ(Order::parseDate(QStringLiteral("2026-03-29T02:30:00")),
              QDateTime(QDate(2026, 3, 29), QTime(2, 30), QTimeZone::utc()));
}

TEST(OrderDisplay, AgeAndDateTexts) {
    LocalZoneGuard zone("Europe/Berlin");
    Order o;
    // Without a creation date there is no age to show, while the date text says so in words.
    EXPECT_EQ(o.ageText(), QString());
    EXPECT_EQ(o.dateText(), QStringLiteral("Datum unbekannt"));
    // 22:59 UTC is 23:59 on 5 January in Berlin.
    o.created = QDateTime(QDate(2026, 1, 5), QTime(22, 59), QTimeZone::utc());
    const auto at = [](int day, int hour) {
        return QDateTime(QDate(2026, 1, day), QTime(hour, 0), QTimeZone::utc());
    };
    // Calendar days in local time count, not spans of 24 hours: 23:00 UTC is already midnight on
    // the 6th in Berlin.
    EXPECT_EQ(o.ageText(at(5, 23)), QStringLiteral("gestern")); // a few minutes later
    EXPECT_EQ(o.ageText(at(5, 20)), QStringLiteral("heute"));
    EXPECT_EQ(o.ageText(at(1, 12)), QStringLiteral("heute")); // in the future
    // ageDays() keeps the sign, 1 - 5 = -4, whereas ageText() shows anything in the future as
    // today.
    EXPECT_EQ(o.ageDays(at(1, 12)), -4);
    EXPECT_EQ(o.ageText(at(9, 12)), QStringLiteral("vor 4 Tagen"));
    EXPECT_EQ(o.dateText(), QStringLiteral("Mo., 05.01.2026, 23:59 Uhr"));
}

TEST(OrderDisplay, Flag) {
    Order o;
    o.country = QStringLiteral("de");
    // Each letter becomes its regional indicator, whatever its case, and the pair shows as a flag.
    // A code that is not two letters long gives no flag.
    EXPECT_EQ(o.flag(), QStringLiteral("\U0001F1E9\U0001F1EA"));
    o.country = QStringLiteral("DEU");
    EXPECT_EQ(o.flag(), QString());
    o.country = QString();
    EXPECT_EQ(o.flag(), QString());
}

TEST(RuleKey, SortedByCodePointWithoutGrouping) {
    EXPECT_EQ(Order::makeRuleKey({}), QString());
    EXPECT_EQ(Order::makeRuleKey(
                  {item(2, QStringLiteral("LESEZ-COG")), item(1, QStringLiteral("WACHS-3"))}),
              QStringLiteral("1xWACHS-3|2xLESEZ-COG"));
    // Equal lines stay separate: two lines of one piece do not become one of two, so this key
    // differs from "2xWACHS-3".
    EXPECT_EQ(Order::makeRuleKey(
                  {item(1, QStringLiteral("WACHS-3")), item(1, QStringLiteral("WACHS-3"))}),
              QStringLiteral("1xWACHS-3|1xWACHS-3"));
    // Without a SKU the title is used unchanged, even when it contains the separator itself.
    EXPECT_EQ(Order::makeRuleKey({item(1, QString(), QStringLiteral("Rabatt | x"))}),
              QStringLiteral("1xRabatt | x"));
    // Quantities appear in their shortest form, so a large one switches to exponent notation.
    // Changing that format would change the keys.
    EXPECT_EQ(Order::makeRuleKey({item(0.5, QStringLiteral("a")), item(1e7, QStringLiteral("b"))}),
              QStringLiteral("0.5xa|1e+07xb"));
    // "ab" before "abc", upper case before lower case, and a character beyond the Basic
    // Multilingual Plane after one just below it.
    EXPECT_EQ(Order::makeRuleKey({item(1, QStringLiteral("abc")), item(1, QStringLiteral("ab")),
                                  item(1, QStringLiteral("B"))}),
              QStringLiteral("1xB|1xab|1xabc"));
    // A plain comparison of UTF-16 units would get this wrong: the emoji starts with the surrogate
    // D83D, which is below FF21 although its code point is higher.
    EXPECT_EQ(Order::makeRuleKey(
                  {item(1, QStringLiteral("\U0001F600")), item(1, QStringLiteral("\uFF21"))}),
              QStringLiteral("1x\uFF21|1x\U0001F600"));
    // Decomposed and composed umlauts sort as the same letter.
    EXPECT_EQ(Order::makeRuleKey(
                  {item(1, QStringLiteral("u\u0308z")), item(1, QStringLiteral("\u00FCa"))}),
              QStringLiteral("1x\u00FCa|1xu\u0308z"));
}

TEST(OrderItemDisplay, PartsHeadKeywordsAndLine) {
    // Parts are cut at the bars and trimmed of blanks, tabs and no-break spaces. The first is the
    // head, the others become the keywords.
    OrderItem i = item(2, QString(),
                       QStringLiteral("Lesezeichen aus Leder | personalisiert |\tCognac\u00A0"));
    EXPECT_EQ(i.head(), QStringLiteral("Lesezeichen aus Leder"));
    EXPECT_EQ(i.keywords(), QStringLiteral("personalisiert · Cognac"));
    i.attrs = {QStringLiteral("Gravur: Für Ida"), QStringLiteral("Farbe:"), QStringLiteral(":"),
               QStringLiteral("::Wert"), QStringLiteral("Zeit: 10:30 ")};
    // An attribute shows its value, or its name when the value is empty, and disappears when both
    // are. "Zeit: 10:30 " keeps the colon inside its value.
    EXPECT_EQ(i.line(), QStringLiteral("2× Lesezeichen aus Leder (Für Ida, Farbe, Wert, 10:30)"));

    OrderItem bar = item(1, QString(), QStringLiteral("|"));
    EXPECT_TRUE(bar.parts().isEmpty());
    // A title with no usable part is shown whole, so an item never appears without a text.
    EXPECT_EQ(bar.head(), QStringLiteral("|"));
    EXPECT_EQ(bar.keywords(), QString());
    // Empty parts are dropped, so the first part here is the one after the bar.
    EXPECT_EQ(item(1, QString(), QStringLiteral("| Cognac")).parts(),
              QStringList{QStringLiteral("Cognac")});
    // Line breaks are no blanks and stay.
    EXPECT_EQ(item(1, QString(), QStringLiteral("A\n| B")).parts(),
              (QStringList{QStringLiteral("A\n"), QStringLiteral("B")}));

    // The line shows the head only; the part after the bar is left to keywords().
    EXPECT_EQ(item(1, QString(), QStringLiteral("Bienenwachstuch | 3er Set")).line(),
              QStringLiteral("1× Bienenwachstuch"));
    EXPECT_EQ(item(0.5, QString(), QStringLiteral("Band")).line(), QStringLiteral("0.5× Band"));
}

// Whether a reload brought anything new: every field counts, and an address counts text by
// text, so that even a change only in its composition reaches the table.
TEST(OrderIdentity, EveryFieldCountsAndTheAddressTextByText) {
    Order base;
    base.id = 7;
    base.address.city = QStringLiteral("Köln");
    OrderItem cup;
    cup.title = QStringLiteral("Tasse");
    // One item is needed, because two of the changes below reach into items[0].
    base.items = {cup};
    EXPECT_TRUE(Order::identical(base, base));
    // Each entry alters a single field and carries a name for the failure message. "composition"
    // swaps "ö" for its decomposed form, which AddressFields' own equality regards as the same
    // text, so identical() cannot rely on that operator for the address.
    const QList<std::pair<const char*, std::function<void(Order&)>>> changes{
        {"number", [](Order& o) { o.number = QStringLiteral("#1"); }},
        {"created", [](Order& o) { o.created = QDateTime::fromSecsSinceEpoch(0); }},
        {"item title", [](Order& o) { o.items[0].title = QStringLiteral("Kanne"); }},
        {"item qty", [](Order& o) { o.items[0].qty = 2; }},
        {"composition", [](Order& o) { o.address.city = QStringLiteral("Ko\u0308ln"); }},
        {"name addition", [](Order& o) { o.address.nameAddition = QStringLiteral("c/o"); }},
        {"country", [](Order& o) { o.country = QStringLiteral("AT"); }},
        {"notes", [](Order& o) { o.notes = {QStringLiteral("Geschenk")}; }},
        {"preset", [](Order& o) { o.billbeePreset = QStringLiteral("1:2"); }},
        {"shipment", [](Order& o) { o.hasShipment = true; }},
        {"merged", [](Order& o) { o.mergedIds = {8}; }},
    };
    for (const auto& [what, change] : changes) {
        // A fresh copy each time, so a field that identical() ignored could not hide behind an
        // earlier change.
        Order changed = base;
        change(changed);
        EXPECT_FALSE(Order::identical(base, changed)) << what;
    }
}
