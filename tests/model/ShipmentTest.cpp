/*
 * Follows a shipment from purchase or import through its tracking link, id, search line and label
 * name into the history file and back. Most tests start from one fully filled entry and change or
 * remove single fields to reach the fallbacks. The later ones generate histories of thousands of
 * entries, because only long texts are worked on in parts, and compare the outcome with what
 * entry-by-entry work gives. Strict reading through decodeList throws and names the first bad
 * entry, while readList and readOwnedList drop bad entries and count them. Tests that depend on
 * the local day set the time zone through a guard first.
 */
#include "TimeZoneGuard.h"
#include "model/HistorySearch.h"
#include "model/Models.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Kept as a char16_t literal so that it can stand in the carrier table beside the other addresses,
// while dhlPage serves the checks that append a number.
constexpr char16_t dhlAddress[] =
    u"https://www.dhl.de/de/privatkunden/pakete-empfangen/verfolgen.html?piececode=";
const QString dhlPage = QString::fromUtf16(dhlAddress);

QDateTime utc(int y, int m, int d, int h = 10) {
    return QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone::utc());
}

// The reference entry. Shipping id, label file and order id are all set so that a test can take
// them away one by one, and the umlauts, ß and × give the search something beyond ASCII. Changing
// a text here changes the expected search line below.
Shipment bought() {
    Shipment s;
    s.orderId = 1002;
    s.number = QStringLiteral("#1038");
    s.recipient = QStringLiteral("Jörg Überall");
    s.boughtAt = utc(2026, 3, 5);
    s.carrier = QStringLiteral("Deutsche Post");
    s.productId = QStringLiteral("1:12");
    s.productName = QStringLiteral("Großbrief");
    s.shippingId = QStringLiteral("00340434161094042557");
    s.labelFile = QStringLiteral("1002-00340434161094042557.pdf");
    s.weightGrams = 53;
    s.code = QStringLiteral("DO-2");
    s.shop = QStringLiteral("Pferdeladen (Shopify)");
    s.items = QStringList{QStringLiteral("2× Bagger Karten"), QStringLiteral("1× Stift (Blau)")};
    return s;
}

// The creation time carries half a second on purpose: the import test expects 08:15:00 without it.
BBShipment wire(std::optional<QString> shippingId) {
    BBShipment w;
    w.shippingId = std::move(shippingId);
    w.created = QStringLiteral("2026-03-05T08:15:00.5Z");
    w.shippingProviderId = 26918;
    w.shippingProviderProductId = 51706;
    return w;
}

// The ids here are long, 300000000026918 and 300000000051706, while wire() carries only their last
// digits, 26918 and 51706. The import finds carrier and product name only if it treats both forms
// as the same product.
const QList<ShippingProduct> products{
    ShippingProduct(300000000026918, 300000000051706, QStringLiteral("DHL Paket - 31kg"),
                    QStringLiteral("DHL")),
};

} // namespace

