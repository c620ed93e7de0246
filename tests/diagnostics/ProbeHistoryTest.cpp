/*
 * Runs the history probe against the fake service and real files in a temporary data folder. The
 * fixture registers one provider list and one page of orders whose ids fit the entries the tests
 * build. A test writes a history, calls run() with command line arguments and then compares the
 * printed lines, the history file, the tail file and the backup. Without --write the files must
 * stay as they were; with it the probe makes a backup, fills in matched entries and rewrites the
 * history.
 */
#include "ProbeTestSupport.h"
#include "model/Models.h"
#include "store/HistoryTail.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace {

QDateTime localNoon(int month, int day) {
    // Midday keeps the calendar day even when a clock change moves a computed time by an hour.
    return QDateTime(QDate(2026, month, day), QTime(12, 0));
}

Shipment imported(const QString& shippingId, const QDateTime& at) {
    Shipment s;
    s.boughtAt = at;
    // Provider id and product id in one: 3 and 11 lead to "Post" and "Großbrief" in the list
    // below.
    s.productId = QStringLiteral("3:11");
    // An empty argument leaves the field unset, which gives an entry without a tracking number.
    if (!shippingId.isEmpty()) s.shippingId = shippingId;
    return s;
}

// The tests expect just "Großbrief" of this display name, without weight and price.
const char* const providers = R"([{"Id": 3, "Name": "Post", "Products": [
    {"Id": 11, "DisplayName": "Großbrief - 500g - 1,80€"}]}])";

// Order 501 is complete and has an empty second tracking number. Order 502 has a company in place
// of a person and lacks weight, shop and items. Order 503 has a text where the list of tracking
// numbers belongs, so it counts as loaded but not as having a number: 3 loaded, 2 with one.
const char* const ordersPage = R"({"Paging": {"TotalPages": 1}, "Data": [
    {"BillBeeOrderId": 501, "OrderNumber": "#2001", "ShipWeightKg": 0.25,
     "Seller": {"BillbeeShopName": "Laden"},
     "ShippingAddress": {"FirstName": "Ada", "LastName": "Kern", "City": "Wien",
                         "CountryISO2": "AT"},
     "OrderItems": [{"Quantity": 2, "Product": {"Title": "Kerze | rot"}}],
     "ShippingIds": [{"ShippingId": "S1"}, {"ShippingId": ""}]},
    {"BillBeeOrderId": 502, "OrderNumber": "#2002",
     "ShippingAddress": {"Company": "Firma GmbH", "City": "Köln"},
     "ShippingIds": [{"ShippingId": "S2"}]},
    {"BillBeeOrderId": 503, "ShippingIds": "kaputt"}]})";

class ProbeHistoryTest : public ProbeTest {
protected:
    // These answers suit most runs; a test that needs another one registers the same path again
    // before it calls run().
    ProbeHistoryTest() {
        fake.answer("GET", "/shipment/shippingproviders", fake::Reply::json(providers));
        fake.answer("GET", "/orders", fake::Reply::json(ordersPage));
    }

    QString historyPath() const { return folder.path() + QStringLiteral("/brunsel.json"); }

    void writeHistory(const QList<Shipment>& history) {
        QFile file(historyPath());
        // WriteOnly empties an existing file, so a second call replaces the history and does not
        // append to it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Shipment::encodeList(history));
    }

    QList<Shipment> readHistory() const {
        QFile file(historyPath());
        // EXPECT_ rather than ASSERT_, because ASSERT_ cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return Shipment::decodeList(file.readAll());
    }

    int run(QStringList arguments) {
        // The probe takes the whole command line, program name included.
        arguments.prepend(QStringLiteral("stapelmaus"));
        return test_support::awaitTask(ProbeHistory::run(arguments, setup()));
    }

    // A labelled entry with a number: never changed.
    Shipment own() const {
        // S2 also belongs to order 502, so matching by tracking number alone would replace the
        // number and the recipient set here.
        Shipment s = imported(QStringLiteral("S2"), localNoon(3, 1));
        s.orderId = 7;
        s.number = QStringLiteral("#7");
        s.recipient = QStringLiteral("Selbst");
        s.labelFile = QStringLiteral("7-S2.pdf");
        return s;
    }
};

} // namespace

