/*
 * Downloads and decodes pictures by address, sharing one state among all callers. An address moves
 * from pending_ to either images_ or failed_, and load() makes both moves. image() answers at once
 * and leaves the caller to wait for finished(), while fetch() suspends until that signal names its
 * address. A picture evicted from the cache is in none of the three, so the next request loads it
 * again.
 */
#include "store/ImageLoader.h"

#include "client/Alive.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QNetworkReply>
#include <QNetworkRequest>

ImageLoader::ImageLoader(QObject* parent) : QObject(parent) {
    network_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    network_.setTransferTimeout(timeoutMs);
}

ImageLoader& ImageLoader::shared() {
    static auto* instance = new ImageLoader();
    return *instance;
}

bool ImageLoader::isFetchable(const QUrl& url) {
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") &&
           !url.host().isEmpty() && url.userInfo().isEmpty();
}

std::optional<QImage> ImageLoader::image(const QUrl& url) {
    if (const QImage* known = images_.object(url)) return *known;
    if (isFetchable(url) && !pending_.contains(url) && !failed_.contains(url)) load(url);
    return std::nullopt;
}

QCoro::Task<std::optional<QImage>> ImageLoader::fetch(QUrl url) {
    const Alive alive(this);
    if (const QImage* known = images_.object(url)) co_return *known;
    if (!isFetchable(url) || failed_.contains(url)) co_return std::nullopt;
    // load() runs up to its first co_await before returning, so the address is already in pending_
    // when the loop below tests it.
    if (!pending_.contains(url)) load(url);
    while (alive && pending_.contains(url)) {
        // The signal fires for every address, so a wake-up for another one just waits again.
        const QUrl done = co_await qCoro(this, &ImageLoader::finished);
        if (done == url) break;
    }
    if (!alive) co_return std::nullopt;
    if (const QImage* known = images_.object(url)) co_return *known;
    co_return std::nullopt;
}

QCoro::Task<void> ImageLoader::load(QUrl url) {
    const Alive alive(this);
    pending_.insert(url);
    QNetworkRequest request(url);
    // Cookies are neither sent nor kept: a picture host learns nothing of other requests.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QNetworkReply* reply = network_.get(request);
    // The network thread reads no further ahead than this, and what arrived is taken at once:
    // the cap then holds however fast an endless answer comes.
    reply->setReadBufferSize(readAheadBytes);
    QByteArray bytes;
    connect(reply, &QNetworkReply::readyRead, reply, [reply, &bytes] {
        bytes.append(reply->readAll());
        if (bytes.size() > maxBytes) reply->abort();
    });
    // The total is -1 when the server names no length; then only the count of received bytes stops
    // the download.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64, qint64 total) {
        if (total > maxBytes) reply->abort();
    });
    co_await qCoro(reply).waitForFinished();
    if (!alive) {
        reply->deleteLater();
        co_return;
    }
    QImage picture;
    // An aborted reply carries an error, so an oversized picture stays null and ends up in
    // failed_.
    if (reply->error() == QNetworkReply::NoError) {
        bytes.append(reply->readAll());
        if (bytes.size() <= maxBytes) picture = QImage::fromData(bytes);
    }
    reply->deleteLater();
    // This and the insertion below come before the signal, since its receivers look the address up
    // again.
    pending_.remove(url);
    if (picture.isNull())
        failed_.insert(url);
    else
        images_.insert(url, new QImage(picture),
                       int(std::max<qsizetype>(1, picture.sizeInBytes() / 1024)));
    emit finished(url);
}
