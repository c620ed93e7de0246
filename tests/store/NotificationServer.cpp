/*
 * Answers notification calls over D-Bus inside the test process and keeps each `Notify` call for a
 * test to inspect. `start()` exports the slots and then claims the bus name; from then on calls
 * arrive through the Qt event loop, so the test must keep it running. `click()` sends the reply
 * direction, a signal to the listening clients.
 */
#include "NotificationServer.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>

namespace {

const QString name = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

NotificationServer::NotificationServer()
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                         QStringLiteral("notification-test-server"))) {
}

NotificationServer::~NotificationServer() {
    // Giving up the name lets the next program queued for it take over.
    bus_.unregisterObject(path);
    bus_.unregisterService(name);
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-test-server"));
}

bool NotificationServer::start() {
    if (!bus_.isConnected()) return false;
    // The object is exported before the name is claimed, so a client that finds the name owned
    // also finds the slots.
    if (!bus_.registerObject(path, this, QDBusConnection::ExportAllSlots)) return false;
    QDBusConnectionInterface* bus = bus_.interface();
    bus->registerService(name, QDBusConnectionInterface::QueueService,
                         QDBusConnectionInterface::DontAllowReplacement);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        // Queuing may succeed without ownership, so the loop compares the owner with this
        // connection's unique name for up to 60 seconds.
        if (bus->serviceOwner(name).value() == bus_.baseService()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return false;
}

void NotificationServer::click(uint id, const QString& action) {
    QDBusMessage signal = QDBusMessage::createSignal(path, name, QStringLiteral("ActionInvoked"));
    signal << id << action;
    bus_.send(signal);
}

uint NotificationServer::Notify(const QString& appName, uint replacesId, const QString&,
                                const QString& summary, const QString& body,
                                const QStringList& actions, const QVariantMap& hints, int) {
    // Ids start at 1 because 0 means "replaces nothing": two new notifications get 1 and 2, and
    // replacing 1 returns 1 again.
    const uint id = replacesId != 0 ? replacesId : nextId_++;
    received.append({appName, replacesId, summary, body, actions, hints, id});
    return id;
}

QStringList NotificationServer::GetCapabilities() {
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("actions")};
    if (readsMarkup) capabilities.append(QStringLiteral("body-markup"));
    return capabilities;
}

void NotificationServer::CloseNotification(uint) {
}

QString NotificationServer::GetServerInformation(QString& vendor, QString& version,
                                                 QString& specVersion) {
    // Qt sends the return value first, then the reference parameters in order.
    vendor = QStringLiteral("Stapelmaus tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("test-notifications");
}
