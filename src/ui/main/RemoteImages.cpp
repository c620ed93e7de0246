/*
 * Answers picture requests at once from a table of entries and downloads in the background what
 * the table lacks. The first request for an address leaves an empty entry and starts the download;
 * the finished reply fills the entry and emits ready, after which callers ask again. An entry that
 * ended without a picture stays, which is what stops another attempt.
 */
#include "ui/main/RemoteImages.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Pictures come from shops' image servers; nothing they set is kept or sent back.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
};

// Larger pictures are scaled down to this edge: no row shows one bigger than 330 px.
constexpr int largestEdge = 1024;

} // namespace

RemoteImages::RemoteImages(QObject* parent)
    : QObject(parent)
    , network_(new QNetworkAccessManager(this)) {
    network_->setCookieJar(new NoCookies(network_));
    // A redirect may go from http to https but not from https back to http.
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    network_->setTransferTimeout(30000);
}

RemoteImages::~RemoteImages() = default;

RemoteImages& RemoteImages::shared() {
    // Never deleted, so no destructor runs for it while the application is being torn down.
    static RemoteImages* loader = new RemoteImages;
    return *loader;
}

bool RemoteImages::fetchable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

QPixmap RemoteImages::pixmap(const QUrl& url) {
    if (!fetchable(url)) {
        return {};
    }
    const auto found = entries_.constFind(url);
    if (found != entries_.cend()) {
        return found->pixmap;
    }
    // The entry goes in before the request starts: a second call for the same address finds it,
    // still without a picture, and starts no second download.
    entries_.insert(url, Entry{});
    fetch(url);
    return {};
}

bool RemoteImages::failed(const QUrl& url) const {
    if (!fetchable(url)) {
        return true;
    }
    const auto found = entries_.constFind(url);
    // An address never asked for, or still loading, does not count as failed.
    return found != entries_.cend() && found->done && found->pixmap.isNull();
}

void RemoteImages::fetch(const QUrl& url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = network_->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Aborting makes the reply finish with an error, so finish() still runs and marks the
        // entry as done.
        if (received > maxBytes) {
            reply->abort();
        }
    });
    // The address asked for is passed along because it is the key of the entry; after a redirect
    // reply->url() is a different one.
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { finish(reply, url); });
}

void RemoteImages::finish(QNetworkReply* reply, const QUrl& url) {
    reply->deleteLater();
    // This reference is last used before ready is emitted. A slot may call pixmap() for a new
    // address, and that insertion can move the entries of the hash.
    Entry& entry = entries_[url];
    entry.done = true;
    if (reply->error() == QNetworkReply::NoError && fetchable(reply->url())) {
        const QByteArray bytes = reply->readAll();
        QImage image;
        if (bytes.size() <= maxBytes && image.loadFromData(bytes)) {
            if (image.width() > largestEdge || image.height() > largestEdge) {
                image = image.scaled(largestEdge, largestEdge, Qt::KeepAspectRatioByExpanding,
                                     Qt::SmoothTransformation);
            }
            entry.pixmap = QPixmap::fromImage(image);
        }
    }
    // Sent after failures as well; the entry is then done with a null pixmap, which is how
    // failed() recognises it.
    emit ready(url);
}
