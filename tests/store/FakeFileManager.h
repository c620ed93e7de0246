#pragma once

#include <QDBusConnection>
#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

// A file manager on the private session bus, under a name of this test program, on a
// connection of its own: it records what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit FakeFileManager(QString service)
        : m_service(std::move(service))
        , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_service)) {
        m_bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this,
                             QDBusConnection::ExportAllSlots);
        registered = m_bus.registerService(m_service);
    }
    ~FakeFileManager() override {
        m_bus.unregisterService(m_service);
        QDBusConnection::disconnectFromBus(m_service);
    }

    bool registered = false;
    QList<QStringList> shown;

public slots:
    void ShowItems(const QStringList& uris, const QString& /*startupId*/) { shown.append(uris); }

private:
    QString m_service;
    QDBusConnection m_bus;
};

// Takes the desktop's requests to open URLs of these schemes (files, by default) for as long
// as it lives, instead of the file manager or the browser.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    explicit OpenedUrls(QStringList schemes = {QStringLiteral("file")})
        : m_schemes(std::move(schemes)) {
        for (const QString& scheme : std::as_const(m_schemes))
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedUrls() override {
        for (const QString& scheme : std::as_const(m_schemes))
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }

private:
    QStringList m_schemes;
};
