#include "LabelRoadFixture.h"
#include "printing/PackList.h"

#include <sys/stat.h>

using namespace wf;
using Access = LabelRoadTestAccess;

namespace {

QString today() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QList<WireOrder> threeOrders() {
    QList<WireOrder> orders;
    for (const qint64 id : {1, 2, 3}) {
        WireOrder order = wireOrder(id, QStringLiteral("2026-03-01T1%1:00:00").arg(id));
        order.productIds = {100 + id};
        orders.append(order);
    }
    return orders;
}

} // namespace

TEST_F(LabelRoadTest, ThePurchaseStoresRecordsLearnsPrintsAndMovesOn) {
    Store& s = prepare(threeOrders());
    s.setSelection(2);
    fake.answer("POST", road::purchasePath,
                fake::Reply::json(road::purchaseAnswer("S-2", "DHL", "https://track.example/S-2")));

    printNow();

    ASSERT_EQ(purchases(), 1);
    const QJsonObject body = fake.requests().last().json().object();
    EXPECT_EQ(body.value("OrderId").toInteger(), 2);
    EXPECT_EQ(body.value("ChangeStateToSend").toBool(), true);

    // The PDF as bought, under its name in the labels folder.
    QFile label(labelPath("2-S2.pdf"));
    ASSERT_TRUE(label.open(QIODevice::ReadOnly));
    EXPECT_EQ(label.readAll(), road::labelPdf());
    // The folder is not listed again: its index takes the new name.
    EXPECT_TRUE(Access::labelNames(s).contains("2-S2.pdf"));
    EXPECT_EQ(Access::labelNames(s).greatestOf(2), "2-S2.pdf");

    // Journal, history and rule, each in memory and on disk.
    ASSERT_EQ(s.journal().size(), 1);
    const JournalEntry& entry = s.journal().first();
    EXPECT_EQ(entry.id, 2);
    EXPECT_EQ(entry.day, today());
    EXPECT_EQ(entry.code, JournalEntry::makeCode(1, QDateTime::currentDateTime()));
    ASSERT_EQ(s.history().size(), 1);
    const Shipment& shipment = s.history().first();
    EXPECT_EQ(shipment.orderId, 2);
    EXPECT_EQ(shipment.labelFile, "2-S2.pdf");
    EXPECT_EQ(shipment.shippingId, "S-2");
    EXPECT_EQ(shipment.trackingUrl, "https://track.example/S-2");
    EXPECT_EQ(shipment.code, entry.code);
    EXPECT_EQ(s.searchIndex().size(), 1);
    EXPECT_EQ(s.rules().value(s.orders()[1].ruleKey), "1:10");
    run(s.historySaved());
    EXPECT_EQ(Shipment::decodeList(readFile("brunsel.json")).size(), 1);
    EXPECT_EQ(JournalEntry::decodeList(readFile("journal.json")).size(), 1);
    EXPECT_TRUE(readFile("regeln.json").contains("1:10"));

    // Printed from the stamped copy.
    EXPECT_EQ(jobName(lastJob()), "_druck.pdf");
    EXPECT_TRUE(road::pdfText(labelPath("_druck.pdf")).contains(entry.code));

    EXPECT_EQ(s.printed(), (QSet<qint64>{2}));
    EXPECT_EQ(s.selection(), std::optional<qint64>(3));
    EXPECT_EQ(s.status(), "Anna Berger: Label gekauft und gedruckt");
    EXPECT_FALSE(s.statusIsError());
    EXPECT_EQ(s.lastCode(), entry.code);
    EXPECT_FALSE(s.isPrinting());
    EXPECT_EQ(logCount("Label gekauft: Bestellung #2, Brief 0 - 20g - 0,95€, Sendung S-2, Carrier "
                       "DHL, Tracking https://track.example/S-2"),
              1);

    // The same parcel again prints its stored label: no purchase, no state change; the
    // selection moves on as after a purchase, to the first ready parcel.
    s.setSelection(2);
    const int jobBefore = lastJob();
    printNow();
    EXPECT_EQ(purchases(), 1);
    EXPECT_GT(lastJob(), jobBefore);
    EXPECT_EQ(s.selection(), std::optional<qint64>(1));
    EXPECT_EQ(s.status(), "Anna Berger: Nachdruck (kein neues Porto)");
    EXPECT_EQ(s.journal().size(), 1);
    EXPECT_EQ(s.history().size(), 1);
    EXPECT_EQ(count("PUT", "/orders/2/orderstate"), 0);
}

