// The purchase road against everything else the window can do meanwhile: at each await of the
// check before buying, of the purchase, of the print, of the members' state updates after it and
// of the settling after a load, each event in turn, against a service that made the label (with
// and without a shipping id), made none, or failed. Across all: no order bought twice counting
// the parcel's members, every label made in the history and the journal with the code printed
// on it, or named in a notice; nothing read after it was freed (the suites run under ASan).
#include "LabelRoadFixture.h"

#include <tuple>

using namespace wf;

namespace {

using road::orderNow;
using road::twoOrders;

// The gate the awaited answer is held behind until the event has begun.
const QString heldForTheEvent = QStringLiteral("event");

// The orders as the service holds them after a label was made for order 1.
QList<WireOrder> withLabel(bool made) {
    QList<WireOrder> orders = twoOrders();
    if (made) orders[0].shipments = {{71, QStringLiteral("S-1")}};
    return orders;
}

// Where the road waits when the event comes:
// - check: the single-order request of the check before buying (an earlier purchase of
//   order 1 was lost);
// - purchase: the purchase request;
// - print: the label print, behind a print that holds the label printer;
// - membersAfterPrint: the member's "shipped" update after the print;
// - settleOrder: the single-order request of the settling after a load, for an unclear
//   purchase whose owner left the open orders;
// - settleMembers: the member's "shipped" update that the settling retries.
enum class Await { check, purchase, print, membersAfterPrint, settleOrder, settleMembers };
enum class Event { reload, addressSave, stateChange, secondReturn, seen, quit };
// What the service did. Made and madeWithoutId: a label, answered with and without its
// shipping id. madeNothing: no label (the purchase's answer lost). failed: the awaited request
// fails (a refused purchase; a failed question, though the earlier purchase made the label; a
// failed "shipped" update of a bought label).
enum class Service { made, madeWithoutId, madeNothing, failed };

// Names for the trace, in the order of the enumerations.
const char* name(Await at) {
    static const char* const names[] = {"check",
                                        "purchase",
                                        "print",
                                        "members after the print",
                                        "settling's order request",
                                        "settling's members"};
    return names[int(at)];
}

const char* name(Service service) {
    static const char* const names[] = {"made", "made without shipping id", "made nothing",
                                        "failed"};
    return names[int(service)];
}

const char* name(Event event) {
    static const char* const names[] = {"reload",        "address save", "state change",
                                        "second Return", "Gesehen",      "quit"};
    return names[int(event)];
}

// The services that can differ at an await: an answer without a shipping id only where a
// purchase answers or its record is resumed, a lost or failed purchase only before the print.
struct Road {
    Await at;
    QList<Service> services;
};
const Road roads[] = {
    {Await::check, {Service::made, Service::madeNothing, Service::failed}},
    {Await::purchase,
     {Service::made, Service::madeWithoutId, Service::madeNothing, Service::failed}},
    {Await::print, {Service::made, Service::madeWithoutId}},
    {Await::membersAfterPrint, {Service::made, Service::madeWithoutId, Service::failed}},
    {Await::settleOrder, {Service::made, Service::madeNothing, Service::failed}},
    {Await::settleMembers, {Service::made, Service::madeWithoutId, Service::failed}},
};

bool whileBuying(Await at) {
    return at == Await::check || at == Await::purchase || at == Await::print;
}

bool inSettling(Await at) {
    return at == Await::settleOrder || at == Await::settleMembers;
}

// A label that exists before the road of the case starts: the lost purchase found by the
// check, the unclear one found by the settling, the one whose member the settling ships.
bool madeBefore(Await at, Service service) {
    switch (at) {
    case Await::check:
        return service == Service::made;
    case Await::settleOrder:
        return service != Service::madeNothing;
    case Await::settleMembers:
        return true;
    default:
        return false;
    }
}

// Whether a purchase sent once the case's road has started makes a label.
bool laterPurchaseMakes(Await at, Service service) {
    return at != Await::purchase || service == Service::made || service == Service::madeWithoutId;
}

// The orders a label carries: the lost purchase of the check was of order 1 alone; an unclear
// parcel settled with no label leaves order 2 alone to be bought; else the combined parcel.
QList<qint64> labelOrders(Await at, Service service) {
    if (at == Await::check && service == Service::made) return {1};
    if (at == Await::settleOrder && service == Service::madeNothing) return {2};
    return {1, 2};
}

std::optional<Order> loaded(const Store& s, qint64 id) {
    for (const Order& order : s.orders()) {
        if (order.id == id) return order;
    }
    return std::nullopt;
}

} // namespace

