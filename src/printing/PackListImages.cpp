#include "printing/PackList.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <qcoro/qcorosignal.h>

namespace Printing {

namespace {

constexpr int window = 6;
constexpr int idleTimeoutMs = 3000;
constexpr int wholeTimeoutMs = 4000;
constexpr qint64 maxImageBytes = maxPackListImageBytes;
// The network thread reads no further ahead than this; without a bound it reads an endless
// answer as fast as the line allows, faster than the cap below can stop it, and starves the
// other downloads it serves.
constexpr qint64 readAheadBytes = 256 * 1024;

// The web pictures of the entries, each address once, in the order they first appear.
QStringList webAddresses(const QList<JournalEntry>& entries) {
    QStringList addresses;
    for (const JournalEntry& entry : entries)
        for (const JournalItem& item : entry.items)
            if (item.image && (item.image->startsWith(QStringLiteral("http://")) ||
                               item.image->startsWith(QStringLiteral("https://"))))
                addresses.append(*item.image);
    addresses.removeDuplicates();
    return addresses;
}

// Fetches pictures with at most `window` downloads at a time, through a network access of its
// own that carries no credentials and keeps nothing on disk.
class ImageDownloads : public QObject {
    Q_OBJECT

public:
    explicit ImageDownloads(QStringList addresses) : addresses_(std::move(addresses)) {
        network_.setTransferTimeout(idleTimeoutMs);
        network_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }

    void start() {
        while (running_ < window && next_ < addresses_.size())
            startNext();
        if (running_ == 0) emit finished();
    }

    bool isDone() const { return running_ == 0 && next_ >= addresses_.size(); }
    const ImageMap& images() const { return images_; }

signals:
    void finished();

private:
    void startNext() {
        const QString address = addresses_[next_++];
        const QUrl url(address, QUrl::StrictMode);
        // Only plain web addresses: no other scheme and no user or password in them.
        if (!url.isValid() || !(url.scheme() == u"http" || url.scheme() == u"https") ||
            url.host().isEmpty() || !url.userInfo().isEmpty())
            return;
        QNetworkRequest request(url);
        QNetworkReply* reply = network_.get(request);
        reply->setReadBufferSize(readAheadBytes);
        bodies_.insert(reply, QByteArray());
        ++running_;
        auto* whole = new QTimer(reply);
        whole->setSingleShot(true);
        connect(whole, &QTimer::timeout, reply, &QNetworkReply::abort);
        whole->start(wholeTimeoutMs);
        connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > maxImageBytes) reply->abort();
        });
        connect(reply, &QNetworkReply::readyRead, this, [this, reply] { take(reply); });
        connect(reply, &QNetworkReply::finished, this,
                [this, reply, address] { done(reply, address); });
    }

    // Keeps what arrived, so that the network thread may read on, and gives up the moment
    // the answer passes the cap. abort() finishes the reply at once, so it comes last.
    void take(QNetworkReply* reply) {
        const auto body = bodies_.find(reply);
        if (body == bodies_.end()) return;
        body->append(reply->readAll());
        if (body->size() > maxImageBytes) reply->abort();
    }

    void done(QNetworkReply* reply, const QString& address) {
        reply->deleteLater();
        QByteArray body = bodies_.take(reply);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299) {
            body.append(reply->readAll());
            const QImage image = body.size() <= maxImageBytes ? QImage::fromData(body) : QImage();
            if (!image.isNull()) images_.insert(address, image);
        }
        --running_;
        while (running_ < window && next_ < addresses_.size())
            startNext();
        if (running_ == 0 && next_ >= addresses_.size()) emit finished();
    }

    QNetworkAccessManager network_;
    QStringList addresses_;
    qsizetype next_ = 0;
    int running_ = 0;
    ImageMap images_;
    QHash<QNetworkReply*, QByteArray> bodies_; // what each running download has received
};

} // namespace

QCoro::Task<ImageMap> prefetchPackListImages(QList<JournalEntry> entries) {
    QStringList addresses = webAddresses(entries);
    if (addresses.isEmpty()) co_return ImageMap();
    ImageDownloads downloads(std::move(addresses));
    downloads.start();
    if (!downloads.isDone()) co_await qCoro(&downloads, &ImageDownloads::finished);
    co_return downloads.images();
}

} // namespace Printing

#include "PackListImages.moc"
