/*
 * Carries out the reading operations of the client. Each one builds a path, awaits send() for the
 * body of a GET and decodes that body into model types, from which it picks or flattens what the
 * caller needs. orders() repeats this page by page and decodes on a worker thread; the others
 * decode where the coroutine resumes. Exceptions from send() and from decoding are not caught
 * here, so they reach whoever awaits the task.
 */
#include "client/Billbee.h"
#include "client/BillbeeDecode.h"

namespace {

// A default image beats the others; then the smaller position (none counts as 99); then the
// earlier one in the list.
const BBOrder::Image* preferredImage(const QList<BBOrder::Image>& images) {
    // Points into the given list, so the caller must keep that list alive and unchanged while
    // using the result. Stays null for an empty list.
    const BBOrder::Image* best = nullptr;
    const auto rank = [](const BBOrder::Image& image) {
        // Pairs compare by their first part, then by the second: a default image at position 5
        // gives (0, 5) and beats an ordinary one at position 1 with (1, 1).
        return std::pair(image.isDefault.value_or(false) ? 0 : 1, image.position.value_or(99));
    };
    for (const BBOrder::Image& image : images)
        if (!best || rank(image) < rank(*best)) best = &image;
    return best;
}

} // namespace

QCoro::Task<QList<ShippingProduct>> Billbee::shippingProducts(Credentials credentials,
                                                              CancelToken token) {
    const QByteArray body =
        co_await send(QStringLiteral("GET"), QStringLiteral("/shipment/shippingproviders"),
                      std::nullopt, credentials, retryBudget, token);
    const auto providers = decodeAnswer<QList<BBProvider>>(body);
    QList<ShippingProduct> products;
    for (const BBProvider& provider : providers) {
        // A provider without a product list counts as having an empty one and adds nothing.
        for (const BBProvider::Product& product :
             provider.products.value_or(QList<BBProvider::Product>{})) {
            // The display name wins, then the product name, then a text made from the id, such as
            // "Produkt 12". Only an absent name falls through; one that is present but empty is
            // kept.
            const QString name = product.displayName.value_or(product.productName.value_or(
                QStringLiteral("Produkt ") + QString::number(product.id)));
            products.append(
                ShippingProduct(provider.id, product.id, name, provider.name.value_or(QString())));
        }
    }
    co_return products;
}

QCoro::Task<QList<BBOrder>> Billbee::orders(QList<qint64> states,
                                            std::optional<QDateTime> minOrderDate,
                                            Credentials credentials, CancelToken token) {
    // Each part starts with "&" because the path below already opens the query. States 1 and 3
    // give "&orderStateId=1&orderStateId=3"; an empty list adds no state filter.
    QString suffix;
    for (qint64 state : states)
        suffix += QStringLiteral("&orderStateId=") + QString::number(state);
    // The local calendar day of the given moment.
    if (minOrderDate)
        suffix += QStringLiteral("&minOrderDate=") +
                  minOrderDate->toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));

    QList<BBOrder> result;
    // The end is tested after the request, so page 1 is fetched in every case. With 3 total pages
    // the loop asks for 1, 2 and 3 and stops at 3 >= 3.
    for (qint64 page = 1;; ++page) {
        const QByteArray body = co_await send(QStringLiteral("GET"),
                                              QStringLiteral("/orders?pageSize=250&page=") +
                                                  QString::number(page) + suffix,
                                              std::nullopt, credentials, retryBudget, token);
        const QFuture<DecodedAnswer<Paged<BBOrder>>> decoding =
            decodeAnswerOffThread<Paged<BBOrder>>(body);
        // take() throws the worker's failure text as an AppError on this side; the pages gathered
        // so far are then lost with the coroutine.
        const auto answer = (co_await decoding).take();
        if (answer.data) result.append(*answer.data);
        const std::optional<qint64> totalPages =
            answer.paging ? answer.paging->totalPages : std::nullopt;
        // The total is read afresh from each answer. An answer that names none ends the loop,
        // since nothing else would tell when to stop.
        if (!totalPages || page >= *totalPages) break;
    }
    co_return result;
}

QCoro::Task<ShipmentPage> Billbee::shipments(qint64 page, Credentials credentials,
                                             CancelToken token) {
    const QByteArray body = co_await send(QStringLiteral("GET"),
                                          QStringLiteral("/shipment/shipments?pageSize=250&page=") +
                                              QString::number(page),
                                          std::nullopt, credentials, retryBudget, token);
    const auto answer = decodeAnswer<Paged<BBShipment>>(body);
    ShipmentPage result;
    result.items = answer.data.value_or(QList<BBShipment>{});
    if (answer.paging && answer.paging->totalPages) result.totalPages = *answer.paging->totalPages;
    co_return result;
}

QCoro::Task<ProductInfo> Billbee::productInfo(qint64 productId, Credentials credentials,
                                              CancelToken token) {
    const QByteArray body = co_await send(QStringLiteral("GET"),
                                          QStringLiteral("/products/") + QString::number(productId),
                                          std::nullopt, credentials, retryBudget, token);
    const auto answer = decodeAnswer<ApiResult<BBProductDetail>>(body);
    ProductInfo info;
    if (!answer.data) co_return info;
    // A named copy, because preferredImage() returns a pointer into it that is used below.
    const auto images = answer.data->images.value_or(QList<BBOrder::Image>{});
    if (const BBOrder::Image* image = preferredImage(images))
        info.image = image->url.value_or(QString()).replace(QStringLiteral("il_fullxfull"),
                                                            QStringLiteral("il_570xN"));
    const std::optional<double> height = lenientValue(answer.data->heightCm);
    if (height && *height > 0) info.heightCm = height;
    co_return info;
}

QCoro::Task<BBOrder> Billbee::order(qint64 orderId, Credentials credentials, CancelToken token) {
    const QByteArray body =
        co_await send(QStringLiteral("GET"), QStringLiteral("/orders/") + QString::number(orderId),
                      std::nullopt, credentials, retryBudget, token);
    const auto answer = decodeAnswer<ApiResult<BBOrder>>(body);
    // Failing statuses and bodies that do not decode have already thrown by now; what is left is a
    // readable envelope without an order.
    if (!answer.data)
        throw AppError(answer.errorMessage.value_or(QStringLiteral("Bestellung nicht gefunden.")));
    co_return *answer.data;
}
