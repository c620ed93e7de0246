/*
 * Checks the journal of parcels, the history of shipments, the search over that history and the
 * import of older shipments from Billbee. A parcel goes through addJournal, which gives it a
 * number and code for the day, and then through addShipment, which puts the bought label into the
 * history with that code. The import adds shipments by their shipping id to the same history, so
 * purchases and imported pages must not double each other. The history file is read only after
 * historySaved() has been awaited, while journal.json is read straight after the change.
 */
#include "LabelRoadFixture.h"
#include "model/Dates.h"

#include <QFileInfo>

using namespace wf;
using Access = LabelRoadTestAccess;

namespace {

// The two numbers become the product id "1:12" in a history entry, and the name is shortened to
// its first part, "Großbrief".
const ShippingProduct letter{1, 12, QStringLiteral("Großbrief - 500g - 1,80€"),
                             QStringLiteral("Post")};

OrderItem item(double qty, const QString& title, QStringList attrs = {}) {
    OrderItem i;
    i.qty = qty;
    i.title = title;
    i.sku = QStringLiteral("SKU");
    i.attrs = std::move(attrs);
    i.grams = 20;
    return i;
}

Order parcel(qint64 id) {
    Order o;
    o.id = id;
    o.number = "#" + QString::number(id);
    o.shop = QStringLiteral("Kleine Werkstatt");
    o.address.firstName = QStringLiteral("Jörg");
    o.address.lastName = QStringLiteral("Müller");
    o.address.city = QStringLiteral("Berlin");
    o.country = QStringLiteral("DE");
    o.items = {item(1, QStringLiteral("Notizbuch"))};
    return o;
}

// The "XX-" code is a plain marker that does not come from JournalEntry::makeCode. The day is
// passed in apart from boughtAt, which is always now, so a test can place an entry on another day.
JournalEntry entryOn(qint64 id, const QString& day, qint64 seq) {
    JournalEntry e;
    e.id = id;
    e.day = day;
    e.seq = seq;
    e.code = QStringLiteral("XX-%1").arg(seq);
    e.boughtAt = QDateTime::currentDateTimeUtc();
    return e;
}

// An empty shippingId leaves the optional unset, which is different from holding an empty string.
Shipment shipment(const QString& recipient, int daysAgo, const QString& shippingId = {}) {
    Shipment s;
    s.orderId = 7;
    s.number = QStringLiteral("#7");
    s.recipient = recipient;
    s.boughtAt = QDateTime::currentDateTimeUtc().addDays(-daysAgo);
    s.productId = QStringLiteral("1:10");
    s.productName = QStringLiteral("Brief");
    if (!shippingId.isEmpty()) s.shippingId = shippingId;
    return s;
}

// Builds one page of the service's answer. An empty id leaves out the ShippingId key altogether,
// which stands for a shipment that cannot be matched. All entries share one Created time, so among
// themselves they have no order by time.
QByteArray shipmentsPage(const QStringList& ids, int page, int pages) {
    QJsonArray data;
    for (const QString& id : ids) {
        QJsonObject o{{"Shipper", "DHL"}, {"Created", "2026-02-01T10:00:00"}};
        if (!id.isEmpty()) o.insert("ShippingId", id);
        data.append(o);
    }
    return QJsonDocument(QJsonObject{{"Paging", QJsonObject{{"Page", page}, {"TotalPages", pages}}},
                                     {"Data", data}})
        .toJson(QJsonDocument::Compact);
}

QString pageTarget(int page) {
    return QStringLiteral("/shipment/shipments?pageSize=250&page=%1").arg(page);
}

} // namespace

