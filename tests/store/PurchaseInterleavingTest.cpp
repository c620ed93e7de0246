// The purchase road against everything else the window can do meanwhile: at each await of the
// check before buying and of the purchase, each event in turn, against a service that made the
// label (with and without a shipping id), made none, or refused. Across all: no order bought
// twice counting the parcel's members, every label made in the history and the journal with
// one code, or named in a notice; nothing read after it was freed (the suites run under ASan).
#include "LabelRoadFixture.h"

using namespace wf;

namespace {

using road::orderNow;
using road::twoOrders;

// The orders as the service holds them after a label was made for order 1.
QList<WireOrder> withLabel(bool made) {
    QList<WireOrder> orders = twoOrders();
    if (made) orders[0].shipments = {{71, QStringLiteral("S-1")}};
    return orders;
}

enum class Await { check, purchase };
enum class Event { reload, addressSave, stateChange, secondReturn, seen, quit };
enum class Service { made, madeWithoutId, madeNothing, refused };

const char* name(Event event) {
    switch (event) {
    case Event::reload:
        return "reload";
    case Event::addressSave:
        return "address save";
    case Event::stateChange:
        return "state change";
    case Event::secondReturn:
        return "second Return";
    case Event::seen:
        return "Gesehen";
    case Event::quit:
        return "quit";
    }
    return "";
}

} // namespace

class PurchaseInterleavingTest : public LabelRoadTest {
protected:
    // The service's answer to the purchase, held back so that the event falls into the await.
    fake::Reply purchaseReply(Service service, int delay) {
        switch (service) {
        case Service::made:
            return fake::Reply::json(road::purchaseAnswer("S-1")).delayed(delay);
        case Service::madeWithoutId:
            return fake::Reply::json(road::pdfOnlyAnswer()).delayed(delay);
        case Service::madeNothing:
            return fake::Reply::droppedConnection().delayed(delay);
        case Service::refused:
            return fake::Reply::json(R"({"ErrorCode":22,"ErrorMessage":"ungültig"})", 400)
                .delayed(delay);
        }
        return fake::Reply::droppedConnection();
    }

    bool asked(const QString& method, const QString& path) const { return count(method, path) > 0; }
};

