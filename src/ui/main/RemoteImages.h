#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// The one loader of article pictures that the queue cards, the article rows and the pack-list
// page share: each address is fetched once (http and https only, without cookies or service
// credentials, at most maxBytes), kept for the run, and announced when it arrives.
class RemoteImages : public QObject {
    Q_OBJECT

public:
    explicit RemoteImages(QObject* parent = nullptr);
    ~RemoteImages() override;

    // The loader of the application, made on first use (main thread).
    static RemoteImages& shared();

    // Only web addresses are fetched; a file or other address shows no picture.
    static bool fetchable(const QUrl& url);

    // The picture when it has arrived; otherwise starts fetching it (once) and gives a null
    // pixmap.
    QPixmap pixmap(const QUrl& url);
    // Whether fetching the address ended without a picture (it is not tried again).
    bool failed(const QUrl& url) const;

    static constexpr qint64 maxBytes = 8 * 1024 * 1024;

signals:
    // The picture of `url` is there (pixmap() now gives it) or failed for good.
    void ready(const QUrl& url);

private:
    struct Entry {
        QPixmap pixmap;
        bool done = false;
    };
    void fetch(const QUrl& url);
    void finish(QNetworkReply* reply, const QUrl& url);

    QNetworkAccessManager* network_;
    QHash<QUrl, Entry> entries_;
};
