#include "KeyringLookup.h"
#include "StderrCapture.h"
#include "StoreFixture.h"
#include "model/Json.h"
#include "model/SafeFile.h"
#include "store/JsonMaps.h"
#include "support/AwaitTask.h"
#include "support/SpecialFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The history file is rewritten off the main thread: reads of it wait for that.
void saveHistoryAndWait(Store& s) {
    s.saveHistory();
    test_support::awaitTask(s.historySaved());
}

QDateTime utc(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

JournalEntry entry(qint64 id, const QDateTime& boughtAt, std::optional<QDateTime> packedAt = {}) {
    JournalEntry e;
    e.id = id;
    e.code = QStringLiteral("DO-1");
    e.day = QStringLiteral("2026-03-05");
    e.seq = 1;
    e.number = QStringLiteral("#") + QString::number(id);
    e.shop = QStringLiteral("Kleine Werkstatt (Shopify)");
    e.recipient = QStringLiteral("Greta Probst");
    e.place = QStringLiteral("München");
    e.product = QStringLiteral("Großbrief");
    JournalItem item;
    item.qty = QStringLiteral("2");
    item.title = QStringLiteral("Lesezeichen");
    item.detail = QString();
    item.sku = QStringLiteral("LESEZ-COG");
    e.items = {item};
    e.boughtAt = boughtAt;
    e.packedAt = packedAt;
    return e;
}

Shipment shipment(qint64 orderId, const QString& labelFile) {
    Shipment s;
    s.orderId = orderId;
    s.number = QStringLiteral("#") + QString::number(orderId);
    s.recipient = QStringLiteral("Till Berger");
    s.boughtAt = utc("2026-03-05T10:00:00.750Z");
    s.productId = QStringLiteral("1:12");
    s.productName = QStringLiteral("Großbrief");
    s.shippingId = QStringLiteral("0034");
    s.labelFile = labelFile;
    s.code = QStringLiteral("DO-1");
    return s;
}

// Every object of the document, in document order.
void collectObjects(const JsonValue& v, QList<const JsonValue::Object*>& out) {
    if (const auto* o = v.object()) {
        out.append(o);
        for (const auto& m : *o)
            collectObjects(m.second, out);
    } else if (const auto* a = v.array()) {
        for (const auto& e : *a)
            collectObjects(e, out);
    }
}

QStringList keysOf(const JsonValue::Object& o) {
    QStringList keys;
    for (const auto& m : o)
        keys << m.first;
    return keys;
}

QStringList asideFiles(const QString& folder, const QString& name) {
    return QDir(folder).entryList({name + QStringLiteral(".unlesbar-*")}, QDir::Files);
}

} // namespace

TEST(StoreFiles, JournalIsCompactWithUtcTimestamps) {
    TempStore t;
    Store& s = t.make();
    StoreTestAccess::journal(s) = {entry(1001, utc("2026-03-05T10:00:00.400Z"))};
    s.saveJournal();
    const QByteArray text = t.readFile(QStringLiteral("journal.json"));
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_FALSE(text.contains(": "));
    EXPECT_TRUE(text.contains(R"("boughtAt":"2026-03-05T10:00:00Z")")) << text.toStdString();
    // Absent optionals are left out, never written as null.
    for (const char* key : {"packedAt", "mergedIds", "envelope", "image", "attrs", "null"})
        EXPECT_FALSE(text.contains(key)) << key;

    QList<const JsonValue::Object*> objects;
    const JsonValue doc = Json::parse(text);
    collectObjects(doc, objects);
    ASSERT_EQ(objects.size(), 2);
    QStringList keys = keysOf(*objects[0]);
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"boughtAt", "code", "day", "id", "items", "notes", "number",
                                 "place", "product", "recipient", "seq", "shop"}));
    keys = keysOf(*objects[1]);
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"detail", "qty", "sku", "title"}));

    // Every optional that has a value is written under its field name.
    JournalEntry full = entry(1002, utc("2026-03-05T10:00:00Z"), utc("2026-03-05T11:30:59.999Z"));
    full.mergedIds = QList<qint64>{1004};
    full.envelope = QStringLiteral("C6");
    full.items[0].image = QStringLiteral("https://x/y.png");
    full.items[0].attrs = QStringList{QStringLiteral("Farbe: Cognac")};
    StoreTestAccess::journal(s).append(full);
    s.saveJournal();
    const QByteArray second = t.readFile(QStringLiteral("journal.json"));
    EXPECT_TRUE(second.contains(R"("packedAt":"2026-03-05T11:30:59Z")")) << second.toStdString();
    EXPECT_TRUE(second.contains(R"("mergedIds":[1004])"));
    EXPECT_TRUE(second.contains(R"("envelope":"C6")"));
    EXPECT_TRUE(second.contains(R"("attrs":["Farbe: Cognac"])"));

    const QList<JournalEntry> back = JournalEntry::decodeList(second);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].boughtAt, utc("2026-03-05T10:00:00Z"));
    EXPECT_EQ(back[1].packedAt, utc("2026-03-05T11:30:59Z"));
    EXPECT_EQ(back[1].mergedIds, QList<qint64>{1004});
    EXPECT_EQ(back[1].items[0].attrs, QStringList{"Farbe: Cognac"});
    EXPECT_EQ(s.journal()[0].items[0].sku, QStringLiteral("LESEZ-COG"));
}

