#pragma once

#include "model/Order.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// Whether the application runs as installed: its executable in <prefix>/bin with its desktop
// file in <prefix>/share/applications. Notifications are only raised then, so a build run
// from its folder (or a test) never talks to the user's notification server.
namespace Installation {

// The desktop file's name; its base name is the desktop entry that notifications name.
inline const QString desktopFileName = QStringLiteral("stapelmaus.desktop");

bool runsInstalled();
// Tests decide the answer; nothing gives the real check back.
void forceInstalled(std::optional<bool> installed);

} // namespace Installation

// One notification to show at once.
struct DesktopNotification {
    // Our own name of the notification: a later one with the same identifier replaces it.
    QString identifier;
    // Plain text.
    QString title;
    // Plain text; escaped for servers that read markup in the body (capability
    // "body-markup").
    QString body;
};

// The session's notification server (org.freedesktop.Notifications over D-Bus): shows
// notifications and reports the clicks on them. Lives on the main thread; every call is
// asynchronous, and a server that is missing or refuses is simply not reported.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");

    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(),
                                  QObject* parent = nullptr);

    // The object over the session bus, made on first use.
    static DesktopNotifications& shared();

    // Shows the notification, in place of the one shown earlier under its identifier.
    void post(DesktopNotification notification);

signals:
    // The notification with this identifier was clicked.
    void clicked(const QString& identifier);
    // A Notify call was answered (the server's id, 0 when it failed); for tests.
    void posted(const QString& identifier, uint serverId);

private slots:
    void onActionInvoked(uint serverId, const QString& action);
    void onClosed(uint serverId, uint reason);

private:
    QCoro::Task<void> send(DesktopNotification notification);

    QDBusConnection bus_;
    QHash<QString, uint> serverIds_;
    // Whether the server reads markup in the body; asked once it answers.
    std::optional<bool> readsMarkup_;
};

// The new-order notification ("new-orders").
namespace NewOrderAlert {

// Title and body for these orders (at least one, in the order of the loaded list).
DesktopNotification notification(const QList<Order>& orders);
// Shows it when the application runs as installed; nothing otherwise.
void post(const QList<Order>& orders, DesktopNotifications& notifications);

} // namespace NewOrderAlert
