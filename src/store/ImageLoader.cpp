#include "store/ImageLoader.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

ImageLoader::ImageLoader(QObject* parent) : QObject(parent) {
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_network.setTransferTimeout(timeoutMs);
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
    if (const QImage* known = m_images.object(url)) return *known;
    if (isFetchable(url) && !m_pending.contains(url) && !m_failed.contains(url)) load(url);
    return std::nullopt;
}

QCoro::Task<std::optional<QImage>> ImageLoader::fetch(QUrl url) {
    QPointer<ImageLoader> self(this);
    if (const QImage* known = m_images.object(url)) co_return *known;
    if (!isFetchable(url) || m_failed.contains(url)) co_return std::nullopt;
    if (!m_pending.contains(url)) load(url);
    while (self && m_pending.contains(url)) {
        const QUrl done = co_await qCoro(this, &ImageLoader::finished);
        if (done == url) break;
    }
    if (!self) co_return std::nullopt;
    if (const QImage* known = m_images.object(url)) co_return *known;
    co_return std::nullopt;
}

QCoro::Task<void> ImageLoader::load(QUrl url) {
    QPointer<ImageLoader> self(this);
    m_pending.insert(url);
    QNetworkRequest request(url);
    // Cookies are neither sent nor kept: a picture host learns nothing of other requests.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QNetworkReply* reply = m_network.get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes) reply->abort();
    });
    co_await qCoro(reply).waitForFinished();
    if (!self) {
        reply->deleteLater();
        co_return;
    }
    QImage picture;
    if (reply->error() == QNetworkReply::NoError) {
        const QByteArray bytes = reply->readAll();
        if (bytes.size() <= maxBytes) picture = QImage::fromData(bytes);
    }
    reply->deleteLater();
    m_pending.remove(url);
    if (picture.isNull())
        m_failed.insert(url);
    else
        m_images.insert(url, new QImage(picture),
                        int(std::max<qsizetype>(1, picture.sizeInBytes() / 1024)));
    emit finished(url);
}
