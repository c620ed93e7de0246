#include "LabelRoadFixture.h"
#include "support/SpecialFiles.h"

#include <QTemporaryDir>

using namespace wf;

namespace {

using road::orderNow;
using road::twoOrders;

const QString unclearFile = QStringLiteral("unklare-labelkaeufe.json");

} // namespace

class UnclearPurchaseTest : public LabelRoadTest {
protected:
    QList<PurchaseRecord> remembered() const {
        return PurchaseRecord::decodeList(readFile(unclearFile));
    }

    // A new store on the same data folder and settings, as after a restart, with the orders
    // loaded again.
    Store& restart() {
        Store& s = makeSignedIn();
        reloadAndWait();
        s.setChosen({{1, QStringLiteral("1:10")}, {2, QStringLiteral("1:10")}});
        return s;
    }

    // The same as a real start does it: the history is read, then the orders are loaded.
    Store& startAgain() {
        Store& s = makeSignedIn();
        s.start();
        EXPECT_TRUE(waitForLoads(1));
        return s;
    }
};

// Every answer a purchase can get: those that may have bought a label leave it unclear (on
// disk, the parcel needs the seller, the next Return asks first); a refusal leaves the parcel
// ready and the next Return buys without asking. Each message begins with the order number.
TEST_F(UnclearPurchaseTest, EachAnswerIsUnclearOrARefusalAndSaysWhatHappened) {
    const QString notBase64 = R"({"Data":{"LabelDataPdf":"kein base64!","ShippingId":"S-7"}})";
    const struct {
        const char* what;
        fake::Reply answer;
        bool unclear;
        QString message;
        std::optional<QString> shippingId;
    } cases[] = {
        {"connection closed after the request", fake::Reply::droppedConnection(), true,
         "#1: Verbindung beim Label-Kauf abgebrochen (Verbindung ohne Antwort geschlossen).",
         std::nullopt},
        {"time-out", fake::Reply::json(road::purchaseAnswer("S-1")).delayed(3000), true,
         "#1: Verbindung beim Label-Kauf abgebrochen (Zeitüberschreitung", std::nullopt},
        {"500 on the service's side", fake::Reply::json(R"({"Message":"Oops"})", 500), true,
         "#1: Billbee meldet: Oops", std::nullopt},
        {"502 page of a gateway",
         [] {
             fake::Reply r = fake::Reply::empty(502);
             r.body = "<html><body>Bad Gateway</body></html>";
             r.contentType = "text/html";
             return r;
         }(),
         true, "#1: Billbee ist gerade nicht erreichbar", std::nullopt},
        {"a label that is not Base64", fake::Reply::json(notBase64.toUtf8()), true,
         "#1: Label ist gekauft (Sendung S-7), aber Billbee hat keine brauchbare Label-Datei "
         "geliefert – bitte das Label in Billbee drucken. Hier wird nichts neu gekauft.",
         QStringLiteral("S-7")},
        {"error code 22", fake::Reply::sample("error-shipwithlabel-invalid-shipping-services.json"),
         false,
         "#1: Billbee lehnt den Label-Kauf ab: Bitte einen Verpackungstyp auswählen. Nichts "
         "gekauft – bitte in Billbee beim Versandprodukt „Brief 0“ einen Verpackungstyp "
         "festlegen, dann erneut versuchen.",
         std::nullopt},
        {"400", fake::Reply::json(R"({"ErrorMessage":"Kein Guthaben"})", 400), false,
         "#1: Billbee meldet: Kein Guthaben", std::nullopt},
        {"429", fake::Reply::json("{}", 429), false,
         "#1: Billbee bittet, kurz zu warten (zu viele Anfragen).", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        logLines.clear();
        QDir(dataDir()).removeRecursively();
        fake.reset();
        WireOrder withShipment = twoOrders()[0];
        withShipment.shipments = {{70, QStringLiteral("ALT-1")}};
        const QList<WireOrder> orders{withShipment, twoOrders()[1]};
        Store& s = prepare(orders);
        s.setOverrides({1}); // the older shipment was released by the seller
        s.setSelection(1);
        s.api().setSettings(fake.settings(600));
        fake.answer("POST", road::purchasePath, c.answer);

        printNow();

        EXPECT_TRUE(s.status().startsWith(c.message)) << qPrintable(s.status());
        EXPECT_EQ(s.statusParcel(), 1);
        EXPECT_EQ(logCount("Fehler bei #1: "), 1);
        EXPECT_EQ(purchases(), 1);
        const QList<PurchaseRecord> memory = remembered();
        if (!c.unclear) {
            // Nothing was bought: no memory, the parcel stays ready, the next Return buys
            // without asking first.
            EXPECT_TRUE(memory.isEmpty());
            EXPECT_EQ(ids(s.needsHelp()), QList<qint64>{});
            EXPECT_FALSE(s.labelTrouble(1));
            buy("S-2");
            printNow();
            EXPECT_EQ(count("GET", "/orders/1"), 0);
            EXPECT_EQ(purchases(), 2);
            EXPECT_TRUE(s.printed().contains(1));
            continue;
        }
        // Written to the data folder, with the shipments the order had before and the
        // product; the log names the order first.
        ASSERT_EQ(memory.size(), 1);
        EXPECT_EQ(memory[0].orderId, 1);
        EXPECT_EQ(memory[0].knownShipments, QStringList{"70"});
        EXPECT_EQ(memory[0].shippingId, c.shippingId);
        EXPECT_EQ(memory[0].productId, "1:10");
        EXPECT_EQ(logCount("#1: Label-Kauf unklar, Sendung "), 1);
        // What the answer named is in the history (without a label file) and the pack list.
        EXPECT_EQ(s.history().size(), c.shippingId ? 1 : 0);
        EXPECT_EQ(s.journal().size(), c.shippingId ? 1 : 0);
        EXPECT_EQ(s.printInBillbee().size(), c.shippingId ? 1 : 0);
        if (c.shippingId) {
            EXPECT_EQ(s.history()[0].labelFile, "");
        }
        // A label known to be bought is printed in the service: the parcel is done here.
        // Otherwise it needs the seller.
        const QList<qint64> helped = c.shippingId ? QList<qint64>{} : QList<qint64>{1};
        EXPECT_EQ(ids(s.needsHelp()), helped);
        EXPECT_EQ(s.printed().contains(1), c.shippingId.has_value());

        // A reload and a restart keep the parcel there, never selected by default; the next
        // Return asks the service first.
        reloadAndWait();
        EXPECT_EQ(ids(s.needsHelp()), helped);
        Store& again = restart();
        EXPECT_EQ(ids(again.needsHelp()), helped);
        EXPECT_EQ(again.selection(), 2);
        ASSERT_TRUE(again.labelTrouble(1));
        EXPECT_EQ(again.purchaseRecords().of(1)->knownShipments, QStringList{"70"});
        if (!c.shippingId) {
            again.setOverrides({1});
            again.setSelection(1);
            fake.answer("GET", "/orders/1", orderNow(withShipment));
            buy("S-2");
            printNow();
            EXPECT_EQ(count("GET", "/orders/1"), 1);
            EXPECT_EQ(purchases(), 2);
        }
    }
}

TEST_F(UnclearPurchaseTest, TheNextReturnAsksTheServiceFirst) {
    const WireOrder before = twoOrders()[0];
    WireOrder bought = before;
    bought.shipments = {{71, QStringLiteral("S-9")}};
    const struct {
        const char* what;
        fake::Reply check;
        int purchases;
        QString status;
    } cases[] = {
        {"a new shipment: nothing is bought", orderNow(bought), 0,
         "#1: In Billbee existiert schon ein Label (Sendung S-9) – bitte dort drucken. Hier wird "
         "nichts neu gekauft."},
        {"no new shipment: the purchase goes ahead", orderNow(before), 1,
         "Anna Berger: Label gekauft und gedruckt"},
        {"the service cannot be asked: nothing is bought",
         fake::Reply::json(R"({"ErrorMessage":"Nein"})", 400), 0,
         "#1: Nichts gekauft: Billbee konnte nicht gefragt werden, ob das Label schon existiert "
         "(Billbee meldet: Nein)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dataDir()).removeRecursively();
        fake.reset();
        Store& first = prepare(twoOrders());
        first.setSelection(1);
        fake.answer("POST", road::purchasePath, fake::Reply::droppedConnection());
        printNow();
        ASSERT_EQ(remembered().size(), 1);

        Store& s = restart();
        s.setSelection(1);
        fake.reset();
        serve(twoOrders());
        fake.answer("GET", "/orders/1", c.check);
        buy("S-10");
        printNow();

        EXPECT_EQ(count("GET", "/orders/1"), 1);
        EXPECT_EQ(purchases(), c.purchases);
        EXPECT_EQ(s.status(), c.status);
        if (c.purchases == 1) {
            // Asked first, then bought; the memory is gone.
            const QStringList targets = requestTargets();
            EXPECT_LT(targets.indexOf("GET /orders/1"),
                      targets.indexOf("POST " + road::purchasePath));
            EXPECT_TRUE(remembered().isEmpty());
            EXPECT_TRUE(s.purchaseRecords().all().isEmpty());
            EXPECT_TRUE(s.printed().contains(1));
        } else {
            // A label found is done here (printed in the service); a check that failed leaves
            // the parcel needing the seller.
            const bool found = c.status.contains("existiert schon");
            EXPECT_EQ(s.printed().contains(1), found);
            EXPECT_EQ(ids(s.needsHelp()), found ? QList<qint64>{} : QList<qint64>{1});
            EXPECT_EQ(s.labelTrouble(1), c.status.mid(4));
            EXPECT_EQ(remembered().size(), 1);
        }
    }
}

TEST_F(UnclearPurchaseTest, ALabelBoughtHereWithoutItsFileNeedsTheSeller) {
    // Order 1 was bought here, its PDF is gone: it needs the seller, the other one is ready
    // and selected; after the other's purchase the selection does not land on it.
    Store& first = prepare(twoOrders());
    LabelRoadTestAccess::addShipment(first, first.orders()[0], first.products()[0], BBLabel{},
                                     QString());
    Store& s = makeSignedIn();
    s.start(); // reads the history, then loads
    ASSERT_TRUE(waitForLoads(1));
    s.setChosen({{2, QStringLiteral("1:10")}});
    EXPECT_EQ(ids(s.needsHelp()), QList<qint64>{1});
    EXPECT_EQ(s.labelTrouble(1), "Das gespeicherte Label fehlt. Zur Sicherheit wird nichts neu "
                                 "gekauft – bitte in Billbee prüfen.");
    EXPECT_EQ(s.selection(), 2);
    s.setOverrides({1}); // a release does not make it ready
    EXPECT_EQ(ids(s.ready()), QList<qint64>{2});
    buy("S-2");
    printNow();
    EXPECT_EQ(purchases(), 1);
    EXPECT_EQ(s.selection(), 2);
}

TEST_F(UnclearPurchaseTest, AFailureMessageBelongsToItsParcel) {
    Store& s = prepare(twoOrders());
    s.setSelection(1);
    fake.answer("POST", road::purchasePath,
                fake::Reply::json(R"({"ErrorMessage":"Kein Guthaben"})", 400));
    printNow();
    EXPECT_EQ(s.status(), "#1: Billbee meldet: Kein Guthaben");
    EXPECT_EQ(s.statusParcel(), 1);
    // Another parcel chosen by the seller: the message goes with its parcel.
    s.setSelection(2);
    EXPECT_EQ(s.status(), "");
    EXPECT_FALSE(s.statusIsError());

    // A reload that takes the parcel away moves the selection, and the message goes too.
    s.setSelection(1);
    printNow();
    ASSERT_TRUE(s.statusIsError());
    serve({twoOrders()[1]});
    reloadAndWait();
    EXPECT_EQ(s.selection(), 2);
    EXPECT_EQ(s.status(), "");
}

// A store that goes while the purchase request is out (a crash): the purchase is on disk
// already, so the next store treats it as unclear and asks before buying; a shipment the
// check finds for the open order reaches the history, the pack list and the window.
TEST_F(UnclearPurchaseTest, APurchaseCutOffByTheEndOfTheRunIsUnclearAtTheNextStart) {
    Store& first = prepare(twoOrders());
    first.setSelection(1);
    fake.answer("POST", road::purchasePath,
                fake::Reply::json(road::purchaseAnswer("S-1")).heldUntil(QStringLiteral("ended")));
    first.printCurrent();
    ASSERT_TRUE(spinUntil([&] { return purchases() == 1; }));
    // Noted before the request left, with what a later check needs.
    const QList<PurchaseRecord> noted = remembered();
    ASSERT_EQ(noted.size(), 1);
    EXPECT_EQ(noted[0].orderId, 1);
    EXPECT_EQ(noted[0].number, "#1");
    EXPECT_EQ(noted[0].recipient, "Anna Berger");
    EXPECT_EQ(noted[0].productId, "1:10");
    EXPECT_TRUE(noted[0].knownShipments.isEmpty());
    // While it is under way the parcel does not move to "Braucht deine Hilfe".
    EXPECT_TRUE(first.needsHelp().isEmpty());
    store.reset();
    fake.open(QStringLiteral("ended"));

    Store& s = restart();
    EXPECT_EQ(ids(s.needsHelp()), QList<qint64>{1});
    EXPECT_TRUE(s.printInBillbee().isEmpty());
    WireOrder bought = twoOrders()[0];
    bought.shipments = {{71, QStringLiteral("S-1")}};
    fake.answer("GET", "/orders/1", orderNow(bought));
    s.setSelection(1);
    printNow();

    EXPECT_EQ(purchases(), 1);
    EXPECT_EQ(count("GET", "/orders/1"), 1);
    EXPECT_EQ(s.status(), "#1: In Billbee existiert schon ein Label (Sendung S-1) – bitte dort "
                          "drucken. Hier wird nichts neu gekauft.");
    ASSERT_EQ(s.history().size(), 1);
    EXPECT_EQ(s.history()[0].shippingId, "S-1");
    EXPECT_EQ(s.history()[0].labelFile, "");
    EXPECT_EQ(s.history()[0].number, "#1");
    ASSERT_EQ(s.journal().size(), 1);
    EXPECT_EQ(s.journal()[0].id, 1);
    run(s.historySaved());
    EXPECT_EQ(Shipment::decodeList(readFile("brunsel.json")).size(), 1);
    EXPECT_EQ(JournalEntry::decodeList(readFile("journal.json")).size(), 1);
    ASSERT_EQ(s.printInBillbee().size(), 1);
    EXPECT_EQ(s.printInBillbee()[0].printInBillbeeText(),
              "#1: Label wurde in Billbee gekauft (Sendung S-1) – bitte dort drucken. Historie "
              "und Packliste führen es.");
    // A second Return buys nothing and asks nothing.
    printNow();
    EXPECT_EQ(purchases(), 1);
    EXPECT_EQ(count("GET", "/orders/1"), 1);
    EXPECT_EQ(s.history().size(), 1);
}

// The same when the service set the order shipped: it is no longer loaded, so the store asks
// for it after the load at start. The notice outlives restarts until the seller dismisses it.
TEST_F(UnclearPurchaseTest, AnUnclearPurchaseOfAnOrderThatLeftTheQueueIsSettledAtStart) {
    Store& first = prepare(twoOrders());
    first.setSelection(1);
    fake.answer("POST", road::purchasePath, fake::Reply::droppedConnection());
    printNow();
    ASSERT_EQ(remembered().size(), 1);

    fake.reset();
    serve({twoOrders()[1]});
    WireOrder shipped = twoOrders()[0];
    shipped.shipments = {{71, QStringLiteral("S-1")}};
    fake.answer("GET", "/orders/1", orderNow(shipped));
    Store& s = restart();

    EXPECT_EQ(count("GET", "/orders/1"), 1);
    ASSERT_EQ(s.history().size(), 1);
    EXPECT_EQ(s.history()[0].shippingId, "S-1");
    EXPECT_EQ(s.history()[0].recipient, "Anna Berger");
    EXPECT_EQ(s.history()[0].number, "#1");
    EXPECT_EQ(s.history()[0].productId, "1:10");
    ASSERT_EQ(s.journal().size(), 1);
    EXPECT_EQ(s.journal()[0].number, "#1");
    ASSERT_EQ(s.printInBillbee().size(), 1);
    EXPECT_EQ(s.printInBillbee()[0].orderId, 1);
    EXPECT_EQ(logCount("#1: Label in Billbee gefunden, Sendung S-1"), 1);

    // Settled: the next load asks no more, and a restart keeps the notice, not a second entry.
    reloadAndWait();
    EXPECT_EQ(count("GET", "/orders/1"), 1);
    run(s.historySaved());
    Store& again = startAgain();
    EXPECT_EQ(again.printInBillbee().size(), 1);
    EXPECT_EQ(again.history().size(), 1);
    EXPECT_EQ(count("GET", "/orders/1"), 1);

    again.dismissPrintInBillbee(1);
    EXPECT_TRUE(again.printInBillbee().isEmpty());
    EXPECT_TRUE(startAgain().printInBillbee().isEmpty());
    EXPECT_TRUE(remembered().isEmpty());
}

// An unclear purchase whose order left the queue without a new shipment stays unclear.
TEST_F(UnclearPurchaseTest, AnOrderThatLeftWithoutANewShipmentStaysUnclear) {
    Store& first = prepare(twoOrders());
    first.setSelection(1);
    fake.answer("POST", road::purchasePath, fake::Reply::droppedConnection());
    printNow();
    fake.reset();
    serve({twoOrders()[1]});
    fake.answer("GET", "/orders/1", orderNow(twoOrders()[0]));
    Store& s = restart();
    EXPECT_EQ(count("GET", "/orders/1"), 1);
    EXPECT_TRUE(s.history().isEmpty());
    EXPECT_TRUE(s.printInBillbee().isEmpty());
    EXPECT_EQ(remembered().size(), 1);
    // Should it come back, it still needs the seller.
    serve(twoOrders());
    reloadAndWait();
    EXPECT_EQ(ids(s.needsHelp()), QList<qint64>{1});
}

// The list as a link to a valid list (restored from a backup, say) is taken over as every data
// file is: its records are resumed, the link is kept aside, and nothing counts as unreadable.
TEST_F(UnclearPurchaseTest, AListThatIsALinkIsTakenOverAndResumed) {
    Store& first = prepare(twoOrders());
    first.setSelection(1);
    fake.answer("POST", road::purchasePath, fake::Reply::droppedConnection());
    printNow();
    ASSERT_EQ(remembered().size(), 1);
    const QByteArray list = readFile(unclearFile);
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("kaeufe.json"));
    ASSERT_TRUE(QFile::rename(dataFile(unclearFile), target));
    ASSERT_TRUE(special::link(target, dataFile(unclearFile)));

    fake.reset();
    serve(twoOrders());
    Store& s = restart();
    EXPECT_TRUE(s.unclearListNotice().isEmpty()) << qPrintable(s.unclearListNotice());
    EXPECT_FALSE(s.asksBeforeEveryPurchase());
    EXPECT_EQ(ids(s.needsHelp()), QList<qint64>{1});
    const QFileInfo own(dataFile(unclearFile));
    EXPECT_TRUE(own.isFile() && !own.isSymLink());
    EXPECT_EQ(readFile(unclearFile), list);
    const QStringList aside =
        QDir(dataDir()).entryList({unclearFile + ".*"}, QDir::AllEntries | QDir::System);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(aside[0].startsWith(unclearFile + QStringLiteral(".verknüpfung-")));
    EXPECT_EQ(QFileInfo(dataFile(aside[0])).symLinkTarget(), target);

    // Its purchase still asks before it buys again.
    s.setSelection(1);
    fake.answer("GET", "/orders/1", orderNow(twoOrders()[0]));
    buy("S-2");
    printNow();
    EXPECT_EQ(count("GET", "/orders/1"), 1);
    EXPECT_EQ(purchases(), 1);
}

// A list of unclear purchases that cannot be read is kept aside, the window says so, and every
// purchase asks first until the seller has seen it; without an answer nothing is bought.
TEST_F(UnclearPurchaseTest, AnUnreadableListKeepsTheGuardClosed) {
    PurchaseRecord kept;
    kept.orderId = 8;
    kept.number = "#8";
    kept.at = QDateTime::currentDateTimeUtc();
    PurchaseRecord lost = kept;
    lost.orderId = 9;
    const QByteArray whole = PurchaseRecord::encodeList({kept, lost});
    QByteArray oneBad = whole;
    oneBad.replace("\"orderId\" : 9", "\"orderId\" : \"neun\"");
    ASSERT_NE(oneBad, whole);
    const struct {
        const char* what;
        QByteArray bytes;
        QString notice;
        QList<qint64> readable;
    } cases[] = {
        {"cut short", whole.left(60), "Die Liste der unklaren Label-Käufe war nicht lesbar.", {}},
        {"an entry that does not read",
         oneBad,
         "1 Eintrag der unklaren Label-Käufe war nicht lesbar.",
         {8}},
        {"far beyond any real size",
         QByteArray(5 * 1024 * 1024, ' ') + whole,
         "Die Liste der unklaren Label-Käufe war nicht lesbar.",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dataDir()).removeRecursively();
        fake.reset();
        writeFile(unclearFile, c.bytes);
        Store& s = prepare(twoOrders());
        EXPECT_TRUE(s.unclearListNotice().startsWith(c.notice))
            << qPrintable(s.unclearListNotice());
        EXPECT_TRUE(s.asksBeforeEveryPurchase());
        // Kept aside byte for byte; a readable list is in its place.
        const QStringList aside =
            QDir(dataDir()).entryList({unclearFile + ".unlesbar-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readFile(aside[0]), c.bytes);
        EXPECT_TRUE(s.unclearListNotice().contains(aside[0]));
        QList<qint64> readable;
        for (const PurchaseRecord& entry : remembered())
            readable.append(entry.orderId);
        EXPECT_EQ(readable, c.readable);

        // The service cannot be asked: nothing is bought.
        s.setSelection(1);
        fake.answer("GET", "/orders/1", fake::Reply::json(R"({"ErrorMessage":"Nein"})", 400));
        buy("S-1");
        printNow();
        EXPECT_EQ(purchases(), 0);
        EXPECT_TRUE(s.status().startsWith("#1: Nichts gekauft: Billbee konnte nicht gefragt "
                                          "werden"))
            << qPrintable(s.status());
        // It can: no new shipment, the purchase goes ahead, and the guard stays closed.
        fake.answer("GET", "/orders/1", orderNow(twoOrders()[0]));
        printNow();
        EXPECT_EQ(purchases(), 1);
        EXPECT_EQ(count("GET", "/orders/1"), 2);
        EXPECT_TRUE(s.asksBeforeEveryPurchase());

        // Seen by the seller: the list is written again and purchases no longer ask.
        s.dismissUnclearListNotice();
        EXPECT_TRUE(s.unclearListNotice().isEmpty());
        EXPECT_FALSE(s.asksBeforeEveryPurchase());
        s.setSelection(2);
        buy("S-2");
        printNow();
        EXPECT_EQ(purchases(), 2);
        EXPECT_EQ(count("GET", "/orders/2"), 0);
    }
}

// The damaged list's notice, and with it the guard, lasts across restarts until the seller
// confirms it; then it is gone for good.
TEST_F(UnclearPurchaseTest, ADamagedListAsksFirstUntilTheSellerConfirmsItAlsoAfterARestart) {
    writeFile(unclearFile, "[{\"orderId\": 8, \"numb");
    Store& first = prepare(twoOrders());
    const QString notice = first.unclearListNotice();
    ASSERT_FALSE(notice.isEmpty());

    Store& again = restart();
    EXPECT_EQ(again.unclearListNotice(), notice);
    EXPECT_TRUE(again.asksBeforeEveryPurchase());
    again.setSelection(2);
    fake.answer("GET", "/orders/2", orderNow(twoOrders()[1]));
    buy("S-2");
    printNow();
    EXPECT_EQ(count("GET", "/orders/2"), 1);
    EXPECT_EQ(purchases(), 1);

    again.dismissUnclearListNotice();
    Store& confirmed = restart();
    EXPECT_TRUE(confirmed.unclearListNotice().isEmpty());
    EXPECT_FALSE(confirmed.asksBeforeEveryPurchase());
}
