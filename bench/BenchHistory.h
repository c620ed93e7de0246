#pragma once

#include "model/Shipment.h"

#include <QList>

// A history of `count` shipments shaped like real ones (about 600 bytes each in the file).
inline QList<Shipment> benchHistory(int count) {
    QList<Shipment> list;
    list.reserve(count);
    const QDateTime start =
        QDateTime::fromString(QStringLiteral("2024-01-01T08:00:00Z"), Qt::ISODate);
    for (int i = 0; i < count; ++i) {
        Shipment s;
        s.orderId = 300000000000000 + i;
        s.number = QStringLiteral("#%1").arg(10000 + i);
        s.recipient = QStringLiteral("Greta Probst-Müller");
        s.boughtAt = start.addSecs(qint64(i) * 1800);
        s.carrier = QStringLiteral("Deutsche Post");
        s.productId = QStringLiteral("300000000026918:300000000051706");
        s.productName = QStringLiteral("Großbrief");
        s.shippingId = QStringLiteral("00340434161094%1").arg(i, 6, 10, QChar(u'0'));
        s.trackingUrl =
            QStringLiteral("https://www.deutschepost.de/sendung?piececode=") + *s.shippingId;
        s.labelFile = QStringLiteral("%1-%2.pdf").arg(s.orderId).arg(*s.shippingId);
        s.weightGrams = 95.5;
        s.code = QStringLiteral("MO-%1").arg(i % 40 + 1);
        s.shop = QStringLiteral("Kleine Werkstatt (Shopify)");
        s.items = QStringList{QStringLiteral("2× Lesezeichen aus Leder (Cognac, Für Ida)"),
                              QStringLiteral("1× Notizbuch A6")};
        list.append(s);
    }
    return list;
}
