#pragma once

#include "client/AppError.h"
#include "client/BillbeeSettings.h"
#include "client/Cancellation.h"
#include "client/Clock.h"
#include "client/Credentials.h"
#include "client/NetworkError.h"
#include "model/ShippingProduct.h"
#include "model/Wire.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QNetworkInformation>
#include <QObject>
#include <QString>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// One page of the service's shipment list.
struct ShipmentPage {
    QList<BBShipment> items;
    // 1 when the answer does not say.
    qint64 totalPages = 1;
};

// What the application takes from the service's product record.
struct ProductInfo {
    // The chosen image's address, or empty.
    QString image;
    // Only a positive height; 0 and less count as unknown.
    std::optional<double> heightCm;
};

// A label purchase that may have reached the service and brought back no usable label: the
// connection broke after sending, the time ran out, the service failed on its side (a status of
// 500 and above, its internal error, a code it does not document as a refusal) or answered
// with something that is no label. Whether a label was bought is not known; `label` holds
// whatever the answer said of the shipment.
struct UnclearPurchaseError : AppError {
    explicit UnclearPurchaseError(QString message, std::optional<BBLabel> label = std::nullopt)
        : AppError(std::move(message))
        , label(std::move(label)) {}

    std::optional<BBLabel> label;
};

// A label purchase the service refused with one of its refusal codes: nothing was bought.
struct RefusedPurchaseError : AppError {
    RefusedPurchaseError(QString message, qint64 code) : AppError(std::move(message)), code(code) {}

    qint64 code;
};

// A bought label: the PDF and the service's record of the new shipment.
struct PurchasedLabel {
    QByteArray pdf;
    BBLabel label;
};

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

    // GET /shipment/shippingproviders, flattened into one product per provider and product,
    // in the order of the answer.
    QCoro::Task<QList<ShippingProduct>> shippingProducts(Credentials credentials,
                                                         CancelToken token = {});
    // All pages of GET /orders in the given states (and from the local calendar day of
    // minOrderDate on), requested one after the other. A failing page fails the whole call.
    QCoro::Task<QList<BBOrder>> orders(QList<qint64> states, std::optional<QDateTime> minOrderDate,
                                       Credentials credentials, CancelToken token = {});
    // One page (from 1) of GET /shipment/shipments.
    QCoro::Task<ShipmentPage> shipments(qint64 page, Credentials credentials,
                                        CancelToken token = {});
    // The raw answer body of a GET of the given path (with its query).
    QCoro::Task<QByteArray> rawGet(QString path, Credentials credentials, CancelToken token = {});

    // GET /products/{id}: the preferred image and the height. No data is no failure.
    QCoro::Task<ProductInfo> productInfo(qint64 productId, Credentials credentials,
                                         CancelToken token = {});
    // GET /orders/{id}; without data, the envelope's message or "Bestellung nicht gefunden.".
    QCoro::Task<BBOrder> order(qint64 orderId, Credentials credentials, CancelToken token = {});
    // PATCH /products/{id} with {"Weight": grams rounded half away from zero}.
    QCoro::Task<void> setProductWeight(qint64 productId, double grams, Credentials credentials,
                                       CancelToken token = {});
    // PATCH /customers/addresses/{id} with the given fields as one JSON object.
    QCoro::Task<void> patchAddress(qint64 addressId, QMap<QString, QString> fields,
                                   Credentials credentials, CancelToken token = {});
    // PUT /orders/{id}/orderstate with {"NewStateId": state}.
    QCoro::Task<void> setOrderState(qint64 orderId, qint64 state, Credentials credentials,
                                    CancelToken token = {});

    // POST /shipment/shipwithlabel: buys one label, never repeated. Any answer that carries a
    // label is the bought label, whatever its status. A connection that breaks during the
    // purchase gets its own message that sends the seller to Billbee first. Every failure after
    // which a label may exist is an UnclearPurchaseError: an answer that names a shipment
    // without a usable label (it says so), a status of 500 and above, the service's internal
    // error or a code it does not document as a refusal. Other failures say nothing was
    // bought: the service refused before acting (a status below 500, a refusal code), the
    // request never left (no connection could be made: "Keine Internetverbindung"), or a
    // cancel came before sending.
    QCoro::Task<PurchasedLabel> buyLabel(qint64 orderId, ShippingProduct product, bool markShipped,
                                         Credentials credentials, CancelToken token = {});
    // The label in the answer of a purchase; an UnclearPurchaseError (with whatever the answer
    // said of the shipment) when it holds no usable PDF, a RefusedPurchaseError (naming what
    // to change of the product where the code is known) when the service refused it with one
    // of its refusal codes.
    static PurchasedLabel labelOf(const QByteArray& body, const ShippingProduct& product = {});
    // Whether the service's error code says it refused a request before doing anything.
    static bool isRefusalCode(qint64 code);

    // --- messages ---------------------------------------------------------------------------

    // Whether the machine reaches the internet, asked when a transfer fails in a way that may
    // mean it is offline.
    using Reachability = std::function<QNetworkInformation::Reachability()>;
    void setReachability(Reachability source) { reachability_ = std::move(source); }
    // What the system's NetworkManager says; without it, what the network interfaces tell.
    static QNetworkInformation::Reachability systemReachability();

    static bool isGatewayCode(int status) {
        return status == 502 || status == 503 || status == 504;
    }
    // The German message for a failing HTTP status with its body.
    QString readable(int status, const QByteArray& body) const;
    // The German message for a request refused with 429 that is not (or no longer) repeated:
    // Billbee asks to wait, for the seconds of "Retry-After" when it names them.
    static QString waitText(const std::optional<QByteArray>& retryAfter, const QByteArray& body);
    // The German message for a GET whose transfer failed.
    AppError friendly(const NetworkError& error) const;
    // The text shown while the service is unreachable.
    QString maintenanceText() const;
    // The text of a request that could not leave for want of a network.
    static QString offlineText();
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
    Reachability reachability_ = &Billbee::systemReachability;
    std::shared_ptr<Clock> clock;
    QNetworkAccessManager* network;
    // The earliest moment (on `clock`) at which the next request may start.
    double nextSlot = -std::numeric_limits<double>::infinity();
};