TEST_F(LabelStoreTest, JournalEntriesNumberTheDayAndDescribeTheParcel) {
    Store& s = makeSignedIn();
    const QString today = Dates::dayKey(QDateTime::currentDateTime());
    const QString yesterday = Dates::dayKey(QDateTime::currentDateTime().addDays(-1));
    // Numbers count per day. Today's highest is 2, so the new entry gets 3; counting yesterday's 7
    // as well would give 8.
    Access::journal(s) = {entryOn(90, yesterday, 7), entryOn(91, today, 2)};
    // An address with an encoded blank stays encoded, so the pack list can still fetch it.
    Access::images(s).insert(55, QUrl("https://img.example/Leder%20Etui.jpg"));

    // With both names empty the recipient has to come from the company.
    Order p = parcel(1);
    p.address.firstName.clear();
    p.address.lastName.clear();
    p.address.company = QStringLiteral("Werkstatt GmbH");
    p.mergedIds = {2, 3};
    p.notes = {QStringLiteral("Bitte klingeln")};
    // Covers the conversions at once: the quantity 1.5 is kept as the text "1.5", the title ends
    // at the first " | ", and the attributes are stored both as a list and joined with ", " as the
    // detail.
    OrderItem leather = item(1.5, QStringLiteral("Lesezeichen aus Leder | personalisiert | Cognac"),
                             {QStringLiteral("Farbe: Cognac"), QStringLiteral("Größe: M")});
    leather.productId = 55;
    p.items = {leather};
    Access::addJournal(s, p, letter);

    ASSERT_EQ(s.journal().size(), 3);
    const JournalEntry& e = s.journal().last();
    EXPECT_EQ(e.seq, 3); // yesterday's 7 does not count
    EXPECT_EQ(e.code, JournalEntry::makeCode(3, QDateTime::currentDateTime()));
    EXPECT_EQ(e.day, today);
    EXPECT_EQ(e.recipient, "Werkstatt GmbH");
    EXPECT_EQ(e.product, "Großbrief");
    EXPECT_EQ(e.notes, QStringList{"Bitte klingeln"});
    EXPECT_EQ(e.mergedIds, (QList<qint64>{2, 3}));
    EXPECT_FALSE(e.packedAt);
    ASSERT_EQ(e.items.size(), 1);
    EXPECT_EQ(e.items[0].qty, "1.5");
    EXPECT_EQ(e.items[0].title, "Lesezeichen aus Leder");
    EXPECT_EQ(e.items[0].detail, "Farbe: Cognac, Größe: M");
    EXPECT_EQ(e.items[0].attrs, (QStringList{"Farbe: Cognac", "Größe: M"}));
    EXPECT_EQ(e.items[0].image, "https://img.example/Leder%20Etui.jpg");
    EXPECT_EQ(e.items[0].sku, "SKU");
    EXPECT_EQ(JournalEntry::decodeList(readFile("journal.json")).size(), 3);
    // Every order of the parcel shows its code.
    for (const qint64 id : {1, 2, 3}) {
        // Orders 2 and 3 have no entry of their own; their code is found through the entry's
        // mergedIds. Order 4 belongs to no parcel and gets an empty code.
        Order member = parcel(id);
        EXPECT_EQ(s.code(member), e.code) << id;
    }
    EXPECT_EQ(s.code(parcel(4)), "");

    // A second entry for the same parcel is not made, and the file is not written again;
    // the history still gets its second entry.
    QFile::remove(dataFile("journal.json"));
    Access::addJournal(s, p, letter);
    EXPECT_EQ(s.journal().size(), 3);
    EXPECT_FALSE(QFile::exists(dataFile("journal.json")));
    BBLabel label;
    label.shippingId = "S1";
    // The same label is added twice on purpose: unlike the journal, addShipment does not look for
    // an existing entry.
    Access::addShipment(s, p, letter, label, labelPath("1-S1.pdf"));
    Access::addShipment(s, p, letter, label, labelPath("1-S1.pdf"));
    EXPECT_EQ(s.history().size(), 2);
}

TEST_F(LabelStoreTest, HistoryEntriesCarryTheLabelAndTheGoods) {
    Store& s = makeSignedIn();
    Order p = parcel(1);
    p.items.append(item(2, QStringLiteral("Stift | blau")));
    // The journal entry has to exist first, because the shipment carries its code.
    Access::addJournal(s, p, letter);
    BBLabel label;
    label.shippingId = "00340434";
    label.carrier = "DHL";
    label.trackingUrl = "https://track.example/1";
    Access::addShipment(s, p, letter, label, labelPath("1-00340434.pdf"));

    ASSERT_EQ(s.history().size(), 1);
    const Shipment& h = s.history().first();
    EXPECT_EQ(h.orderId, 1);
    EXPECT_EQ(h.number, "#1");
    EXPECT_EQ(h.recipient, "Jörg Müller");
    EXPECT_EQ(h.carrier, "DHL");
    EXPECT_EQ(h.productId, "1:12");
    EXPECT_EQ(h.productName, "Großbrief");
    EXPECT_EQ(h.shippingId, "00340434");
    EXPECT_EQ(h.trackingUrl, "https://track.example/1");
    EXPECT_EQ(h.labelFile, "1-00340434.pdf");
    // Quantity times grams over both lines: 1 × 20 + 2 × 20 = 60.
    EXPECT_EQ(h.weightGrams, 60.0);
    EXPECT_EQ(h.code, s.journal().first().code);
    EXPECT_EQ(h.shop, "Kleine Werkstatt");
    EXPECT_EQ(h.items, (QStringList{p.items[0].line(), p.items[1].line()}));
    EXPECT_LE(qAbs(h.boughtAt.secsTo(QDateTime::currentDateTimeUtc())), 5);
    ASSERT_EQ(s.searchIndex().size(), 1);
    // Each history entry has its line in the search index, which has to grow together with the
    // history.
    EXPECT_EQ(s.searchIndex().line(0), h.searchLine());
    // The history is saved in the background, so the file may be read only once this task has
    // ended.
    run(s.historySaved());
    EXPECT_EQ(Shipment::decodeList(readFile("brunsel.json")).size(), 1);
}