TEST(ProbeHistoryArguments, CountAndWrite) {
    const qint64 all = std::numeric_limits<qint64>::max();
    struct Case {
        QStringList arguments;
        std::optional<qint64> count;
        bool write;
    };
    // Without a count the probe takes 20 entries when reading and all when writing. A count must
    // directly follow --probe-history: in "--write 5" and "--write 3 --probe-history" the number
    // is ignored. Exponents, a leading space, a negative number and a value too large for 64 bits
    // give no count, while "+7" is 7. The write flag is found even when the count is refused.
    const Case cases[] = {
        {{"x", "--probe-history"}, 20, false},
        {{"x", "--probe-history", "--write"}, all, true},
        {{"x", "--probe-history", "5", "--write"}, 5, true},
        {{"x", "--probe-history", "abc"}, std::nullopt, false},
        {{"x", "--probe-history", "1e3", "--write"}, std::nullopt, true},
        {{"x", "--probe-history", "99999999999999999999"}, std::nullopt, false},
        {{"x", "--probe-history", " 5"}, std::nullopt, false},
        {{"x", "--probe-history", "+7"}, 7, false},
        {{"x", "--probe-history", "0"}, 0, false},
        {{"x", "--write", "3", "--probe-history"}, all, true},
        {{"x", "--probe-history", "--write", "5"}, all, true},
        {{"x", "--probe-history", "-3"}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const auto parsed = ProbeHistory::parse(c.arguments);
        // An empty optional differs from 0, so a refused count cannot pass for the valid count 0.
        EXPECT_EQ(parsed.count, c.count) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(parsed.write, c.write) << c.arguments.join(u' ').toStdString();
    }
}

TEST_F(ProbeHistoryTest, ReportsMatchesNewestFirstAndWritesNothing) {
    // The entries are stored out of order. Own, of 1 March, is the oldest of the four and drops
    // out when the three newest are taken.
    writeHistory({imported(QStringLiteral("S1"), localNoon(3, 10)), own(),
                  imported(QString(), localNoon(3, 12)),
                  imported(QStringLiteral("X9"), localNoon(3, 11))});
    EXPECT_EQ(run({"--probe-history", "3"}), 0);
    // Orders are loaded from 21 days before the oldest checked entry: 21 × 86,400 = 1,814,400
    // seconds, so 10 March leads to 17 February. The unchecked entry of 1 March has no influence.
    const QString start =
        localNoon(3, 10).addSecs(-1'814'400).toString(QStringLiteral("yyyy-MM-dd"));
    // Newest first, whatever the stored order. An entry without a tracking number shows "–" in its
    // place, and the item title "Kerze | rot" is cut at the bar.
    EXPECT_EQ(lines, (QStringList{
                         "Historie: 4 Sendungen, geprüft werden die 3 neuesten.",
                         "Lade Bestellungen ab " + start + " …",
                         "3 Bestellungen geladen, 2 davon mit Sendungsnummer.",
                         "",
                         "12.03.2026  –  keine Bestellung gefunden",
                         "11.03.2026  X9  keine Bestellung gefunden",
                         "10.03.2026  S1  Post · Großbrief",
                         "   Bestellung #2001 · Ada Kern · Wien, AT",
                         "      2× Kerze",
                         "",
                         "Ergebnis: 1 von 3 Sendungen ließen sich einer Bestellung zuordnen.",
                         "Es wurde nichts geschrieben.",
                     }));
    // value() gives an empty text when a request is missing, so the test fails instead of reading
    // past the end of the list.
    EXPECT_EQ(targets().value(0), QStringLiteral("GET /shipment/shippingproviders"));
    EXPECT_TRUE(targets().value(1).contains(QStringLiteral("minOrderDate=") + start));
    EXPECT_FALSE(QFile::exists(historyPath() + QStringLiteral(".vor-abgleich")));
}

// Purchases whose rewrite of the history file did not happen any more sit in the tail file
// beside it: the probe counts those the file lacks, once, and changes neither file.
TEST_F(ProbeHistoryTest, TakesInTheTailFileInMemoryOnly) {
    writeHistory({own()});
    const QString tailPath = folder.path() + QStringLiteral("/brunsel-nachtrag.jsonl");
    {
        // The inner block closes the file, which puts the bytes on disk before the probe reads
        // them.
        QFile tail(tailPath);
        ASSERT_TRUE(tail.open(QIODevice::WriteOnly));
        // Three pieces: an entry the history already has, a new one and a line broken off in the
        // middle. That makes 1 + 1 = 2 shipments and 1 unreadable line.
        tail.write(HistoryTail::line(own()) +
                   HistoryTail::line(imported(QStringLiteral("S1"), localNoon(3, 10))) +
                   "{\"orderId\":");
    }
    const auto contents = [](const QString& path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };
    // Both files are kept as bytes, so even a rewrite with equal entries but another layout would
    // be noticed.
    const QByteArray history = contents(historyPath());
    const QByteArray tail = contents(tailPath);

    EXPECT_EQ(run({"--probe-history", "5"}), 0);
    EXPECT_EQ(lines.mid(0, 2),
              (QStringList{"Nachtrag der Historie (brunsel-nachtrag.jsonl): 1 Zeile(n) konnten "
                           "nicht gelesen werden und fehlen hier.",
                           "Historie: 2 Sendungen, geprüft werden die 2 neuesten."}));
    EXPECT_TRUE(lines.contains(QStringLiteral("10.03.2026  S1  Post · Großbrief")));
    EXPECT_EQ(contents(historyPath()), history);
    EXPECT_EQ(contents(tailPath), tail);
}

TEST_F(ProbeHistoryTest, WriteBacksUpOnceAndFillsImportedEntries) {
    // This entry matches order 501 but already has a carrier, a code and a label file, which must
    // survive the filling.
    Shipment withCarrier = imported(QStringLiteral("S1"), localNoon(3, 10));
    withCarrier.carrier = QStringLiteral("DHL");
    withCarrier.code = QStringLiteral("DI-1");
    withCarrier.labelFile = QStringLiteral("alt.pdf");
    Shipment company = imported(QStringLiteral("S2"), localNoon(3, 9));
    // No provider has this id, so the match with order 502 can bring neither carrier nor product
    // name.
    company.productId = QStringLiteral("9:9");
    // Order 502 states no weight, so the 80 must stay.
    company.weightGrams = 80;
    writeHistory({withCarrier, own(), company, imported(QStringLiteral("X9"), localNoon(3, 11))});
    // Taken before the run, since the backup must equal the file as it was then, byte for byte.
    const QByteArray original = [&] {
        QFile file(historyPath());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();

    EXPECT_EQ(run({"--probe-history", "--write"}), 0);
    EXPECT_EQ(lines.first(), QStringLiteral("Sicherung angelegt: brunsel.json.vor-abgleich"));
    // S1 and the company's S2 are filled; own() already has its order and X9 matches none, which
    // leaves 2 of 4.
    EXPECT_EQ(lines.last(), QStringLiteral("2 Zeilen ergänzt und brunsel.json geschrieben."));
    QFile backup(historyPath() + QStringLiteral(".vor-abgleich"));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), original);
    // Closed here because the same object is opened again after the second run, and an open QFile
    // cannot be opened twice.
    backup.close();

    const QList<Shipment> written = readHistory();
    ASSERT_EQ(written.size(), 4);
    const Shipment& s1 = written[0];
    EXPECT_EQ(s1.orderId, 501);
    EXPECT_EQ(s1.number, QStringLiteral("#2001"));
    EXPECT_EQ(s1.recipient, QStringLiteral("Ada Kern"));
    // The stored DHL wins over "Post" from the provider list.
    EXPECT_EQ(s1.carrier, QStringLiteral("DHL"));
    EXPECT_EQ(s1.productName, QStringLiteral("Großbrief"));
    // 0.25 kg of the order become 250 g.
    EXPECT_EQ(s1.weightGrams, 250);
    EXPECT_EQ(s1.shop, QStringLiteral("Laden"));
    EXPECT_EQ(s1.items, QStringList{QStringLiteral("2× Kerze")});
    EXPECT_EQ(s1.boughtAt, localNoon(3, 10));
    EXPECT_EQ(s1.labelFile, QStringLiteral("alt.pdf"));
    EXPECT_EQ(s1.code, QStringLiteral("DI-1"));
    EXPECT_EQ(written[1].number, QStringLiteral("#7"));
    EXPECT_EQ(written[1].recipient, QStringLiteral("Selbst"));
    const Shipment& s2 = written[2];
    EXPECT_EQ(s2.recipient, QStringLiteral("Firma GmbH"));
    // Unknown stays unset: no carrier is invented for the product id 9:9.
    EXPECT_FALSE(s2.carrier);
    EXPECT_EQ(s2.productName, QString());
    EXPECT_EQ(s2.weightGrams, 80);
    EXPECT_EQ(s2.items, QStringList{});
    EXPECT_TRUE(written[3].number.isEmpty());

    // The file lists every entry's keys sorted, in the stored order.
    QFile file(historyPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_LT(text.indexOf("\"boughtAt\""), text.indexOf("\"code\""));
    // Decoding and encoding again must give the same bytes, so the probe writes the file in the
    // application's own form.
    EXPECT_EQ(text, Shipment::encodeList(written));

    // A second run keeps the first backup.
    lines.clear();
    // The history now differs from the first one, so a backup made anew would no longer equal the
    // original bytes.
    writeHistory({own()});
    EXPECT_EQ(run({"--probe-history", "--write"}), 0);
    EXPECT_EQ(lines.first(), QStringLiteral("Sicherung liegt schon da: brunsel.json.vor-abgleich"));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), original);
}

