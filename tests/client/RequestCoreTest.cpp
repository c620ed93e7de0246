#include "ClientTestSupport.h"
#include "client/WriteNetworkError.h"

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

using fake::Reply;

namespace {

const QString maintenance = QStringLiteral(
    "Billbee ist gerade nicht erreichbar, vermutlich wegen einer Wartung oder Störung bei "
    "Billbee. Aktuellen Stand gibt es auf status.example.test. Bitte später erneut versuchen.");
const QString offline =
    QStringLiteral("Keine Internetverbindung. Bitte Netzwerk prüfen und erneut versuchen.");

// A request that leaves a whole slot (0.6 s) after its own is late: it was held back by one
// more. Anything less is the machine's delay, which a busy machine stretches far beyond the
// milliseconds it takes alone.
constexpr double lateSeconds = 0.6;

} // namespace

// Pacing runs at real speed, so that a whole slot is the margin for the machine's delay.
class PacingTest : public ClientTest {
protected:
    PacingTest() : ClientTest(1.0) {}
};

TEST_F(PacingTest, ANewClientSendsItsFirstRequestAtOnce) {
    fake.answer("GET", "/a", Reply::json("{}"));
    const double issued = clock->now();
    run(client.rawGet("/a", credentials));
    ASSERT_EQ(fake.requests().size(), 1);
    EXPECT_LT(fake.requests()[0].at - issued, lateSeconds);
}

TEST_F(PacingTest, ConcurrentRequestsStartAtLeastASlotApartInArrivalOrder) {
    fake.answer("GET", "/a", Reply::json("{}"));
    fake.answer("GET", "/b", Reply::json("{}"));
    fake.answer("GET", "/c", Reply::json("{}"));
    // The very first request of a process pays for setting up the network stack; one
    // request ahead keeps that out of the gaps measured below.
    run(client.rawGet("/a", credentials));
    run(clock->sleep(1.0, {}));
    fake.reset();
    fake.answer("GET", "/a", Reply::json("{}"));
    fake.answer("GET", "/b", Reply::json("{}"));
    fake.answer("GET", "/c", Reply::json("{}"));
    const double issued = clock->now();
    auto a = client.rawGet("/a", credentials);
    auto b = client.rawGet("/b", credentials);
    auto c = client.rawGet("/c", credentials);
    run(std::move(a));
    run(std::move(b));
    run(std::move(c));

    // Two requests leaving close together may reach the service in either order on a busy
    // machine: each is found by its target, and the order shows in the slots they kept.
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 3);
    const QString targets[] = {QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")};
    double at[3] = {};
    for (int i = 0; i < 3; ++i) {
        const auto found =
            std::find_if(requests.cbegin(), requests.cend(),
                         [&](const fake::Request& r) { return r.target == targets[i]; });
        ASSERT_NE(found, requests.cend()) << targets[i].toStdString();
        at[i] = found->at;
    }
    EXPECT_EQ(requests[0].target, "/a");
    for (int i = 1; i < 3; ++i) {
        // No request leaves before its slot, and the first left no earlier than it was asked
        // for: measured from there, a slow delivery of the first request on a busy machine
        // cannot make the later ones look early.
        EXPECT_GE(at[i] - issued, 0.6 * i) << "request " << i;
        EXPECT_LT(at[i] - at[0], 0.6 * i + lateSeconds) << "request " << i;
    }
}

TEST_F(PacingTest, ARequestLongAfterThePreviousOneStartsAtOnce) {
    fake.answer("GET", "/a", Reply::json("{}"));
    run(client.rawGet("/a", credentials));
    run(clock->sleep(5.0, {}));
    const double issued = clock->now();
    run(client.rawGet("/a", credentials));
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_LT(requests[1].at - issued, lateSeconds);
}

TEST_F(ClientTest, SendsTheServiceHeadersOnEveryRequestAndNoCookies) {
    fake.answer("GET", "/orders/7", Reply::json("{}").header("Set-Cookie", "session=abc; Path=/"));
    fake.answer("PUT", "/orders/7/orderstate", Reply::empty(200));
    run(client.rawGet("/orders/7", credentials));
    run(client.setOrderState(7, 4, credentials));

    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 2);
    const QByteArray basic = "Basic " + QByteArray("packer@example.test:pässwörd:1").toBase64();
    for (const auto& request : requests) {
        EXPECT_EQ(request.header("X-Billbee-Api-Key"), "test-api-key");
        EXPECT_EQ(request.header("Authorization"), basic);
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.header("Accept"), "application/json");
        EXPECT_FALSE(request.headers.contains("cookie"));
    }
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_TRUE(requests[0].body.isEmpty());
}

