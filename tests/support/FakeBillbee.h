#pragma once

#include "client/BillbeeSettings.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <utility>

// A stand-in for the Billbee REST API on loopback, inside the test process: an HTTP server
// (cpp-httplib, on its own threads) that answers with scripted or recorded answers and records
// every request. The real client with its real network stack talks to it.
namespace fake {

// One scripted answer.
struct Reply {
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray contentType = "application/json; charset=utf-8";
    // Real milliseconds the server waits before it answers (a slow service).
    int delayMs = 0;
    // Sends the headers and half of the body, then drops the connection.
    bool broken = false;
    // Reads the whole request, then closes the connection without a byte of answer: the
    // service may have acted on it, the client cannot know.
    bool dropped = false;

    // Held back until `afterCount` requests of this method and path have arrived (at most a
    // minute): a test arranges which of two requests the server answers first.
    QString afterMethod;
    QString afterPath;
    int afterCount = 0;
    // Held back until the test opens this gate (at most a minute): the test decides when the
    // answer may come, after it looked at the state meanwhile.
    QString gate;

    static Reply json(QByteArray body, int status = 200);
    // A file of the public sample answers (tests/fixtures/billbee), byte for byte.
    static Reply sample(const QString& fileName, int status = 200);
    static Reply empty(int status);

    Reply&& header(QByteArray name, QByteArray value) &&;
    Reply&& delayed(int ms) &&;
    Reply&& after(QString method, QString path, int count = 1) &&;
    Reply&& heldUntil(QString gateName) &&;
    Reply&& cutOff() &&;
    static Reply droppedConnection();
};

// The bytes of one sample answer file.
QByteArray sampleBytes(const QString& fileName);

// One request as the server received it.
struct Request {
    QString method;
    // Path and query as sent, with the base path "/api/v1" taken off: "/orders?page=1".
    QString target;
    // The same without the query.
    QString path;
    // Header names in lower case.
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
    // When the request arrived, on the clock given to the server.
    double at = 0;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
};

class FakeBillbee {
public:
    // `clock` stamps the arrival of each request; by default seconds of the steady clock.
    explicit FakeBillbee(std::function<double()> clock = {});

    // The same over TLS with the given certificate and key (PEM files); the base URL is then
    // https. For tests that a certificate the system does not trust is refused.
    struct Tls {
        QString certificateFile;
        QString keyFile;
    };
    explicit FakeBillbee(Tls tls, std::function<double()> clock = {});
    ~FakeBillbee();
    FakeBillbee(const FakeBillbee&) = delete;
    FakeBillbee& operator=(const FakeBillbee&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>/api/v1" (https with TLS)
    QUrl baseUrl() const;
    // Settings that point a client here, with a short request time-out and a status-page host
    // of "status.example.test".
    BillbeeSettings settings(int requestTimeoutMs = 2000) const;

    // The standing answer for a method and a target (path with query, below "/api/v1"). A
    // target without "?" matches every query of that path unless a longer one matches exactly.
    void answer(const QString& method, const QString& target, Reply reply);
    // A one-shot answer, used before the standing one; several queue up in order.
    void enqueue(const QString& method, const QString& target, Reply reply);
    // Forgets answers and recorded requests.
    void reset();
    // Lets every answer held until this gate go, and those that come later too.
    void open(const QString& gate);
    // How many answers the server has let go since it started (sent, cut off or dropped; a
    // reset does not count again).
    int answered() const;

    // Every request so far, in order of arrival. Unscripted requests are answered 404 with
    // {"Message":"No scripted answer"} and recorded like all others.
    QList<Request> requests() const;
    // Waits (real time, without an event loop) until at least n requests have arrived.
    bool waitForRequests(int n, int timeoutMs = 60000) const;

private:
    void start(std::function<double()> clock);

    struct State;
    std::unique_ptr<State> state;
};

} // namespace fake
