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
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                          QStringLiteral("notification-test-server"))) {
}

NotificationServer::~NotificationServer() {
    m_bus.unregisterObject(path);
    m_bus.unregisterService(name);
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-test-server"));
}

bool NotificationServer::start() {
    if (!m_bus.isConnected()) return false;
    if (!m_bus.registerObject(path, this, QDBusConnection::ExportAllSlots)) return false;
    QDBusConnectionInterface* bus = m_bus.interface();
    bus->registerService(name, QDBusConnectionInterface::QueueService,
                         QDBusConnectionInterface::DontAllowReplacement);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        if (bus->serviceOwner(name).value() == m_bus.baseService()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return false;
}

void NotificationServer::click(uint id, const QString& action) {
    QDBusMessage signal = QDBusMessage::createSignal(path, name, QStringLiteral("ActionInvoked"));
    signal << id << action;
    m_bus.send(signal);
}

uint NotificationServer::Notify(const QString& appName, uint replacesId, const QString&,
                                const QString& summary, const QString& body,
                                const QStringList& actions, const QVariantMap& hints, int) {
    const uint id = replacesId != 0 ? replacesId : m_nextId++;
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
    vendor = QStringLiteral("Stapelmaus tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("test-notifications");
}