TEST_F(ClientTest, AnEmptySuccessfulAnswerIsAValidResult) {
    fake.answer("GET", "/x", Reply::empty(204));
    EXPECT_EQ(run(client.rawGet("/x", credentials)), QByteArray());
}

TEST_F(ClientTest, RetryAfterHoldsBackTheRetryAndEveryLaterCaller) {
    fake.enqueue("GET", "/busy", Reply::json("{}", 429).header("Retry-After", "10"));
    fake.answer("GET", "/busy", Reply::json(R"({"ok":1})"));
    fake.answer("GET", "/other", Reply::json("{}"));

    const double issued = clock->now();
    auto first = client.rawGet("/busy", credentials);
    ASSERT_TRUE(spinUntil([&] { return !log.lines.isEmpty(); }));
    EXPECT_EQ(log.lines, QStringList{"Billbee antwortet 429, warte 10.0 s"});
    auto second = client.rawGet("/other", credentials);
    EXPECT_EQ(run(std::move(first)), R"({"ok":1})");
    run(std::move(second));

    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].target, "/busy");
    // The retry and the later caller leave 0.6 s apart, and a busy machine may deliver them in
    // either order: each is found by its target, and the order shows in their earliest times.
    const auto arrival = [&](const QString& target) {
        for (qsizetype i = requests.size() - 1; i >= 1; --i)
            if (requests[i].target == target) return requests[i].at;
        ADD_FAILURE() << "no later request to " << target.toStdString();
        return 0.0;
    };
    // Measured from when the first request was asked for: its own delivery may be slow on a
    // busy machine, the wait is not shortened by that. The retry claimed the first slot after
    // the wait, the later caller the one after it.
    EXPECT_GE(arrival(QStringLiteral("/busy")) - issued, 10.0);
    EXPECT_GE(arrival(QStringLiteral("/other")) - issued, 10.0 + 0.6);
}

