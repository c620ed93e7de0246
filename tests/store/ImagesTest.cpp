/*
 * Checks how the store learns product pictures, heights and weights, from its files, from the
 * service's answers and from edits, and when it writes them back. A test writes any cache files
 * before making the store, scripts the service, runs a load and then compares memory, file and
 * request log. A load takes the orders first and then asks for their products one after another;
 * picture addresses end up in bilder.json, while edited item data goes to artikeldaten.json. In
 * demo mode the same calls work on local data and send nothing.
 */
#include "WorkflowFixture.h"
#include "store/JsonMaps.h"

using namespace wf;

namespace {

WireOrder withProducts(qint64 id, QList<qint64> products) {
    WireOrder o = wireOrder(id);
    o.productIds = std::move(products);
    return o;
}

// Compares the path alone, whatever the method, over the requests logged since the fake was last
// reset.
int requestsFor(const QList<fake::Request>& requests, const QString& path) {
    return int(std::count_if(requests.cbegin(), requests.cend(),
                             [&](const fake::Request& r) { return r.path == path; }));
}

} // namespace

TEST_F(WorkflowTest, ProductDetailsAreFetchedOnceEachWithTheCacheFirst) {
    // The cache holds picture addresses but no heights, so 11 and 13 are still asked once. A
    // cached entry wins over the answer in both directions: 11 keeps its address although the
    // answer has none, and 13 stays without a picture although the answer offers one.
    writeFile(QStringLiteral("bilder.json"),
              R"({"11":"https://img.example.test/cached-11.jpg","13":""})");
    writeFile(QStringLiteral("artikeldaten.json"), R"({"SKU-11":{"grams":40}})");
    // Product 12 is in both orders, yet one load asks for it once.
    serve({withProducts(1, {11, 12}), withProducts(2, {12, 13})});
    fake.answer("GET", "/products/11", fake::Reply::json(productAnswer("", 0.5)));
    fake.answer("GET", "/products/12",
                fake::Reply::json(productAnswer("https://img.example.test/12.jpg", 1.2)));
    fake.answer("GET", "/products/13",
                fake::Reply::json(productAnswer("https://img.example.test/13.jpg")));
    // A queued answer is used up before the standing one, so the first ask for 12 gets the 404 and
    // a later one would get the picture.
    fake.enqueue("GET", "/products/12", fake::Reply::empty(404)); // the first ask fails
    Store& s = makeSignedIn();
    reloadAndWait();

    auto requests = fake.requests();
    EXPECT_EQ(requestsFor(requests, "/products/11"), 1);
    EXPECT_EQ(requestsFor(requests, "/products/12"), 1);
    EXPECT_EQ(requestsFor(requests, "/products/13"), 1);
    EXPECT_EQ(s.itemData().value("SKU-11").grams, std::optional<double>(40));
    EXPECT_EQ(s.images().value(11), QUrl("https://img.example.test/cached-11.jpg"));
    EXPECT_FALSE(s.images().contains(12));
    // An empty cached text stays: the product keeps no picture.
    EXPECT_FALSE(s.images().contains(13));
    // Only 11 has a height: the ask for 12 failed, and the answer for 13 was built without one.
    EXPECT_EQ(s.heights(), (QHash<qint64, double>{{11, 0.5}}));

    OrderItem item;
    item.productId = 13;
    EXPECT_FALSE(s.heightFromBillbee(item));
    item.productId = 11;
    EXPECT_TRUE(s.heightFromBillbee(item));
    EXPECT_EQ(s.image(item), QUrl("https://img.example.test/cached-11.jpg"));
    // An item's own picture goes before the one known for its product; an item with neither a
    // picture nor a product id yields nothing.
    item.inlineImage = QUrl("https://shop.example.test/own.jpg");
    EXPECT_EQ(s.image(item), QUrl("https://shop.example.test/own.jpg"));
    OrderItem loose;
    EXPECT_FALSE(s.image(loose));
    EXPECT_FALSE(s.heightFromBillbee(loose));

    // The next load asks only for the product whose answer failed.
    fake.reset();
    // The reset dropped the scripted answers and the log, so the orders are served anew and the
    // counts below cover this load alone.
    serve({withProducts(1, {11, 12}), withProducts(2, {12, 13})});
    fake.answer("GET", "/products/12",
                fake::Reply::json(productAnswer("https://img.example.test/12.jpg", 1.2)));
    reloadAndWait();
    requests = fake.requests();
    EXPECT_EQ(requestsFor(requests, "/products/11") + requestsFor(requests, "/products/13"), 0);
    EXPECT_EQ(requestsFor(requests, "/products/12"), 1);
    EXPECT_EQ(s.images().value(12), QUrl("https://img.example.test/12.jpg"));
    EXPECT_EQ(s.heights().value(12), 1.2);
    // The empty text for 13 is written back rather than dropped, so the file still records that
    // this product has no picture.
    EXPECT_EQ(
        JsonMaps::decodeTexts(readFile(QStringLiteral("bilder.json"))),
        (std::optional<QMap<QString, QString>>{{{"11", "https://img.example.test/cached-11.jpg"},
                                                {"12", "https://img.example.test/12.jpg"},
                                                {"13", ""}}}));
}

TEST_F(WorkflowTest, AReloadStopsTheProductLoopAndKeepsWhatWasLearned) {
    serve({withProducts(1, {21, 22, 23})});
    fake.answer("GET", "/products/21",
                fake::Reply::json(productAnswer("https://img.example.test/21.jpg")));
    // Holding this answer stops the loop at 22: 21 is already learned and 23 not yet asked when
    // the reload arrives.
    fake.answer("GET", "/products/22",
                fake::Reply::json(productAnswer("https://img.example.test/22.jpg"))
                    .heldUntil(QStringLiteral("reloaded")));
    Store& s = makeSignedIn();
    s.reload();
    ASSERT_TRUE(spinUntil([&] {
        const auto r = fake.requests();
        return !r.isEmpty() && r.last().path == "/products/22";
    }));
    // The new order names none of the products 21 to 23, so a request for 23 could only come from
    // the old loop.
    fake.answer("GET", "/orders", fake::Reply::json(ordersPage({wireOrder(5)})));
    reloadAndWait();
    // The late answer leaves the service before another load asks: had it reached the store,
    // it would be there by the end of that load.
    fake.open(QStringLiteral("reloaded"));
    // Waits until every logged request has been answered, the held one included; without this the
    // next load could end before the late answer was out.
    ASSERT_TRUE(spinUntil([&] { return fake.answered() >= fake.requests().size(); }));
    reloadAndWait();

    EXPECT_EQ(requestsFor(fake.requests(), "/products/23"), 0);
    EXPECT_FALSE(s.images().contains(22)); // its answer came after the cancellation
    EXPECT_EQ(s.images().value(21), QUrl("https://img.example.test/21.jpg"));
    // The address of 21 reaches the file although the loop that learned it was cancelled before
    // its end.
    EXPECT_EQ(JsonMaps::decodeTexts(readFile(QStringLiteral("bilder.json"))),
              (std::optional<QMap<QString, QString>>{{{"21", "https://img.example.test/21.jpg"}}}));
}

TEST_F(WorkflowTest, DemoModeAppliesTheCacheButAsksNothing) {
    writeFile(QStringLiteral("bilder.json"), R"({"1":"https://img.example.test/1.jpg"})");
    Store& s = make({QStringLiteral("--demo")});
    WireOrder o = withProducts(1, {1, 2});
    // Demo mode fetches no orders, so one is placed directly, decoded from the same JSON the
    // service would send. Product 2 has no cached address and would be a reason to ask outside
    // demo mode.
    WorkflowTestAccess::orders(s) = {
        Order(BillbeeJson::decode<BBOrder>(QJsonDocument(o.json()).toJson()))};
    reloadAndWait();
    EXPECT_EQ(s.images().value(1), QUrl("https://img.example.test/1.jpg"));
    EXPECT_TRUE(fake.requests().isEmpty());
}

TEST_F(WorkflowTest, ItemDataChangesRewriteTheFileAndDropHandPicks) {
    Store& s = makeSignedIn();
    // A hand pick is set before the edits so that its disappearance shows; the second one below
    // checks that clearing a value drops picks just as setting one does.
    s.setChosen({{1, QStringLiteral("1:10")}});
    s.setItemData("A", [](ItemData& d) { d.heightCm = 0.4; });
    // The change works on the record already there, so the height of 0.4 set before stays beside
    // the 30 grams.
    s.setItemData("A", [](ItemData& d) { d.grams = 30; });
    EXPECT_TRUE(s.chosen().isEmpty());
    EXPECT_EQ(s.itemData().value("A"), (ItemData{30, 0.4}));

    s.setChosen({{1, QStringLiteral("1:10")}});
    s.setItemData("A", [](ItemData& d) { d.grams.reset(); });
    EXPECT_EQ(s.itemData().value("A"), (ItemData{std::nullopt, 0.4}));
    EXPECT_TRUE(s.chosen().isEmpty());
    // With grams already cleared, this removes the last value, and the entry goes with it instead
    // of staying behind empty.
    s.setItemData("A", [](ItemData& d) { d.heightCm.reset(); });
    EXPECT_FALSE(s.itemData().contains("A"));
    s.setItemData("", [](ItemData& d) { d.grams = 5; }); // the empty SKU is a SKU too
    // The file is written apart from the call that changes the data, so it may be read only after
    // the pending writes have ended.
    s.waitForWrites();
    EXPECT_EQ(JsonMaps::decodeItemData(readFile(QStringLiteral("artikeldaten.json"))),
              (std::optional<QMap<QString, ItemData>>{{{"", ItemData{5, std::nullopt}}}}));
}

TEST_F(WorkflowTest, SaveGramsStoresLocallyThenAsksTheService) {
    Store& s = makeSignedIn();
    OrderItem item;
    item.sku = QStringLiteral("NB-A6");
    item.productId = 77;
    fake.answer("PATCH", "/products/77", fake::Reply::json(R"({"ErrorCode":0,"Data":{}})"));

    // No value means success. The service gets whole grams, 250.5 rounded to 251, while the store
    // keeps 250.5 and the log shows one decimal, so 250 appears there as 250.0.
    EXPECT_EQ(run(s.saveGrams(250.5, item, true)), std::nullopt);
    ASSERT_EQ(fake.requests().size(), 1);
    EXPECT_EQ(fake.requests()[0].json().object().value("Weight").toInteger(), 251);
    EXPECT_EQ(s.itemData().value("NB-A6").grams, std::optional<double>(250.5));
    EXPECT_EQ(logCount(QStringLiteral("Gewicht nach Billbee: NB-A6 = 250.5 g")), 1);
    run(s.saveGrams(250, item, true));
    EXPECT_EQ(logCount(QStringLiteral("Gewicht nach Billbee: NB-A6 = 250.0 g")), 1);

    fake.answer("PATCH", "/products/77",
                fake::Reply::json(R"({"ErrorCode":1,"ErrorMessage":"Gesperrt","Data":null})", 400));
    // The weight is stored before the service is asked, so a refusal comes back as a text to show
    // while the new 90 grams stay in the store.
    const auto refused = run(s.saveGrams(90, item, true));
    ASSERT_TRUE(refused);
    EXPECT_TRUE(
        refused->startsWith(QStringLiteral("In Stapelmaus gespeichert, Billbee hat abgelehnt: ")))
        << refused->toStdString();
    EXPECT_EQ(s.itemData().value("NB-A6").grams, std::optional<double>(90));

    // Not asked for, or without product id: stored, nothing sent.
    const auto sent = fake.requests().size();
    EXPECT_EQ(run(s.saveGrams(12, item, false)), std::nullopt);
    item.productId.reset();
    // Sending is requested here, but without a product id there is nothing to address, and the
    // call still counts as a success.
    EXPECT_EQ(run(s.saveGrams(13, item, true)), std::nullopt);
    EXPECT_EQ(fake.requests().size(), sent);
    EXPECT_EQ(s.itemData().value("NB-A6").grams, std::optional<double>(13));
}

TEST_F(WorkflowTest, SaveGramsInDemoModeSendsNothing) {
    Store& s = make({QStringLiteral("--demo")});
    OrderItem item;
    item.sku = QStringLiteral("WACHS-3");
    item.productId = 5;
    // The item has a product id and sending is requested, so demo mode alone keeps the request
    // from going out.
    EXPECT_EQ(run(s.saveGrams(20, item, true)), std::nullopt);
    EXPECT_TRUE(fake.requests().isEmpty());
    EXPECT_EQ(s.itemData().value("WACHS-3").grams, std::optional<double>(20));
}
