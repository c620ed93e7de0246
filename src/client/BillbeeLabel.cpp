#include "client/Billbee.h"
#include "client/BillbeeDecode.h"
#include "model/Json.h"

namespace {

// Standard Base64 of RFC 4648 with its padding; any other character, a line break included,
// makes the text invalid.
std::optional<QByteArray> strictBase64(const QString& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    for (QChar c : text)
        if (c.unicode() > 0x7f) return std::nullopt;
    if (!decoded) return std::nullopt;
    return *decoded;
}

} // namespace

QCoro::Task<PurchasedLabel> Billbee::buyLabel(qint64 orderId, ShippingProduct product,
                                              bool markShipped, Credentials credentials,
                                              CancelToken token) {
    JsonValue request;
    request.insert(QStringLiteral("OrderId"), orderId);
    request.insert(QStringLiteral("ProviderId"), product.providerId);
    request.insert(QStringLiteral("ProductId"), product.productId);
    request.insert(QStringLiteral("ChangeStateToSend"), markShipped);

    QByteArray body;
    std::optional<QString> brokenOff;
    try {
        // A POST is never repeated, so at most one purchase leaves per call.
        body = co_await send(QStringLiteral("POST"), QStringLiteral("/shipment/shipwithlabel"),
                             request.toJson(), credentials, retryBudget, token);
    } catch (const NetworkError& error) {
        brokenOff = error.description;
    } catch (const Cancelled& cancelled) {
        // Cancelled while waiting for its slot: nothing was sent, nothing to check.
        if (!cancelled.duringTransfer) throw;
        brokenOff = QStringLiteral("Vorgang abgebrochen");
    } catch (const HttpStatusError& error) {
        // A failure on the service's side may come after the label was bought.
        if (error.status >= 500) throw UnclearPurchaseError(error.message);
        throw;
    }
    if (brokenOff)
        throw UnclearPurchaseError(
            QStringLiteral("Verbindung beim Label-Kauf abgebrochen (") + *brokenOff +
            QStringLiteral("). Bitte in Billbee prüfen, ob das Label schon erzeugt wurde, bevor "
                           "du es erneut versuchst."));

    co_return labelOf(body);
}

PurchasedLabel Billbee::labelOf(const QByteArray& body) {
    std::optional<ApiResult<BBLabel>> answer;
    try {
        answer = decodeAnswer<ApiResult<BBLabel>>(body);
    } catch (const AppError& error) {
        throw UnclearPurchaseError(error.message);
    }
    if (answer->data && answer->data->labelDataPdf) {
        const auto pdf = strictBase64(*answer->data->labelDataPdf);
        if (pdf && !pdf->isEmpty()) return PurchasedLabel{*pdf, *answer->data};
    }
    // An empty message would leave the seller with an empty status line.
    const QString message = answer->errorMessage.value_or(QString()).trimmed();
    throw UnclearPurchaseError(
        message.isEmpty() ? QStringLiteral("Billbee hat kein Label geliefert.") : message,
        answer->data);
}
