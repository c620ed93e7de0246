/*
 * Checks the update search from its parts up to whole runs: version order, reading a feed and
 * which feed addresses are accepted are called directly with fixed input. The later tests let an
 * Updates object fetch a feed over HTTP from a small server on the loopback address. appcast()
 * wraps the items in a complete feed, and FeedServer serves that text from its own thread. A test
 * must set the server's answer before it starts a check, because the handler reads those fields on
 * another thread.
 */
#include "app/Updates.h"

#include "support/AwaitTask.h"

#include <QTest>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>

namespace {

// Builds a whole feed around the given items. The sparkle prefix is declared here, so items can
// use sparkle: elements and attributes without repeating the namespace.
QByteArray appcast(const QString& items) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                           "<rss version=\"2.0\" "
                           "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                           "<channel><title>Stapelmaus</title>") +
            items + QStringLiteral("</channel></rss>"))
        .toUtf8();
}

// Number parts compare as numbers, so 1.10.0 is above 1.9.2 although "10" sorts before "9" as
// text. Absent parts count as zero, a leading v is ignored, and a pre-release is below its
// release.
TEST(Updates, VersionOrder) {
    const struct {
        const char* a;
        const char* b;
        int order;
    } table[] = {
        {"1.10.0", "1.9.2", 1},
        {"0.1.0", "0.1", 0},
        {"v2.0", "2.0.0", 0},
        {"2.0-beta", "2.0", -1},
        {"2.0-beta.2", "2.0-beta.10", 1}, // pre-release texts compare as text
        {"1.2.3", "1.2.4", -1},
        {"10", "9.99", 1},
    };
    for (const auto& row : table) {
        const int order =
            Updates::compareVersions(QString::fromLatin1(row.a), QString::fromLatin1(row.b));
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1 first: a result of 5
        // gives 1 - 0 = 1.
        EXPECT_EQ((order > 0) - (order < 0), row.order) << row.a << " vs " << row.b;
    }
}

// The item with version 90 is read as 0.9.0, since the short version string goes before the build
// number. 1.2.0 comes from the attribute of the enclosure. The last three items carry higher
// numbers, 9.0, 8.0 and 7.0, but are passed over: one has no page, one links to a file and one to
// plain http.
TEST(Updates, NewestReleaseOfTheFeed) {
    const QByteArray feed = appcast(QStringLiteral(
        "<item><title>0.9</title><link>https://stapelmaus.example/download/0.9</link>"
        "<sparkle:version>90</sparkle:version><sparkle:shortVersionString>0.9.0</"
        "sparkle:shortVersionString></item>"
        "<item><title>1.2</title><link>https://stapelmaus.example/download</link>"
        "<enclosure url=\"https://stapelmaus.example/Stapelmaus-1.2.0.tar.gz\" "
        "sparkle:version=\"1.2.0\"/></item>"
        "<item><title>ohne Seite</title><sparkle:version>9.0</sparkle:version></item>"
        "<item><title>fremdes "
        "Schema</title><link>file:///etc/passwd</link><sparkle:version>8.0</sparkle:version></"
        "item>"
        "<item><title>offen</title><link>http://stapelmaus.example/download</link>"
        "<sparkle:version>7.0</sparkle:version></item>"));
    const auto newest = Updates::newestRelease(feed);
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->version, QStringLiteral("1.2.0"));
    EXPECT_EQ(newest->page, QUrl(QStringLiteral("https://stapelmaus.example/download")));

    // A feed without items, one cut off in the middle and text that is no XML give an empty
    // result.
    EXPECT_FALSE(Updates::newestRelease(appcast(QString())).has_value());
    EXPECT_FALSE(Updates::newestRelease("<rss><channel><item>").has_value());
    EXPECT_FALSE(Updates::newestRelease("kein xml").has_value());
}

// Plain http is accepted for this machine's own addresses, the form FeedServer hands out, but not
// for a remote host.
TEST(Updates, FeedAddressesMustBeSafe) {
    EXPECT_TRUE(
        Updates::acceptableFeed(QUrl(QStringLiteral("https://stapelmaus.example/appcast.xml"))));
    EXPECT_TRUE(Updates::acceptableFeed(QUrl(QStringLiteral("http://127.0.0.1:8080/appcast.xml"))));
    EXPECT_TRUE(Updates::acceptableFeed(QUrl(QStringLiteral("http://localhost/appcast.xml"))));
    EXPECT_FALSE(
        Updates::acceptableFeed(QUrl(QStringLiteral("http://stapelmaus.example/appcast.xml"))));
    EXPECT_FALSE(Updates::acceptableFeed(QUrl(QStringLiteral("file:///tmp/appcast.xml"))));
    EXPECT_FALSE(Updates::acceptableFeed(QUrl()));
}