// A seller's umask may take the owner's own search right (0177): the data folder and its
// labels folder are made 0700 all the same, and the purchase's label, stamped copy, journal,
// history and rules are written into them.
TEST_F(LabelRoadTest, UnderAStrictUmaskThePurchaseWritesEveryFile) {
    struct Mask {
        mode_t old = ::umask(0177);
        ~Mask() { ::umask(old); }
    } mask;
    Store& s = prepare(threeOrders());
    const auto modeOf = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    };
    EXPECT_EQ(modeOf(dataDir()), 0700u);
    EXPECT_EQ(modeOf(dataFile("labels")), 0700u);
    s.setSelection(2);
    fake.answer("POST", road::purchasePath, fake::Reply::json(road::purchaseAnswer("S-2")));
    printNow();
    run(s.historySaved());
    EXPECT_EQ(s.status(), "Anna Berger: Label gekauft und gedruckt");
    EXPECT_EQ(readFile("labels/2-S2.pdf"), road::labelPdf());
    EXPECT_TRUE(road::pdfText(labelPath("_druck.pdf")).contains(s.journal().first().code));
    EXPECT_EQ(JournalEntry::decodeList(readFile("journal.json")).size(), 1);
    EXPECT_EQ(Shipment::decodeList(readFile("brunsel.json")).size(), 1);
    EXPECT_TRUE(readFile("regeln.json").contains("1:10"));
    EXPECT_TRUE(s.notices().isEmpty()) << s.notices().join(u'\n').toStdString();
}

TEST_F(LabelRoadTest, TheNextSelectionFollowsTheReadyList) {
    // Ready A, B, C: C selects A; then A with B and C... printed, A alone keeps A.
    Store& s = prepare(threeOrders());
    settings->setFlag(QStringLiteral("labelCode"), false);
    const struct {
        qint64 print;
        qint64 next;
    } steps[] = {{3, 1}, {2, 1}, {1, 1}};
    int n = 0;
    for (const auto& step : steps) {
        buy(QStringLiteral("N%1").arg(++n));
        s.setSelection(step.print);
        printNow();
        EXPECT_EQ(s.selection(), std::optional<qint64>(step.next)) << step.print;
    }
    EXPECT_EQ(purchases(), 3);

    // A parcel that is not ready (put back for today) selects the first ready one.
    Store& t = prepare(threeOrders());
    t.setDeferred(t.orders()[2], true);
    t.setSelection(3);
    buy("D1");
    printNow();
    EXPECT_EQ(t.selection(), std::optional<qint64>(1));
}

TEST_F(LabelRoadTest, ASecondPressDuringThePurchaseBuysNothing) {
    Store& s = prepare(threeOrders());
    s.setSelection(1);
    fake.answer(
        "POST", road::purchasePath,
        fake::Reply::json(road::purchaseAnswer("S-1")).heldUntil(QStringLiteral("pressed")));

    auto first = s.printCurrent();
    EXPECT_TRUE(s.isPrinting()); // before the first suspension
    EXPECT_EQ(s.status(), "Kaufe Label …");
    run(s.printCurrent()); // ends at once
    fake.open(QStringLiteral("pressed"));
    run(std::move(first));

    EXPECT_EQ(purchases(), 1);
    EXPECT_EQ(s.journal().size(), 1);
    EXPECT_EQ(s.history().size(), 1);
    EXPECT_FALSE(s.isPrinting());
}