TEST_F(ProbeHistoryTest, ManyEntriesGiveOnlyTheSummary) {
    QList<Shipment> history;
    // One entry a minute, with S1 as the oldest. It is the last of the 51 to be reached, so the
    // one match in the summary also shows that the count was used in full.
    for (int i = 0; i < 51; ++i)
        history << imported(i == 0 ? QStringLiteral("S1") : QStringLiteral("N%1").arg(i),
                            localNoon(3, 1).addSecs(i * 60));
    writeHistory(history);
    EXPECT_EQ(run({"--probe-history", "51"}), 0);
    // With a line for each entry there would be more than 51.
    EXPECT_EQ(lines.size(), 7) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[5], QStringLiteral(
                            "Ergebnis: 1 von 51 Sendungen ließen sich einer Bestellung zuordnen."));
}

TEST_F(ProbeHistoryTest, EndsEarlyWithoutRequests) {
    // An empty list is a valid history and ends with 0, unlike a missing file.
    writeHistory({});
    EXPECT_EQ(run({"--probe-history", "--write"}), 0);
    EXPECT_EQ(lines, QStringList{"Historie ist leer."});

    // Lines of the tail that do not read are counted, not passed over in silence.
    lines.clear();
    const QString tailPath = folder.path() + QStringLiteral("/brunsel-nachtrag.jsonl");
    {
        QFile tail(tailPath);
        ASSERT_TRUE(tail.open(QIODevice::WriteOnly));
        // Five lines, four of them counted: no JSON, an object that is no complete shipment, an
        // empty array and a broken-off end. The blank line between them is not counted.
        tail.write("kaputt\n{\"orderId\":1}\n\n[]\n{\"orderId\":");
    }
    EXPECT_EQ(run({"--probe-history"}), 0);
    EXPECT_EQ(lines, (QStringList{"Nachtrag der Historie (brunsel-nachtrag.jsonl): 4 Zeile(n) "
                                  "konnten nicht gelesen werden und fehlen hier.",
                                  "Historie ist leer."}));
    // Beyond the history's own limit the tail is refused unread (sparse: a read would cost its
    // whole size in memory).
    lines.clear();
    // One byte past the limit is enough for the refusal.
    ASSERT_TRUE(QFile::resize(tailPath, Store::historyReadLimit + 1));
    EXPECT_EQ(run({"--probe-history"}), 1);
    EXPECT_EQ(lines, QStringList{"FEHLER: Nachtrag der Historie nicht lesbar "
                                 "(brunsel-nachtrag.jsonl): größer als 256 MB"});
    // Left in place, the oversized tail would stop the runs below as well.
    QFile::remove(tailPath);

    lines.clear();
    writeHistory({imported(QStringLiteral("S1"), localNoon(3, 10))});
    // An explicit 0 does not mean "all": the run ends with success, before a backup is made.
    EXPECT_EQ(run({"--probe-history", "0", "--write"}), 0);
    EXPECT_EQ(lines, QStringList{"Anzahl 0: es wird nichts geprüft und nichts geschrieben."});
    EXPECT_FALSE(QFile::exists(historyPath() + QStringLiteral(".vor-abgleich")));

    // A count that is not a plain integer is refused before anything is read or written.
    const struct {
        const char* count;
        const char* message;
    } refused[] = {
        {"-3", "FEHLER: Die Anzahl muss 0 oder größer sein."},
        {"abc", "FEHLER: Die Anzahl muss eine ganze Zahl sein: abc"},
        {"1e3", "FEHLER: Die Anzahl muss eine ganze Zahl sein: 1e3"},
        {"99999999999999999999",
         "FEHLER: Die Anzahl muss eine ganze Zahl sein: 99999999999999999999"},
    };
    for (const auto& c : refused) {
        lines.clear();
        EXPECT_EQ(run({"--probe-history", c.count, "--write"}), 1) << c.count;
        EXPECT_EQ(lines, QStringList{QString::fromUtf8(c.message)});
    }
    EXPECT_FALSE(QFile::exists(historyPath() + QStringLiteral(".vor-abgleich")));

    lines.clear();
    // One empty field is enough to count as not signed in. The message is the sole line, so the
    // credentials are asked for before the history's own line is printed.
    credentials->apiKey.clear();
    EXPECT_EQ(run({"--probe-history"}), 1);
    EXPECT_EQ(lines, QStringList{"Keine Zugangsdaten im Schlüsselbund – bitte in den "
                                 "Einstellungen anmelden."});
    EXPECT_TRUE(fake.requests().isEmpty());
}