TEST(StoreFiles, HistoryIsPrettyPrintedWithSortedKeys) {
    TempStore t;
    Store& s = t.make();
    Shipment a = shipment(1001, QStringLiteral("1001-0034.pdf"));
    a.items = QStringList{QStringLiteral("2× Lesezeichen")};
    a.weightGrams = 30;
    a.carrier = QStringLiteral("Deutsche Post");
    a.trackingUrl = QStringLiteral("https://example.org/t");
    a.shop = QStringLiteral("Kleine Werkstatt (Shopify)");
    s.setHistory({a, shipment(1002, QString())});
    saveHistoryAndWait(s);
    const QByteArray text = t.readFile(QStringLiteral("brunsel.json"));
    EXPECT_GT(text.count('\n'), 20);
    const JsonValue doc = Json::parse(text);
    QList<const JsonValue::Object*> objects;
    collectObjects(doc, objects);
    ASSERT_EQ(objects.size(), 2);
    for (const auto* o : objects) {
        const QStringList keys = keysOf(*o);
        QStringList sorted = keys;
        sorted.sort();
        EXPECT_EQ(keys, sorted);
    }
    EXPECT_EQ(keysOf(*objects[0]),
              (QStringList{"boughtAt", "carrier", "code", "items", "labelFile", "number", "orderId",
                           "productId", "productName", "recipient", "shippingId", "shop",
                           "trackingUrl", "weightGrams"}));
    EXPECT_EQ(keysOf(*objects[1]),
              (QStringList{"boughtAt", "code", "labelFile", "number", "orderId", "productId",
                           "productName", "recipient", "shippingId"}));
    EXPECT_TRUE(text.contains("\"2026-03-05T10:00:00Z\""));

    const QList<Shipment> back = t.make().readHistory();
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].labelFile, QStringLiteral("1001-0034.pdf"));
    EXPECT_EQ(back[0].items, QStringList{QStringLiteral("2× Lesezeichen")});
    EXPECT_EQ(back[1].items, std::nullopt);
    EXPECT_EQ(back[0].boughtAt, utc("2026-03-05T10:00:00Z"));
}

// The history file is read off the main thread at start. A purchase meanwhile follows the
// file's entries, and no save replaces the file before it has arrived; a file that does not
// decode still counts as unreadable and is kept aside before its rewrite.
TEST(StoreFiles, TheHistoryArrivesAfterStartWithoutLosingWhatCameMeanwhile) {
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "readable" : "unreadable");
        TempStore t;
        KeyringLookup keyring;
        Store& s = t.make();
        keyring.give(s);
        const QByteArray file =
            readable
                ? Shipment::encodeList({shipment(1001, "1001-a.pdf"), shipment(1002, "1002-b.pdf")})
                : QByteArray("[{\"orderId\":");
        t.writeFile(QStringLiteral("brunsel.json"), file);
        s.start();
        EXPECT_FALSE(s.historyArrived());
        StoreTestAccess::appendToHistory(s, shipment(1003, "1003-c.pdf"));
        s.saveHistory();
        EXPECT_EQ(t.readFile(QStringLiteral("brunsel.json")), file);

        ASSERT_TRUE(test_support::spinUntil([&] { return s.historyArrived(); }));
        test_support::awaitTask(s.historySaved());
        QList<qint64> ids;
        for (const Shipment& entry : s.history())
            ids.append(entry.orderId);
        const QList<qint64> expected =
            readable ? QList<qint64>{1001, 1002, 1003} : QList<qint64>{1003};
        EXPECT_EQ(ids, expected);
        EXPECT_EQ(s.searchHistory(QStringLiteral("#1002"), std::nullopt).size(), readable ? 1 : 0);
        EXPECT_EQ(s.searchHistory(QStringLiteral("#1003"), std::nullopt).size(), 1);
        EXPECT_EQ(Shipment::decodeList(t.readFile(QStringLiteral("brunsel.json"))).size(),
                  ids.size());
        EXPECT_EQ(asideFiles(t.dataDir(), QStringLiteral("brunsel.json")).size(), readable ? 0 : 1);
        EXPECT_TRUE(keyring.ended());
    }
}