// Two saves of one order's address under way at once: a purchase of the order waits until
// both have ended, not only the first.
TEST_F(LabelRoadTest, APurchaseWaitsForEveryChangeOfItsOrder) {
    Store& s = prepare(road::twoOrders());
    s.setSelection(1);
    const Order one = s.orders().first();
    AddressFields changed = one.address;
    changed.street = QStringLiteral("Neuer Weg");
    fake.answer("GET", "/orders/1", road::orderNow(road::twoOrders()[0]));
    fake.answer("PATCH", "/customers/addresses/500", fake::Reply::json("{}").delayed(100));
    auto quick = s.saveAddress(changed, one);
    ASSERT_TRUE(wf::spinUntil([&] { return count("PATCH", "/customers/addresses/500") == 1; }));
    fake.answer("PATCH", "/customers/addresses/500",
                fake::Reply::json("{}").heldUntil(QStringLiteral("slow")));
    changed.houseNumber = QStringLiteral("12");
    auto slow = s.saveAddress(changed, one);
    ASSERT_TRUE(wf::spinUntil([&] { return count("PATCH", "/customers/addresses/500") == 2; }));
    run(std::move(quick)); // ended (the fake keeps the old address: said, not a failure)

    s.setSelection(1);
    printNow();
    EXPECT_EQ(purchases(), 0);
    EXPECT_TRUE(s.status().contains("wird gerade in Billbee geändert")) << qPrintable(s.status());

    fake.open(QStringLiteral("slow"));
    run(std::move(slow));
    s.setSelection(1);
    printNow();
    EXPECT_EQ(purchases(), 1);
}

// A reload asked for while the label is bought waits for its print, as the poll does; then it
// finds the label.
TEST_F(LabelRoadTest, AReloadDuringThePurchaseSeesNoHalfPurchase) {
    Store& s = prepare(threeOrders());
    s.setSelection(1);
    s.api().setSettings(fake.settings(30000));
    fake.answer("POST", road::purchasePath,
                fake::Reply::json(road::purchaseAnswer("S-1")).delayed(1500));

    const int loadsBefore = WorkflowTestAccess::loadsEnded(s);
    const int ordersAsked = count("GET", "/orders");
    auto printing = s.printCurrent();
    s.reload();
    run(std::move(printing));
    EXPECT_EQ(s.printed(), (QSet<qint64>{1}));
    EXPECT_EQ(s.selection(), std::optional<qint64>(2));
    // The reload went once the label was printed: its request follows the purchase.
    ASSERT_TRUE(wf::spinUntil([&] { return WorkflowTestAccess::loadsEnded(s) > loadsBefore; }));
    ASSERT_EQ(count("GET", "/orders"), ordersAsked + 1);
    QStringList order;
    for (const fake::Request& r : fake.requests()) {
        if (r.path == "/orders" || r.path == road::purchasePath) order.append(r.path);
    }
    EXPECT_EQ(order.last(), "/orders");
    EXPECT_EQ(order[order.size() - 2], road::purchasePath);
    reloadAndWait(); // the next load finds the label
    EXPECT_EQ(s.printed(), (QSet<qint64>{1}));
    s.setSelection(1);
    printNow();
    EXPECT_EQ(purchases(), 1);
    EXPECT_EQ(s.status(), "Anna Berger: Nachdruck (kein neues Porto)");
}