class PurchaseInterleavingTest : public LabelRoadTest {
protected:
    // The service's answer to a purchase of the case.
    fake::Reply purchaseReply(Service service, bool held) {
        return heldIf(held, [service] {
            switch (service) {
            case Service::made:
                return fake::Reply::json(road::purchaseAnswer("S-1"));
            case Service::madeWithoutId:
                return fake::Reply::json(road::pdfOnlyAnswer());
            case Service::madeNothing:
                return fake::Reply::droppedConnection();
            case Service::failed:
                return fake::Reply::json(R"({"ErrorCode":22,"ErrorMessage":"ungültig"})", 400);
            }
            return fake::Reply::droppedConnection();
        }());
    }

    static fake::Reply heldIf(bool held, fake::Reply reply) {
        return held ? std::move(reply).heldUntil(heldForTheEvent) : reply;
    }
    static fake::Reply failing(bool held) { return heldIf(held, fake::Reply::json("{}", 500)); }

    // Order 1 as the service holds it, the next question about it answered late or failing.
    void holdOrderOne(bool made, bool fails) {
        fake.answer("GET", "/orders/1", orderNow(withLabel(made)[0]));
        fake.enqueue("GET", "/orders/1",
                     fails ? failing(true) : heldIf(true, orderNow(withLabel(made)[0])));
    }

    // The member's next "shipped" update answered late, or failing.
    void holdMemberShipped(bool fails) {
        fake.enqueue("PUT", "/orders/2/orderstate",
                     fails ? failing(true) : heldIf(true, fake::Reply::json("{}")));
    }

    // Combines orders 1 and 2 into order 1's parcel and selects it.
    static void combine(Store& s) {
        s.combine(s.orders().first());
        s.setChosen({{1, "1:10"}, {2, "1:10"}});
        s.setSelection(1);
    }

    // Everything before the road of the case: earlier purchases, the service as it stands and
    // the answer held back at the await. The request the road waits in.
    std::pair<QString, QString> arrange(Store& s, Await at, Service service) {
        const QString memberShipped = QStringLiteral("/orders/2/orderstate");
        switch (at) {
        case Await::check: {
            // Order 1's own purchase was lost; the service made it or not.
            const bool made = service == Service::made;
            fake.answer("POST", road::purchasePath, fake::Reply::droppedConnection());
            s.setSelection(1);
            printNow();
            EXPECT_TRUE(s.purchaseRecords().of(1));
            serve(withLabel(made));
            holdOrderOne(made, service == Service::failed);
            buy("S-2");
            combine(s);
            return {"GET", "/orders/1"};
        }
        case Await::purchase:
            serve(withLabel(service == Service::made || service == Service::madeWithoutId));
            fake.answer("POST", road::purchasePath, purchaseReply(service, true));
            combine(s);
            return {"POST", road::purchasePath};
        case Await::print:
            serve(withLabel(true));
            fake.answer("POST", road::purchasePath, purchaseReply(service, false));
            combine(s);
            return {};
        case Await::membersAfterPrint:
            serve(withLabel(true));
            fake.answer("POST", road::purchasePath,
                        purchaseReply(service == Service::failed ? Service::made : service, false));
            holdMemberShipped(service == Service::failed);
            combine(s);
            return {"PUT", memberShipped};
        case Await::settleOrder: {
            // The parcel's purchase was lost; order 1 has left the open orders since.
            const bool made = service != Service::madeNothing;
            combine(s);
            fake.answer("POST", road::purchasePath, fake::Reply::droppedConnection());
            printNow();
            EXPECT_TRUE(s.purchaseRecords().of(1));
            serve({twoOrders()[1]});
            holdOrderOne(made, service == Service::failed);
            buy("S-2");
            return {"GET", "/orders/1"};
        }
        case Await::settleMembers:
            // The parcel was bought and printed, its member not set shipped; order 1 has
            // left the open orders since.
            combine(s);
            fake.answer("POST", road::purchasePath,
                        purchaseReply(service == Service::failed ? Service::made : service, false));
            fake.answer("PUT", memberShipped, failing(false));
            printNow();
            EXPECT_TRUE(s.printed().contains(1));
            fake.answer("PUT", memberShipped, fake::Reply::json("{}"));
            holdMemberShipped(service == Service::failed);
            serve({twoOrders()[1]});
            buy("S-2");
            return {"PUT", memberShipped};
        }
        return {};
    }