// A store closed while its history is still being read: the reading ends without touching
// it (the sanitizers see any use of the freed store). The store waits for the worker, which
// uses its data files: with an entry that does not read, it keeps a copy of the file.
TEST(StoreFiles, AStoreClosedBeforeItsHistoryArrivedIsNotTouched) {
    for (const bool oneBad : {false, true}) {
        SCOPED_TRACE(oneBad ? "one entry unreadable" : "all readable");
        TempStore t;
        // Long enough that the worker is still reading when start() returns, on any machine.
        QList<Shipment> history;
        for (qint64 id = 1; id <= 5000; ++id)
            history.append(shipment(id, QStringLiteral("%1.pdf").arg(id)));
        QByteArray text = Shipment::encodeList(history);
        if (oneBad) text.replace("\"#7\"", "7"); // a number where a text belongs
        t.writeFile(QStringLiteral("brunsel.json"), text);
        KeyringLookup keyring;
        keyring.give(t.make());
        t.store->start();
        ASSERT_FALSE(t.store->historyArrived());
        t.store.reset();
        QThreadPool::globalInstance()->waitForDone();
        // What the worker handed to the main thread before it ended is run now, and the
        // keyring look-up the store began ends without it.
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(keyring.ended());
        EXPECT_EQ(t.readFile(QStringLiteral("brunsel.json")), text);
        EXPECT_EQ(asideFiles(t.dataDir(), QStringLiteral("brunsel.json")).size(), oneBad ? 1 : 0);
    }
}

TEST(StoreFiles, HistoryAssignmentRebuildsTheSearchIndex) {
    TempStore t;
    Store& s = t.make();
    s.setHistory({shipment(1001, {}), shipment(1002, {})});
    ASSERT_EQ(s.searchIndex().size(), 2);
    EXPECT_EQ(s.searchIndex().line(1), s.history()[1].searchLine());
    s.setHistory({});
    EXPECT_TRUE(s.searchIndex().isEmpty());
}

TEST(StoreFiles, MapsRoundTrip) {
    TempStore t;
    Store& s = t.make();
    s.setRules({{QStringLiteral("1xWACHS-3"), QStringLiteral("1:11")}});
    s.saveRules();
    EXPECT_EQ(t.readFile(QStringLiteral("regeln.json")), QByteArray(R"({"1xWACHS-3":"1:11"})"));
    s.setPackaging(QStringLiteral("C6"), QStringLiteral("1xWACHS-3"));
    EXPECT_EQ(t.readFile(QStringLiteral("umschlaege.json")), QByteArray(R"({"1xWACHS-3":"C6"})"));
    t.writeFile(QStringLiteral("artikeldaten.json"), R"({"WACHS-3":{"grams":40},"NB":{}})");
    t.writeFile(QStringLiteral("bilder.json"), R"({"17":"https://x/y.png","18":""})");

    Store& again = t.make();
    EXPECT_EQ(again.readRules().value(QStringLiteral("1xWACHS-3")), QStringLiteral("1:11"));
    EXPECT_EQ(again.readEnvelopes().value(QStringLiteral("1xWACHS-3")), QStringLiteral("C6"));
    const auto data = again.readItemData();
    EXPECT_EQ(data.value(QStringLiteral("WACHS-3")).grams, 40.0);
    EXPECT_EQ(data.value(QStringLiteral("WACHS-3")).heightCm, std::nullopt);
    EXPECT_TRUE(data.contains(QStringLiteral("NB")));
    EXPECT_EQ(again.readImageCache().value(QStringLiteral("18")), QString());
    EXPECT_EQ(again.readImageCache().size(), 2);
}

// Removing an assignment that does not exist still rewrites the file.
TEST(StoreFiles, ForgettingAMissingAssignmentRewritesTheFile) {
    TempStore t;
    Store& s = t.make();
    t.writeFile(QStringLiteral("umschlaege.json"), R"({"a":"C6"})");
    s.setPackaging(std::nullopt, QStringLiteral("b"));
    EXPECT_EQ(t.readFile(QStringLiteral("umschlaege.json")), QByteArray("{}"));
}

TEST(StoreFiles, JournalDropsOldPackedEntriesAtLoad) {
    TempStore t;
    Store& s = t.make();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime days22 = now.addDays(-22), days20 = now.addDays(-20);
    StoreTestAccess::journal(s) = {entry(1, days22, days22), entry(2, days22),
                                   entry(3, days20, days20), entry(4, now, now)};
    s.saveJournal();
    s.loadJournal();
    QList<qint64> ids;
    for (const auto& e : s.journal())
        ids << e.id;
    EXPECT_EQ(ids, (QList<qint64>{2, 3, 4}));
    // The file keeps the dropped entry until the next save.
    EXPECT_EQ(JournalEntry::decodeList(t.readFile(QStringLiteral("journal.json"))).size(), 4);
}

// A file that does not read as a whole (cut off in the middle); the next save keeps the old
// file aside instead of destroying it, and the seller hears of it in the window.
TEST(StoreFiles, AnUnreadableFileIsKeptAsideBeforeItsRewrite) {
    TempStore t;
    Store& s = t.make();
    const QByteArray good = JournalEntry::encodeList({entry(1001, utc("2026-03-05T10:00:00Z"))});
    const QByteArray spoiled = good.left(good.size() / 2);
    t.writeFile(QStringLiteral("journal.json"), spoiled);
    s.loadJournal();
    EXPECT_TRUE(s.journal().isEmpty());
    EXPECT_EQ(t.readFile(QStringLiteral("journal.json")), spoiled); // reading changes nothing

    StoreTestAccess::journal(s) = {entry(2002, QDateTime::currentDateTimeUtc())};
    StderrCapture capture;
    s.saveJournal();
    t.written();
    const QStringList logged = capture.linesWith(QStringLiteral("journal.json"));
    const QStringList aside = asideFiles(t.dataDir(), QStringLiteral("journal.json"));
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(t.readFile(aside[0]), spoiled);
    const QString told = QStringLiteral("Die Datei „journal.json“ war unlesbar. Sie ist "
                                        "unverändert aufbewahrt unter ") +
                         t.dataFile(aside[0]) +
                         QStringLiteral("; die Stapelmaus schreibt „journal.json“ neu.");
    EXPECT_EQ(logged, QStringList{QStringLiteral("[Stapelmaus] ") + told});
    EXPECT_TRUE(capture.finish().endsWith(u'\n'));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.notices().contains(told)) << s.notices().join(u'\n').toStdString();
    const auto written = JournalEntry::decodeList(t.readFile(QStringLiteral("journal.json")));
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0].id, 2002);

    // Set aside once: the next save just writes.
    s.saveJournal();
    EXPECT_EQ(asideFiles(t.dataDir(), QStringLiteral("journal.json")).size(), 1);
}