TEST_F(LabelRoadTest, GuardsEndTheRunSilently) {
    WireOrder noStreet = wireOrder(4);
    noStreet.street.clear();
    Store& s = prepare({wireOrder(1), noStreet});
    s.setStatus("vorher", false);

    // Editing, another page, no selection.
    s.setSelection(1);
    s.setEditing(true);
    printNow();
    s.setEditing(false);
    s.setPage(Store::Page::history);
    printNow();
    s.setPage(Store::Page::orders);
    s.setSelection(std::nullopt);
    printNow();
    // An address problem the seller has not released.
    s.setSelection(4);
    printNow();
    EXPECT_EQ(purchases(), 0);
    EXPECT_EQ(s.status(), "vorher");
    EXPECT_FALSE(s.isPrinting());

    // Released, it is bought.
    s.setOverrides({4});
    buy("S-4");
    printNow();
    EXPECT_EQ(purchases(), 1);
    EXPECT_TRUE(s.printed().contains(4));

    // No product for the parcel: nothing bought, the shown pack code goes.
    s.setChosen({{1, "9:99"}});
    s.setSelection(1);
    Access::lastCode(s) = "MO-1";
    printNow();
    EXPECT_EQ(purchases(), 1);
    EXPECT_EQ(s.lastCode(), "");
    EXPECT_FALSE(s.isPrinting());
    EXPECT_EQ(s.status(), "Anna Berger: Label gekauft und gedruckt");
}

TEST_F(LabelRoadTest, FailuresBeforeAndDuringThePurchase) {
    Store& s = prepare(threeOrders());
    s.setSelection(1);

    // No printer anywhere: refused before buying, for new parcels and reprints alike.
    {
        road::NoScheduler noScheduler;
        settings->setText("printer", "");
        printNow();
        EXPECT_EQ(s.status(), "#1: " + road::noPrinter);
        EXPECT_TRUE(s.statusIsError());
        Access::printed(s).insert(2);
        s.setSelection(2);
        printNow();
        EXPECT_EQ(s.status(), "#2: " + road::noPrinter);
        EXPECT_EQ(purchases(), 0);
        EXPECT_EQ(s.printed(), (QSet<qint64>{2})); // no stored label: nothing added
    }
    settings->setText("printer", queueName);

    // A printed parcel without its file is refused.
    printNow();
    EXPECT_EQ(s.status(), "#2: Das gespeicherte Label fehlt. Zur Sicherheit wird nichts neu "
                          "gekauft – bitte in Billbee prüfen.");
    EXPECT_TRUE(s.statusIsError());
    EXPECT_EQ(purchases(), 0);

    // The service refuses the purchase: its message alone, nothing recorded.
    s.setSelection(1);
    fake.answer("POST", road::purchasePath,
                fake::Reply::json(R"({"ErrorMessage":"Kein Guthaben"})"));
    Access::lastCode(s) = "MO-1";
    printNow();
    EXPECT_EQ(s.status(), "#1: Kein Guthaben");
    EXPECT_TRUE(s.statusIsError());
    EXPECT_EQ(s.lastCode(), "");
    EXPECT_FALSE(s.printed().contains(1));
    EXPECT_TRUE(s.journal().isEmpty());
    EXPECT_TRUE(s.history().isEmpty());
    EXPECT_EQ(s.selection(), std::optional<qint64>(1));
    EXPECT_FALSE(s.isPrinting());
    EXPECT_EQ(logCount("Fehler bei #1: Kein Guthaben"), 1);
}