TEST_F(ProbeHistoryTest, FailuresSayFehlerAndLeaveTheFile) {
    // No history file exists yet, which is an error here.
    EXPECT_EQ(run({"--probe-history"}), 1);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("FEHLER: Historie nicht lesbar")));

    lines.clear();
    QFile broken(historyPath());
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Valid JSON, but the object is no shipment.
    broken.write("[{\"kaputt\": 1}]");
    broken.close();
    EXPECT_EQ(run({"--probe-history"}), 1);
    EXPECT_TRUE(lines.value(0).startsWith(QStringLiteral("FEHLER: ")));

    // Beyond what the application reads: refused by its size, unread (the file is sparse, so
    // a read would cost the whole size in memory).
    lines.clear();
    writeHistory({imported(QStringLiteral("S1"), localNoon(3, 10))});
    // Growing the file leaves the valid entry at its start, so the refusal rests on the size and
    // not on the content.
    ASSERT_TRUE(QFile::resize(historyPath(), Store::historyReadLimit + 1));
    EXPECT_EQ(run({"--probe-history", "--write"}), 1);
    EXPECT_EQ(lines.join(u'\n').toStdString(),
              "FEHLER: Historie nicht lesbar (brunsel.json): größer als 256 MB");
    EXPECT_TRUE(fake.requests().isEmpty());
    EXPECT_FALSE(QFile::exists(historyPath() + QStringLiteral(".vor-abgleich")));

    lines.clear();
    writeHistory({imported(QStringLiteral("S1"), localNoon(3, 10))});
    // Replaces the fixture's page of orders; the providers still answer normally, so the failure
    // comes in the middle of the run.
    fake.answer("GET", "/orders", fake::Reply::json(R"({"Message":"kaputt"})", 500));
    EXPECT_EQ(run({"--probe-history", "--write"}), 1);
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("FEHLER: "))) << lines.last().toStdString();
    // The file must still hold the entry unfilled, although --write was given.
    EXPECT_TRUE(readHistory()[0].number.isEmpty());
}

