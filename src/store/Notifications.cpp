/*
 * Raises desktop notifications over D-Bus and translates between the caller's identifiers and the
 * numeric ids the server hands out. post() starts the coroutine send(), which learns whether the
 * server reads markup, calls Notify and stores the returned id in serverIds_. The server's signals
 * search that hash in reverse: a click becomes clicked() with the identifier, a closing removes
 * the entry. The new-order alert on top builds its text from the orders and posts only when the
 * installation check agrees.
 */
#include "store/Notifications.h"

#include "client/Alive.h"

#include <QCoreApplication>
#include <QCoroDBusPendingReply>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

namespace {

// Empty means that the real check in runsInstalled() decides; a set value wins over it.
std::optional<bool> forcedInstalled;

const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
// Sent as the action's key in Notify and compared in onActionInvoked(), so both sides must use the
// same text. Servers invoke this key when the notification itself is clicked.
const QString defaultAction = QStringLiteral("default");

} // namespace

namespace Installation {

bool runsInstalled() {
    if (forcedInstalled) return *forcedInstalled;
    // applicationDirPath() needs the application object; before there is one, the answer is no.
    if (!QCoreApplication::instance()) return false;
    const QDir bin(QCoreApplication::applicationDirPath());
    if (bin.dirName() != u"bin") return false;
    // For an executable in /usr/bin the joined path is
    // /usr/bin/../share/applications//stapelmaus.desktop, which cleanPath() shortens to
    // /usr/share/applications/stapelmaus.desktop.
    return QFileInfo::exists(QDir::cleanPath(
        bin.filePath(QStringLiteral("../share/applications/")) + u'/' + desktopFileName));
}

void forceInstalled(std::optional<bool> installed) {
    forcedInstalled = installed;
}

} // namespace Installation

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus)) {
    // The slots are found at run time by their signature text. Renaming one or changing its
    // parameters still compiles, but the signal no longer arrives.
    bus_.connect(service, path, interfaceName, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint, QString)));
    bus_.connect(service, path, interfaceName, QStringLiteral("NotificationClosed"), this,
                 SLOT(onClosed(uint, uint)));
}

DesktopNotifications& DesktopNotifications::shared() {
    static auto* instance = new DesktopNotifications(QDBusConnection::sessionBus());
    return *instance;
}

void DesktopNotifications::post(DesktopNotification notification) {
    // The returned task is dropped on purpose of the design: the coroutine has already run up to
    // its first co_await and goes on by itself when the reply comes.
    send(std::move(notification));
}

// Taken by value, so that the notification lives in the coroutine's frame across both waits, long
// after post() has returned.
QCoro::Task<void> DesktopNotifications::send(DesktopNotification notification) {
    try {
        if (!bus_.isConnected()) co_return;
        const Alive alive(this);
        if (!readsMarkup_) {
            // Servers that read markup in the body need its special characters escaped;
            // the others show the body as it is.
            const QDBusMessage ask = QDBusMessage::createMethodCall(
                service, path, interfaceName, QStringLiteral("GetCapabilities"));
            QDBusPendingReply<QStringList> asking = bus_.asyncCall(ask);
            const QDBusPendingReply<QStringList> capabilities = co_await asking;
            // The object may have been deleted during the wait, so this test must come before any
            // member is touched; the same holds after the second wait.
            if (!alive) co_return;
            // An invalid reply leaves the answer open: this body goes out unescaped and the next
            // notification asks again.
            if (capabilities.isValid())
                readsMarkup_ = capabilities.value().contains(QStringLiteral("body-markup"));
        }
        const QString body =
            readsMarkup_.value_or(false) ? notification.body.toHtmlEscaped() : notification.body;
        const QString desktopEntry = Installation::desktopFileName.chopped(8); // ".desktop"
        QDBusMessage call =
            QDBusMessage::createMethodCall(service, path, interfaceName, QStringLiteral("Notify"));
        const QVariantMap hints{{QStringLiteral("desktop-entry"), desktopEntry},
                                {QStringLiteral("category"), QStringLiteral("im.received")}};
        // The stored id makes the server replace that notification; 0 asks for a new one. The
        // action list alternates key and label, and -1 leaves the display time to the server.
        call << QStringLiteral("Stapelmaus") << serverIds_.value(notification.identifier, 0u)
             << desktopEntry << notification.title << body
             << QStringList{defaultAction, QStringLiteral("Anzeigen")} << hints << qint32(-1);
        QDBusPendingReply<uint> pending = bus_.asyncCall(call);
        const QDBusPendingReply<uint> reply = co_await pending;
        if (!alive) co_return;
        const uint id = reply.isValid() ? reply.value() : 0u;
        // A failed call keeps the id stored earlier, while posted() still reports the 0.
        if (id != 0) serverIds_.insert(notification.identifier, id);
        emit posted(notification.identifier, id);
    } catch (...) {
        // Nobody waits for a notification; a failure is not reported.
    }
}

void DesktopNotifications::onActionInvoked(uint serverId, const QString& action) {
    if (action != defaultAction) return;
    for (auto it = serverIds_.cbegin(); it != serverIds_.cend(); ++it) {
        if (it.value() == serverId) {
            emit clicked(it.key());
            return;
        }
    }
}

void DesktopNotifications::onClosed(uint serverId, uint) {
    // Once the id is forgotten, the next notification under the same identifier sends 0 and opens
    // a new one.
    for (auto it = serverIds_.begin(); it != serverIds_.end(); ++it) {
        if (it.value() == serverId) {
            serverIds_.erase(it);
            return;
        }
    }
}

namespace NewOrderAlert {

DesktopNotification notification(const QList<Order>& orders) {
    DesktopNotification n;
    n.identifier = QStringLiteral("new-orders");
    // One order is named with its number and shop, three give "3 neue Bestellungen eingegangen".
    // An empty list would be worded as 0 orders; post() below stops it first.
    if (orders.size() == 1) {
        n.title = QStringLiteral("Neue Bestellung eingegangen");
        n.body = orders.first().number + QStringLiteral(" bei ") + orders.first().shop +
                 QStringLiteral(" wartet aufs Packen.");
    } else {
        n.title = QString::number(orders.size()) + QStringLiteral(" neue Bestellungen eingegangen");
        n.body = QStringLiteral("Sie warten in Stapelmaus aufs Packen.");
    }
    return n;
}

void post(const QList<Order>& orders, DesktopNotifications& notifications) {
    if (orders.isEmpty() || !Installation::runsInstalled()) return;
    notifications.post(notification(orders));
}

} // namespace NewOrderAlert