// One journal entry that lacks a required key no longer empties the pack list: the others
// are loaded, the seller hears that one is missing, and the file as it was is kept beside
// the journal before anything rewrites it.
TEST(StoreFiles, AJournalEntryThatDoesNotReadHidesNoOther) {
    TempStore t;
    Store& s = t.make();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QByteArray text = JournalEntry::encodeList({entry(1001, now), entry(1002, now)});
    const qsizetype second = text.indexOf(R"({"id":1002,)");
    text.replace(text.indexOf(R"("code":"DO-1",)", second), 14, "");
    t.writeFile(QStringLiteral("journal.json"), text);

    s.loadJournal();
    ASSERT_EQ(s.journal().size(), 1);
    EXPECT_EQ(s.journal()[0].id, 1001);
    const QStringList aside = asideFiles(t.dataDir(), QStringLiteral("journal.json"));
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(t.readFile(aside[0]), text);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.notices(),
              QStringList{QStringLiteral("Journal (journal.json): 1 Eintrag konnte nicht gelesen "
                                         "werden und fehlt; alle anderen sind geladen. Die Datei "
                                         "ist unverändert aufbewahrt unter ") +
                          t.dataFile(aside[0]) + u'.'});

    s.setPacked(1001, true);
    EXPECT_EQ(JournalEntry::decodeList(t.readFile(QStringLiteral("journal.json"))).size(), 1);
    EXPECT_EQ(asideFiles(t.dataDir(), QStringLiteral("journal.json")), aside);
}

TEST(StoreFiles, EveryKindOfUnreadableFileIsKeptAside) {
    struct Case {
        const char* file;
        QByteArray content;
    };
    const QList<Case> cases{
        {"regeln.json", "{\"a\":1}"},  // a value of the wrong type
        {"regeln.json", "{\"a\":\"b"}, // cut off
        {"umschlaege.json", "[]"},     // not an object
        {"artikeldaten.json", R"({"X":"40"})"},
        {"artikelnamen.json", "\xff\xfe"}, // not UTF-8
        {"brunsel.json", R"([{"orderId":1}])"},
    };
    for (const Case& c : cases) {
        TempStore t;
        Store& s = t.make();
        const QString name = QString::fromLatin1(c.file);
        t.writeFile(name, c.content);
        StderrCapture capture;
        if (name == u"regeln.json") {
            EXPECT_TRUE(s.readRules().isEmpty());
            s.saveRules();
        } else if (name == u"umschlaege.json") {
            EXPECT_TRUE(s.readEnvelopes().isEmpty());
            s.writeEnvelopes();
        } else if (name == u"artikeldaten.json") {
            EXPECT_TRUE(s.readItemData().isEmpty());
            s.writeItemData();
        } else if (name == u"artikelnamen.json") {
            EXPECT_TRUE(s.readItemNames().isEmpty());
            s.writeItemNames();
        } else {
            EXPECT_TRUE(s.readHistory().isEmpty());
            saveHistoryAndWait(s);
        }
        t.written();
        capture.finish();
        const QStringList aside = asideFiles(t.dataDir(), name);
        ASSERT_EQ(aside.size(), 1) << c.file;
        EXPECT_EQ(t.readFile(aside[0]), c.content) << c.file;
    }
}

