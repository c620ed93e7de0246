/*
 * Keeps one reminder in the settings and posts it as a notification once its moment has come.
 * KeyReminder writes and reads the stored keys; the delivery listens for changes of the moment,
 * checks whether it is due and otherwise arms its own timer. Beside that, followTimerTask() keeps
 * KeyReminderTimer in step with the stored moment and notes in keyReminderTimerAt which moment it
 * holds, so that check() does not post the same reminder again.
 */
#include "ui/onboarding/KeyReminder.h"

#include "client/Alive.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Notifications.h"
#include "store/Store.h"
#include "ui/onboarding/KeyReminderTimer.h"

#include <QTimer>

namespace KeyReminder {

QDateTime nextMoment(const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    const QDateTime today(local.date(), QTime(9, 0));
    // Strictly later: at 8:59 the answer is today at 9:00, at 9:00 sharp it is tomorrow. Adding a
    // calendar day instead of 24 hours keeps 9:00 on the clock when daylight saving time changes.
    if (today > local) return today;
    return QDateTime(local.date().addDays(1), QTime(9, 0));
}

std::optional<Pending> pending(const Settings& settings) {
    const QDateTime at =
        QDateTime::fromString(settings.get(SettingsKeys::keyReminderAt), Qt::ISODate);
    // The moment alone decides whether a reminder exists; a missing title or text is replaced by
    // the default.
    if (!at.isValid()) return std::nullopt;
    const QString shownTitle = settings.get(SettingsKeys::keyReminderTitle);
    const QString shownBody = settings.get(SettingsKeys::keyReminderBody);
    return Pending{at, shownTitle.isEmpty() ? title : shownTitle,
                   shownBody.isEmpty() ? body : shownBody};
}

void cancel(Settings& settings) {
    // The moment is removed first: from then on pending() finds nothing, even while the title and
    // text are still stored.
    for (const QString& key :
         {SettingsKeys::keyReminderAt.name, SettingsKeys::keyReminderTitle.name,
          SettingsKeys::keyReminderBody.name}) {
        if (settings.contains(key)) settings.remove(key);
    }
}

void set(Settings& settings, bool on, const QDateTime& now) {
    if (!Installation::runsInstalled()) return;
    cancel(settings);
    if (!on) return;
    // The moment goes last: the delivery reads the reminder when the moment changes.
    settings.set(SettingsKeys::keyReminderTitle, title);
    settings.set(SettingsKeys::keyReminderBody, body);
    settings.set(SettingsKeys::keyReminderAt, nextMoment(now).toUTC().toString(Qt::ISODate));
}

} // namespace KeyReminder

KeyReminderDelivery::KeyReminderDelivery(Store& store, DesktopNotifications& notifications,
                                         Clock now, QObject* parent)
    : QObject(parent)
    , store_(&store)
    , notifications_(&notifications)
    , now_(now ? std::move(now) : Clock([] { return QDateTime::currentDateTime(); }))
    , timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &KeyReminderDelivery::check);
    // followTimer() writes keyReminderTimerAt, which this filter ignores, so its own writes do not
    // call it again.
    connect(&store.settings(), &Settings::changed, this, [this](const QString& key) {
        if (key != SettingsKeys::keyReminderAt) return;
        check();
        followTimer();
    });
    connect(&store, &Store::connectionPassed, this, [this] {
        if (store_) KeyReminder::cancel(store_->settings());
    });
    // The connections report later changes only. This check posts a reminder that fell due while
    // the application was not running, or arms the timer for one still ahead.
    check();
    followTimer();
}

void KeyReminderDelivery::check() {
    if (!store_ || !Installation::runsInstalled()) return;
    Settings& settings = store_->settings();
    const std::optional<KeyReminder::Pending> reminder = KeyReminder::pending(settings);
    if (!reminder) {
        timer_->stop();
        return;
    }
    // Also reached when the timer fired early because arm() had shortened the wait; the rest is
    // then armed anew.
    if (reminder->at > now_()) {
        arm(reminder->at);
        return;
    }
    timer_->stop();
    // The user timer showed it (or shows it now): removed without a second one.
    const bool carried = settings.get(SettingsKeys::keyReminderTimerAt) ==
                         reminder->at.toUTC().toString(Qt::ISODate);
    // Removed before it is shown, so that the removal cannot show it a second time.
    KeyReminder::cancel(settings);
    // The reminder is a copy and `carried` was read before cancel(). Both must be: removing the
    // moment can run followTimer(), which drops keyReminderTimerAt.
    if (notifications_ && !carried)
        notifications_->post({KeyReminder::identifier, reminder->title, reminder->body});
}

void KeyReminderDelivery::arm(const QDateTime& at) {
    const qint64 wait = now_().msecsTo(at);
    // An overdue moment waits 0 ms. One further off than longestWaitMs wakes check() early, which
    // arms again.
    timer_->start(int(std::clamp<qint64>(wait, 0, longestWaitMs)));
}

void KeyReminderDelivery::followTimer() {
    if (!store_ || !Installation::runsInstalled()) return;
    // One task runs at a time. A call during its wait only leaves a note, and the running loop
    // then makes another round with the settings as they are by then.
    if (following_) {
        followAgain_ = true;
        return;
    }
    // Set before the call, because the task runs at once up to its first wait.
    following_ = true;
    followTimerTask();
}

QCoro::Task<void> KeyReminderDelivery::followTimerTask() {
    const Alive alive(this);
    try {
        do {
            followAgain_ = false;
            if (!store_) break;
            Settings& settings = store_->settings();
            const std::optional<KeyReminder::Pending> reminder = KeyReminder::pending(settings);
            // An empty string means that no timer is wanted, either because there is no reminder
            // or because it is already due.
            const QString wanted = reminder && reminder->at > now_()
                                       ? reminder->at.toUTC().toString(Qt::ISODate)
                                       : QString();
            const QString held = settings.get(SettingsKeys::keyReminderTimerAt);
            // In a do-while loop `continue` goes to the test of followAgain_, so the task ends
            // here unless another round was asked for.
            if (wanted == held) continue;
            // Forgotten before the timer goes: a reminder never counts as carried by a timer
            // that may be gone.
            if (settings.contains(SettingsKeys::keyReminderTimerAt.name))
                settings.remove(SettingsKeys::keyReminderTimerAt.name);
            bool scheduled = false;
            if (wanted.isEmpty())
                co_await KeyReminderTimer::cancel();
            else
                scheduled = co_await KeyReminderTimer::schedule(reminder->at, KeyReminder::title,
                                                                KeyReminder::body);
            // The object or the store may have gone during the wait, so this comes before any
            // member is used.
            if (!alive || !store_) co_return;
            // Noted only when scheduling succeeded. If the reminder changed during the wait,
            // followAgain_ starts another round, which finds this note out of date and replaces
            // the timer.
            if (scheduled) store_->settings().set(SettingsKeys::keyReminderTimerAt, wanted);
        } while (followAgain_);
    } catch (...) {
        // Without a timer the application's own reminder remains.
    }
    // Reached after an exception too, so the next change of the moment can try again.
    if (alive) following_ = false;
}