    // The event, while the road waits. False when it ended the store.
    bool inject(Store& s, Await at, Event event) {
        switch (event) {
        case Event::reload:
            s.reload();
            break;
        case Event::addressSave: {
            const Order one = s.orders().first();
            AddressFields changed = one.address;
            changed.street = QStringLiteral("Neuer Weg");
            const int patches = count("PATCH", "/customers/addresses/500");
            const std::optional<QString> refused = run(s.saveAddress(changed, one));
            const bool heldBack = refused && refused->contains("wird gerade gekauft");
            // Held back while the parcel is bought, sent once its label is printed.
            EXPECT_EQ(heldBack, whileBuying(at));
            EXPECT_EQ(count("PATCH", "/customers/addresses/500") > patches, !whileBuying(at));
            break;
        }
        case Event::stateChange: {
            const std::optional<Order> member = loaded(s, 2);
            EXPECT_TRUE(member);
            if (!member) break;
            const std::optional<QString> refused = run(s.setState(*member, 8));
            EXPECT_EQ(refused && refused->contains("wird gerade gekauft"), whileBuying(at));
            break;
        }
        case Event::secondReturn:
            run(s.printCurrent());
            break;
        case Event::seen:
            s.dismissPrintInBillbee(1);
            s.dismissUnclearListNotice();
            s.dismissNotices();
            break;
        case Event::quit:
            store.reset();
            return false;
        }
        return true;
    }

    // The text of the last label printed here with its code; "" when none was.
    QString printedCopy() const {
        return QFileInfo::exists(labelPath("_druck.pdf")) ? road::pdfText(labelPath("_druck.pdf"))
                                                          : QString();
    }
};

// The events that may come while the road waits.
const Event events[] = {Event::reload,       Event::addressSave, Event::stateChange,
                        Event::secondReturn, Event::seen,        Event::quit};

// The table below in row sets by where the road waits (each run by a test program of its own,
// tests/store/CMakeLists.txt) and by the event, so that CTest's shards of a program share its
// rows.
class PurchaseInterleavingTableTest
    : public PurchaseInterleavingTest,
      public ::testing::WithParamInterface<std::tuple<std::vector<Await>, Event>> {};
const auto everyEvent = ::testing::ValuesIn(events);
INSTANTIATE_TEST_SUITE_P(Buying, PurchaseInterleavingTableTest,
                         ::testing::Combine(::testing::Values(std::vector<Await>{Await::check,
                                                                                 Await::purchase}),
                                            everyEvent));
INSTANTIATE_TEST_SUITE_P(Printing, PurchaseInterleavingTableTest,
                         ::testing::Combine(::testing::Values(std::vector<Await>{
                                                Await::print, Await::membersAfterPrint}),
                                            everyEvent));
INSTANTIATE_TEST_SUITE_P(Settling, PurchaseInterleavingTableTest,
                         ::testing::Combine(::testing::Values(std::vector<Await>{
                                                Await::settleOrder, Await::settleMembers}),
                                            everyEvent));

