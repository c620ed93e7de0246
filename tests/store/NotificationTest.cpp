/*
 * Runs the new-order announcements over the session bus against a recording notification server
 * and checks how many arrive, what they say and which one they replace. Each test serves orders to
 * a store, reloads it and lets settle collect what the server got; the last one posts directly.
 * Received notifications pile up within a test, so a later check counts the earlier ones too.
 */
#include "NotificationServer.h"
#include "WorkflowFixture.h"

using namespace wf;

class NotificationTest : public WorkflowTest {
protected:
    void SetUp() override {
        // A fatal failure here ends SetUp and keeps the test body from running.
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            << "run inside dbus-run-session";
        ASSERT_TRUE(server.start());
        Installation::forceInstalled(true);
    }

    // The notifications that reached the server, once the answers have come back.
    QList<NotificationServer::Received> settle(qsizetype expected) {
        // The result of the wait is not checked here: after a timeout the caller's size check
        // fails. With 0 expected the condition holds at once, so only the fixed wait below gives
        // an unwanted notification time to show up.
        spinUntil([&] { return server.received.size() >= expected; }, 60000);
        spinFor(100);
        return server.received;
    }

    NotificationServer server;
    DesktopNotifications notifications{QDBusConnection::sessionBus()};
};

TEST_F(NotificationTest, NewOrdersAreAnnouncedOnceAndNeverOnTheFirstLoad) {
    Store& s = makeSignedIn();
    s.setNotifications(&notifications);
    QList<WireOrder> orders;
    for (int id = 1; id <= 10; ++id)
        orders.append(wireOrder(id));
    serve(orders);
    reloadAndWait();
    EXPECT_TRUE(settle(0).isEmpty());

    orders.append({wireOrder(11), wireOrder(12)});
    fake.reset();
    serve(orders);
    reloadAndWait();
    auto received = settle(1);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].summary, QStringLiteral("2 neue Bestellungen eingegangen"));
    EXPECT_EQ(received[0].body, QStringLiteral("Sie warten in Stapelmaus aufs Packen."));
    EXPECT_EQ(received[0].appName, QStringLiteral("Stapelmaus"));
    EXPECT_EQ(received[0].replacesId, 0u);
    EXPECT_EQ(received[0].hints.value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("stapelmaus"));

    // One more, whose number and shop carry markup; orders 1 and 2 left and came back.
    WireOrder odd = wireOrder(13);
    odd.number = QStringLiteral("<b>#13</b>");
    odd.shop = QStringLiteral("Tee & Co");
    // Order 1 is missing for one load and returns in the next one together with 13. Its id is
    // already known, so the singular text names 13 alone.
    orders.removeFirst();
    fake.reset();
    serve(orders);
    reloadAndWait();
    orders.append(odd);
    orders.prepend(wireOrder(1));
    fake.reset();
    serve(orders);
    reloadAndWait();
    received = settle(2);
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[1].summary, QStringLiteral("Neue Bestellung eingegangen"));
    EXPECT_EQ(received[1].body,
              QStringLiteral("&lt;b&gt;#13&lt;/b&gt; bei Tee &amp; Co wartet aufs Packen."));
    // "new-orders" takes the place of its earlier notification.
    EXPECT_EQ(received[1].replacesId, received[0].id);

    // A click on it is reported with its identifier.
    QStringList clicks;
    QObject::connect(&notifications, &DesktopNotifications::clicked,
                     [&](const QString& identifier) { clicks.append(identifier); });
    server.click(received[1].id);
    ASSERT_TRUE(spinUntil([&] { return !clicks.isEmpty(); }));
    EXPECT_EQ(clicks, QStringList{QStringLiteral("new-orders")});
}

TEST_F(NotificationTest, NothingIsRaisedWhenNotInstalledOrInDemoMode) {
    Store& s = makeSignedIn();
    s.setNotifications(&notifications);
    serve({wireOrder(1)});
    reloadAndWait();
    Installation::forceInstalled(false);
    fake.reset();
    // Order 2 is new against the first load and would be announced if the program counted as
    // installed.
    serve({wireOrder(1), wireOrder(2)});
    reloadAndWait();
    EXPECT_TRUE(settle(0).isEmpty());

    Installation::forceInstalled(true);
    Store& demo = make({QStringLiteral("--demo")});
    demo.setNotifications(&notifications);
    reloadAndWait();
    // With the list emptied, the next load brings orders the store does not hold, and demo mode
    // must still keep quiet.
    WorkflowTestAccess::orders(demo).clear();
    reloadAndWait();
    EXPECT_TRUE(settle(0).isEmpty());
}

TEST_F(NotificationTest, ABodyIsEscapedOnlyForServersThatReadMarkup) {
    // Number and shop must now arrive unchanged, where a server reading markup gets entities such
    // as &amp;.
    server.readsMarkup = false;
    Order order;
    order.number = QStringLiteral("<#7>");
    order.shop = QStringLiteral("Tee & Co");
    NewOrderAlert::post({order}, notifications);
    const auto received = settle(1);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].body, QStringLiteral("<#7> bei Tee & Co wartet aufs Packen."));
}