TEST(ShipmentTracking, LinkFromTheServiceOrTheCarrierTable) {
    Shipment s = bought();
    // A usable link from the service goes before the carrier table, which would have given the DHL
    // page with the shipping id.
    s.trackingUrl = QStringLiteral("https://nolp.dhl.de/?piececode=1");
    EXPECT_EQ(s.trackingURL(), QUrl(QStringLiteral("https://nolp.dhl.de/?piececode=1")));
    // Each of these makes the carrier table step in: nothing, plain words, schemes other than a
    // web address, and https without a host.
    for (const char* refused :
         {"", "tracking url", "javascript:alert(1)", "file:///x", "https:///x"}) {
        s.trackingUrl = QString::fromLatin1(refused);
        EXPECT_EQ(s.trackingURL(), QUrl(dhlPage + QStringLiteral("00340434161094042557")))
            << refused;
    }
    // The optional now holds an empty string instead of being unset, and that still counts as
    // having no number. The service's link is unusable at this point too, so no source is left.
    s.shippingId = QString();
    EXPECT_FALSE(s.trackingURL());
    EXPECT_FALSE(s.trackingNumber());

    // Carrier names match by a part of the name and in either case: "GLS Group" and "dhl" find
    // their rows, and "Schneckenpost AG" reaches the DHL page through the "post" inside it.
    const struct {
        const char16_t* carrier;
        const char16_t* start;
    } rows[] = {
        {u"DPD", u"https://tracking.dpd.de/status/de_DE/parcel/"},
        {u"GLS Group", u"https://gls-group.com/DE/de/paketverfolgung?match="},
        {u"Hermes", u"https://www.myhermes.de/empfangen/sendungsverfolgung/sendungsinformation/#"},
        {u"FedEx", u"https://www.fedex.com/fedextrack/?trknbr="},
        {u"UPS Standard", u"https://www.ups.com/track?loc=de_DE&tracknum="},
        {u"dhl", dhlAddress},
        {u"Schneckenpost AG", dhlAddress},
        {u"Post DPD", u"https://tracking.dpd.de/status/de_DE/parcel/"}, // the earlier row wins
    };
    for (const auto& row : rows)
        EXPECT_EQ(
            Shipment::trackingURLFor(QString::fromUtf16(row.carrier), QStringLiteral("990011"))
                ->toString(),
            QString::fromUtf16(row.start) + QStringLiteral("990011"))
            << QString::fromUtf16(row.carrier).toStdString();
    EXPECT_FALSE(Shipment::trackingURLFor(QStringLiteral("Kurier Müller"), QStringLiteral("1")));
    // The number is escaped before it is appended. A bare & would begin another query parameter,
    // and a bare # in the check further down would begin the fragment, cutting the number short.
    EXPECT_EQ(Shipment::trackingURLFor(QStringLiteral("DHL"), QStringLiteral("34 x&y"))
                  ->toString(QUrl::FullyEncoded),
              dhlPage + QStringLiteral("34%20x%26y"));
    // This function does not ask for a number and returns the bare page for an empty one;
    // trackingURL is where an empty number means no link, as checked above.
    EXPECT_EQ(Shipment::trackingURLFor(QStringLiteral("DHL"), QString())->toString(), dhlPage);
    EXPECT_EQ(Shipment::trackingURLFor(QStringLiteral("DHL"), QStringLiteral("ä#1"))
                  ->toString(QUrl::FullyEncoded),
              dhlPage + QStringLiteral("%C3%A4%231"));
}

TEST(ShipmentDerived, IdDayItemsAndWebFrontEnd) {
    // dayText gives the local day, so the expected date holds only in a fixed zone.
    LocalZoneGuard zone("Europe/Berlin");
    Shipment s = bought();
    // The id has three sources in order: the label file's name, then "bb-" with the shipping id,
    // then "bb-" with order id and purchase time. The steps below remove one source after the
    // other.
    EXPECT_EQ(s.id(), QStringLiteral("1002-00340434161094042557.pdf"));
    EXPECT_TRUE(s.hasLabel());
    s.labelFile.clear();
    EXPECT_EQ(s.id(), QStringLiteral("bb-00340434161094042557"));
    s.shippingId.reset();
    // 999 ms past the second: the id below ends in 1772704800, so the fraction is cut off and not
    // rounded up.
    s.boughtAt = QDateTime::fromMSecsSinceEpoch(1772704800999, QTimeZone::utc());
    EXPECT_EQ(s.id(), QStringLiteral("bb-1002-1772704800"));

    s.boughtAt = utc(2026, 3, 4, 23); // 5 March, 00:00 in Berlin
    EXPECT_EQ(s.dayText(), QStringLiteral("05.03.2026"));
    EXPECT_EQ(s.itemsText(), QStringLiteral("2× Bagger Karten · 1× Stift (Blau)"));
    // An empty list and an unset one give the same answer, no text at all, so a caller need not
    // tell them apart.
    s.items = QStringList();
    EXPECT_FALSE(s.itemsText());
    s.items.reset();
    EXPECT_FALSE(s.itemsText());

    EXPECT_EQ(s.billbeeURL(), QUrl(QStringLiteral("https://app.billbee.io/app_v2/order/1002")));
    // Order id 0 means that no order is known, which is what imported entries carry, so there is
    // no page to link to.
    s.orderId = 0;
    EXPECT_FALSE(s.billbeeURL());
}

