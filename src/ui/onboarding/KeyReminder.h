#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class DesktopNotifications;
class QTimer;
class Settings;
class Store;

// The one-time morning reminder of the waiting seller: "Ist dein Billbee-Key schon da?" at
// the next 9:00 local time. Desktop notifications cannot be scheduled, so the reminder is
// kept in the settings (moment, title, text) and KeyReminderDelivery, which lives as long as
// the application, hands it to the desktop session's systemd user manager as a timer (shown
// then whether the application runs or not) or, where there is none, shows it itself when
// the moment has come, or at the next start when the application was closed then. Only an
// installed copy keeps or shows reminders.
namespace KeyReminder {

// The notification's identifier; a click on it opens the main window.
inline const QString identifier = QStringLiteral("billbee-key");
inline const QString title = QStringLiteral("Ist dein Billbee-Key schon da?");
inline const QString body =
    QStringLiteral("Dann trag ihn in Stapelmaus ein, danach kannst du loslegen.");

// The next 9:00 local time after `now` (9:00 itself counts as passed): the same day before
// 9 o'clock, else the next day. In local time, so a day that changes to or from summer time
// still gets its reminder at 9:00 on the clock.
QDateTime nextMoment(const QDateTime& now);

struct Pending {
    QDateTime at;
    QString title;
    QString body;
};

// The pending reminder; none when the settings hold no readable moment.
std::optional<Pending> pending(const Settings& settings);

// Removes the pending reminder (one already shown stays on screen) and, when `on`, keeps a
// new one for nextMoment(now). Does nothing in a copy that does not run installed.
void set(Settings& settings, bool on, const QDateTime& now = QDateTime::currentDateTime());

// Removes the pending reminder, if any.
void cancel(Settings& settings);

} // namespace KeyReminder

// Shows the pending key reminder when its moment has come: made once at launch. Looks
// again whenever the reminder changes and at least once a minute, so a machine that slept
// through 9 o'clock shows it when it wakes. A reminder is shown once and then removed; a
// connection that passes its test (in the wizard or the settings window) removes it too.
// Each pending reminder is also handed to the user's systemd as a timer, and the timer is
// stopped when the reminder goes; one the timer carries is not shown a second time here.
class KeyReminderDelivery : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    KeyReminderDelivery(Store& store, DesktopNotifications& notifications, Clock now = {},
                        QObject* parent = nullptr);

    // Shows the reminder when it is due (installed copies only), then waits for the next look.
    void check();

    // The longest wait between two looks.
    static constexpr int longestWaitMs = 60 * 1000;

private:
    // Waits until `at`, but no longer than longestWaitMs.
    void arm(const QDateTime& at);
    // Brings the user timer in line with the pending reminder, one change at a time.
    void followTimer();
    QCoro::Task<void> followTimerTask();

    QPointer<Store> store_;
    QPointer<DesktopNotifications> notifications_;
    Clock now_;
    QTimer* timer_;
    bool following_ = false;
    bool followAgain_ = false;
};