TEST_P(PurchaseInterleavingTableTest, NoEventDuringThePurchaseBuysTwiceOrLosesALabel) {
    const std::vector<Await>& rowSet = std::get<0>(GetParam());
    const Event rowEvents[] = {std::get<1>(GetParam())};
    for (const Road& road : roads) {
        const Await at = road.at;
        if (std::find(rowSet.cbegin(), rowSet.cend(), at) == rowSet.cend()) continue;
        for (const Service service : road.services) {
            for (const Event event : rowEvents) {
                SCOPED_TRACE(QStringLiteral("await: %1, service: %2, event: %3")
                                 .arg(name(at), name(service), name(event))
                                 .toStdString());
                store.reset();
                fake.reset();
                QDir(dataDir()).removeRecursively();

                Store& s = prepare(twoOrders());
                fake.answer("PATCH", "/customers/addresses/500", fake::Reply::json("{}"));
                fake.answer("PUT", "/orders/1/orderstate", fake::Reply::json("{}"));
                fake.answer("PUT", "/orders/2/orderstate", fake::Reply::json("{}"));
                fake.answer("GET", "/orders/2", orderNow(twoOrders()[1]));
                const std::pair<QString, QString> awaited = arrange(s, at, service);
                const int purchasesBefore = purchases();
                const int awaitedBefore = count(awaited.first, awaited.second);
                const int loadsBefore = WorkflowTestAccess::loadsEnded(s);

                // The print waits behind one that holds the label printer.
                std::unique_ptr<SerialTurns::Turn> printerHeld;
                if (at == Await::print)
                    printerHeld = run(LabelRoadTestAccess::labelPrintTurns(s).takeTurn());
                std::optional<QCoro::Task<void>> pressed;
                if (inSettling(at))
                    s.reload();
                else
                    pressed.emplace(s.printCurrent());
                ASSERT_TRUE(wf::spinUntil([&] {
                    return at == Await::print
                               ? s.status() == QStringLiteral("Drucke …")
                               : count(awaited.first, awaited.second) > awaitedBefore;
                }));
                EXPECT_EQ(s.isPrinting(), whileBuying(at));

                // The held answer goes once the event has begun: at the event loop's next turn,
                // inside the event's own wait or after it.
                QObject turn;
                QTimer::singleShot(0, &turn, [this] { fake.open(heldForTheEvent); });
                const bool alive = inject(s, at, event);
                fake.open(heldForTheEvent);
                printerHeld.reset();
                if (alive) {
                    if (pressed) run(std::move(*pressed));
                    // The loads begun meanwhile have ended: the settling's, the event's.
                    const int loads =
                        loadsBefore + (inSettling(at) ? 1 : 0) + (event == Event::reload ? 1 : 0);
                    ASSERT_TRUE(wf::spinUntil([&] {
                        return !s.isPrinting() && WorkflowTestAccess::loadsEnded(s) >= loads;
                    }));
                }
                pressed.reset();

                // A start (after the quit) or a load settles what the road left.
                Store* after = store.get();
                if (!alive) {
                    after = &makeSignedIn();
                    settings->setText(QStringLiteral("printer"), queueName);
                    after->start();
                    ASSERT_TRUE(waitForLoads(1));
                } else {
                    reloadAndWait();
                }
                run(after->historySaved());
                const QString printedFirst = printedCopy();

                // At most one label for the parcel's orders, counting one made before.
                const int bought = purchases() - purchasesBefore;
                const int labels = (madeBefore(at, service) ? 1 : 0) +
                                   (laterPurchaseMakes(at, service) ? bought : 0);
                EXPECT_LE(labels, 1);
                // A label made is in the history and the journal, each with the same code,
                // and that code is the one printed on it; or the window names the label.
                const QList<qint64> carried = labelOrders(at, service);
                const auto entry = std::find_if(
                    after->history().cbegin(), after->history().cend(),
                    [&](const Shipment& shipment) { return shipment.orderId == carried[0]; });
                const auto packed = std::find_if(
                    after->journal().cbegin(), after->journal().cend(),
                    [&](const JournalEntry& journal) { return journal.id == carried[0]; });
                if (labels > 0) {
                    ASSERT_NE(entry, after->history().cend());
                    ASSERT_NE(packed, after->journal().cend());
                    EXPECT_FALSE(packed->code.isEmpty());
                    EXPECT_EQ(entry->code, packed->code);
                    EXPECT_EQ(packed->mergedIds.value_or(QList<qint64>{}), carried.mid(1));
                    // Printed here: its file stored, a copy stamped with a code, and no
                    // reprint waiting.
                    const bool printedHere = entry->labelFile != "" && !printedFirst.isEmpty() &&
                                             !after->awaitsReprint(carried[0]);
                    EXPECT_TRUE(printedHere || after->labelTrouble(carried[0]) ||
                                !after->printInBillbee().isEmpty() || event == Event::seen);
                    if (!printedFirst.isEmpty()) {
                        EXPECT_TRUE(printedFirst.contains(packed->code))
                            << qPrintable(packed->code) << " not on " << qPrintable(printedFirst);
                    }
                } else if (service != Service::madeNothing || at != Await::purchase) {
                    EXPECT_EQ(entry, after->history().cend());
                }
                // Neither order can be bought again while a label may exist; a reprint
                // carries the same code.
                if (labels > 0) {
                    const int before = purchases();
                    for (const qint64 id : {qint64(1), qint64(2)}) {
                        after->setSelection(id);
                        run(after->printCurrent());
                    }
                    EXPECT_EQ(purchases(), before);
                    const QString printedLast = printedCopy();
                    if (!printedLast.isEmpty()) {
                        EXPECT_TRUE(printedLast.contains(packed->code))
                            << qPrintable(packed->code) << " not on " << qPrintable(printedLast);
                    }
                }
            }
        }
    }
}