TEST(ShipmentSearch, QueriesAgainstTheSearchLine) {
    LocalZoneGuard zone("Europe/Berlin");
    const Shipment s = bought();
    // The line is lower-cased with one field per row. The code "DO-2" and the weight are not part
    // of it, so they cannot be searched for.
    EXPECT_EQ(s.searchLine(),
              QStringLiteral("#1038\njörg überall\n00340434161094042557\ndeutsche post\n"
                             "großbrief\n05.03.2026\npferdeladen (shopify)\n"
                             "2× bagger karten\n1× stift (blau)"));
    // A blank query matches everything, and blanks around a query are cut, the no-break space
    // included. u followed by a combining diaeresis finds ü, yet "jorg" does not find "jörg":
    // spellings of one letter are unified, accents are not dropped. The words of a query must
    // stand in the order of the text, so "Überall Jörg" fails.
    const struct {
        const char16_t* query;
        bool matches;
    } cases[] = {
        {u"  \t ", true},         {u"3416109", true},      {u"JÖRG", true},
        {u"u\u0308berall", true}, {u"03.2026", true},      {u"04.2026", false},
        {u"bagger", true},        {u"pferdeladen", true},  {u"Überall Jörg", false},
        {u"jorg", false},         {u"\u00A0post\t", true}, {u"post\nx", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.matches(QString::fromUtf16(c.query)), c.matches)
            << QString::fromUtf16(c.query).toStdString();
    EXPECT_TRUE(Shipment::matches(QStringLiteral("abc"), QString()));
}

TEST(ShipmentImport, EntriesFromTheServicesList) {
    const Shipment s = Shipment::imported(wire(QStringLiteral("990011")), products);
    EXPECT_EQ(s.orderId, 0);
    // The product id keeps the short numbers of the service, joined by a colon, while the name
    // comes from the catalogue's "DHL Paket - 31kg" without its weight part.
    EXPECT_EQ(s.productId, QStringLiteral("26918:51706"));
    EXPECT_EQ(s.carrier, QStringLiteral("DHL"));
    EXPECT_EQ(s.productName, QStringLiteral("DHL Paket"));
    EXPECT_EQ(s.boughtAt, QDateTime(QDate(2026, 3, 5), QTime(8, 15), QTimeZone::utc()));
    EXPECT_EQ(s.id(), QStringLiteral("bb-990011"));
    EXPECT_TRUE(s.number.isEmpty() && s.recipient.isEmpty() && s.labelFile.isEmpty() &&
                s.code.isEmpty());
    EXPECT_FALSE(s.weightGrams || s.shop || s.items);

    // The other branches: a named shipper is taken although the provider id would lead to DHL, a
    // missing product id leaves product id and name empty, and an unreadable date falls back to
    // the time passed in.
    BBShipment other = wire(QStringLiteral("1"));
    other.shipper = QStringLiteral("Hermes");
    other.created = QStringLiteral("gestern");
    other.shippingProviderProductId.reset();
    const QDateTime now = utc(2026, 5, 1);
    const Shipment t = Shipment::imported(other, products, now);
    EXPECT_EQ(t.carrier, QStringLiteral("Hermes"));
    EXPECT_EQ(t.productId, QString());
    EXPECT_EQ(t.productName, QString());
    EXPECT_EQ(t.boughtAt, now);
    EXPECT_FALSE(Shipment::imported(BBShipment(), {}).carrier);
}

// Of the five entries only the second survives: A1 is known already, the third has no id, the
// fourth an empty one, and the last repeats 990011. The id arrives as a number and is handled as
// text.
TEST(ShipmentImport, NewOnesSkipsKnownAndMissingIds) {
    const auto page = BillbeeJson::decode<QList<BBShipment>>(
        R"([{"ShippingId":"A1"},{"ShippingId":990011,"ShippingProviderId":26918,"ShippingProviderProductId":51706},
            {"Shipper":"DHL"},{"ShippingId":""},{"ShippingId":990011}])");
    QSet<QString> known{QStringLiteral("A1")};
    const QList<Shipment> fresh = Shipment::newOnes(page, known, products);
    ASSERT_EQ(fresh.size(), 1);
    EXPECT_EQ(fresh[0].id(), QStringLiteral("bb-990011"));
    // newOnes adds what it returns to the caller's set. That is what catches the repeat within one
    // page and makes the second run over the same page come back empty.
    EXPECT_EQ(known, (QSet<QString>{QStringLiteral("A1"), QStringLiteral("990011")}));
    EXPECT_TRUE(Shipment::newOnes(page, known, products).isEmpty());
}

