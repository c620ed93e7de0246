// The morning reminder: kept in the settings, shown once by the application's delivery on the
// private session bus's notification server, removed by the switch or a passed connection;
// handed to the user's systemd where there is one (stand-ins on PATH record what is asked).
#include "ui/onboarding/KeyReminder.h"

#include "WizardFixture.h"
#include "settings/SettingsKeys.h"
#include "store/NotificationServer.h"
#include "ui/onboarding/KeyReminderTimer.h"

#include <QFile>
#include <QTemporaryDir>

using namespace wf;

namespace {

class KeyReminderTest : public WorkflowTest {
protected:
    void SetUp() override {
        path = qgetenv("PATH");
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            << "run inside dbus-run-session";
        ASSERT_TRUE(server.start());
        Installation::forceInstalled(true);
        // Stand-ins for the user manager's tools: they note their arguments and answer with
        // the status in the file "status" (none: there is no user manager).
        ASSERT_TRUE(tools.isValid());
        for (const char* name : {"systemd-run", "systemctl"}) {
            QFile script(tools.filePath(QString::fromUtf8(name)));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\n"
                         "{ printf '%s\\037' \"$(basename \"$0\")\" \"$@\"; echo; } >> \"" +
                         tools.filePath(QStringLiteral("calls")).toUtf8() +
                         "\"\n"
                         "exit $(cat \"" +
                         tools.filePath(QStringLiteral("status")).toUtf8() +
                         "\" 2>/dev/null || echo 1)\n");
            script.close();
            script.setPermissions(script.permissions() | QFile::ExeOwner);
        }
        qputenv("PATH", tools.path().toUtf8() + ':' + path);
    }

    void TearDown() override { qputenv("PATH", path); }

    void haveUserManager() {
        QFile status(tools.filePath(QStringLiteral("status")));
        ASSERT_TRUE(status.open(QIODevice::WriteOnly));
        status.write("0\n");
    }

    // The stand-ins' calls so far, each as its tool's name and arguments.
    QList<QStringList> calls() const {
        QFile file(tools.filePath(QStringLiteral("calls")));
        QList<QStringList> list;
        if (!file.open(QIODevice::ReadOnly)) return list;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) list << QString::fromUtf8(line).split(u'\x1f', Qt::SkipEmptyParts);
        return list;
    }
    bool stopped() const {
        const QList<QStringList> all = calls();
        return !all.isEmpty() && all.last() == (QStringList{"systemctl", "--user", "stop",
                                                            "stapelmaus-key-reminder.timer"});
    }

    // The delivery of the application, on a clock the test sets.
    KeyReminderDelivery& deliver(Store& s) {
        delivery = std::make_unique<KeyReminderDelivery>(s, notifications, [this] { return now; });
        return *delivery;
    }

    // What reached the server once `expected` have arrived (or a short wait has passed).
    QList<NotificationServer::Received> received(qsizetype expected) {
        if (expected > 0) spinUntil([&] { return server.received.size() >= expected; }, 60000);
        spinFor(150);
        return server.received;
    }

    QDateTime now = QDateTime(QDate(2026, 6, 10), QTime(8, 30));
    QTemporaryDir tools;
    QByteArray path;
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

TEST_F(KeyReminderTest, AUserManagerCarriesItAcrossQuittingAndStopsItWhenSwitchedOff) {
    haveUserManager();
    Store& s = make();
    KeyReminderDelivery& d = deliver(s);
    KeyReminder::set(s.settings(), true, now);
    ASSERT_TRUE(
        spinUntil([&] { return !s.settings().get(SettingsKeys::keyReminderTimerAt).isEmpty(); }));
    const QList<QStringList> asked = calls();
    ASSERT_GE(asked.size(), 2);
    // An old timer of the name is stopped first, then the new one scheduled for 9:00.
    EXPECT_EQ(asked[asked.size() - 2],
              (QStringList{"systemctl", "--user", "stop", "stapelmaus-key-reminder.timer"}));
    const QStringList run = asked.last();
    EXPECT_EQ(run.first(), QStringLiteral("systemd-run"));
    EXPECT_TRUE(run.contains(QStringLiteral("--user")));
    EXPECT_TRUE(run.contains(QStringLiteral("--unit=stapelmaus-key-reminder")));
    EXPECT_TRUE(run.contains(QStringLiteral("--on-calendar=2026-06-10 09:00:00")));
    // The title and the text are arguments of their own, never a line for a shell.
    const auto hasArgument = [&](const QString& text) {
        return std::any_of(run.cbegin(), run.cend(), [&](const QString& argument) {
            return argument == text || argument == u'\'' + text + u'\'';
        });
    };
    EXPECT_TRUE(hasArgument(KeyReminder::title)) << run.join(u' ').toStdString();
    EXPECT_TRUE(hasArgument(KeyReminder::body));
    EXPECT_EQ(run.filter(QStringLiteral("sh")).filter(QStringLiteral("-c")), QStringList());

    // At nine the timer shows it; the application does not show it a second time.
    now = QDateTime(QDate(2026, 6, 10), QTime(9, 0, 5));
    d.check();
    EXPECT_TRUE(received(0).isEmpty());
    EXPECT_FALSE(KeyReminder::pending(s.settings()));
    ASSERT_TRUE(spinUntil(
        [&] { return s.settings().get(SettingsKeys::keyReminderTimerAt).isEmpty() && stopped(); }));

    // Switched on and off again: the timer is stopped.
    KeyReminder::set(s.settings(), true, now);
    ASSERT_TRUE(
        spinUntil([&] { return !s.settings().get(SettingsKeys::keyReminderTimerAt).isEmpty(); }));
    EXPECT_TRUE(calls().last().contains(QStringLiteral("--on-calendar=2026-06-11 09:00:00")));
    KeyReminder::set(s.settings(), false, now);
    ASSERT_TRUE(spinUntil(
        [&] { return s.settings().get(SettingsKeys::keyReminderTimerAt).isEmpty() && stopped(); }));
}

TEST_F(KeyReminderTest, WithoutAUserManagerTheApplicationShowsItItself) {
    Store& s = make();
    KeyReminderDelivery& d = deliver(s);
    KeyReminder::set(s.settings(), true, now);
    ASSERT_TRUE(spinUntil([&] {
        const QList<QStringList> asked = calls();
        return !asked.isEmpty() && asked.last().first() == u"systemd-run";
    }));
    spinFor(150);
    EXPECT_TRUE(s.settings().get(SettingsKeys::keyReminderTimerAt).isEmpty());
    now = QDateTime(QDate(2026, 6, 10), QTime(9, 0, 5));
    d.check();
    EXPECT_EQ(received(1).size(), 1);
}
