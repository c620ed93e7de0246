#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The seller's access data for the Billbee REST API. Entered by the seller; nothing of it is
// built into the application, and it lives only in memory and in the keyring.
struct Credentials {
    QString apiKey;
    QString user;
    QString password;

    // All three filled; nothing is trimmed, so blanks count as filled.
    bool isComplete() const { return !apiKey.isEmpty() && !user.isEmpty() && !password.isEmpty(); }

    // The keyring item's data: {"apiKey":…,"user":…,"password":…}, compact, in this order.
    QByteArray toJson() const;
    // Reads that form back; absent unless it is one JSON object whose three members are all
    // strings.
    static std::optional<Credentials> fromJson(const QByteArray& json);

    bool operator==(const Credentials&) const = default;
};
