#pragma once

#include <QString>
#include <QUrl>

// Where the client finds the service. The defaults are the real service; tests and a local
// stand-in point the client elsewhere.
struct BillbeeSettings {
    // Every endpoint path is appended to this text as it is; it must be https, except for a
    // loopback host.
    QUrl baseUrl = QUrl(QStringLiteral("https://app.billbee.io/api/v1"));
    // Named in the message shown while the service is unreachable.
    QString statusPageHost = QStringLiteral("status.billbee.io");
    // How long a request may go without any data before it counts as failed.
    int requestTimeoutMs = 60000;
};
