/*
 * Sends three kinds of change to Billbee, each as a small JSON body handed to send(), which paces
 * the request and throws when it fails. The reply's body is dropped, so a normal return means a
 * 2xx status. send() repeats nothing but a GET after a 429 or gateway code, so the retryBudget
 * passed here does not make a write go out twice.
 */
#include "client/Billbee.h"
#include "model/Json.h"

#include <cmath>

namespace {

// A compact JSON object of one member.
QByteArray oneMember(const QString& key, JsonValue value) {
    JsonValue object = JsonValue::Object{};
    object.insert(key, std::move(value));
    return object.toJson();
}

} // namespace

QCoro::Task<void> Billbee::setProductWeight(qint64 productId, double grams, Credentials credentials,
                                            CancelToken token) {
    const double rounded = std::round(grams);
    // Within the range a JSON number carries exactly; anything else cannot be a whole gram.
    constexpr double limit = 9007199254740992.0;
    // Has to come before the cast to qint64, which is undefined for NaN, infinity or a value out
    // of range. 249.5 rounds to 250 and passes.
    if (!std::isfinite(rounded) || std::fabs(rounded) > limit)
        throw AppError(QStringLiteral("Das Gewicht kann nicht an Billbee übertragen werden, "
                                      "weil es keine gültige Zahl ist."));
    co_await send(
        QStringLiteral("PATCH"), QStringLiteral("/products/") + QString::number(productId),
        oneMember(QStringLiteral("Weight"), qint64(rounded)), credentials, retryBudget, token);
}

QCoro::Task<void> Billbee::patchAddress(qint64 addressId, QMap<QString, QString> fields,
                                        Credentials credentials, CancelToken token) {
    JsonValue body = JsonValue::Object{};
    // Just the given keys are sent; an empty map still sends the request, with an empty object.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        body.insert(it.key(), it.value());
    co_await send(QStringLiteral("PATCH"),
                  QStringLiteral("/customers/addresses/") + QString::number(addressId),
                  body.toJson(), credentials, retryBudget, token);
}

QCoro::Task<void> Billbee::setOrderState(qint64 orderId, qint64 state, Credentials credentials,
                                         CancelToken token) {
    co_await send(QStringLiteral("PUT"),
                  QStringLiteral("/orders/") + QString::number(orderId) +
                      QStringLiteral("/orderstate"),
                  oneMember(QStringLiteral("NewStateId"), state), credentials, retryBudget, token);
}
