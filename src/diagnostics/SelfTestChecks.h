#pragma once

#include "model/Models.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The pieces the self test's check groups share. Internal to the self test.
namespace SelfTestChecks {

// A check whose condition was false; carries its title.
struct Failed {
    QString title;
};

inline void check(bool condition, const QString& title) {
    if (!condition) throw Failed{title};
}

// The fixtures several checks refer to, built once per run.
struct Fixtures {
    QList<Order> orders;
    // 1,758,400,000 s after 1970-01-01 00:00 UTC.
    QDateTime t;
    // Local midnight of 20 September 2026 and of 5 March 2026.
    QDateTime september20;
    QDateTime march5;
    Shipment s;
    Shipment k;
    Shipment k2;
    Shipment b0;
    Shipment b1;
    Shipment b2;
    QList<ShippingProduct> longIdProducts;

    static Fixtures make();
};

// The fixed tracking link that fixtures and expectations share.
inline const QString testTrackingUrl = QStringLiteral("https://tracking.example.com/x");

// DHL's tracking link for a number that needs no encoding (or the encoded text).
QString dhlLink(const QString& encodedNumber);
// The link as full, encoded text; empty for none.
QString linkText(const std::optional<QUrl>& url);

// Checks 1 to 25, 26 to 60 and 61 to 62, in their order.
void ordersAndLabels(const Fixtures& f);
void historyAndLinks(const Fixtures& f);
// `base` is the private temporary folder.
void dataFolder(const QString& base);

} // namespace SelfTestChecks