TEST_F(LabelRoadTest, ALabelWhosePdfCannotBeStoredIsNeverBoughtAgain) {
    Store& s = prepare(threeOrders());
    s.setSelection(1);
    // Where the labels folder should be lies a file: no PDF can be written there.
    QDir(dataFile("labels")).removeRecursively();
    writeFile("labels", "kein Ordner");
    QFile::remove(Printing::printFolder() + "/1-S1.pdf");
    fake.answer("POST", road::purchasePath,
                fake::Reply::json(road::purchaseAnswer("S-1", "DHL", "https://track.example/1")));

    printNow();

    EXPECT_TRUE(s.status().startsWith(
        "#1: Label ist gekauft, aber das PDF konnte nicht gespeichert werden: "))
        << qPrintable(s.status());
    EXPECT_TRUE(s.statusIsError());
    ASSERT_EQ(s.history().size(), 1);
    EXPECT_EQ(s.history().first().shippingId, "S-1");
    EXPECT_EQ(s.history().first().trackingUrl, "https://track.example/1");
    EXPECT_EQ(s.history().first().labelFile, "");
    run(s.historySaved());
    EXPECT_EQ(Shipment::decodeList(readFile("brunsel.json")).size(), 1);
    // Recorded as a label that exists in the service, to be printed there; the parcel is done
    // here.
    const auto memory = PurchaseRecord::decodeList(readFile("unklare-labelkaeufe.json"));
    ASSERT_EQ(memory.size(), 1);
    EXPECT_EQ(memory[0].shippingId, "S-1");
    EXPECT_EQ(s.printInBillbee().size(), 1);
    EXPECT_TRUE(s.printed().contains(1));
    EXPECT_EQ(s.labelTrouble(1), "In Billbee existiert schon ein Label (Sendung S-1) – bitte "
                                 "dort drucken. Hier wird nichts neu gekauft.");
    // The bytes are kept aside in the application's own print folder, for this user alone, and
    // the log says where.
    const QString aside = Printing::printFolder() + "/1-S1.pdf";
    EXPECT_FALSE(QFileInfo::exists(QDir::temp().filePath("1-S1.pdf")));
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), road::labelPdf());
    EXPECT_EQ(kept.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions{});
    kept.remove();
    EXPECT_EQ(logCount("Label-PDF ersatzweise abgelegt: " + aside), 1);
    EXPECT_TRUE(s.status().endsWith(". Eine Kopie liegt unter " + aside + "."))
        << qPrintable(s.status());
    EXPECT_EQ(s.selection(), std::optional<qint64>(1));

    // The next Return refuses; so does one after a reload, which finds no label file.
    const QString refusal = "#1: In Billbee existiert schon ein Label (Sendung S-1) – bitte "
                            "dort drucken. Hier wird nichts neu gekauft.";
    printNow();
    EXPECT_EQ(s.status(), refusal);
    reloadAndWait();
    EXPECT_TRUE(s.printed().contains(1));
    s.setSelection(1);
    printNow();
    EXPECT_EQ(s.status(), refusal);
    EXPECT_EQ(purchases(), 1);
}

TEST_F(LabelRoadTest, PrintFailuresKeepThePurchase) {
    Store& s = prepare(threeOrders());
    s.setSelection(1);
    settings->setText("printer", "gibt-es-nicht");
    buy("S-1");
    printNow();
    EXPECT_TRUE(s.status().startsWith(
        "#1: Label ist gekauft und gespeichert, aber: Druck fehlgeschlagen: "))
        << qPrintable(s.status());
    EXPECT_TRUE(s.statusIsError());
    EXPECT_EQ(s.printed(), (QSet<qint64>{1}));
    EXPECT_EQ(s.journal().size(), 1);
    EXPECT_EQ(s.history().size(), 1);
    EXPECT_EQ(s.selection(), std::optional<qint64>(1));
    EXPECT_EQ(s.lastCode(), "");

    // A stored label that cannot be stamped: the message without prefix, still printed-marked.
    settings->setText("printer", queueName);
    writeFile("labels/2-X.pdf", "kein PDF");
    Access::labelNames(s).insert("2-X.pdf");
    JournalEntry entry;
    entry.id = 2;
    entry.code = "MO-9";
    entry.boughtAt = QDateTime::currentDateTimeUtc();
    Access::journal(s).append(entry);
    s.setSelection(2);
    printNow();
    EXPECT_EQ(s.status(), "#2: Label-PDF ist nicht lesbar: keine PDF-Datei.");
    EXPECT_TRUE(s.printed().contains(2));
    EXPECT_EQ(purchases(), 1);
}