TEST(StoreFiles, AMissingFileIsEmptyAndNothingIsSetAside) {
    TempStore t;
    Store& s = t.make();
    EXPECT_TRUE(s.readRules().isEmpty());
    s.saveRules();
    EXPECT_EQ(t.readFile(QStringLiteral("regeln.json")), QByteArray("{}"));
    EXPECT_TRUE(asideFiles(t.dataDir(), QStringLiteral("regeln.json")).isEmpty());
}

// A failed write leaves the old file as it was and says so in the log.
TEST(StoreFiles, FailedWritesAreLogged) {
    TempStore t;
    Store& s = t.make();
    // A folder where the file should be: the atomic replace cannot put a file there.
    QDir().mkpath(t.dataFile(QStringLiteral("brunsel.json")));
    QDir().mkpath(t.dataFile(QStringLiteral("regeln.json")));
    StderrCapture capture;
    saveHistoryAndWait(s);
    s.saveRules();
    t.written();
    // In the order asked for: the disk's thread writes one file after the other.
    const QStringList logged = capture.linesWith(QStringLiteral("nicht gesichert: "));
    ASSERT_EQ(logged.size(), 2) << capture.finish().toStdString();
    EXPECT_TRUE(
        logged[0].startsWith(QStringLiteral("[Stapelmaus] Versand-Historie nicht gesichert: ")))
        << logged[0].toStdString();
    EXPECT_TRUE(
        logged[1].startsWith(QStringLiteral("[Stapelmaus] Datei regeln.json nicht gesichert: ")))
        << logged[1].toStdString();
    EXPECT_TRUE(QFileInfo(t.dataFile(QStringLiteral("brunsel.json"))).isDir());
}

TEST(StoreFiles, DemoModeUsesItsOwnJournalAndHistory) {
    TempStore t;
    t.writeFile(QStringLiteral("journal.json"),
                JournalEntry::encodeList({entry(1, QDateTime::currentDateTimeUtc())}));
    Store& s = t.make({QStringLiteral("--demo")});
    s.loadJournal();
    EXPECT_TRUE(s.journal().isEmpty());
    StoreTestAccess::journal(s) = {entry(2, QDateTime::currentDateTimeUtc())};
    s.saveJournal();
    saveHistoryAndWait(s);
    EXPECT_EQ(JournalEntry::decodeList(t.readFile(QStringLiteral("journal-demo.json")))[0].id, 2);
    EXPECT_EQ(JournalEntry::decodeList(t.readFile(QStringLiteral("journal.json")))[0].id, 1);
    EXPECT_TRUE(QFile::exists(t.dataFile(QStringLiteral("brunsel-demo.json"))));
    EXPECT_FALSE(QFile::exists(t.dataFile(QStringLiteral("brunsel.json"))));
}

TEST(StoreFiles, ListsTheLabelsFolder) {
    TempStore t;
    Store& s = t.make();
    t.writeFile(QStringLiteral("labels/1001-0034.pdf"), "%PDF");
    t.writeFile(QStringLiteral("labels/_druck.pdf"), "%PDF");
    QDir().mkpath(t.dataFile(QStringLiteral("labels/ordner")));
    EXPECT_EQ(s.listLabelNames(), (QSet<QString>{"1001-0034.pdf", "_druck.pdf", "ordner"}));
    QDir(t.dataFile(QStringLiteral("labels"))).removeRecursively();
    EXPECT_TRUE(s.listLabelNames().isEmpty());
}

// Saving again reuses the text of unchanged records; the file must still be exactly what
// encoding the whole list gives, after appends, changes, removals and reordering.
TEST(StoreFiles, RepeatedSavesWriteWhatAWholeEncodingGives) {
    TempStore t;
    Store& s = t.make();
    QList<Shipment> history;
    for (int i = 0; i < 5; ++i)
        history.append(shipment(1000 + i, QStringLiteral("%1-0034.pdf").arg(1000 + i)));
    auto check = [&](const char* step) {
        s.setHistory(history);
        saveHistoryAndWait(s);
        EXPECT_EQ(t.readFile(QStringLiteral("brunsel.json")), Shipment::encodeList(history))
            << step;
        s.saveJournal();
        EXPECT_EQ(t.readFile(QStringLiteral("journal.json")), JournalEntry::encodeList(s.journal()))
            << step;
    };
    check("empty journal");
    auto& journal = StoreTestAccess::journal(s);
    for (int i = 0; i < 4; ++i)
        journal.append(entry(1000 + i, utc("2026-03-05T10:00:00Z")));
    check("first");
    history.append(shipment(2000, QString()));
    journal.append(entry(2000, utc("2026-03-05T11:00:00Z")));
    check("appended");
    history[2].items = QStringList{QStringLiteral("1× Neu")};
    history[3].weightGrams = -0.0;
    journal[1].packedAt = utc("2026-03-05T12:00:00Z");
    check("changed");
    history[3].weightGrams = 0.0;
    std::swap(history[0], history[4]);
    journal.removeFirst();
    check("reordered");
    history.clear();
    journal.clear();
    check("emptied");
}

