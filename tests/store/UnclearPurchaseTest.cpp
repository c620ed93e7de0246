#include "LabelRoadFixture.h"

using namespace wf;

namespace {

QList<WireOrder> twoOrders() {
    QList<WireOrder> orders;
    for (const qint64 id : {1, 2}) {
        WireOrder order = wireOrder(id, QStringLiteral("2026-03-01T1%1:00:00").arg(id));
        order.productIds = {100 + id};
        orders.append(order);
    }
    return orders;
}

// GET /orders/{id}: the order as the service holds it now.
fake::Reply orderNow(const WireOrder& order) {
    return fake::Reply::json(
        QJsonDocument(QJsonObject{{"ErrorCode", 0}, {"Data", order.json()}}).toJson());
}

const QString unclearFile = QStringLiteral("unklare-labelkaeufe.json");

} // namespace

class UnclearPurchaseTest : public LabelRoadTest {
protected:
    QList<UnclearPurchase> remembered() const {
        return UnclearPurchase::decodeList(readFile(unclearFile));
    }

    // A new store on the same data folder and settings, as after a restart, with the orders
    // loaded again.
    Store& restart() {
        Store& s = makeSignedIn();
        reloadAndWait();
        s.setChosen({{1, QStringLiteral("1:10")}, {2, QStringLiteral("1:10")}});
        return s;
    }
};

TEST_F(UnclearPurchaseTest, APurchaseThatMayHaveHappenedIsRememberedAndNeverRepeatedBlindly) {
    const struct {
        const char* what;
        fake::Reply answer;
        QString message;
        std::optional<QString> shippingId;
    } cases[] = {
        {"connection closed after the request", fake::Reply::droppedConnection(),
         "#1: Verbindung beim Label-Kauf abgebrochen (Verbindung ohne Antwort geschlossen).",
         std::nullopt},
        {"time-out", fake::Reply::json(road::purchaseAnswer("S-1")).delayed(3000),
         "#1: Verbindung beim Label-Kauf abgebrochen (Zeitüberschreitung", std::nullopt},
        {"answer that is no label",
         fake::Reply::json(R"({"Data":{"LabelDataPdf":"kein base64!","ShippingId":"S-7"}})"),
         "#1: Billbee hat kein Label geliefert.", QStringLiteral("S-7")},
        {"failure on the service's side", fake::Reply::json(R"({"Message":"Oops"})", 500),
         "#1: Billbee meldet", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        logLines.clear();
        QDir(dataDir()).removeRecursively();
        fake.reset();
        WireOrder withShipment = twoOrders()[0];
        withShipment.shipments = {{70, QStringLiteral("ALT-1")}};
        serve({withShipment, twoOrders()[1]});
        Store& s = prepare({withShipment, twoOrders()[1]});
        s.setOverrides({1}); // the older shipment was released by the seller
        s.setSelection(1);
        s.api().setSettings(fake.settings(600));
        fake.answer("POST", road::purchasePath, c.answer);

        printNow();

        EXPECT_TRUE(s.status().startsWith(c.message)) << qPrintable(s.status());
        EXPECT_EQ(s.statusParcel(), 1);
        EXPECT_EQ(logCount("Fehler bei #1: "), 1);
        // Written to the data folder, with the shipments the order had before.
        const QList<UnclearPurchase> memory = remembered();
        ASSERT_EQ(memory.size(), 1);
        EXPECT_EQ(memory[0].orderId, 1);
        EXPECT_EQ(memory[0].knownShipments, QStringList{"70"});
        EXPECT_EQ(memory[0].shippingId, c.shippingId);
        // What the answer held is in the history, without a label file.
        EXPECT_EQ(s.history().size(), c.shippingId ? 1 : 0);
        if (c.shippingId) {
            EXPECT_EQ(s.history()[0].labelFile, "");
        }
        EXPECT_EQ(ids(s.needsHelp()), QList<qint64>{1});
        EXPECT_FALSE(s.printed().contains(1));

        // A reload and a restart keep the parcel under "Braucht deine Hilfe", never selected
        // by default.
        reloadAndWait();
        EXPECT_EQ(ids(s.needsHelp()), QList<qint64>{1});
        Store& again = restart();
        EXPECT_EQ(ids(again.needsHelp()), QList<qint64>{1});
        EXPECT_EQ(again.selection(), 2);
        ASSERT_TRUE(again.labelTrouble(1));
        EXPECT_EQ(again.unclearPurchases().value(1).knownShipments, QStringList{"70"});
        EXPECT_EQ(purchases(), 1);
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
            EXPECT_TRUE(s.unclearPurchases().isEmpty());
            EXPECT_TRUE(s.printed().contains(1));
        } else {
            EXPECT_EQ(ids(s.needsHelp()), QList<qint64>{1});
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