TEST_F(LabelRoadTest, CombinedOrdersAreSetShippedOneAfterTheOther) {
    Store& s = prepare(threeOrders());
    combineAndBuy(s, "C-1");
    fake.answer("PUT", "/orders/2/orderstate", fake::Reply::json("{}", 500));
    fake.answer("PUT", "/orders/3/orderstate", fake::Reply::json("{}", 500));
    printNow();

    EXPECT_EQ(s.status(), "#1 + #2 + #3: Label gedruckt. Nicht auf „versendet“ gesetzt: #2, #3 – "
                          "wird beim nächsten Laden erneut versucht.");
    EXPECT_TRUE(s.statusIsError());
    ASSERT_EQ(s.journal().size(), 1);
    EXPECT_EQ(s.lastCode(), s.journal().first().code);
    EXPECT_EQ(s.journal().first().mergedIds, (QList<qint64>{2, 3}));
    EXPECT_EQ(s.printed(), (QSet<qint64>{1, 2, 3}));
    QStringList writes;
    for (const fake::Request& r : fake.requests()) {
        if (r.method == "PUT") writes.append(r.path + u' ' + QString::fromUtf8(r.body));
    }
    EXPECT_EQ(writes, (QStringList{R"(/orders/2/orderstate {"NewStateId":4})",
                                   R"(/orders/3/orderstate {"NewStateId":4})"}));
    EXPECT_EQ(purchases(), 1);
    // Any member's code is the parcel's.
    EXPECT_EQ(s.code(s.orders()[2]), s.journal().first().code);

    // Only one fails: only its number. With markShipped off nothing is sent at all. (Each on
    // a data folder of its own: the first purchase is on record in this one.)
    store.reset();
    QDir(dataDir()).removeRecursively();
    Store& t = prepare(threeOrders());
    fake.reset();
    serve(threeOrders());
    combineAndBuy(t, "C-2");
    fake.answer("PUT", "/orders/2/orderstate", fake::Reply::json("{}", 200));
    fake.answer("PUT", "/orders/3/orderstate", fake::Reply::json("{}", 500));
    printNow();
    EXPECT_EQ(t.status(), "#1 + #2 + #3: Label gedruckt. Nicht auf „versendet“ gesetzt: #3 – wird "
                          "beim nächsten Laden erneut versucht.");

    store.reset();
    QDir(dataDir()).removeRecursively();
    Store& u = prepare(threeOrders());
    settings->setFlag("markShipped", false);
    fake.reset();
    serve(threeOrders());
    combineAndBuy(u, "C-3");
    printNow();
    EXPECT_EQ(count("PUT", "/orders/2/orderstate") + count("PUT", "/orders/3/orderstate"), 0);
    EXPECT_EQ(fake.requests().last().json().object().value("ChangeStateToSend").toBool(), false);
    EXPECT_EQ(u.status(), "Anna Berger: Label gekauft und gedruckt");
}