// Unchanged records are copied from the file as last written. A file edited on disk to the
// same length must not lend its text: the save still writes exactly the whole encoding.
TEST(StoreFiles, UnchangedRecordsAreTakenOnlyFromTheFileAsLastWritten) {
    TempStore t;
    Store& s = t.make();
    QList<Shipment> history{shipment(1001, QStringLiteral("1001-0034.pdf")),
                            shipment(1002, QStringLiteral("1002-0034.pdf"))};
    s.setHistory(history);
    saveHistoryAndWait(s);
    QByteArray edited = t.readFile(QStringLiteral("brunsel.json"));
    const qsizetype size = edited.size();
    edited.replace("1001-0034.pdf", "1001-0035.pdf");
    ASSERT_EQ(edited.size(), size);
    t.writeFile(QStringLiteral("brunsel.json"), edited);

    history.append(shipment(1003, QString()));
    s.setHistory(history);
    StderrCapture capture;
    saveHistoryAndWait(s);
    capture.finish();
    EXPECT_EQ(t.readFile(QStringLiteral("brunsel.json")), Shipment::encodeList(history));

    // The file just written is the one the next save copies from.
    history.append(shipment(1004, QString()));
    s.setHistory(history);
    saveHistoryAndWait(s);
    EXPECT_EQ(t.readFile(QStringLiteral("brunsel.json")), Shipment::encodeList(history));
}

namespace {

QStringList changedAside(const QString& folder, const QString& name) {
    return QDir(folder).entryList({name + QStringLiteral(".geändert-*")}, QDir::Files);
}

} // namespace

// A file that appears or changes on disk after the store read or wrote it (copied in by the
// seller, restored from a backup) is kept aside before the next rewrite, never overwritten.
TEST(StoreFiles, AFileChangedOnDiskIsKeptAsideBeforeItsRewrite) {
    struct Case {
        const char* what;
        bool presentAtRead;
        bool writtenBefore;
    };
    const QList<Case> cases{
        {"changed after the read", true, false},
        {"appeared after the read", false, false},
        {"changed after the last save", true, true},
    };
    for (const Case& c : cases) {
        TempStore t;
        Store& s = t.make();
        const QByteArray old =
            Shipment::encodeList({shipment(1001, QStringLiteral("1001-0034.pdf"))});
        if (c.presentAtRead) t.writeFile(QStringLiteral("brunsel.json"), old);
        s.setHistory(s.readHistory());
        if (c.writtenBefore) saveHistoryAndWait(s);

        const QByteArray restored = Shipment::encodeList(
            {shipment(1001, QStringLiteral("1001-0034.pdf")), shipment(1002, QString())});
        t.writeFile(QStringLiteral("brunsel.json"), restored);
        QList<Shipment> mine = s.history();
        mine.append(shipment(3003, QString()));
        s.setHistory(mine);
        StderrCapture capture;
        saveHistoryAndWait(s);
        const QStringList logged = capture.linesWith(QStringLiteral("brunsel.json"));

        const QStringList aside = changedAside(t.dataDir(), QStringLiteral("brunsel.json"));
        ASSERT_EQ(aside.size(), 1) << c.what;
        EXPECT_EQ(t.readFile(aside[0]), restored) << c.what;
        // Told from the worker that wrote the file: the window hears of it on its own thread.
        const QString told = QStringLiteral("Die Datei „brunsel.json“ wurde außerhalb der "
                                            "Stapelmaus geändert. Diese Fassung ist aufbewahrt "
                                            "unter ") +
                             t.dataFile(aside[0]) +
                             QStringLiteral("; die Stapelmaus schreibt „brunsel.json“ neu.");
        EXPECT_EQ(logged, QStringList{QStringLiteral("[Stapelmaus] ") + told}) << c.what;
        QCoreApplication::processEvents();
        EXPECT_EQ(s.notices(), QStringList{told}) << c.what;
        EXPECT_EQ(Shipment::decodeList(t.readFile(QStringLiteral("brunsel.json"))).last().orderId,
                  3003)
            << c.what;

        // What this store wrote itself is not "changed": the next save just writes.
        saveHistoryAndWait(s);
        EXPECT_EQ(changedAside(t.dataDir(), QStringLiteral("brunsel.json")).size(), 1) << c.what;
    }
}

