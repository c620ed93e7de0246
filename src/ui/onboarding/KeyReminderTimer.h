#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QStringList>

// The key reminder handed to the desktop session's systemd user manager: a transient user
// timer that shows the notification at its moment whether Stapelmaus runs then or not.
// Where there is no user manager (or no systemd) scheduling fails and the application's own
// reminder is all there is.
namespace KeyReminderTimer {

// The name of the transient units ("….timer", "….service").
inline const QString unit = QStringLiteral("stapelmaus-key-reminder");

// The arguments of "systemd-run" that schedule the notification for `at` (local time of
// the machine): a timer that runs, once, a tool that shows it (notify-send, else gdbus).
QStringList scheduleArguments(const QDateTime& at, const QString& title, const QString& body);

// Schedules it, replacing one scheduled before; true when the user manager took it.
QCoro::Task<bool> schedule(QDateTime at, QString title, QString body);
// Stops the timer, if one is scheduled.
QCoro::Task<void> cancel();

} // namespace KeyReminderTimer
