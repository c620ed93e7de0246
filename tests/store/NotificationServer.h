#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A stand-in for the desktop's notification server: owns org.freedesktop.Notifications on
// the private session bus of the test run, over a connection of its own, and records every
// notification it is sent. Another test program holding the name makes it wait in line.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Received {
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        uint id = 0;
    };

    NotificationServer();
    ~NotificationServer() override;

    // Owns the name (waits for it when another program holds it); false when it could not.
    bool start();
    // Sends ActionInvoked as a click on the notification would.
    void click(uint id, const QString& action = QStringLiteral("default"));

    QList<Received> received;
    // Whether GetCapabilities names "body-markup".
    bool readsMarkup = true;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout);
    QStringList GetCapabilities();
    void CloseNotification(uint id);
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

private:
    QDBusConnection bus_;
    uint nextId_ = 1;
};