TEST(ShipmentLabelName, LettersAndDigitsOrSeconds) {
    // The extra 700 ms must not show: the names below end in the whole second, 1772704800.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1772704800, QTimeZone::utc()).addMSecs(700);
    EXPECT_EQ(Shipment::labelName(1001, QStringLiteral("DE/12 34"), at),
              QStringLiteral("1001-DE1234.pdf"));
    EXPECT_EQ(Shipment::labelName(1001, std::nullopt, at), QStringLiteral("1001-1772704800.pdf"));
    // Nothing is left of this id once its signs are removed, so the seconds are used as if there
    // were no id; otherwise the name would be a bare "1001-.pdf".
    EXPECT_EQ(Shipment::labelName(1001, QStringLiteral(" /-.. "), at),
              QStringLiteral("1001-1772704800.pdf"));
    // Dots and slashes go, so an id cannot lead the label out of its folder.
    EXPECT_EQ(Shipment::labelName(1001, QStringLiteral("../../etc"), at),
              QStringLiteral("1001-etc.pdf"));
    // Letters and digits are meant in the Unicode sense: an Arabic digit stays, and so does a
    // combining mark on its letter.
    EXPECT_EQ(Shipment::labelName(1001, QStringLiteral("Ä\u0308b٣"), at),
              QStringLiteral("1001-Ä\u0308b٣.pdf"));
}

TEST(ShipmentJson, HistoryFileRoundTrip) {
    Shipment imported = Shipment::imported(wire(QStringLiteral("990011")), products);
    imported.boughtAt = utc(2026, 3, 6);
    const QList<Shipment> history{bought(), imported};
    const QByteArray text = Shipment::encodeList(history);
    EXPECT_TRUE(text.contains("\"boughtAt\" : \"2026-03-05T10:00:00Z\""));
    EXPECT_LT(text.indexOf("\"boughtAt\""), text.indexOf("\"carrier\"")); // keys sorted
    EXPECT_FALSE(text.contains("null"));

    const QList<Shipment> back = Shipment::decodeList(text);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].toJson().toJson(), history[0].toJson().toJson());
    EXPECT_EQ(back[1].toJson().toJson(), history[1].toJson().toJson());
    EXPECT_FALSE(back[1].items);

    // 20000000000012103 is beyond 2^53, where a double no longer holds every whole number; passing
    // through one would turn it into 20000000000012104. The time has an offset, and 11:00 at
    // +01:00 must read as 10:00 UTC.
    const QList<Shipment> old = Shipment::decodeList(
        R"([{"orderId":20000000000012103,"number":"#1","recipient":"","boughtAt":"2026-03-05T11:00:00+01:00",
             "productId":"","productName":"","labelFile":"","code":"","items":null}])");
    EXPECT_EQ(old[0].orderId, Q_INT64_C(20000000000012103));
    EXPECT_EQ(old[0].boughtAt, utc(2026, 3, 5));
    EXPECT_FALSE(old[0].items || old[0].shop || old[0].weightGrams || old[0].trackingUrl);

    // In turn: required keys missing, a time with a blank for the T and no zone, and an order id
    // given as text.
    for (const char* bad :
         {R"([{"orderId":1}])",
          R"([{"orderId":1,"number":"","recipient":"","boughtAt":"2026-03-05 10:00:00",
                                 "productId":"","productName":"","labelFile":"","code":""}])",
          R"([{"orderId":"1","number":"","recipient":"","boughtAt":"2026-03-05T10:00:00Z",
                                 "productId":"","productName":"","labelFile":"","code":""}])"})
        EXPECT_THROW(Shipment::decodeList(QByteArray(bad)), DecodingError) << bad;
}

namespace {

// One history entry with every required key, and what follows it inside the object.
QByteArray historyEntry(const char* more = "") {
    // The extra text goes in just before the closing brace, so it has to start with a comma. It
    // follows the regular keys, which lets a test repeat one of them.
    return QByteArray(
               R"({"orderId":7,"number":"#7","recipient":"Ida","boughtAt":"2026-03-05T10:00:00Z",)"
               R"("productId":"1:2","productName":"Päckchen","labelFile":"7-A.pdf","code":"MO-1")") +
           more + '}';
}

} // namespace