TEST_F(LabelStoreTest, PackedTicksComeAndGo) {
    Store& s = makeSignedIn();
    Access::journal(s) = {entryOn(5, "2026-03-01", 1)};
    s.setPacked(6, true); // unknown: nothing, no file
    EXPECT_FALSE(QFile::exists(dataFile("journal.json")));
    // One second of slack keeps the comparison below from hanging on fractions of a second.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    s.setPacked(5, true);
    ASSERT_TRUE(s.journal().first().packedAt);
    EXPECT_GE(*s.journal().first().packedAt, before);
    EXPECT_TRUE(JournalEntry::decodeList(readFile("journal.json")).first().packedAt);
    // Taking the tick back clears the time itself, in memory and in the file, so packedAt serves
    // as both the flag and the moment of packing.
    s.setPacked(5, false);
    EXPECT_FALSE(s.journal().first().packedAt);
    EXPECT_FALSE(JournalEntry::decodeList(readFile("journal.json")).first().packedAt);
}

TEST_F(LabelStoreTest, SearchFindsTheTypedWordsNewestFirst) {
    Store& s = makeSignedIn();
    // Given oldest first, so the results show that the search itself puts the newest first. The
    // ages 31 and 29 lie on either side of the 30-day limit used below.
    s.setHistory(
        {shipment("Jörg Müller", 31), shipment("Anna Berger", 29), shipment("Jörg Weber", 1)});
    const auto names = [](const QList<Shipment>& found) {
        QStringList result;
        for (const Shipment& f : found)
            result.append(f.recipient);
        return result;
    };
    EXPECT_EQ(names(s.searchHistory("", std::nullopt)),
              (QStringList{"Jörg Weber", "Anna Berger", "Jörg Müller"}));
    // A query of blanks and tabs is empty after trimming and finds everything, like "".
    EXPECT_EQ(names(s.searchHistory(" \t ", std::nullopt)).size(), 3);
    EXPECT_EQ(names(s.searchHistory("", 30)), (QStringList{"Jörg Weber", "Anna Berger"}));
    EXPECT_EQ(names(s.searchHistory("\t MÜLLER ", std::nullopt)), QStringList{"Jörg Müller"});
    // Case is ignored but umlauts are not: "MÜLLER" finds Müller, "muller" does not.
    EXPECT_TRUE(s.searchHistory("muller", std::nullopt).isEmpty());
    // Decomposed input finds the composed name.
    EXPECT_EQ(names(s.searchHistory(QString::fromUtf8("mu\xcc\x88ller"), std::nullopt)),
              QStringList{"Jörg Müller"});
    // Only blanks and tabs are trimmed: a line break stays part of the query.
    EXPECT_TRUE(s.searchHistory("\nmüller", std::nullopt).isEmpty());
}

TEST_F(LabelStoreTest, ImportTakesWhatIsMissingPageByPage) {
    Store& s = makeSignedIn();
    s.setHistory({shipment("Anna Berger", 3, "KNOWN")});
    // Of these five entries two are new. KNOWN is already in the history, the second has no
    // shipping id, and N1 comes again on page 2, so ids taken from earlier pages must count as
    // known too.
    fake.answer("GET", pageTarget(1), fake::Reply::json(shipmentsPage({"KNOWN", "", "N1"}, 1, 2)));
    fake.answer("GET", pageTarget(2), fake::Reply::json(shipmentsPage({"N2", "N1"}, 2, 2)));
    run(s.importHistory());

    EXPECT_EQ(requestTargets(), (QStringList{"GET " + pageTarget(1), "GET " + pageTarget(2)}));
    ASSERT_EQ(s.history().size(), 3);
    QStringList ids;
    // An unset id would show up here as an empty string, which would reveal that the entry without
    // an id had been taken.
    for (const Shipment& h : s.history())
        ids.append(h.shippingId.value_or(""));
    // Sorted by purchase time: the imported ones are older.
    EXPECT_EQ(ids, (QStringList{"N1", "N2", "KNOWN"}));
    EXPECT_EQ(s.searchIndex().size(), 3);
    EXPECT_EQ(s.status(), "2 Sendungen aus Billbee übernommen – ohne Label, mit Tracking-Link.");
    EXPECT_FALSE(s.statusIsError());
    EXPECT_EQ(logCount("Historie importiert: 2 Sendungen aus 2 Seiten"), 1);
    run(s.historySaved());
    EXPECT_EQ(Shipment::decodeList(readFile("brunsel.json")).size(), 3);
    EXPECT_FALSE(s.importing());

    // Nothing new: the file stays untouched.
    QFile::remove(dataFile("brunsel.json"));
    // The fake gives the same two pages again, but N1 and N2 are now known, so nothing is added
    // and the removed file must not come back.
    run(s.importHistory());
    EXPECT_EQ(s.status(), "Billbee kennt keine Sendungen, die hier fehlen.");
    EXPECT_FALSE(QFile::exists(dataFile("brunsel.json")));
}

