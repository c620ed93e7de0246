/*
 * Fills the gaps of a stored shipment from the known shipping products; the constructor settles
 * carrier, product name and link in that order, because the link may be built from the other two.
 */
#include "ui/pages/HistoryTexts.h"

HistoryTexts::HistoryTexts(const Shipment& shipment, const QList<ShippingProduct>& products) {
    const auto product = ShippingProduct::matching(products, shipment.productId);
    // An empty stored carrier counts as missing, so carrier is either unset or holds text, and
    // carrierAndProduct() need not check for "".
    if (shipment.carrier && !shipment.carrier->isEmpty())
        carrier = shipment.carrier;
    else if (product && !product->provider.isEmpty())
        carrier = product->provider;
    productName = !shipment.productName.isEmpty() ? shipment.productName
                  : product                       ? product->shortName()
                                                  : QString();
    trackingURL = shipment.trackingURL();
    if (!trackingURL && shipment.trackingNumber()) {
        // Carrier "DHL" and name "Paket" go in as "DHL Paket"; with both missing it is a single
        // space.
        trackingURL = Shipment::trackingURLFor(carrier.value_or(QString()) + u' ' + productName,
                                               *shipment.trackingNumber());
    }
}

QString HistoryTexts::carrierAndProduct() const {
    QStringList parts;
    if (carrier) parts.append(*carrier);
    if (!productName.isEmpty()) parts.append(productName);
    return parts.join(QStringLiteral(" · "));
}

QString HistoryTexts::trackingToolTip() const {
    return QStringLiteral("Bei ") + carrier.value_or(QStringLiteral("Versandanbieter")) +
           QStringLiteral(" verfolgen – ") + (trackingURL ? trackingURL->host() : QString());
}