// A combined parcel's other orders are set shipped after its print while the seller already
// buys the next parcel: that purchase does not wait for them (the service answers the first
// member update only once the next purchase has reached it), the store names them meanwhile,
// and a change of one of them waits until its update has ended.
TEST_F(LabelRoadTest, TheNextParcelIsBoughtWhileTheMembersAreSetShipped) {
    QList<WireOrder> orders = threeOrders();
    WireOrder other = wireOrder(4, QStringLiteral("2026-03-01T14:00:00"));
    other.productIds = {104};
    other.firstName = QStringLiteral("Bernd");
    other.lastName = QStringLiteral("Kranz");
    other.street = QStringLiteral("Am Hang");
    orders.append(other);
    Store& s = prepare(orders);
    combineAndBuy(s, "C-1");
    fake.answer("PUT", "/orders/2/orderstate",
                fake::Reply::json(R"({"ErrorCode":0})").after("POST", road::purchasePath, 2));
    fake.answer("PUT", "/orders/3/orderstate", fake::Reply::json(R"({"ErrorCode":0})"));

    auto first = s.printCurrent();
    ASSERT_TRUE(spinUntil([&] { return !s.isPrinting(); }));
    ASSERT_TRUE(spinUntil([&] { return count("PUT", "/orders/2/orderstate") == 1; }));
    EXPECT_EQ(s.membersBeingShipped(), (QStringList{"#2", "#3"}));
    const auto member = std::find_if(s.orders().cbegin(), s.orders().cend(),
                                     [](const Order& o) { return o.id == 3; });
    ASSERT_NE(member, s.orders().cend());
    auto cancel = s.setState(*member, 8);

    buy("D-1");
    s.setChosen({{4, "1:10"}});
    s.setSelection(4);
    auto next = s.printCurrent();
    EXPECT_EQ(s.status(), "Kaufe Label …");
    EXPECT_EQ(s.membersBeingShipped(), (QStringList{"#2", "#3"}));
    run(std::move(next));
    written();
    run(std::move(first));
    EXPECT_EQ(run(std::move(cancel)), std::nullopt);

    EXPECT_EQ(purchases(), 2);
    EXPECT_TRUE(s.membersBeingShipped().isEmpty());
    EXPECT_TRUE(s.printed().contains(4));
    QStringList sent;
    for (const fake::Request& r : fake.requests()) {
        if (r.method == "PUT" || r.path == road::purchasePath)
            sent.append(r.method + u' ' + r.path + u' ' +
                        (r.method == "PUT" ? QString::fromUtf8(r.body) : QString()));
    }
    const QString purchase = QStringLiteral("POST ") + road::purchasePath + u' ';
    EXPECT_EQ(sent, (QStringList{purchase, R"(PUT /orders/2/orderstate {"NewStateId":4})", purchase,
                                 R"(PUT /orders/3/orderstate {"NewStateId":4})",
                                 R"(PUT /orders/3/orderstate {"NewStateId":8})"}));
}

// After a restart the orders of a printed combined parcel still count as printed: the
// journal's merged ids lead them to the parcel's label. Billbee still lists them open (setting
// them shipped failed), and Return on one of them prints that label again and buys nothing.
TEST_F(LabelRoadTest, ACombinedParcelsOrdersStayPrintedAfterARestart) {
    Store& s = prepare(threeOrders());
    combineAndBuy(s, "C-1");
    fake.answer("PUT", "/orders/2/orderstate", fake::Reply::json("{}", 500));
    fake.answer("PUT", "/orders/3/orderstate", fake::Reply::json("{}", 500));
    printNow();
    ASSERT_EQ(s.printed(), (QSet<qint64>{1, 2, 3}));
    ASSERT_EQ(purchases(), 1);

    // The next start reads the journal, the history and the labels folder from disk.
    ASSERT_TRUE(run(Keychain::save(goodCredentials(), keychainNames())));
    Store& restarted = make();
    restarted.start();
    ASSERT_TRUE(waitForLoads(1));
    settings->setText(QStringLiteral("printer"), queueName);
    restarted.setChosen({{2, "1:10"}, {3, "1:10"}});
    EXPECT_EQ(restarted.printed(), (QSet<qint64>{1, 2, 3}));
    EXPECT_EQ(ids(restarted.ready()), (QList<qint64>{}));
    EXPECT_EQ(ids(restarted.done()), (QList<qint64>{1, 2, 3}));
    for (const qint64 member : {2, 3}) {
        restarted.setSelection(member);
        printNow();
        EXPECT_EQ(restarted.status(), "Anna Berger: Nachdruck (kein neues Porto)") << member;
        EXPECT_EQ(jobName(lastJob()), "1-C1.pdf") << member;
    }
    EXPECT_EQ(purchases(), 1);
}