// The item data is saved on every keystroke by a worker: a burst of saves ends with the last
// state on disk, a reread right after a save sees it, the file still is kept aside when it
// changed on disk, and the state saved just before the store goes is written.
TEST(StoreFiles, ItemDataSavedOffTheWindowLosesNothing) {
    const QString file = QStringLiteral("artikeldaten.json");
    TempStore t;
    Store& s = t.make();
    for (int grams = 1; grams <= 200; ++grams)
        s.setItemData(QStringLiteral("NB-A6"), [grams](ItemData& d) { d.grams = grams; });
    EXPECT_EQ(s.readItemData().value(QStringLiteral("NB-A6")).grams, 200.0);
    EXPECT_EQ(JsonMaps::decodeItemData(t.readFile(file))->value(QStringLiteral("NB-A6")).grams,
              200.0);

    const QByteArray restored = R"({"NB-A6":{"grams":7}})";
    t.writeFile(file, restored);
    StderrCapture capture;
    s.setItemData(QStringLiteral("NB-A6"), [](ItemData& d) { d.heightCm = 1.5; });
    s.waitForWrites();
    capture.finish();
    const QStringList aside = changedAside(t.dataDir(), file);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(t.readFile(aside[0]), restored);

    s.setItemData(QStringLiteral("WACHS-3"), [](ItemData& d) { d.grams = 40; });
    t.store.reset();
    const auto saved = JsonMaps::decodeItemData(t.readFile(file));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->value(QStringLiteral("NB-A6")), (ItemData{200, 1.5}));
    EXPECT_EQ(saved->value(QStringLiteral("WACHS-3")).grams, 40.0);
}

// A FIFO, a link (to a device or to a file elsewhere) or a huge file where a data file should
// be is never read or written through: the store reads it as empty without waiting, and the
// next save moves the entry itself aside and writes a plain file in its place.
TEST(StoreFiles, SpecialEntriesAreNeverReadAndAreKeptAside) {
    QTemporaryDir outside;
    const QString elsewhere = outside.filePath(QStringLiteral("fremd.json"));
    {
        QFile f(elsewhere);
        f.open(QIODevice::WriteOnly);
        f.write(R"({"a":"b"})");
    }
    using Make = std::function<bool(const QString&)>;
    const QList<std::pair<const char*, Make>> cases{
        {"fifo", [](const QString& p) { return special::fifo(p); }},
        {"link to /dev/zero", [](const QString& p) { return special::link("/dev/zero", p); }},
        {"link to a folder", [&](const QString& p) { return special::link(outside.path(), p); }},
        {"link to nothing",
         [&](const QString& p) { return special::link(elsewhere + QStringLiteral("x"), p); }},
        {"huge", [](const QString& p) { return special::sparse(p, SafeFile::readLimit + 1); }},
    };
    for (const auto& [what, make] : cases) {
        TempStore t;
        Store& s = t.make();
        const QString path = t.dataFile(QStringLiteral("regeln.json"));
        ASSERT_TRUE(make(path)) << what;
        EXPECT_TRUE(s.readRules().isEmpty()) << what;
        s.setRules({{QStringLiteral("k"), QStringLiteral("1:11")}});
        StderrCapture capture;
        s.saveRules();
        capture.finish();
        EXPECT_EQ(t.readFile(QStringLiteral("regeln.json")), QByteArray(R"({"k":"1:11"})")) << what;
        EXPECT_FALSE(SafeFile::isSpecial(path)) << what;
        const QStringList aside = QDir(t.dataDir())
                                      .entryList({QStringLiteral("regeln.json.unlesbar-*")},
                                                 QDir::AllEntries | QDir::System);
        EXPECT_EQ(aside.size(), 1) << what;
    }
    QFile f(elsewhere);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), QByteArray(R"({"a":"b"})"));
}