// A shipment added while the probe waits for the service survives the rewrite.
TEST_F(ProbeHistoryTest, WriteKeepsShipmentsAddedMeanwhile) {
    writeHistory({imported(QStringLiteral("S1"), localNoon(3, 10))});
    // The answer is held back until open("added") is called below, which fixes the order of events
    // without relying on timing.
    fake.answer("GET", "/orders", fake::Reply::json(ordersPage).heldUntil("added"));
    // The shipment comes once the probe waits for the service, and the service answers only
    // after it was written.
    bool added = false;
    // Fires while run() waits, since the probe and this timer share one event loop.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QList<fake::Request> asked = fake.requests();
        // The request for orders names a start date taken from the history, so once it is seen the
        // probe has already read the old file. The flag keeps later ticks from writing again.
        if (added || std::none_of(asked.cbegin(), asked.cend(),
                                  [](const fake::Request& r) { return r.path == u"/orders"; }))
            return;
        // The file must be written before the answer is released; the other way round the probe
        // could finish first.
        writeHistory({imported(QStringLiteral("S1"), localNoon(3, 10)), own()});
        added = true;
        fake.open(QStringLiteral("added"));
    });
    watch.start(5);
    EXPECT_EQ(run({"--probe-history", "--write"}), 0);
    // Without this the test could pass the run without the entry ever having been added in
    // between.
    ASSERT_TRUE(added);
    const QList<Shipment> written = readHistory();
    // Both entries are there, so the probe merges its findings into the file as it is at the end,
    // not into the list it read at the start.
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0].number, QStringLiteral("#2001"));
    EXPECT_EQ(written[1].number, QStringLiteral("#7"));
}

