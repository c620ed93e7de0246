/*
 * Drives the picture loader against a fake service and checks what comes back, what was asked and
 * which headers went along. A test scripts answers by path, builds addresses on the service's base
 * address, then awaits fetch or calls image and waits for the finished signal. Order matters
 * within a test, since later calls on an address are expected to be served from what the loader
 * remembers, a picture or a failure, and the request log at the end proves it.
 */
#include "store/ImageLoader.h"

#include "support/AwaitTask.h"
#include "support/FakeBillbee.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

QByteArray png(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Only the content type changes and the body stays as given, so text or filler bytes can arrive
// labelled as a PNG.
fake::Reply pngReply(const QByteArray& bytes) {
    fake::Reply reply = fake::Reply::json(bytes);
    reply.contentType = "image/png";
    return reply;
}

} // namespace

class ImageLoaderTest : public ::testing::Test {
protected:
    QUrl at(const QString& path) const {
        QUrl url = fake.baseUrl();
        url.setPath(url.path() + path);
        return url;
    }
    std::optional<QImage> fetch(const QUrl& url) {
        return test_support::awaitTask(loader.fetch(url));
    }

    // Declared before the loader, so the loader is destroyed first, while the service still
    // exists.
    fake::FakeBillbee fake;
    ImageLoader loader;
};

TEST_F(ImageLoaderTest, FetchesEachPictureOnceWithoutAnyCredentials) {
    fake.answer("GET", "/img/a.png", pngReply(png(40, 30)));
    const QUrl url = at("/img/a.png");

    EXPECT_FALSE(loader.image(url)); // starts the fetch
    // Connected after the fetch has begun, which relies on finished arriving in a later turn of
    // the event loop.
    QList<QUrl> done;
    QObject::connect(&loader, &ImageLoader::finished, [&](const QUrl& u) { done.append(u); });
    ASSERT_TRUE(test_support::spinUntil([&] { return !done.isEmpty(); }));
    ASSERT_TRUE(loader.image(url));
    EXPECT_EQ(loader.image(url)->size(), QSize(40, 30));
    EXPECT_EQ(fetch(url)->size(), QSize(40, 30));

    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].header("x-billbee-api-key").isEmpty());
    EXPECT_TRUE(requests[0].header("authorization").isEmpty());
    EXPECT_TRUE(requests[0].header("cookie").isEmpty());
}

TEST_F(ImageLoaderTest, RefusesOtherAddressesAndOversizedOrBrokenPictures) {
    for (const QString& address :
         {QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://example.test/a.png"),
          QStringLiteral("data:image/png;base64,AAAA"), QStringLiteral("relative/a.png")}) {
        EXPECT_FALSE(ImageLoader::isFetchable(QUrl(address))) << address.toStdString();
        EXPECT_FALSE(fetch(QUrl(address)));
    }
    QUrl withLogin = at("/img/a.png");
    withLogin.setUserInfo(QStringLiteral("user:secret"));
    // The path is an ordinary one, so the user info alone causes the refusal, and the empty log
    // shows that nothing was sent.
    EXPECT_FALSE(fetch(withLogin));
    EXPECT_TRUE(fake.requests().isEmpty());

    fake.answer("GET", "/img/huge.png", pngReply(QByteArray(ImageLoader::maxBytes + 4096, 'x')));
    fake.answer("GET", "/img/text.png", pngReply("not a picture"));
    fake.answer("GET", "/img/missing.png", fake::Reply::empty(404));
    EXPECT_FALSE(fetch(at("/img/huge.png")));
    EXPECT_FALSE(fetch(at("/img/text.png")));
    EXPECT_FALSE(fetch(at("/img/missing.png")));
    // A failed address is not asked again.
    EXPECT_FALSE(fetch(at("/img/missing.png")));
    EXPECT_EQ(fake.requests().size(), 3);
}