TEST_F(PurchaseInterleavingTest, NoEventDuringThePurchaseBuysTwiceOrLosesALabel) {
    const Event events[] = {Event::reload,       Event::addressSave, Event::stateChange,
                            Event::secondReturn, Event::seen,        Event::quit};
    for (const Await at : {Await::check, Await::purchase}) {
        for (const Service service :
             {Service::made, Service::madeWithoutId, Service::madeNothing, Service::refused}) {
            for (const Event event : events) {
                SCOPED_TRACE(QStringLiteral("await %1, service %2, event %3")
                                 .arg(int(at))
                                 .arg(int(service))
                                 .arg(name(event))
                                 .toStdString());
                store.reset();
                fake.reset();
                QDir(dataDir()).removeRecursively();

                // Orders 1 and 2 combined. For the check, an earlier purchase of order 1 was
                // lost: Return asks the service about both orders first.
                Store& s = prepare(twoOrders());
                const bool made = service == Service::made || service == Service::madeWithoutId;
                if (at == Await::check) {
                    fake.answer("POST", road::purchasePath, fake::Reply::droppedConnection());
                    s.setSelection(1);
                    printNow();
                    ASSERT_TRUE(s.purchaseRecords().of(1));
                    fake.reset();
                    serve(withLabel(made));
                    fake.answer("GET", "/orders/1", orderNow(withLabel(made)[0]).delayed(600));
                    fake.answer("GET", "/orders/2", orderNow(withLabel(made)[1]));
                    buy("S-2");
                } else {
                    serve(withLabel(made));
                    fake.answer("POST", road::purchasePath, purchaseReply(service, 600));
                }
                fake.answer("PATCH", "/customers/addresses/500", fake::Reply::json("{}"));
                fake.answer("PUT", "/orders/2/orderstate", fake::Reply::json("{}"));
                fake.answer("PUT", "/orders/1/orderstate", fake::Reply::json("{}"));
                s.combine(s.orders().first());
                s.setChosen({{1, "1:10"}});
                s.setSelection(1);
                const int purchasesBefore = purchases();

                auto road = s.printCurrent();
                const QString awaited =
                    at == Await::check ? QStringLiteral("/orders/1") : road::purchasePath;
                ASSERT_TRUE(wf::spinUntil(
                    [&] { return asked(at == Await::check ? "GET" : "POST", awaited); }));
                ASSERT_TRUE(s.isPrinting());

                // The event, while the road waits for the service.
                bool quit = false;
                switch (event) {
                case Event::reload:
                    s.reload();
                    break;
                case Event::addressSave: {
                    const Order one = s.orders().first();
                    AddressFields changed = one.address;
                    changed.street = QStringLiteral("Neuer Weg");
                    const std::optional<QString> refused = run(s.saveAddress(changed, one));
                    EXPECT_TRUE(refused && refused->contains("wird gerade gekauft"));
                    EXPECT_EQ(count("PATCH", "/customers/addresses/500"), 0);
                    break;
                }
                case Event::stateChange: {
                    const std::optional<QString> refused = run(s.setState(s.orders()[1], 8));
                    EXPECT_TRUE(refused && refused->contains("wird gerade gekauft"));
                    EXPECT_EQ(count("PUT", "/orders/2/orderstate"), 0);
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
                    quit = true;
                    break;
                }
                if (!quit) run(std::move(road));

                // A start (after the quit) or a load settles what the road left.
                fake.answer("GET", "/orders/1", orderNow(withLabel(made)[0]));
                Store* after = store.get();
                if (quit) {
                    after = &makeSignedIn();
                    settings->setText(QStringLiteral("printer"), queueName);
                    after->start();
                    ASSERT_TRUE(waitForLoads(1));
                } else {
                    ASSERT_TRUE(wf::spinUntil([&] { return !s.isPrinting(); }));
                    reloadAndWait();
                }
                run(after->historySaved());

                // At most one label for the parcel's orders, counting the lost one.
                const int bought = purchases() - purchasesBefore;
                EXPECT_LE(bought + (at == Await::check && made ? 1 : 0), 1);
                // A label made is in the history and the journal, each with the same code,
                // or the window names it.
                const bool labelMade = at == Await::check ? made || bought > 0 : made;
                const auto entry =
                    std::find_if(after->history().cbegin(), after->history().cend(),
                                 [](const Shipment& shipment) { return shipment.orderId == 1; });
                const auto packed =
                    std::find_if(after->journal().cbegin(), after->journal().cend(),
                                 [](const JournalEntry& journal) { return journal.id == 1; });
                if (labelMade) {
                    ASSERT_NE(entry, after->history().cend());
                    ASSERT_NE(packed, after->journal().cend());
                    EXPECT_FALSE(packed->code.isEmpty());
                    EXPECT_EQ(entry->code, packed->code);
                    // The lost purchase was of order 1 alone; this one of the parcel.
                    if (bought > 0) {
                        EXPECT_EQ(packed->mergedIds, QList<qint64>{2});
                    }
                    // Printed here with its code, or waiting where the window says.
                    const bool printedHere = after->printed().contains(1) && entry->labelFile != "";
                    EXPECT_TRUE(printedHere || after->labelTrouble(1) ||
                                !after->printInBillbee().isEmpty() || event == Event::seen);
                } else if (service != Service::madeNothing || at == Await::check) {
                    EXPECT_EQ(entry, after->history().cend());
                }
                // Neither order can be bought again while a label may exist.
                if (labelMade) {
                    const int before = purchases();
                    for (const qint64 id : {qint64(1), qint64(2)}) {
                        after->setSelection(id);
                        run(after->printCurrent());
                    }
                    EXPECT_EQ(purchases(), before);
                }
            }
        }
    }
}
