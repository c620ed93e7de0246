#pragma once

#include <QCache>
#include <QCoroTask>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <optional>

// Fetches the article pictures that the windows show: each address once, only plain web
// addresses (http and https, without user or password in them), through a network access of
// its own that never carries the service's API key or login, keeps no cookies and nothing on
// disk, and stops a picture that grows past the size cap. Lives on the main thread.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maxBytes = 10 * 1024 * 1024;
    static constexpr int timeoutMs = 15000;
    static constexpr qint64 readAheadBytes = 256 * 1024;

    explicit ImageLoader(QObject* parent = nullptr);

    // The one loader of the application, made on first use.
    static ImageLoader& shared();

    // Whether an address may be fetched at all.
    static bool isFetchable(const QUrl& url);

    // The picture when it is known; otherwise starts fetching it (once per address; a failed
    // address is not asked again) and emits finished(url) when it is done.
    std::optional<QImage> image(const QUrl& url);

    // Fetches (or takes from the cache) one picture; nothing when it cannot be had.
    QCoro::Task<std::optional<QImage>> fetch(QUrl url);

signals:
    // A fetch ended; image(url) now tells the picture (or nothing when it failed).
    void finished(const QUrl& url);

private:
    QCoro::Task<void> load(QUrl url);

    QNetworkAccessManager network_;
    // Decoded pictures, weighed in kilobytes.
    QCache<QUrl, QImage> images_{64 * 1024};
    QSet<QUrl> pending_;
    QSet<QUrl> failed_;
};
