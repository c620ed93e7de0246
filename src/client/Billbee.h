#pragma once

#include "client/AppError.h"
#include "client/BillbeeSettings.h"
#include "client/Cancellation.h"
#include "client/Clock.h"
#include "client/Credentials.h"
#include "client/NetworkError.h"

#include <QByteArray>
#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>
#include <limits>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// The client of the Billbee REST API. It holds no credentials: every operation takes them as
// its last argument but one (the cancellation token), so a changed login applies to the next
// call. Lives on the main thread; its operations are coroutines that resume there.
//
// Request starts are spaced at least 0.6 s apart in the order the calls arrive, while several
// requests may be in flight. GET requests refused with 429, 502, 503 or 504 are repeated up to
// three times; nothing else is ever repeated. Failing statuses and network trouble of GET
// requests become an AppError with a German message; a network failure of a request that
// changes data is passed on as NetworkError; a cancelled token ends the call with Cancelled.
class Billbee : public QObject {
    Q_OBJECT
public:
    static constexpr double slotGap = 0.6;
    static constexpr int retryBudget = 3;
    static constexpr double defaultRetryWait = 2.0;
    static constexpr double minRetryWait = 0.5;
    static constexpr double maxRetryWait = 60.0;
    static constexpr qsizetype quotedBodyLimit = 300;

    explicit Billbee(BillbeeSettings settings = {},
                     std::shared_ptr<Clock> clock = Clock::standard(), QObject* parent = nullptr);
    ~Billbee() override;

    const BillbeeSettings& settings() const { return settings_; }
    // Takes effect with the next request.
    void setSettings(BillbeeSettings settings) { settings_ = std::move(settings); }

    // --- operations -----------------------------------------------------------------------

    // The raw answer body of a GET of the given path (with its query).
    QCoro::Task<QByteArray> rawGet(QString path, Credentials credentials, CancelToken token = {});

    // PATCH /products/{id} with {"Weight": grams rounded half away from zero}.
    QCoro::Task<void> setProductWeight(qint64 productId, double grams, Credentials credentials,
                                       CancelToken token = {});
    // PATCH /customers/addresses/{id} with the given fields as one JSON object.
    QCoro::Task<void> patchAddress(qint64 addressId, QMap<QString, QString> fields,
                                   Credentials credentials, CancelToken token = {});
    // PUT /orders/{id}/orderstate with {"NewStateId": state}.
    QCoro::Task<void> setOrderState(qint64 orderId, qint64 state, Credentials credentials,
                                    CancelToken token = {});

    // --- messages ---------------------------------------------------------------------------

    static bool isGatewayCode(int status) {
        return status == 502 || status == 503 || status == 504;
    }
    // The German message for a failing HTTP status with its body.
    QString readable(int status, const QByteArray& body) const;
    // The German message for a GET whose transfer failed.
    AppError friendly(const NetworkError& error) const;
    // The text shown while the service is unreachable.
    QString maintenanceText() const;
    // Seconds to wait before repeating a refused GET, from its "Retry-After" header.
    static double retryWait(const std::optional<QByteArray>& retryAfter);

private:
    struct Answer {
        int status = 0;
        QByteArray body;
        std::optional<QByteArray> retryAfter;
        std::optional<NetworkError> failure;
        bool cancelled = false;
    };

    QCoro::Task<QByteArray> send(QString method, QString path, std::optional<QByteArray> json,
                                 Credentials credentials, int retries, CancelToken token);
    QCoro::Task<Answer> transfer(QString method, QUrl url, std::optional<QByteArray> json,
                                 Credentials credentials, CancelToken token);
    QUrl requestUrl(const QString& path) const;

    BillbeeSettings settings_;
    std::shared_ptr<Clock> clock;
    QNetworkAccessManager* network;
    // The earliest moment (on `clock`) at which the next request may start.
    double nextSlot = -std::numeric_limits<double>::infinity();
};