TEST_F(LabelStoreTest, AnImportFailingOnALaterPageKeepsWhatItFound) {
    Store& s = makeSignedIn();
    // The first two of four announced pages bring 3 + 2 = 5 shipments before page 3 fails. These
    // stay in the history and are saved, and the error message tells how many there are. The log
    // counts 3 pages, the failed one included.
    fake.answer("GET", pageTarget(1), fake::Reply::json(shipmentsPage({"A", "B", "C"}, 1, 4)));
    fake.answer("GET", pageTarget(2), fake::Reply::json(shipmentsPage({"D", "E"}, 2, 4)));
    fake.answer("GET", pageTarget(3), fake::Reply::json(R"({"Message":"kaputt"})", 400));
    run(s.importHistory());

    EXPECT_EQ(s.history().size(), 5);
    EXPECT_TRUE(s.statusIsError());
    EXPECT_TRUE(s.status().startsWith("Import abgebrochen: ")) << qPrintable(s.status());
    EXPECT_TRUE(s.status().endsWith(" 5 Sendungen sind übernommen.")) << qPrintable(s.status());
    EXPECT_EQ(logCount("Historie importiert: 5 Sendungen aus 3 Seiten"), 1);
    run(s.historySaved());
    EXPECT_EQ(Shipment::decodeList(readFile("brunsel.json")).size(), 5);
    // The flag must also fall after a failure, otherwise a later import would be refused as a
    // second one.
    EXPECT_FALSE(s.importing());
}

TEST_F(LabelStoreTest, OneImportAtATimeAndNoDoubleOfAPurchaseMeanwhile) {
    Store& s = makeSignedIn();
    // The answer is held back until "bought" is opened, which leaves the import waiting while the
    // test presses again and buys a label.
    fake.answer("GET", pageTarget(1),
                fake::Reply::json(shipmentsPage({"OLD", "BOUGHT-NOW"}, 1, 1))
                    .heldUntil(QStringLiteral("bought")));
    auto importing = s.importHistory();
    // The flag is set before the import first waits, so a second call cannot slip in between.
    EXPECT_TRUE(s.importing());
    EXPECT_EQ(s.status(), "Lade Sendungen aus Billbee … (Seite 1)");
    run(s.importHistory()); // a second press does nothing
    // A purchase while the page is on its way.
    BBLabel label;
    label.shippingId = "BOUGHT-NOW";
    // This id is also on the page still under way. The import has to compare with the history as
    // it is when the answer arrives; a list of known ids taken at its start would let BOUGHT-NOW
    // in twice.
    Access::addShipment(s, parcel(1), letter, label, labelPath("1-BOUGHTNOW.pdf"));
    fake.open(QStringLiteral("bought"));
    run(std::move(importing));

    EXPECT_EQ(requestTargets(), QStringList{"GET " + pageTarget(1)});
    ASSERT_EQ(s.history().size(), 2);
    int bought = 0;
    for (const Shipment& h : s.history())
        bought += h.shippingId == "BOUGHT-NOW" ? 1 : 0;
    EXPECT_EQ(bought, 1);
    // Only OLD counts as imported, and a single shipment gets the singular wording.
    EXPECT_EQ(s.status(), "1 Sendung aus Billbee übernommen – ohne Label, mit Tracking-Link.");
}

TEST_F(LabelStoreTest, ImportNeedsCredentialsAndIsOffInDemoMode) {
    // Made without signing in, so the import has to stop with an error before it sends a request.
    Store& s = make();
    run(s.importHistory());
    EXPECT_EQ(s.status(), "Dafür fehlen die Billbee-Zugangsdaten – bitte in den Einstellungen "
                          "hinterlegen.");
    EXPECT_TRUE(s.statusIsError());
    Store& demo = make({QStringLiteral("--demo")});
    // In demo mode the refusal is a plain notice, not an error, and it comes ahead of any talk of
    // credentials.
    run(demo.importHistory());
    EXPECT_EQ(demo.status(), "Demo: es wird nichts aus Billbee geladen.");
    EXPECT_FALSE(demo.statusIsError());
    EXPECT_TRUE(fake.requests().isEmpty());
}