// A history import while a parcel is bought: its pages and its result stay off the purchase's
// status line while the road runs, and after the print its failure neither replaces the
// purchase's status nor takes the pack code off the screen; it is told as a notice.
TEST_F(PurchaseInterleavingTest, AnImportLeavesThePurchasesStatusAndCode) {
    Store& s = prepare(twoOrders());
    const QString page = QStringLiteral("/shipment/shipments?pageSize=250&page=1");
    fake.answer("GET", page,
                fake::Reply::json(R"({"Paging":{"Page":1,"TotalPages":1},"Data":[]})"));
    buy("S-1");
    s.setSelection(1);
    // The print waits behind one that holds the label printer.
    std::unique_ptr<SerialTurns::Turn> printerHeld =
        run(LabelRoadTestAccess::labelPrintTurns(s).takeTurn());
    auto pressed = s.printCurrent();
    ASSERT_TRUE(wf::spinUntil([&] { return s.status() == QStringLiteral("Drucke …"); }));
    run(s.importHistory());
    EXPECT_EQ(count("GET", "/shipment/shipments"), 1);
    EXPECT_EQ(s.status(), QStringLiteral("Drucke …"));
    EXPECT_FALSE(s.importing());

    printerHeld.reset();
    run(std::move(pressed));
    written();
    const QString bought = s.status();
    const QString code = s.lastCode();
    ASSERT_EQ(bought, QStringLiteral("Anna Berger: Label gekauft und gedruckt"));
    ASSERT_FALSE(code.isEmpty());

    fake.answer("GET", page, fake::Reply::json(R"({"Message":"kaputt"})", 400));
    run(s.importHistory());
    EXPECT_EQ(s.status(), bought);
    EXPECT_EQ(s.lastCode(), code);
    EXPECT_TRUE(std::any_of(s.notices().cbegin(), s.notices().cend(), [](const QString& notice) {
        return notice.startsWith(QStringLiteral("Import abgebrochen: "));
    })) << qPrintable(s.notices().join('\n'));
    EXPECT_EQ(purchases(), 1);
}

// Quitting while "Kaufe Label …" waits for the service: the store says a label is being bought,
// and quitting anyway waits for the answer and keeps it. The next start finds the label bought,
// recorded and printed; nothing is unclear and nothing is bought again.
TEST_F(PurchaseInterleavingTest, QuittingDuringThePurchaseKeepsItsAnswer) {
    Store& s = prepare(twoOrders());
    fake.answer("POST", road::purchasePath,
                fake::Reply::json(road::purchaseAnswer("S-1")).heldUntil(QStringLiteral("quit")));
    s.setSelection(1);
    const int jobs = lastJob();
    std::optional<QCoro::Task<void>> pressed(s.printCurrent());
    ASSERT_TRUE(wf::spinUntil([&] { return purchases() == 1; }));
    EXPECT_EQ(s.status(), QStringLiteral("Kaufe Label …"));
    ASSERT_TRUE(s.buyingLabel());

    // The answer comes while the quit waits.
    QTimer::singleShot(0, &s, [this] { fake.open(QStringLiteral("quit")); });
    EXPECT_TRUE(run(s.saveBeforeQuit()));
    EXPECT_FALSE(s.buyingLabel());
    EXPECT_FALSE(s.isPrinting());
    pressed.reset();
    store.reset();
    EXPECT_GT(lastJob(), jobs);

    fake.reset();
    serve(withLabel(true));
    Store& again = makeSignedIn();
    settings->setText(QStringLiteral("printer"), queueName);
    again.start();
    ASSERT_TRUE(waitForLoads(1));
    run(again.historySaved());
    EXPECT_EQ(again.purchaseRecords().of(1), nullptr);
    ASSERT_EQ(again.history().size(), 1);
    EXPECT_EQ(again.history()[0].shippingId, QStringLiteral("S-1"));
    ASSERT_EQ(again.journal().size(), 1);
    EXPECT_EQ(again.journal()[0].code, again.history()[0].code);
    EXPECT_TRUE(again.printed().contains(1));
    EXPECT_EQ(purchases(), 0);
}
