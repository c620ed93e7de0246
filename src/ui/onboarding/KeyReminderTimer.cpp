#include "ui/onboarding/KeyReminderTimer.h"

#include "printing/Printing.h"

#include <QStandardPaths>

namespace KeyReminderTimer {

namespace {

// A text as a GVariant string literal for gdbus; the reminder's own texts hold no quote or
// backslash, other texts have them escaped.
QString variantString(QString text) {
    text.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + text + u'\'';
}

// The tool and its arguments that show the notification, by absolute path: the user manager
// runs it with its own search path.
QStringList showCommand(const QString& title, const QString& body) {
    const QString notifySend = QStandardPaths::findExecutable(QStringLiteral("notify-send"));
    if (!notifySend.isEmpty())
        return {notifySend, QStringLiteral("--app-name=Stapelmaus"), QStringLiteral("--"), title,
                body};
    QString gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
    if (gdbus.isEmpty()) gdbus = QStringLiteral("/usr/bin/gdbus");
    return {gdbus,
            QStringLiteral("call"),
            QStringLiteral("--session"),
            QStringLiteral("--dest=org.freedesktop.Notifications"),
            QStringLiteral("--object-path=/org/freedesktop/Notifications"),
            QStringLiteral("--method=org.freedesktop.Notifications.Notify"),
            QStringLiteral("Stapelmaus"),
            QStringLiteral("0"),
            QStringLiteral("''"),
            variantString(title),
            variantString(body),
            QStringLiteral("[]"),
            QStringLiteral("{}"),
            QStringLiteral("-1")};
}

QCoro::Task<void> stop() {
    const QStringList arguments{QString::fromLatin1("--user"), QString::fromLatin1("stop"),
                                unit + QString::fromLatin1(".timer")};
    co_await Printing::runAsync(QString::fromLatin1("systemctl"), arguments);
}

} // namespace

QStringList scheduleArguments(const QDateTime& at, const QString& title, const QString& body) {
    return QStringList{QStringLiteral("--user"),
                       QStringLiteral("--unit=") + unit,
                       QStringLiteral("--collect"),
                       QStringLiteral("--on-calendar=") +
                           at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                       QStringLiteral("--timer-property=AccuracySec=1s"),
                       QStringLiteral("--")} +
           showCommand(title, body);
}

QCoro::Task<bool> schedule(QDateTime at, QString title, QString body) {
    // A timer of that name would make systemd-run refuse the new one.
    co_await stop();
    const QStringList arguments = scheduleArguments(at, title, body);
    const Printing::ToolResult result =
        co_await Printing::runAsync(QString::fromLatin1("systemd-run"), arguments);
    co_return result.status == 0;
}

QCoro::Task<void> cancel() {
    co_await stop();
}

} // namespace KeyReminderTimer