TEST(RetryWait, ReadsSecondsAndClampsThem) {
    const struct {
        std::optional<QByteArray> header;
        double wait;
    } cases[] = {
        {std::nullopt, 2.0},
        {"10", 10.0},
        {" 12.5 ", 12.5},
        {"0", 0.5},
        {"-3", 0.5},
        {"120", 60.0},
        {"Wed, 21 Oct 2026 07:28:00 GMT", 2.0},
        {"nan", 2.0},
        {"inf", 2.0},
        {"-inf", 2.0},
        {"", 2.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Billbee::retryWait(c.header), c.wait)
            << (c.header ? c.header->constData() : "(none)");
}

TEST_F(ClientTest, GatewayTroubleOfAGetIsRetriedThreeTimesThenReported) {
    fake.answer("GET", "/products/1", Reply::json("down", 503));
    EXPECT_EQ(errorOf(client.rawGet("/products/1", credentials)), maintenance);
    EXPECT_EQ(fake.requests().size(), 4);
    EXPECT_EQ(log.lines, QStringList(3, "Billbee antwortet 503, warte 2.0 s"));
}

TEST_F(ClientTest, EachRefusalStatusOfAGetIsRetried) {
    for (int status : {429, 502, 503, 504}) {
        fake.reset();
        log.lines.clear();
        fake.enqueue("GET", "/x", Reply::json("{}", status).header("Retry-After", "0"));
        fake.answer("GET", "/x", Reply::json("[]"));
        EXPECT_EQ(run(client.rawGet("/x", credentials)), "[]") << status;
        EXPECT_EQ(fake.requests().size(), 2) << status;
        EXPECT_EQ(log.lines,
                  QStringList(QStringLiteral("Billbee antwortet %1, warte 0.5 s").arg(status)));
    }
}

TEST_F(ClientTest, OtherFailingStatusesAndOtherMethodsAreNeverRetried) {
    fake.answer("GET", "/gone", Reply::json(R"({"Message":"weg"})", 500));
    fake.answer("PUT", "/orders/5/orderstate", Reply::json("", 503));
    fake.answer("PATCH", "/products/9", Reply::json(R"({"ErrorMessage":"Zu viele"})", 429));

    EXPECT_EQ(errorOf(client.rawGet("/gone", credentials)), "Billbee meldet: weg");
    EXPECT_EQ(errorOf(client.setOrderState(5, 3, credentials)), maintenance);
    EXPECT_TRUE(errorOf(client.setProductWeight(9, 10, credentials))
                    .endsWith(". Bitte gleich erneut versuchen. Billbee meldet: Zu viele"));
    EXPECT_EQ(fake.requests().size(), 3);
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST(WaitText, NamesTheSecondsBillbeeAsksFor) {
    const QString head = QStringLiteral("Billbee bittet, kurz zu warten (zu viele Anfragen). ");
    const struct {
        std::optional<QByteArray> retryAfter;
        const char* ending;
    } cases[] = {
        {"30", "Bitte in 30 Sekunden erneut versuchen."},
        {" 1 ", "Bitte in 1 Sekunde erneut versuchen."},
        {"1.2", "Bitte in 2 Sekunden erneut versuchen."},
        {"0", "Bitte in 1 Sekunde erneut versuchen."},
        {"Wed, 21 Oct 2026 07:28:00 GMT", "Bitte gleich erneut versuchen."},
        {"-5", "Bitte gleich erneut versuchen."},
        {std::nullopt, "Bitte gleich erneut versuchen."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Billbee::waitText(c.retryAfter, "<html>"), head + c.ending)
            << c.retryAfter.value_or("none").constData();
}

TEST_F(ClientTest, FailingStatusesBecomeTheirGermanMessages) {
    const struct {
        int status;
        QByteArray body;
        QString message;
    } cases[] = {
        {401, R"({"ErrorMessage":"Invalid API key"})",
         "Billbee lehnt die Zugangsdaten ab (401). Bitte API-Key, Benutzername und "
         "API-Passwort in den Einstellungen prüfen."},
        {403, "",
         "Billbee lehnt die Zugangsdaten ab (403). Bitte API-Key, Benutzername und "
         "API-Passwort in den Einstellungen prüfen."},
        {400, "{\"ErrorMessage\":\"Es ist folgender Fehler aufgetreten: Die PLZ fehlt.\\n\"}",
         "Billbee meldet: Die PLZ fehlt."},
        {400, R"({"ErrorMessage":"Es ist folgender Fehler aufgetreten:"})", "Billbee meldet: "},
        {500, R"({"ErrorMessage":null,"Message":"Fehler"})",
         R"(Billbee 500: {"ErrorMessage":null,"Message":"Fehler"})"},
        {422, R"({"ErrorMessage":"","Message":"Fehler"})",
         R"(Billbee 422: {"ErrorMessage":"","Message":"Fehler"})"},
        {409, R"({"ErrorMessage":7})", R"(Billbee 409: {"ErrorMessage":7})"},
        {409, R"(["ErrorMessage"])", R"(Billbee 409: ["ErrorMessage"])"},
        {418, "kaputt", "Billbee 418: kaputt"},
        {502, R"({"ErrorMessage":"egal"})", maintenance},
        {504, "", maintenance},
        // The samples of real error answers.
        {500, fake::sampleBytes("error-500-internal-error.json"),
         "Billbee meldet: Der Objektverweis wurde nicht auf eine Objektinstanz festgelegt."},
        {400, fake::sampleBytes("error-400-modelstate.json"),
         "Billbee meldet: Die Anforderung ist ungültig."},
        {400, fake::sampleBytes("error-shipwithlabel-invalid-shipping-services.json"),
         "Billbee meldet: Bitte einen Verpackungstyp auswählen"},
    };
    for (const auto& c : cases) {
        // PUT, so that the gateway statuses are reported without retries.
        fake.reset();
        fake.answer("PUT", "/orders/1/orderstate", Reply::json(c.body, c.status));
        EXPECT_EQ(errorOf(client.setOrderState(1, 2, credentials)), c.message) << c.status;
    }
}

TEST_F(ClientTest, AnUnreadableBodyIsQuotedUpTo300BytesWithACutLetterReplaced) {
    // 299 ASCII bytes, then "ä" (two bytes) whose second byte falls beyond the limit.
    const QByteArray body = QByteArray(299, 'h') + "ä und mehr";
    fake.answer("GET", "/missing", Reply::json(body, 404).header("Content-Type", "text/html"));
    const QString message = errorOf(client.rawGet("/missing", credentials));
    EXPECT_EQ(message, "Billbee 404: " + QString(299, 'h') + QChar(0xFFFD));
}

// On a working network a connection that Billbee's side broke off is no missing network.
TEST_F(ClientTest, ABrokenConnectionOfAGetSaysItBrokeOff) {
    client.setReachability([] { return QNetworkInformation::Reachability::Online; });
    fake.answer("GET", "/orders", Reply::json(R"({"Data":[1,2,3,4,5,6]})").cutOff());
    EXPECT_EQ(errorOf(client.rawGet("/orders", credentials)),
              "Die Verbindung zu Billbee ist abgebrochen. Bitte erneut versuchen.");
    EXPECT_EQ(fake.requests().size(), 1);
}

TEST_F(ClientTest, AGetWithoutAnyAnswerReadsAsMaintenance) {
    BillbeeSettings closed = fake.settings();
    {
        fake::FakeBillbee gone;
        closed.baseUrl = gone.baseUrl();
    }
    client.setSettings(closed);
    EXPECT_EQ(errorOf(client.rawGet("/orders", credentials)), maintenance);
}

// What an offline Linux machine produces: the name lookup fails (host not found) or, with the
// address known, there is no route (ENETUNREACH, which Qt reports as an unknown network error).
// Only when the system says it is offline does that read as offline; so does a connection
// Billbee's side closed or reset, which on a working network broke off on the way.
TEST_F(ClientTest, AFailedLookupOrRouteReadsAsOfflineOnlyWhenTheSystemIsOffline) {
    using R = QNetworkInformation::Reachability;
    const QString brokeOff =
        QStringLiteral("Die Verbindung zu Billbee ist abgebrochen. Bitte erneut versuchen.");
    const struct {
        QNetworkReply::NetworkError code;
        R reachability;
        const QString& message;
    } cases[] = {
        {QNetworkReply::HostNotFoundError, R::Disconnected, offline},
        {QNetworkReply::HostNotFoundError, R::Local, offline},
        {QNetworkReply::HostNotFoundError, R::Online, maintenance},
        {QNetworkReply::HostNotFoundError, R::Unknown, maintenance},
        {QNetworkReply::UnknownNetworkError, R::Disconnected, offline},
        {QNetworkReply::UnknownNetworkError, R::Site, maintenance},
        {QNetworkReply::TemporaryNetworkFailureError, R::Online, brokeOff},
        {QNetworkReply::TemporaryNetworkFailureError, R::Disconnected, offline},
        {QNetworkReply::ContentReSendError, R::Online, brokeOff},
        {QNetworkReply::ContentReSendError, R::Local, offline},
        {QNetworkReply::ConnectionRefusedError, R::Disconnected, maintenance},
        {QNetworkReply::TimeoutError, R::Disconnected, maintenance},
        {QNetworkReply::RemoteHostClosedError, R::Online, brokeOff},
        {QNetworkReply::RemoteHostClosedError, R::Unknown, brokeOff},
        {QNetworkReply::RemoteHostClosedError, R::Disconnected, offline},
    };
    for (const auto& c : cases) {
        client.setReachability([&] { return c.reachability; });
        EXPECT_EQ(client.friendly(NetworkError(c.code, QStringLiteral("x"))).message, c.message)
            << c.code << " " << int(c.reachability);
    }
}

class SlowServiceTest : public ClientTest {
protected:
    SlowServiceTest() : ClientTest(20.0, 300) {}
};

TEST_F(SlowServiceTest, ATimedOutGetReadsAsMaintenanceAndAWriteKeepsTheNetworkError) {
    fake.answer("GET", "/slow", Reply::json("{}").delayed(1500));
    fake.answer("PATCH", "/customers/addresses/3", Reply::json("{}").delayed(1500));
    EXPECT_EQ(errorOf(client.rawGet("/slow", credentials)), maintenance);
    try {
        run(client.patchAddress(3, {{"Zip", "12345"}}, credentials));
        ADD_FAILURE() << "no error";
    } catch (const NetworkError& error) {
        EXPECT_EQ(error.code, QNetworkReply::TimeoutError);
    }
    // Network failures are never retried.
    EXPECT_EQ(fake.requests().size(), 2);
}

// A connection that closes before any answer ends the request, on a kept-alive connection
// too: the network layer sends nothing again by itself, whatever the method, and the service
// sees the request once. Both read as a connection that broke off; a write passes the network
// error on with that text.
TEST_F(ClientTest, ARequestWhoseConnectionDropsIsSentOnce) {
    client.setReachability([] { return QNetworkInformation::Reachability::Online; });
    const QString brokeOff =
        QStringLiteral("Die Verbindung zu Billbee ist abgebrochen. Bitte erneut versuchen.");
    const struct {
        QString method;
        QString target;
        std::function<QCoro::Task<void>(Billbee&)> call;
    } cases[] = {
        {"GET", "/orders/7",
         [](Billbee& c) -> QCoro::Task<void> {
             co_await c.rawGet("/orders/7", testCredentials());
         }},
        {"PUT", "/orders/7/orderstate",
         [](Billbee& c) { return c.setOrderState(7, 4, testCredentials()); }},
        {"PATCH", "/customers/addresses/3",
         [](Billbee& c) {
             return c.patchAddress(3, {{"Zip", "12345"}}, testCredentials());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method.toStdString());
        fake.reset();
        // The connection this opens is kept alive and used again for the request below.
        fake.answer("GET", "/ping", Reply::json("{}"));
        run(client.rawGet("/ping", credentials));
        fake.enqueue(c.method, c.target, Reply::droppedConnection());
        fake.answer(c.method, c.target, Reply::json("{}"));
        try {
            run(c.call(client));
            ADD_FAILURE() << "no error";
        } catch (const WriteNetworkError& error) {
            EXPECT_NE(c.method, "GET");
            EXPECT_EQ(error.code, QNetworkReply::ContentReSendError);
            EXPECT_FALSE(error.neverSent);
            EXPECT_EQ(error.message, brokeOff);
        } catch (const AppError& error) {
            EXPECT_EQ(c.method, "GET");
            EXPECT_EQ(error.message, brokeOff);
        }
        // A repeat of Qt's own belongs to the same reply: it would have arrived by now (and
        // found the standing answer).
        const auto requests = fake.requests();
        ASSERT_EQ(requests.size(), 2);
        EXPECT_EQ(requests[1].method, c.method);
        EXPECT_EQ(requests[1].target, c.target);
    }
}

TEST_F(ClientTest, WritesLosingTheirConnectionPassTheNetworkErrorOn) {
    fake.answer("PUT", "/orders/2/orderstate", Reply::json(R"({"Data":"lang"})").cutOff());
    try {
        run(client.setOrderState(2, 4, credentials));
        ADD_FAILURE() << "no error";
    } catch (const NetworkError& error) {
        EXPECT_EQ(error.code, QNetworkReply::RemoteHostClosedError);
        EXPECT_FALSE(error.description.isEmpty());
    }
}

class CancelTest : public ClientTest {
protected:
    CancelTest() : ClientTest(1.0) {}
};

TEST_F(CancelTest, CancellingEndsThePacingSleepWithoutSendingAndKeepsTheSlot) {
    fake.answer("GET", "/a", Reply::json("{}"));
    // Keeps the first request's setup of the network stack out of the gap measured below.
    run(client.rawGet("/a", credentials));
    run(clock->sleep(1.0, {}));
    fake.reset();
    fake.answer("GET", "/a", Reply::json("{}"));
    const double issued = clock->now();
    run(client.rawGet("/a", credentials));

    CancelToken token;
    auto waiting = client.rawGet("/a", credentials, token);
    token.cancel();
    const auto cancelled = cancellationOf(std::move(waiting));
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(cancelled->duringTransfer);
    EXPECT_EQ(fake.requests().size(), 1);

    // The cancelled call's slot stays used: the next one starts two slots after the first.
    run(client.rawGet("/a", credentials));
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_GE(requests[1].at - issued, 1.2);
}

// A client closed while a request waits for its slot: the request ends as cancelled, sends
// nothing and touches nothing of the client (the sanitizers see any use of it).
TEST_F(CancelTest, AClientClosedDuringThePacingSleepEndsItsWaitingRequests) {
    auto closing = std::make_unique<Billbee>(fake.settings(), clock);
    fake.answer("GET", "/a", Reply::json("{}"));
    run(closing->rawGet("/a", credentials));
    auto waiting = closing->rawGet("/a", credentials);
    closing.reset();
    const auto cancelled = cancellationOf(std::move(waiting));
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(cancelled->duringTransfer);
    EXPECT_EQ(fake.requests().size(), 1);
}

TEST_F(CancelTest, CancellingAbortsThePendingReply) {
    // Far longer than the request time-out: only the abort can end the call with Cancelled.
    fake.answer("GET", "/slow", Reply::json("{}").delayed(600000));
    CancelToken token;
    auto pending = client.rawGet("/slow", credentials, token);
    ASSERT_TRUE(spinUntil([&] { return !fake.requests().isEmpty(); }));
    token.cancel();
    const auto cancelled = cancellationOf(std::move(pending));
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(cancelled->duringTransfer);
}

TEST_F(ClientTest, CredentialsOnlyTravelEncryptedExceptToLoopback) {
    for (const char* address : {"http://app.billbee.io/api/v1", "ftp://127.0.0.1/api/v1",
                                "http://192.168.1.10:8080/api/v1"}) {
        BillbeeSettings settings = fake.settings();
        settings.baseUrl = QUrl(address);
        client.setSettings(settings);
        const QString message = errorOf(client.rawGet("/orders", credentials));
        EXPECT_TRUE(message.contains("keine https-Adresse")) << address;
    }
    for (const char* loopback : {"http://localhost:%1/api/v1", "http://127.0.0.1:%1/api/v1"}) {
        BillbeeSettings settings = fake.settings();
        settings.baseUrl = QUrl(QString::fromLatin1(loopback).arg(fake.port()));
        client.setSettings(settings);
        fake.answer("GET", "/ping", Reply::json("{}"));
        EXPECT_NO_THROW(run(client.rawGet("/ping", credentials))) << loopback;
    }
    EXPECT_EQ(fake.requests().size(), 2);
}

TEST_F(ClientTest, ARedirectToAnotherHostNeverCarriesTheCredentials) {
    fake::FakeBillbee elsewhere;
    elsewhere.answer("GET", "/orders", Reply::json("{}"));
    fake.answer("GET", "/orders",
                Reply::empty(302).header(
                    "Location",
                    "http://127.0.0.1:" + QByteArray::number(elsewhere.port()) + "/api/v1/orders"));
    EXPECT_EQ(errorOf(client.rawGet("/orders", credentials)), maintenance);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(ClientTest, NoCredentialReachesTheLog) {
    fake.enqueue("GET", "/x", Reply::json("{}", 503).header("Retry-After", "0.5"));
    fake.answer("GET", "/x", Reply::json(R"({"ErrorMessage":"nein"})", 400));
    errorOf(client.rawGet("/x", credentials));
    ASSERT_FALSE(log.lines.isEmpty());
    const QByteArray basic = QByteArray("packer@example.test:pässwörd:1").toBase64();
    for (const QString& line : log.lines) {
        EXPECT_FALSE(line.contains(credentials.apiKey));
        EXPECT_FALSE(line.contains(credentials.user));
        EXPECT_FALSE(line.contains(credentials.password));
        EXPECT_FALSE(line.contains(QString::fromLatin1(basic)));
    }
}

TEST(TlsTest, ACertificateTheSystemDoesNotTrustIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString certificate = dir.filePath("cert.pem");
    const QString key = dir.filePath("key.pem");
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                              "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                              "-keyout", key, "-out", certificate});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAll().toStdString();

    fake::FakeBillbee secure(fake::FakeBillbee::Tls{certificate, key});
    secure.answer("GET", "/orders", Reply::json("{}"));
    secure.answer("PUT", "/orders/1/orderstate", Reply::json("{}"));
    ASSERT_EQ(secure.baseUrl().scheme(), "https");
    Billbee client(secure.settings());
    try {
        test_support::awaitTask(client.rawGet("/orders", testCredentials()));
        ADD_FAILURE() << "a self-signed certificate was accepted";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message, maintenance);
    }
    try {
        test_support::awaitTask(client.setOrderState(1, 4, testCredentials()));
        ADD_FAILURE() << "a self-signed certificate was accepted";
    } catch (const NetworkError& error) {
        EXPECT_EQ(error.code, QNetworkReply::SslHandshakeFailedError);
    }
    EXPECT_TRUE(secure.requests().isEmpty());
}
