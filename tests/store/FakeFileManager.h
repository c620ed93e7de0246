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
        : service_(std::move(service))
        , bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, service_)) {
        bus_.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this,
                            QDBusConnection::ExportAllSlots);
        registered = bus_.registerService(service_);
    }
    ~FakeFileManager() override {
        bus_.unregisterService(service_);
        QDBusConnection::disconnectFromBus(service_);
    }

    bool registered = false;
    QList<QStringList> shown;

public slots:
    void ShowItems(const QStringList& uris, const QString& /*startupId*/) { shown.append(uris); }

private:
    QString service_;
    QDBusConnection bus_;
};

// Takes the desktop's requests to open URLs of these schemes (files, by default) for as long
// as it lives, instead of the file manager or the browser.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    explicit OpenedUrls(QStringList schemes = {QStringLiteral("file")})
        : schemes_(std::move(schemes)) {
        for (const QString& scheme : std::as_const(schemes_))
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedUrls() override {
        for (const QString& scheme : std::as_const(schemes_))
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }

private:
    QStringList schemes_;
};