// An HTTP server for one test. body, status and delayMs are plain fields shared with the handler's
// thread, so they may change only while no request is running; requests and stopping are atomic
// because they are used during one.
struct FeedServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::string body;
    int status = 200;
    int delayMs = 0; // how long the feed takes to answer
    std::atomic<int> requests{0};
    std::atomic<bool> stopping{false};

    FeedServer() {
        server.Get("/appcast.xml", [this](const httplib::Request&, httplib::Response& response) {
            // Counted before the delay, so a test can see that a request has arrived while its
            // answer is still pending.
            ++requests;
            // Waits in steps of 10 ms, so that a delay of 3000 ms ends soon after stopping is set.
            for (int waited = 0; waited < delayMs && !stopping; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            response.status = status;
            response.set_content(body, "application/rss+xml");
        });
        // Binding here and not on the thread means port is settled before url() can be called.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    // stopping comes first, or a handler in its delay would hold up the end. The join is needed
    // because destroying a std::thread that is still joinable terminates the program.
    ~FeedServer() {
        stopping = true;
        server.stop();
        thread.join();
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(port)); }
};

TEST(Updates, CheckAgainstAFeedOnLoopback) {
    FeedServer server;
    server.body =
        appcast(
            QStringLiteral("<item><link>https://stapelmaus.example/download</link>"
                           "<sparkle:shortVersionString>1.4.0</sparkle:shortVersionString></item>"))
            .toStdString();
    Updates updates;
    updates.setFeedUrl(server.url());

    updates.setCurrentVersion(QStringLiteral("1.3.9"));
    Updates::Result result = test_support::awaitTask(updates.check());
    EXPECT_EQ(result.kind, Updates::Result::newer);
    ASSERT_TRUE(result.release);
    EXPECT_EQ(result.release->page, QUrl(QStringLiteral("https://stapelmaus.example/download")));

    updates.setCurrentVersion(QStringLiteral("1.4.0"));
    EXPECT_EQ(test_support::awaitTask(updates.check()).kind, Updates::Result::upToDate);

    // The body still holds a readable feed, so the failure comes from the status alone.
    server.status = 500;
    result = test_support::awaitTask(updates.check());
    EXPECT_EQ(result.kind, Updates::Result::failed);
    EXPECT_TRUE(
        result.message.startsWith(QStringLiteral("Der Update-Server war nicht erreichbar")));

    updates.setFeedUrl(QUrl());
    result = test_support::awaitTask(updates.check());
    EXPECT_EQ(result.kind, Updates::Result::failed);
    EXPECT_EQ(result.message,
              QStringLiteral("Für die Suche nach Updates ist keine Adresse eingestellt."));
}

// The feed offers 0.0.1 to a 0.1.0, so both checks end as up to date. The presenter is called for
// both, and its flag tells them apart: false after start(), true after checkNow().
TEST(Updates, ScheduledChecksOfferOnlyNewerVersionsUserChecksShowAll) {
    FeedServer server;
    server.body = appcast(QStringLiteral("<item><link>https://stapelmaus.example/download</link>"
                                         "<sparkle:version>0.0.1</sparkle:version></item>"))
                      .toStdString();
    Updates updates;
    updates.setFeedUrl(server.url());
    updates.setCurrentVersion(QStringLiteral("0.1.0"));
    QList<std::pair<Updates::Result::Kind, bool>> presented;
    updates.setPresenter([&](const Updates::Result& r, bool userAsked) {
        presented << std::pair{r.kind, userAsked};
    });

    updates.start();
    EXPECT_TRUE(updates.started());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presented.isEmpty(); }, 60000));
    EXPECT_EQ(presented.last(), (std::pair{Updates::Result::upToDate, false}));

    updates.checkNow(nullptr);
    // The first entry stays in the list, so waiting for a size of 2 waits for the second result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return presented.size() == 2; }, 60000));
    EXPECT_EQ(presented.last(), (std::pair{Updates::Result::upToDate, true}));
}

// A check still waiting for the feed when its owner goes ends there, silently: nothing is
// offered or announced from the destructor (and LeakSanitizer sees the check's coroutine end).
TEST(Updates, ACheckWaitingWhenItsOwnerGoesEndsSilently) {
    // Declared outside the inner block, as are the counters, so that they outlive the Updates
    // object whose callbacks and request use them.
    FeedServer server;
    server.delayMs = 3000;
    server.body = appcast(QStringLiteral("<item><link>https://stapelmaus.example/download</link>"
                                         "<sparkle:version>9.0.0</sparkle:version></item>"))
                      .toStdString();
    int presented = 0;
    int announced = 0;
    {
        Updates updates;
        updates.setFeedUrl(server.url());
        updates.setPresenter([&](const Updates::Result&, bool) { ++presented; });
        QObject::connect(&updates, &Updates::checked, [&] { ++announced; });
        updates.checkNow(nullptr);
        // Leaving the block only after the request has arrived makes the destructor meet a check
        // that is really waiting.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests > 0; }, 60000));
    }
    // Runs the event loop a little longer, so a late call would still be counted before the checks
    // below.
    QTest::qWait(100);
    EXPECT_EQ(presented, 0);
    EXPECT_EQ(announced, 0);
}

} // namespace
