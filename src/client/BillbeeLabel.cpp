#include "client/Billbee.h"
#include "client/BillbeeDecode.h"
#include "model/Json.h"

#include <algorithm>
#include <iterator>

namespace {

// The service's code for a shipping product that lacks what the carrier needs (the
// packaging type with its dimensions).
constexpr qint64 invalidShippingServices = 22;

// The codes of the service's answer envelope (its documented ErrorCode enumeration) that
// refuse a request before anything is done: the API is not active or not booked, there is no
// paid account, the shop or the order is wrong (not found, cancelled, deleted, unpaid), the
// data are invalid, or (named in the service's own refusal of a purchase) the shipping product
// lacks what the carrier needs. The others are failures on the way (an invoice or delivery
// note not made), codes of other requests, or the service's internal error (8), which may come
// after a carrier made a label; they and any code not documented leave the purchase unclear.
constexpr qint64 refusalCodes[] = {
    1,  // ApiNotActivated
    2,  // OrderNotFound
    5,  // OrderCanceled
    6,  // OrderDeleted
    7,  // OrderNotPaid
    10, // WrongShopId
    11, // InvalidData
    16, // NoPaidAccount
    17, // APIServiceNotBooked
    invalidShippingServices,
};

// What an unclear answer adds: the label may exist, and the seller looks before trying again.
const QString mayBeBought = QStringLiteral(
    " Das Label wurde vielleicht trotzdem gekauft – bitte in Billbee prüfen, ob es schon "
    "erzeugt wurde, bevor du es erneut versuchst.");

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

bool named(const std::optional<QString>& text) {
    return text && !text->trimmed().isEmpty();
}

// The label an answer carries, whatever its status.
std::optional<PurchasedLabel> carriedLabel(const ApiResult<BBLabel>& answer) {
    if (!answer.data || !answer.data->labelDataPdf) return std::nullopt;
    const auto pdf = strictBase64(*answer.data->labelDataPdf);
    if (!pdf || pdf->isEmpty()) return std::nullopt;
    return PurchasedLabel{*pdf, *answer.data};
}

// An answer that names a shipment says a label was bought, whatever else it says: the error
// of a bought label without a usable file.
std::optional<UnclearPurchaseError> namedShipment(const ApiResult<BBLabel>& answer) {
    if (!answer.data || !(named(answer.data->shippingId) || named(answer.data->trackingUrl)))
        return std::nullopt;
    const QString shipment =
        named(answer.data->shippingId)
            ? QStringLiteral(" (Sendung ") + answer.data->shippingId->trimmed() + u')'
            : QString();
    return UnclearPurchaseError(
        QStringLiteral("Label ist gekauft") + shipment +
            QStringLiteral(", aber Billbee hat keine brauchbare Label-Datei geliefert – bitte "
                           "das Label in Billbee drucken. Hier wird nichts neu gekauft."),
        answer.data);
}

// The envelope in the body of a failing status; none when the body is no such envelope.
std::optional<ApiResult<BBLabel>> envelopeOf(const QByteArray& body) {
    try {
        return decodeAnswer<ApiResult<BBLabel>>(body);
    } catch (const AppError&) {
        return std::nullopt;
    }
}

// A purchase answered with a failing status: its body may still hold the bought label or
// name the shipment; a failure on the service's side, its internal error or an undocumented
// code may come after a carrier made the label. Else the service refused it: refused
// credentials and too many requests are refused before anything else is looked at.
PurchasedLabel failingAnswer(const HttpStatusError& error) {
    const auto answer = envelopeOf(error.body);
    if (answer) {
        if (auto label = carriedLabel(*answer)) return std::move(*label);
        if (auto shipment = namedShipment(*answer)) throw std::move(*shipment);
    }
    const bool turnedAway = error.status == 401 || error.status == 403 || error.status == 429;
    const bool unclearCode = answer && answer->errorCode && *answer->errorCode != 0 &&
                             !Billbee::isRefusalCode(*answer->errorCode);
    if (error.status >= 500 || (unclearCode && !turnedAway))
        throw UnclearPurchaseError(error.message + mayBeBought,
                                   answer ? answer->data : std::nullopt);
    throw error;
}

} // namespace

bool Billbee::isRefusalCode(qint64 code) {
    return std::find(std::begin(refusalCodes), std::end(refusalCodes), code) !=
           std::end(refusalCodes);
}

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
    std::optional<HttpStatusError> failing;
    try {
        // A POST is never repeated, so at most one purchase leaves per call.
        body = co_await send(QStringLiteral("POST"), QStringLiteral("/shipment/shipwithlabel"),
                             request.toJson(), credentials, retryBudget, token);
    } catch (const NetworkError& error) {
        // No connection could be made: the service never saw the purchase.
        if (error.neverSent) throw friendly(error);
        brokenOff = error.description;
    } catch (const Cancelled& cancelled) {
        // Cancelled while waiting for its slot: nothing was sent, nothing to check.
        if (!cancelled.duringTransfer) throw;
        brokenOff = QStringLiteral("Vorgang abgebrochen");
    } catch (const HttpStatusError& error) {
        failing = error;
    }
    if (brokenOff)
        throw UnclearPurchaseError(
            QStringLiteral("Verbindung beim Label-Kauf abgebrochen (") + *brokenOff +
            QStringLiteral("). Bitte in Billbee prüfen, ob das Label schon erzeugt wurde, bevor "
                           "du es erneut versuchst."));
    if (failing) co_return failingAnswer(*failing);

    co_return labelOf(body, product);
}

PurchasedLabel Billbee::labelOf(const QByteArray& body, const ShippingProduct& product) {
    std::optional<ApiResult<BBLabel>> answer;
    try {
        answer = decodeAnswer<ApiResult<BBLabel>>(body);
    } catch (const AppError& error) {
        throw UnclearPurchaseError(error.message);
    }
    if (auto label = carriedLabel(*answer)) return std::move(*label);
    if (auto shipment = namedShipment(*answer)) throw std::move(*shipment);
    const QString message = answer->errorMessage.value_or(QString()).trimmed();
    if (answer->errorCode && *answer->errorCode != 0) {
        // The service's own code of a refusal: nothing was bought.
        if (isRefusalCode(*answer->errorCode))
            throw RefusedPurchaseError(
                refusalText(*answer->errorCode, answer->errorMessage, product), *answer->errorCode);
        throw UnclearPurchaseError(
            QStringLiteral("Billbee meldet Fehler ") + QString::number(*answer->errorCode) +
                (message.isEmpty() ? QString() : QStringLiteral(": ") + message) + u'.' +
                mayBeBought,
            answer->data);
    }
    // An empty message would leave the seller with an empty status line.
    throw UnclearPurchaseError(
        message.isEmpty() ? QStringLiteral("Billbee hat kein Label geliefert.") : message,
        answer->data);
}
