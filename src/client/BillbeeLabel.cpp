#include "client/Billbee.h"
#include "client/BillbeeDecode.h"
#include "model/Json.h"

namespace {

// The service's code for a shipping product that lacks what the carrier needs (the
// packaging type with its dimensions).
constexpr qint64 invalidShippingServices = 22;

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

// What a refusal with the service's code says: the service's message, that nothing was
// bought, and what to change where the code is known.
QString refusalText(qint64 code, const std::optional<QString>& message,
                    const ShippingProduct& product) {
    QString text = QStringLiteral("Billbee lehnt den Label-Kauf ab: ") +
                   (message && !message->trimmed().isEmpty()
                        ? message->trimmed()
                        : QStringLiteral("Fehler ") + QString::number(code)) +
                   QStringLiteral(". Nichts gekauft");
    if (code == invalidShippingServices)
        return text + QStringLiteral(" – bitte in Billbee beim Versandprodukt „") +
               product.shortName() +
               QStringLiteral("“ einen Verpackungstyp festlegen, dann erneut versuchen.");
    return text + u'.';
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

    co_return labelOf(body, product);
}

PurchasedLabel Billbee::labelOf(const QByteArray& body, const ShippingProduct& product) {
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
    // An answer that names a shipment says a label was bought, whatever else it says.
    const auto named = [](const std::optional<QString>& text) {
        return text && !text->trimmed().isEmpty();
    };
    if (answer->data && (named(answer->data->shippingId) || named(answer->data->trackingUrl))) {
        const QString shipment =
            named(answer->data->shippingId)
                ? QStringLiteral(" (Sendung ") + answer->data->shippingId->trimmed() + u')'
                : QString();
        throw UnclearPurchaseError(
            QStringLiteral("Label ist gekauft") + shipment +
                QStringLiteral(", aber Billbee hat keine brauchbare Label-Datei geliefert – bitte "
                               "das Label in Billbee drucken. Hier wird nichts neu gekauft."),
            answer->data);
    }
    // The service's own code of a refusal: nothing was bought.
    if (answer->errorCode && *answer->errorCode != 0)
        throw RefusedPurchaseError(refusalText(*answer->errorCode, answer->errorMessage, product),
                                   *answer->errorCode);
    // An empty message would leave the seller with an empty status line.
    const QString message = answer->errorMessage.value_or(QString()).trimmed();
    throw UnclearPurchaseError(
        message.isEmpty() ? QStringLiteral("Billbee hat kein Label geliefert.") : message,
        answer->data);
}
