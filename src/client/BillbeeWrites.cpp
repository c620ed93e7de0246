#include "client/Billbee.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

QCoro::Task<void> Billbee::setProductWeight(qint64 productId, double grams, Credentials credentials,
                                            CancelToken token) {
    const double rounded = std::round(grams);
    // Within the range a JSON number carries exactly; anything else cannot be a whole gram.
    constexpr double limit = 9007199254740992.0;
    if (!std::isfinite(rounded) || std::fabs(rounded) > limit)
        throw AppError(QStringLiteral("Das Gewicht kann nicht an Billbee übertragen werden, "
                                      "weil es keine gültige Zahl ist."));
    const QJsonObject body{{QStringLiteral("Weight"), qint64(rounded)}};
    co_await send(QStringLiteral("PATCH"),
                  QStringLiteral("/products/") + QString::number(productId), compact(body),
                  credentials, retryBudget, token);
}

QCoro::Task<void> Billbee::patchAddress(qint64 addressId, QMap<QString, QString> fields,
                                        Credentials credentials, CancelToken token) {
    QJsonObject body;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        body.insert(it.key(), it.value());
    co_await send(QStringLiteral("PATCH"),
                  QStringLiteral("/customers/addresses/") + QString::number(addressId),
                  compact(body), credentials, retryBudget, token);
}

QCoro::Task<void> Billbee::setOrderState(qint64 orderId, qint64 state, Credentials credentials,
                                         CancelToken token) {
    const QJsonObject body{{QStringLiteral("NewStateId"), state}};
    co_await send(QStringLiteral("PUT"),
                  QStringLiteral("/orders/") + QString::number(orderId) +
                      QStringLiteral("/orderstate"),
                  compact(body), credentials, retryBudget, token);
}