TEST(ShipmentJson, HistoryFileErrorsNameTheEntryAndTheField) {
    struct Case {
        QByteArray text;
        const char* path;
        const char* cause;
    };
    const QByteArray good = historyEntry();
    // Indexes in a path count from 0, and an empty path means the text as a whole. In the third
    // case number is missing and recipient is null, and the error names number alone.
    const Case cases[] = {
        {"{}", "", "Liste erwartet"},
        {'[' + good + ",5]", "[1]", "Objekt erwartet"},
        {'[' + good + R"(,{"orderId":8,"recipient":null}])", "[1].number", "Pflichtfeld fehlt"},
        {'[' + historyEntry(R"(,"items":["1× Buch",3])") + ']', "[0].items[1]", "Text erwartet"},
        {'[' + historyEntry(R"(,"items":"1× Buch")") + ']', "[0].items", "Liste erwartet"},
        {'[' + historyEntry(R"(,"weightGrams":"schwer")") + ']', "[0].weightGrams",
         "Zahl erwartet"},
    };
    for (const Case& c : cases) {
        try {
            Shipment::decodeList(c.text);
            // Reached only if nothing was thrown; without it a text that decodes would pass
            // unnoticed.
            ADD_FAILURE() << c.text.constData();
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.path, QLatin1StringView(c.path)) << c.text.constData();
            EXPECT_EQ(error.cause, QLatin1StringView(c.cause)) << c.text.constData();
        }
    }
}

// A repeated key counts with its last value, unknown keys are passed over, and the texts and
// item lists that repeat between entries are held once.
TEST(ShipmentJson, HistoryFileEntriesShareRepeatedTexts) {
    const QByteArray items = R"(,"items":["2× Lesezeichen","1× Notizbuch"],"shop":"Werkstatt")";
    const QList<Shipment> back =
        Shipment::decodeList('[' + historyEntry(R"(,"code":"MO-2","neu":{"x":[1]})") + ',' +
                             historyEntry(items) + ',' + historyEntry(items) + ']');
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0].code, QStringLiteral("MO-2"));
    EXPECT_EQ(back[1].code, QStringLiteral("MO-1"));
    EXPECT_EQ(back[0].productName, QStringLiteral("Päckchen"));
    // Equal data pointers show that both entries share one buffer; comparing the texts would also
    // pass with two copies.
    EXPECT_EQ(back[0].recipient.constData(), back[2].recipient.constData());
    EXPECT_EQ(back[1].shop->constData(), back[2].shop->constData());
    ASSERT_TRUE(back[1].items && back[2].items);
    EXPECT_EQ(*back[1].items,
              (QStringList{QStringLiteral("2× Lesezeichen"), QStringLiteral("1× Notizbuch")}));
    EXPECT_EQ(back[1].items->constData(), back[2].items->constData());
}