// The rewrite needs the data folder to itself and a real backup first; without either nothing
// is read from the service and nothing is written.
TEST_F(ProbeHistoryTest, WriteRefusesWhileTheAppRunsOrTheBackupIsNoFile) {
    writeHistory({imported(QStringLiteral("S1"), localNoon(3, 10))});
    const QByteArray before = [&] {
        QFile f(historyPath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // run() would build a new setup and lose the changed hold, so the probe is called directly
    // here.
    ProbeSetup held = setup();
    // Plays the application holding the data folder.
    held.holdDataFolder = [] { return false; };
    EXPECT_EQ(test_support::awaitTask(
                  ProbeHistory::run({"stapelmaus", "--probe-history", "--write"}, held)),
              1);
    EXPECT_EQ(lines, QStringList{"FEHLER: Stapelmaus läuft gerade – bitte beenden und die Probe "
                                 "dann wiederholen. Es wurde nichts geschrieben."});
    // Without --write the probe only reads and needs no hold.
    lines.clear();
    EXPECT_EQ(test_support::awaitTask(ProbeHistory::run({"stapelmaus", "--probe-history"}, held)),
              0);

    lines.clear();
    // A folder in the backup's place: the name exists, but it must not pass for a backup made
    // earlier.
    ASSERT_TRUE(QDir().mkpath(historyPath() + QStringLiteral(".vor-abgleich")));
    EXPECT_EQ(run({"--probe-history", "--write"}), 1);
    EXPECT_EQ(lines.last(), QStringLiteral("FEHLER: brunsel.json.vor-abgleich ist keine "
                                           "gewöhnliche Datei – es wurde nichts geschrieben."));
    QFile f(historyPath());
    f.open(QIODevice::ReadOnly);
    // Neither refusal may have touched the history.
    EXPECT_EQ(f.readAll(), before);
}
