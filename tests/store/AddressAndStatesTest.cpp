/*
 * Runs the store's workflows (address correction, order state, credentials, ending with the store)
 * against a fake service, and checks the turn queue SerialTurns on its own. The store tests mostly
 * share one path: orders are put straight into the store's list through WorkflowTestAccess,
 * replies are set on the fake, the workflow's coroutine is run, and then the requests, list,
 * selection, status and log are compared. Replies have to be set before the workflow starts,
 * because it may send its request at once. Many tests are one long sequence, so a later step
 * relies on the list and replies left by the earlier ones.
 */
#include "WorkflowFixture.h"
#include "client/Alive.h"

#include <QCoroTimer>

using namespace wf;

namespace {

// Goes through JSON text and the BillbeeJson decoder instead of filling an Order by hand, so a
// seeded order and a GET answer from orderAnswer both start from the same o.json().
Order fromWire(const WireOrder& o) {
    return Order(BillbeeJson::decode<BBOrder>(QJsonDocument(o.json()).toJson()));
}

// Wraps the order in the envelope the tests use as the body of GET /orders/1: ErrorCode 0 with the
// order under Data.
QByteArray orderAnswer(const WireOrder& o) {
    return QJsonDocument(QJsonObject{{"ErrorCode", 0}, {"Data", o.json()}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// The fixture's order 1 already has street Lindenweg and zip 10115; the test misspells both so
// that the correction leads back to the fixture's values. That is why a plain wireOrder(1) serves
// as the read-back of a correction that was fully accepted.
TEST_F(WorkflowTest, AddressCorrectionRoads) {
    Store& s = makeSignedIn();
    WireOrder wire = wireOrder(1);
    wire.street = QStringLiteral("Lindenwg");
    wire.zip = QStringLiteral("1011");
    WorkflowTestAccess::orders(s) = {fromWire(wire), fromWire(wireOrder(2))};
    // A copy, not a reference: the list entry is replaced further down, while this one keeps the
    // misspelled address that each later call is compared with.
    const Order shown = s.orders()[0];
    AddressFields fixed = shown.address;
    fixed.street = QStringLiteral("Lindenweg");
    fixed.zip = QStringLiteral("10115");

    // Nothing changed: nothing sent.
    EXPECT_EQ(run(s.saveAddress(shown.address, shown)), std::nullopt);
    EXPECT_TRUE(fake.requests().isEmpty());

    // No address id: nothing sent.
    Order noId = shown;
    // Only the copy loses its id; the order in the list keeps it, so the refusal comes from the
    // order passed in.
    noId.addressId.reset();
    EXPECT_EQ(run(s.saveAddress(fixed, noId)),
              QStringLiteral("Billbee liefert für diese Adresse keine Id – bitte direkt in "
                             "Billbee ändern."));
    // The order is no longer in the list.
    Order gone = shown;
    // This copy still has its address id, so the message can only come from the id 99 not being
    // found in the list.
    gone.id = 99;
    EXPECT_EQ(run(s.saveAddress(fixed, gone)),
              QStringLiteral("Bestellung nicht mehr in der Liste."));
    EXPECT_TRUE(fake.requests().isEmpty());

    // The update is refused: the order stays as it was.
    fake.enqueue("PATCH", "/customers/addresses/500",
                 fake::Reply::json(R"({"ErrorCode":1,"ErrorMessage":"Nein","Data":null})", 400));
    // Checks only that some message came back; an empty optional would mean success.
    EXPECT_TRUE(run(s.saveAddress(fixed, shown)));
    EXPECT_EQ(s.orders()[0].address.street, QStringLiteral("Lindenwg"));

    // Accepted: the re-read order takes the old one's place; the log names the fields.
    fake.reset();
    // This PATCH answer also serves the second correction below, while each GET is queued
    // separately because the two read-backs differ.
    fake.answer("PATCH", "/customers/addresses/500", fake::Reply::json(R"({"ErrorCode":0})"));
    fake.enqueue("GET", "/orders/1", fake::Reply::json(orderAnswer(wireOrder(1))));
    EXPECT_EQ(run(s.saveAddress(fixed, shown)), std::nullopt);
    ASSERT_EQ(fake.requests().size(), 2);
    // Only the changed fields travel: Lindenwg to Lindenweg and 1011 to 10115. Name, city and the
    // rest are left out of the body.
    EXPECT_EQ(fake.requests()[0].json().object(),
              (QJsonObject{{"Street", "Lindenweg"}, {"Zip", "10115"}}));
    EXPECT_EQ(s.orders()[0].address, fixed);
    EXPECT_EQ(ids(s.orders()), (QList<qint64>{1, 2}));
    EXPECT_EQ(
        logCount(QStringLiteral("Adresse korrigiert: Bestellung #1, Felder [\"Street\", \"Zip\"]")),
        1);

    // The service keeps something else: the form hears it and the table shows the service's.
    WireOrder rewritten = wireOrder(1);
    // The trailing space makes this zip differ both from the 10117 asked for and from the 10115 in
    // the list, so the last check can tell that the list took the re-read value.
    rewritten.zip = QStringLiteral("10115 ");
    fake.enqueue("GET", "/orders/1", fake::Reply::json(orderAnswer(rewritten)));
    AddressFields other = fixed;
    other.zip = QStringLiteral("10117");
    EXPECT_EQ(run(s.saveAddress(other, s.orders()[0])),
              QStringLiteral("Billbee hat nicht alle Änderungen übernommen. Angezeigt wird, was "
                             "jetzt in Billbee steht."));
    EXPECT_EQ(s.orders()[0].address.zip, QStringLiteral("10115 "));
}

TEST_F(WorkflowTest, AddressCorrectionInDemoModeChangesTheOrderAtOnce) {
    Store& s = make({QStringLiteral("--demo")});
    WireOrder wire = wireOrder(1);
    // Outside demo mode a missing address id is refused, as the test above shows; here the
    // correction must succeed without one.
    wire.addressId.reset();
    WorkflowTestAccess::orders(s) = {fromWire(wire)};
    AddressFields fixed = s.orders()[0].address;
    fixed.city = QStringLiteral("Potsdam");
    EXPECT_EQ(run(s.saveAddress(fixed, s.orders()[0])), std::nullopt);
    EXPECT_EQ(s.orders()[0].address.city, QStringLiteral("Potsdam"));
    EXPECT_TRUE(fake.requests().isEmpty());
    EXPECT_EQ(logCount(QStringLiteral("Adresse")), 0);
}

TEST_F(WorkflowTest, AddressReadBackAfterTheOrderLeftTheListIsNotPutBack) {
    Store& s = makeSignedIn();
    WorkflowTestAccess::orders(s) = {fromWire(wireOrder(1)), fromWire(wireOrder(2))};
    const Order shown = s.orders()[0];
    AddressFields fixed = shown.address;
    fixed.city = QStringLiteral("Potsdam");
    WireOrder reread = wireOrder(1);
    fake.answer("PATCH", "/customers/addresses/500", fake::Reply::json(R"({"ErrorCode":0})"));
    // The read-back is held at a named gate, which leaves a window to change the list while
    // saveAddress is still waiting for it.
    fake.answer("GET", "/orders/1",
                fake::Reply::json(orderAnswer(reread)).heldUntil(QStringLiteral("replaced")));
    auto task = s.saveAddress(fixed, shown);
    // Two requests mean the PATCH was answered and the GET is under way. Replacing the list
    // earlier would test the order missing at another step.
    ASSERT_TRUE(spinUntil([&] { return fake.requests().size() == 2; }));
    WorkflowTestAccess::orders(s) = {fromWire(wireOrder(2))}; // a load replaced the list
    fake.open(QStringLiteral("replaced"));
    run(std::move(task));
    // Order 1 must neither be added again nor overwrite order 2, which now sits at its old index
    // 0.
    EXPECT_EQ(ids(s.orders()), (QList<qint64>{2}));
}

TEST_F(WorkflowTest, SetStateRemovesTheParcelAndSelectsTheDefault) {
    Store& s = makeSignedIn();
    WireOrder cancelled = wireOrder(1);
    cancelled.number = QStringLiteral("#1041");
    cancelled.firstName = QStringLiteral("Greta");
    cancelled.lastName = QStringLiteral("Probst");
    WireOrder incomplete = wireOrder(2);
    incomplete.street.clear(); // needs help
    WorkflowTestAccess::orders(s) = {fromWire(cancelled), fromWire(incomplete),
                                     fromWire(wireOrder(3))};
    s.setSelection(1);
    // A marker text: if it is still there after the refused call, the status line was not touched.
    s.setStatus(QStringLiteral("vorher"), false);

    // Refused: nothing changes.
    fake.enqueue("PUT", "/orders/1/orderstate",
                 fake::Reply::json(R"({"ErrorCode":1,"ErrorMessage":"Nein","Data":null})", 400));
    EXPECT_TRUE(run(s.setState(s.orders()[0], 8)));
    EXPECT_EQ(s.orders().size(), 3);
    EXPECT_EQ(s.selection(), std::optional<qint64>(1));
    EXPECT_EQ(s.status(), QStringLiteral("vorher"));
    EXPECT_EQ(logCount(QStringLiteral("Status")), 0);

    fake.answer("PUT", "/orders/1/orderstate", fake::Reply::json(R"({"ErrorCode":0})"));
    EXPECT_EQ(run(s.setState(s.orders()[0], 8)), std::nullopt);
    EXPECT_EQ(fake.requests().last().json().object(), (QJsonObject{{"NewStateId", 8}}));
    EXPECT_EQ(ids(s.orders()), (QList<qint64>{2, 3}));
    // Order 2 comes first in the list but lacks a street, so the default selection passes over it
    // and takes order 3.
    EXPECT_EQ(s.selection(), std::optional<qint64>(3));
    EXPECT_EQ(s.status(), QStringLiteral("Greta Probst: in Billbee auf „storniert“ gesetzt"));
    EXPECT_FALSE(s.statusIsError());
    EXPECT_EQ(logCount(QStringLiteral("Status 8 gesetzt: Bestellung #1041")), 1);

    // Marked as shipped without a name: the company; with no ready parcel the one needing help.
    WireOrder company = wireOrder(3);
    company.firstName.clear();
    company.lastName.clear();
    company.company = QStringLiteral("Werkstatt GmbH");
    // Index 1 is order 3 now that order 1 is gone. It is swapped in place under the same id, so
    // the selection on 3 still holds.
    WorkflowTestAccess::orders(s)[1] = fromWire(company);
    fake.answer("PUT", "/orders/3/orderstate", fake::Reply::json(R"({"ErrorCode":0})"));
    EXPECT_EQ(run(s.setState(s.orders()[1], 4)), std::nullopt);
    EXPECT_EQ(s.status(), QStringLiteral("Werkstatt GmbH: in Billbee auf „versendet“ gesetzt"));
    EXPECT_EQ(s.selection(), std::optional<qint64>(2));
}

TEST_F(WorkflowTest, SetStateOnACombinedParcelReturnsItsMembersAtOnce) {
    Store& s = makeSignedIn();
    WorkflowTestAccess::orders(s) = {fromWire(wireOrder(1)), fromWire(wireOrder(2)),
                                     fromWire(wireOrder(3))};
    // Order 1 leads the parcel and orders 2 and 3 are its members; shipments() then shows a single
    // parcel whose mergedIds are 2 and 3.
    WorkflowTestAccess::combined(s) = {{1, {2, 3}}};
    const Order parcel = s.shipments()[0];
    ASSERT_EQ(parcel.mergedIds, (QList<qint64>{2, 3}));
    fake.answer("PUT", "/orders/1/orderstate", fake::Reply::json(R"({"ErrorCode":0})"));
    EXPECT_EQ(run(s.setState(parcel, 4)), std::nullopt);
    // The state is sent for the leading order alone. Its members get no request and come back as
    // parcels of their own.
    EXPECT_EQ(fake.requests().size(), 1);
    EXPECT_TRUE(s.combined().isEmpty());
    EXPECT_EQ(ids(s.shipments()), (QList<qint64>{2, 3}));
}

TEST_F(WorkflowTest, SetStateInDemoModeSendsNothing) {
    Store& s = make({QStringLiteral("--demo")});
    reloadAndWait();
    // Copied because setState takes the order out of the list, and its id is needed afterwards.
    const Order first = s.orders()[0];
    EXPECT_EQ(run(s.setState(first, 8)), std::nullopt);
    EXPECT_TRUE(fake.requests().isEmpty());
    EXPECT_FALSE(ids(s.orders()).contains(first.id));
    EXPECT_TRUE(s.status().endsWith(QStringLiteral(": in Billbee auf „storniert“ gesetzt")));
}

TEST_F(WorkflowTest, CredentialsAreStoredOnlyAfterTheTestPassed) {
    Store& s = make();
    const Credentials typed{QStringLiteral("key-only"), QString(), QString()};
    s.saveDraft(typed);
    // The draft is written asynchronously, so the test has to wait for the credentials to appear.
    ASSERT_TRUE(spinUntil([&] { return s.creds() == typed; }));
    EXPECT_EQ(run(Keychain::load(keychainNames())), typed);
    s.saveDraft(goodCredentials()); // complete: only the test stores these
    // That something does not happen cannot be waited for, so a wrong write gets 200 ms to show
    // up.
    spinFor(200);
    EXPECT_EQ(s.creds(), typed);

    // A wrong password: the message, nothing stored.
    fake.enqueue("GET", "/shipment/shippingproviders", fake::Reply::empty(401));
    const auto [failedOk, failedMessage] = run(s.saveAndTest(goodCredentials()));
    EXPECT_FALSE(failedOk);
    EXPECT_FALSE(failedMessage.isEmpty());
    EXPECT_EQ(s.creds(), typed);
    EXPECT_EQ(run(Keychain::load(keychainNames())), typed);

    // Good credentials: stored, and a load starts with them.
    serve({wireOrder(1)}, 12);
    const auto [ok, message] = run(s.saveAndTest(goodCredentials()));
    EXPECT_TRUE(ok);
    EXPECT_EQ(message, QStringLiteral("Verbunden – 12 Versandprodukte gefunden."));
    EXPECT_EQ(s.creds(), goodCredentials());
    EXPECT_EQ(run(Keychain::load(keychainNames())), goodCredentials());
    // No reload is asked for here: the load counted is the one saveAndTest starts after storing
    // the credentials.
    ASSERT_TRUE(waitForLoads(1));
    EXPECT_EQ(s.phase().kind, Store::Phase::ready);
    EXPECT_EQ(fake.requests().last().header("x-billbee-api-key"), QByteArray("test-api-key"));
}

TEST_F(WorkflowTest, KeyringWritesApplyInTheOrderTheyWereAskedFor) {
    Store& s = make();
    serve({wireOrder(1)});
    const Credentials draft{QStringLiteral("key-only"), QString(), QString()};
    // The draft's write is asked for first; the tested credentials' write comes after it and
    // wins, however long the draft's write takes.
    s.saveDraft(draft);
    // Started without waiting for the draft, so both keyring writes can be pending together.
    auto test = s.saveAndTest(goodCredentials());
    const auto [ok, message] = run(std::move(test));
    ASSERT_TRUE(ok) << message.toStdString();
    // Leaves time for a late draft write, which would put key-only back over the tested
    // credentials.
    spinFor(200);
    EXPECT_EQ(s.creds(), goodCredentials());
    EXPECT_EQ(run(Keychain::load(keychainNames())), goodCredentials());
}

TEST_F(WorkflowTest, DemoModeKeepsNoDraftButTestsAsUsual) {
    Store& s = make({QStringLiteral("--demo")});
    s.saveDraft({QStringLiteral("key-only"), QString(), QString()});
    spinFor(200);
    // The draft above would be stored at once outside demo mode; here neither the store nor the
    // keyring may take it.
    EXPECT_EQ(s.creds(), Credentials{});
    EXPECT_EQ(run(Keychain::load(keychainNames())), std::nullopt);
    serve({}, 3);
    const auto [ok, message] = run(s.saveAndTest(goodCredentials()));
    EXPECT_TRUE(ok);
    EXPECT_EQ(message, QStringLiteral("Verbunden – 3 Versandprodukte gefunden."));
    EXPECT_EQ(s.creds(), goodCredentials());
}

namespace {

// A QCoro task runs at once up to its first suspension, so the ticket is taken during the call
// itself and the order of calls fixes the order of turns.
QCoro::Task<void> takeTurn(SerialTurns* turns, QStringList* done, QString name, int workMs) {
    const int ticket = turns->take();
    co_await turns->waitFor(ticket);
    // Holds the turn until the coroutine ends, so the name is appended before the next ticket gets
    // its go.
    SerialTurns::Turn turn(turns, ticket);
    co_await QCoro::sleepFor(std::chrono::milliseconds(workMs));
    done->append(name);
}

} // namespace

// A request of the store still waiting for the service when the store goes is cancelled with
// it: every workflow's task ends then, and nothing of it is left waiting (the sanitizers would
// see its frame leak).
TEST_F(WorkflowTest, RequestsUnderWayEndWhenTheStoreGoes) {
    // Each case names the request to leave unanswered and a function that starts the workflow and
    // sets done when its task ends, whatever the result.
    const struct {
        const char* name;
        QString method;
        QString path;
        std::function<void(Store&, QObject*, bool*)> start;
    } cases[] = {
        {"order state", "PUT", "/orders/1/orderstate",
         [](Store& s, QObject* context, bool* done) {
             QCoro::connect(s.setState(s.orders()[0], 4), context,
                            [done](auto&&) { *done = true; });
         }},
        {"address", "PATCH", "/customers/addresses/500",
         [](Store& s, QObject* context, bool* done) {
             AddressFields fixed = s.orders()[0].address;
             fixed.zip = QStringLiteral("10117");
             QCoro::connect(s.saveAddress(fixed, s.orders()[0]), context,
                            [done](auto&&) { *done = true; });
         }},
        {"weight", "PATCH", "/products/9",
         [](Store& s, QObject* context, bool* done) {
             OrderItem item;
             item.sku = QStringLiteral("A-1");
             // Has to match the path /products/9 above, or the delayed answer would not apply to
             // this request.
             item.productId = 9;
             QCoro::connect(s.saveGrams(250, item, true), context,
                            [done](auto&&) { *done = true; });
         }},
        {"history import", "GET", "/shipment/shipments",
         [](Store& s, QObject* context, bool* done) {
             // The callback takes no argument here, unlike the other cases, because this task
             // carries no result.
             QCoro::connect(s.importHistory(), context, [done] { *done = true; });
         }},
        {"connection test", "GET", "/shipment/shippingproviders",
         [](Store& s, QObject* context, bool* done) {
             QCoro::connect(s.saveAndTest(goodCredentials()), context,
                            [done](auto&&) { *done = true; });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.reset();
        // Every round needs a new store, since the previous one is destroyed at the end of the
        // loop body.
        Store& s = makeSignedIn();
        WorkflowTestAccess::orders(s) = {fromWire(wireOrder(1))};
        // Answered long after the test has ended.
        fake.answer(c.method, c.path, fake::Reply::json(R"({"ErrorCode":0})").delayed(600000));
        // Both context and done must outlive the store, because the callback fires after the store
        // has gone.
        QObject context;
        bool done = false;
        c.start(s, &context, &done);
        // The store may go only once the request is out; otherwise no request would be under way
        // to cancel.
        ASSERT_TRUE(spinUntil([&] { return !fake.requests().isEmpty(); }));
        // From here on s dangles and must not be used.
        store.reset();
        // The reply is due after 600000 ms, ten minutes, so done turns true because the store went
        // and not because an answer came.
        EXPECT_TRUE(spinUntil([&] { return done; }));
    }
}

TEST(SerialTurns, LetsEachOperationWaitForTheOnesAskedForBeforeIt) {
    SerialTurns turns;
    QStringList done;
    auto slow = takeTurn(&turns, &done, QStringLiteral("slow"), 150);
    auto quick = takeTurn(&turns, &done, QStringLiteral("quick"), 0);
    // The quick task is awaited first on purpose: with 0 ms of work it would finish before the 150
    // ms one if tickets did not hold it back.
    test_support::awaitTask(std::move(quick));
    test_support::awaitTask(std::move(slow));
    EXPECT_EQ(done, (QStringList{QStringLiteral("slow"), QStringLiteral("quick")}));
}

// The turns go while one holds them and another waits (the store closes during a print): the
// waiter still ends, with no turn of its own, instead of staying suspended for ever.
TEST(SerialTurns, AWaiterEndsWhenTheTurnsGo) {
    auto turns = std::make_unique<SerialTurns>();
    // Kept in a variable so the turn stays taken; it is destroyed at the end of the test, after
    // the turns themselves.
    auto held = test_support::awaitTask(turns->takeTurn());
    bool ended = false;
    // Starts as true so that the final check proves the waiter really wrote false.
    bool gotTurn = true;
    // Everything is passed as a parameter and nothing captured: parameters are copied into the
    // coroutine's frame, while the lambda object is gone after this statement and captures would
    // dangle.
    auto waiter = [](SerialTurns* t, bool* ended, bool* gotTurn) -> QCoro::Task<void> {
        // Made before the suspension, so that after resuming the waiter can learn whether the
        // turns still exist without touching the pointer.
        const Alive alive(t);
        const auto turn = co_await t->takeTurn();
        *gotTurn = bool(alive);
        *ended = true;
    }(turns.get(), &ended, &gotTurn);
    // Shows that the waiter is really suspended behind the held turn before the turns are
    // destroyed.
    wf::spinFor(20);
    EXPECT_FALSE(ended);
    turns.reset();
    EXPECT_TRUE(test_support::spinUntil([&] { return ended; }));
    EXPECT_FALSE(gotTurn);
}
