// The morning reminder: kept in the settings, shown once by the application's delivery on the
// private session bus's notification server, removed by the switch or a passed connection.
#include "ui/onboarding/KeyReminder.h"

#include "WizardFixture.h"
#include "store/NotificationServer.h"

using namespace wf;

namespace {

class KeyReminderTest : public WorkflowTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            << "run inside dbus-run-session";
        ASSERT_TRUE(server.start());
        Installation::forceInstalled(true);
    }

    // The delivery of the application, on a clock the test sets.
    KeyReminderDelivery& deliver(Store& s) {
        delivery = std::make_unique<KeyReminderDelivery>(s, notifications, [this] { return now; });
        return *delivery;
    }

    // What reached the server once `expected` have arrived (or a short wait has passed).
    QList<NotificationServer::Received> received(qsizetype expected) {
        if (expected > 0) spinUntil([&] { return server.received.size() >= expected; }, 3000);
        spinFor(150);
        return server.received;
    }

    QDateTime now = QDateTime(QDate(2026, 6, 10), QTime(8, 30));
    NotificationServer server;
    DesktopNotifications notifications{QDBusConnection::sessionBus()};
    std::unique_ptr<KeyReminderDelivery> delivery;
};

} // namespace

TEST_F(KeyReminderTest, OnOffOnLeavesOneReminderThatIsShownOnceAtNine) {
    Store& s = make();
    KeyReminderDelivery& d = deliver(s);
    KeyReminder::set(s.settings(), true, now);
    KeyReminder::set(s.settings(), false, now);
    EXPECT_FALSE(KeyReminder::pending(s.settings()));
    KeyReminder::set(s.settings(), true, now);
    const auto pending = KeyReminder::pending(s.settings());
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->at, QDateTime(QDate(2026, 6, 10), QTime(9, 0)));

    d.check();
    EXPECT_TRUE(received(0).isEmpty()); // 8:30: not yet

    now = QDateTime(QDate(2026, 6, 10), QTime(9, 0, 5));
    d.check();
    d.check();
    const auto shown = received(1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].summary, QStringLiteral("Ist dein Billbee-Key schon da?"));
    EXPECT_EQ(shown[0].body,
              QStringLiteral("Dann trag ihn in Stapelmaus ein, danach kannst du loslegen."));
    // Shown once: nothing is pending any more.
    EXPECT_FALSE(KeyReminder::pending(s.settings()));
    now = now.addDays(1);
    d.check();
    EXPECT_EQ(received(0).size(), 1);

    // A click on it is reported under its identifier (the application opens its window).
    QStringList clicks;
    QObject::connect(&notifications, &DesktopNotifications::clicked,
                     [&](const QString& identifier) { clicks.append(identifier); });
    server.click(shown[0].id);
    ASSERT_TRUE(spinUntil([&] { return !clicks.isEmpty(); }));
    EXPECT_EQ(clicks, QStringList{KeyReminder::identifier});
}

TEST_F(KeyReminderTest, AMorningSpentClosedBringsItAtTheNextStart) {
    {
        Store& s = make();
        KeyReminder::set(s.settings(), true, QDateTime(QDate(2026, 6, 9), QTime(17, 0)));
    }
    // The application starts again the next afternoon.
    now = QDateTime(QDate(2026, 6, 10), QTime(14, 0));
    Store& s = make();
    deliver(s);
    ASSERT_EQ(received(1).size(), 1);
    EXPECT_FALSE(KeyReminder::pending(s.settings()));
}

TEST_F(KeyReminderTest, APassedConnectionTestRemovesIt) {
    // The settings window tests the connection through the same store operation as the
    // wizard; the delivery hears of it from the store.
    Store& s = make();
    deliver(s);
    KeyReminder::set(s.settings(), true, now);
    fake.enqueue("GET", "/shipment/shippingproviders", fake::Reply::empty(401));
    EXPECT_FALSE(run(s.saveAndTest(goodCredentials())).first);
    EXPECT_TRUE(KeyReminder::pending(s.settings())); // a failed test keeps it
    serve({});
    ASSERT_TRUE(run(s.saveAndTest(goodCredentials())).first);
    EXPECT_FALSE(KeyReminder::pending(s.settings()));
    now = now.addDays(1);
    delivery->check();
    EXPECT_TRUE(received(0).isEmpty());
}

TEST_F(KeyReminderTest, ACopyThatIsNotInstalledKeepsAndShowsNothing) {
    Installation::forceInstalled(false);
    Store& s = make();
    deliver(s);
    KeyReminder::set(s.settings(), true, now);
    EXPECT_FALSE(KeyReminder::pending(s.settings()));
    // One kept by an installed run is not shown by this one either.
    s.settings().setText(SettingsKeys::keyReminderAt, QStringLiteral("2026-06-01T07:00:00Z"));
    delivery->check();
    EXPECT_TRUE(received(0).isEmpty());
}