// Files are refused unread far beyond any real size, so a start never stalls on them nor holds
// them in memory; the seller hears of it, and the file is kept aside before its rewrite.
TEST(StoreFiles, FilesFarBeyondAnyRealSizeAreRefusedUnread) {
    const struct {
        const char* file;
        qint64 limit;
        std::function<bool(Store&)> readsEmpty;
    } cases[] = {
        {"journal.json", Store::journalReadLimit,
         [](Store& s) {
             s.loadJournal();
             return s.journal().isEmpty();
         }},
        {"artikelnamen.json", Store::mapReadLimit,
         [](Store& s) { return s.readItemNames().isEmpty(); }},
        {"artikeldaten.json", Store::mapReadLimit,
         [](Store& s) { return s.readItemData().isEmpty(); }},
        {"brunsel.json", Store::historyReadLimit,
         [](Store& s) { return s.readHistory().isEmpty(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempStore t;
        Store& s = t.make();
        const QString name = QString::fromLatin1(c.file);
        ASSERT_TRUE(special::sparse(t.dataFile(name), c.limit + 1));
        EXPECT_TRUE(c.readsEmpty(s));
        QCoreApplication::processEvents();
        EXPECT_EQ(s.notices(),
                  QStringList{QStringLiteral("Die Datei „%1“ ist nicht lesbar (größer als %2 MB). "
                                             "Die Stapelmaus arbeitet ohne ihren Inhalt und legt "
                                             "sie beiseite, bevor sie die Datei neu schreibt.")
                                  .arg(name)
                                  .arg(c.limit / (1024 * 1024))});
    }
}

// A record whose time the file form cannot hold is left out of the file and logged; the rest
// of the file still reads back.
TEST(StoreFiles, ARecordThatWouldNotReadBackIsLeftOutOfTheFile) {
    TempStore t;
    Store& s = t.make();
    Shipment far = shipment(1002, QString());
    far.boughtAt = QDateTime(QDate(9999, 12, 31), QTime(23, 30), QTimeZone(-3600));
    s.setHistory({shipment(1001, QString()), far, shipment(1003, QString())});
    StderrCapture capture;
    saveHistoryAndWait(s);
    const QStringList logged = capture.linesWith(QStringLiteral("Versand-Historie"));
    ASSERT_EQ(logged.size(), 1) << capture.finish().toStdString();
    EXPECT_TRUE(logged[0].startsWith(
        QStringLiteral("[Stapelmaus] Versand-Historie: ein Eintrag ließe sich nicht zurücklesen")))
        << logged[0].toStdString();
    const auto back = Shipment::decodeList(t.readFile(QStringLiteral("brunsel.json")));
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].orderId, 1001);
    EXPECT_EQ(back[1].orderId, 1003);
    EXPECT_EQ(s.history().size(), 3);
}

// A write broken off by a crash leaves its temporary file beside the file it was to replace;
// the next start removes the temporaries of the application's own files, and nothing else.
TEST(StoreFiles, TemporariesOfABrokenOffWriteGoAtStart) {
    TempStore t;
    const QStringList removed = {
        QStringLiteral("journal.json.a1B2c3"),
        QStringLiteral("brunsel-nachtrag.jsonl.Q9w8E7"),
        QStringLiteral("unklare-labelkaeufe.json.zzzzz1"),
        QStringLiteral("brunsel.json.unlesbar-20260301-090000.Kp3Xy0"),
        QStringLiteral("labels/1001-0034.pdf.Ab12Cd"),
        QStringLiteral("artikeldaten.json.k8Lm2P"),
        QStringLiteral("artikeldaten.json.schreibt-backup"),
        QStringLiteral("regeln.json.schreibt-ABCDEF"),
        QStringLiteral("labels/1001-0034.pdf.schreibt-x1Y2z3"),
        QStringLiteral("regeln.json.unlesbar-20260301-090000-2.x1Y2z3"),
        QStringLiteral("umschlaege.json.Q1q2Q3"),
        QStringLiteral("artikelnamen.json.abC123"),
        QStringLiteral("bilder.json.Zz9Yy8"),
    };
    const QStringList kept = {
        QStringLiteral("journal.json"),
        QStringLiteral("journal.json.backup"), // a word the seller gave it
        QStringLiteral("regeln.json.schreibt-a1B2c"),
        QStringLiteral("notizen.txt.schreibt-a1B2c3"),
        QStringLiteral("journal.json.a1B2c"),
        QStringLiteral("notizen.txt.a1B2c3"),
        QStringLiteral("brunsel.json.unlesbar-20260301-090000"),
        QStringLiteral("labels/1001-0034.pdf"),
    };
    for (const QString& name : removed + kept)
        t.writeFile(name, "x");
    QDir().mkpath(t.dataFile(QStringLiteral("regeln.json.Z9y8X7")));
    ASSERT_TRUE(QFile::link(t.dataFile(QStringLiteral("journal.json")),
                            t.dataFile(QStringLiteral("brunsel.json.L1n2K3"))));

    StderrCapture capture;
    t.make();
    const QString logged = capture.finish();
    for (const QString& name : removed) {
        EXPECT_FALSE(QFileInfo::exists(t.dataFile(name))) << name.toStdString();
        EXPECT_TRUE(logged.contains(t.dataFile(name))) << name.toStdString();
    }
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(t.dataFile(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(t.dataFile(QStringLiteral("regeln.json.Z9y8X7"))).isDir());
    EXPECT_TRUE(QFileInfo(t.dataFile(QStringLiteral("brunsel.json.L1n2K3"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(t.dataFile(QStringLiteral("journal.json"))));
}
