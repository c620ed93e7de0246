#include "ui/onboarding/KeyReminder.h"

#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Notifications.h"
#include "store/Store.h"

#include <QTimer>

namespace KeyReminder {

QDateTime nextMoment(const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    const QDateTime today(local.date(), QTime(9, 0));
    if (today > local) return today;
    return QDateTime(local.date().addDays(1), QTime(9, 0));
}

std::optional<Pending> pending(const Settings& settings) {
    const QDateTime at =
        QDateTime::fromString(settings.get(SettingsKeys::keyReminderAt), Qt::ISODate);
    if (!at.isValid()) return std::nullopt;
    const QString shownTitle = settings.get(SettingsKeys::keyReminderTitle);
    const QString shownBody = settings.get(SettingsKeys::keyReminderBody);
    return Pending{at, shownTitle.isEmpty() ? title : shownTitle,
                   shownBody.isEmpty() ? body : shownBody};
}

void cancel(Settings& settings) {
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
    connect(&store.settings(), &Settings::changed, this, [this](const QString& key) {
        if (key == SettingsKeys::keyReminderAt) check();
    });
    connect(&store, &Store::connectionPassed, this, [this] {
        if (store_) KeyReminder::cancel(store_->settings());
    });
    check();
}

void KeyReminderDelivery::check() {
    if (!store_ || !Installation::runsInstalled()) return;
    Settings& settings = store_->settings();
    const std::optional<KeyReminder::Pending> reminder = KeyReminder::pending(settings);
    if (!reminder) {
        timer_->stop();
        return;
    }
    if (reminder->at > now_()) {
        arm(reminder->at);
        return;
    }
    timer_->stop();
    // Removed before it is shown, so that the removal cannot show it a second time.
    KeyReminder::cancel(settings);
    if (notifications_)
        notifications_->post({KeyReminder::identifier, reminder->title, reminder->body});
}

void KeyReminderDelivery::arm(const QDateTime& at) {
    const qint64 wait = now_().msecsTo(at);
    timer_->start(int(std::clamp<qint64>(wait, 0, longestWaitMs)));
}