// A long history is converted in parts side by side: the entries keep the file's order, texts
// that repeat are held once throughout, bad ones are left out where they stood, and the error told
// is the first one in the file however the parts were scheduled.
TEST(ShipmentJson, LongHistoryKeepsOrderAndTellsTheFirstBadEntry) {
    constexpr int count = 10000;
    const auto history = [](const QList<int>& bad) {
        QByteArray text = "[";
        for (int i = 0; i < count; ++i) {
            if (i > 0) text += ",\n";
            QByteArray one = historyEntry(R"(,"items":["1× Notizbuch"])");
            one.replace("\"#7\"", "\"#" + QByteArray::number(i) + '"');
            // The date without a time keeps the JSON well-formed, so just this one entry fails.
            if (bad.contains(i)) one.replace("2026-03-05T10:00:00Z", "2026-03-05");
            text += one;
        }
        return text + ']';
    };
    const QList<Shipment> all = Shipment::decodeList(history({}));
    ASSERT_EQ(all.size(), count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(all[i].number, u'#' + QString::number(i));
    // A text that repeats is held once also between parts converted on different threads.
    EXPECT_EQ(all.front().recipient.constData(), all.back().recipient.constData());
    // The first constData reaches the list's first string, the second its characters, so this
    // compares the text and not the list around it.
    EXPECT_EQ(all.front().items->constData()->constData(),
              all.back().items->constData()->constData());

    // One bad entry near the end, two given in reverse order, and the first and last of the file.
    // For {8000, 2500} the error must name 2500.
    for (const QList<int>& bad : {QList<int>{9990}, QList<int>{8000, 2500}, QList<int>{0, 9999}}) {
        try {
            Shipment::decodeList(history(bad));
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(
                error.path,
                QStringLiteral("[%1].boughtAt").arg(*std::min_element(bad.begin(), bad.end())));
            EXPECT_EQ(error.cause, QStringLiteral("Zeitpunkt im Format ISO 8601 erwartet"));
        }
        const auto read = Shipment::readList(history(bad));
        EXPECT_EQ(read.dropped, bad.size());
        ASSERT_EQ(read.entries.size(), count - bad.size());
        int expected = 0;
        for (const Shipment& s : read.entries) {
            // Steps over the left-out places: with 0 and 9999 bad, the first entry kept is #1.
            while (bad.contains(expected))
                ++expected;
            ASSERT_EQ(s.number, u'#' + QString::number(expected++));
        }
    }
}

// The search lines of a whole history are built side by side and take the day text of the
// days met before: each line is the entry's own, on the days the clocks change as well
// (midnight left out or passed twice, half-hour shifts), with times a little out of order.
TEST(ShipmentSearch, HistoryLinesAreTheEntriesOwn) {
    QList<Shipment> history;
    quint32 seed = 7;
    const QDateTime start = utc(2017, 10, 15, 0);
    for (int i = 0; i < 5000; ++i) {
        // A fixed seed makes the times the same in every run; unsigned overflow wraps by
        // definition. The shift below skips the low bits, which repeat quickly in such a
        // generator.
        seed = seed * 1664525u + 1013904223u;
        Shipment s = bought();
        s.number = u'#' + QString::number(i);
        // Steps of 53 minutes cover about 184 days, from mid-October to mid-April, and so take in
        // clock changes. Up to six hours are taken off, so an entry can lie before the one ahead
        // of it.
        s.boughtAt = start.addSecs(qint64(i) * 53 * 60 - qint64((seed >> 8) % (6 * 3600)));
        history.append(s);
    }
    for (const char* zone :
         {"Europe/Berlin", "America/Sao_Paulo", "Australia/Lord_Howe", "Asia/Kolkata"}) {
        const LocalZoneGuard local(zone);
        const SearchLines lines = searchLinesOf(history);
        ASSERT_EQ(lines.size(), history.size()) << zone;
        for (qsizetype i = 0; i < history.size(); ++i)
            ASSERT_EQ(lines.line(i), history[i].searchLine()) << zone << ' ' << i;
    }
}

// A long history file as it is written is parsed in pieces cut between its entries. The
// entries come whole and in order, an error names the entry by its place in the whole file,
// and a text whose cuts would land inside an entry, or that is not well-formed, reads or
// fails as one text does.
TEST(ShipmentJson, LongHistoryFileReadInPieces) {
    QList<Shipment> history;
    for (int i = 0; i < 8000; ++i) {
        Shipment s = bought();
        s.number = u'#' + QString::number(i);
        history.append(s);
    }
    const QByteArray text = Shipment::encodeList(history);
    // Guards the test itself: with a shorter text there would be few cuts or none to check.
    ASSERT_GT(text.size(), 3 * 1024 * 1024); // pieces of half a megabyte
    const auto numbersOf = [](const QList<Shipment>& list) {
        QStringList numbers;
        for (const Shipment& s : list)
            numbers.append(s.number);
        return numbers;
    };
    EXPECT_EQ(numbersOf(Shipment::decodeList(text)), numbersOf(history));

    // Every closing brace that could be a cut closes an object inside an entry.
    QByteArray deeper = text;
    // The entries' own closing braces lose their indent first and the planted object, which closes
    // at that indent, comes second. In reverse order the first replacement would undo the planted
    // braces as well.
    deeper.replace("\n  }", "\n}").replace("\"code\" : ", "\"neu\" : {\n  },\n    \"code\" : ");
    EXPECT_EQ(numbersOf(Shipment::decodeList(deeper)), numbersOf(history));
    // A few entries hold such a brace, and two entries share a line: the pieces around them
    // parse, with one entry more or fewer than their cuts promise. Nothing is lost or taken
    // for unreadable.
    QByteArray uneven = text;
    for (const char* number : {"\"#1500\"", "\"#4100\""})
        uneven.insert(uneven.indexOf(QByteArray("\"number\" : ") + number),
                      "\"neu\" : {\n  },\n    ");
    // The 9 is the length of the searched text, line breaks and indents included. Entry #6000 and
    // the one after it now meet as "},{" on one line, which removes a cut where the insertions
    // above added one.
    uneven.replace(uneven.indexOf("\n  },\n  {", uneven.indexOf("\"#6000\"")), 9, "},{");
    const auto unevenRead = Shipment::readList(uneven);
    EXPECT_EQ(unevenRead.dropped, 0);
    EXPECT_EQ(numbersOf(unevenRead.entries), numbersOf(history));

    const auto causeOf = [](const QByteArray& json) {
        try {
            Shipment::decodeList(json);
        } catch (const DecodingError& error) {
            return error.path + u' ' + error.cause;
        }
        return QString();
    };
    // The quoted number is 7 characters long, which the replacements below rely on. Sitting near
    // the end, it lies in a late piece, where a place counted within the piece would differ from
    // the place in the file.
    const qsizetype late = text.lastIndexOf("\"#7990\"");
    QByteArray broken = text;
    // Losing the closing quote makes the text ill-formed. Path and cause must equal those of a
    // short ill-formed text, so reading in pieces leaves no trace in the message.
    EXPECT_EQ(causeOf(broken.replace(late, 7, "\"#7990")),
              causeOf(QByteArray("[") + text.sliced(late - 20)));
    QByteArray badEntry = text;
    // Without quotes the number is valid JSON of the wrong type, so this time the entry itself is
    // named, by its place in the whole file.
    EXPECT_EQ(causeOf(badEntry.replace(late, 7, "7990")),
              QStringLiteral("[7990].number Text erwartet"));
    QByteArray trailingComma = text;
    trailingComma.insert(trailingComma.lastIndexOf(']'), ",\n");
    EXPECT_EQ(causeOf(trailingComma), causeOf("[1,]"));
}

// Each thread parses its next piece of a long history where it parsed the last one, and the
// text goes once it is read: texts met again in later pieces still read as written, and the
// entries that read and those that do not are those of the text read as it stays. Enough
// entries that each thread reads more than one piece.
TEST(ShipmentJson, LongHistoryReadWithItsPiecesGivenBack) {
    QList<Shipment> history;
    for (int i = 0; i < 24000; ++i) {
        Shipment s = bought();
        s.number = u'#' + QString::number(i);
        // 40 recipients and 3 item lists come round again and again, so later pieces meet texts
        // that earlier ones have already stored.
        s.recipient = QStringLiteral("Kundin %1").arg(i % 40);
        s.items = QStringList{QStringLiteral("%1× Notizbuch").arg(i % 3 + 1)};
        history.append(s);
    }
    QByteArray text = Shipment::encodeList(history);
    ASSERT_GT(text.size(), 3 * 1024 * 1024); // pieces of half a megabyte
    // Cuts the quotes and the # away, turning "#10" into the bare number 10. The entry still
    // parses, but its number is no text, so it is dropped.
    for (const char* bad : {"\"#10\"", "\"#4000\"", "\"#23999\""})
        text.replace(bad, QByteArray(bad).sliced(2, qstrlen(bad) - 3));
    // readList goes first, while the text is still whole, and serves as the measure for the
    // reading that gives it back.
    const auto kept = Shipment::readList(text);
    const auto taken = Shipment::readOwnedList(text);
    EXPECT_EQ(taken.dropped, 3);
    EXPECT_EQ(kept.dropped, 3);
    ASSERT_EQ(taken.entries.size(), 23997);
    QList<Shipment> expected = history;
    // Removed from the back, so that the lower indexes still point at the right entries.
    for (const int i : {23999, 4000, 10})
        expected.removeAt(i);
    EXPECT_EQ(Shipment::encodeList(taken.entries), Shipment::encodeList(expected));
    EXPECT_EQ(Shipment::encodeList(kept.entries), Shipment::encodeList(expected));
}