// A Return in the first moments after start waits for the history and says so meanwhile;
// it is not dropped.
TEST_F(LabelRoadTest, AReturnBeforeTheHistoryArrivedWaitsAndSaysSo) {
    Store& s = prepare(threeOrders());
    s.setSelection(1);
    buy("S-1");
    s.start();
    ASSERT_FALSE(s.historyArrived());
    auto press = s.printCurrent();
    EXPECT_EQ(s.status(), "Historie wird noch gelesen …");
    EXPECT_EQ(purchases(), 0);
    run(std::move(press));
    EXPECT_TRUE(s.historyArrived());
    EXPECT_EQ(purchases(), 1);
    EXPECT_EQ(s.status(), "Anna Berger: Label gekauft und gedruckt");

    // The seller chooses another parcel while the history is read: the Return was for the
    // one shown when it was pressed, and the parcel chosen later is not bought.
    store.reset();
    QDir(dataDir()).removeRecursively();
    Store& t = prepare(threeOrders());
    t.setSelection(1);
    t.start();
    ASSERT_FALSE(t.historyArrived());
    auto early = t.printCurrent();
    t.setSelection(2);
    run(std::move(early));
    EXPECT_TRUE(t.historyArrived());
    EXPECT_EQ(purchases(), 1);
    EXPECT_TRUE(t.printed().isEmpty());
    EXPECT_EQ(t.selection(), std::optional<qint64>(2));
}

TEST_F(LabelRoadTest, TheRecipientIsTheCompanyWhenNoNameIsGiven) {
    WireOrder company = wireOrder(1);
    company.firstName.clear();
    company.lastName.clear();
    company.company = "Werkstatt GmbH";
    Store& s = prepare({company});
    settings->setFlag(QStringLiteral("labelCode"), false);
    s.setSelection(1);
    buy("W-1");
    printNow();
    EXPECT_EQ(s.status(), "Werkstatt GmbH: Label gekauft und gedruckt");
    // Unstamped with labelCode off: the label file itself is printed.
    EXPECT_EQ(jobName(lastJob()), "1-W1.pdf");
    EXPECT_FALSE(QFile::exists(labelPath("_druck.pdf")));
}

TEST_F(LabelRoadTest, AParcelWhoseLabelIsFoundThroughItsOwnerIsPrintedAgain) {
    Store& s = prepare(threeOrders());
    writeFile("labels/1-A.pdf", road::labelPdf());
    Access::labelNames(s).insert("1-A.pdf");
    JournalEntry entry;
    entry.id = 1;
    entry.code = "MO-4";
    entry.mergedIds = QList<qint64>{2};
    entry.boughtAt = QDateTime::currentDateTimeUtc();
    Access::journal(s).append(entry);
    s.setSelection(2);
    printNow();
    EXPECT_EQ(purchases(), 0);
    EXPECT_EQ(s.status(), "Anna Berger: Nachdruck (kein neues Porto)");
    EXPECT_TRUE(s.printed().contains(2));
    EXPECT_EQ(s.selection(), std::optional<qint64>(3));
    // Order 2 has no journal entry of its own: printed unstamped, no code shown.
    EXPECT_EQ(jobName(lastJob()), "1-A.pdf");
    EXPECT_EQ(s.lastCode(), "");
}

TEST_F(LabelRoadTest, DemoModeRecordsWithoutBuyingOrPrinting) {
    road::NoScheduler noScheduler; // no printer needed
    Store& s = make({QStringLiteral("--demo")});
    s.start();
    ASSERT_TRUE(waitForLoads(1));
    ASSERT_TRUE(s.selection());
    const qint64 first = *s.selection();
    s.setChosen({{first, "1:10"}});
    printNow();
    EXPECT_EQ(s.status(), "Demo: nichts gekauft, nichts gedruckt");
    EXPECT_FALSE(s.statusIsError());
    ASSERT_EQ(s.journal().size(), 1);
    EXPECT_EQ(s.lastCode(), s.journal().first().code);
    EXPECT_TRUE(s.printed().contains(first));
    EXPECT_NE(s.selection(), std::optional<qint64>(first));
    EXPECT_TRUE(QFile::exists(dataFile("journal-demo.json")));
    EXPECT_TRUE(s.history().isEmpty());

    // Again: a reprint adds nothing and stays.
    s.setSelection(first);
    printNow();
    EXPECT_EQ(s.journal().size(), 1);
    EXPECT_EQ(s.selection(), std::optional<qint64>(first));
    EXPECT_EQ(purchases(), 0);
}
