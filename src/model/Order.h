#pragma once

#include "model/AddressFields.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

struct BBOrder;

// One article line of an order.
struct OrderItem {
    // Position in the service's list of lines from 0 (dropped lines leave gaps); raised by
    // 1000 per order in a combined parcel.
    qint64 id = 0;
    double qty = 0;
    QString title;
    QString sku;
    std::optional<qint64> productId;
    // One text per variant attribute: name, ": ", value.
    QStringList attrs;
    std::optional<QUrl> inlineImage;
    std::optional<double> grams;

    // The title split at "|", each piece trimmed of blanks and tabs, empty pieces dropped.
    QStringList parts() const;
    // The first part, or the whole title when there is none.
    QString head() const;
    // The parts after the first joined by " · ".
    QString keywords() const;
    // "2× Lesezeichen aus Leder (Cognac)": quantity, head and the attribute values.
    QString line() const;

    bool operator==(const OrderItem&) const = default;
};

// One shipment the service already holds for an order.
struct OrderShipment {
    // The service's own id of the shipment, else "Sendung " + its shipping id, else empty.
    QString id;
    // The shipping (tracking) number; empty when none.
    QString number;
    // The carrier and the tracking link as the service names them; empty when none.
    QString carrier;
    QString trackingUrl;

    bool operator==(const OrderShipment&) const = default;
};

// One order at the packing table, or several orders to one recipient merged into one
// parcel. Identified by `id`.
struct Order {
    qint64 id = 0;
    QString number;
    // The shop name, with the platform in brackets when it differs.
    QString shop;
    QString platform;
    std::optional<QDateTime> created;
    QList<OrderItem> items;
    AddressFields address;
    std::optional<qint64> addressId;
    // Preferably the two-letter code; the service's country name when no code came.
    QString country;
    QStringList notes;
    QString ruleKey;
    // The service's preset shipping product: provider id ":" product id.
    std::optional<QString> billbeePreset;
    std::optional<double> total;
    std::optional<double> shippingPaid;
    QString currency;
    std::optional<double> weightGrams;
    bool hasShipment = false;
    // The shipments of this order itself (not of the orders merged into it).
    QList<OrderShipment> shipments;
    QList<qint64> mergedIds;

    Order() = default;
    // From one order of the service; cannot fail.
    explicit Order(const BBOrder& wire);

    // Reads one of the service's date texts: its first 19 characters as
    // "yyyy-MM-dd'T'HH:mm:ss" in UTC; whatever follows is not read.
    static std::optional<QDateTime> parseDate(const std::optional<QString>& text);

    // The key of a combination of articles under which rules and packaging assignments are
    // stored: per item "%g" of the quantity, "x", the SKU (else the title); sorted by code
    // point in NFC; joined by "|". (Named apart from the field `ruleKey` it computes.)
    static QString makeRuleKey(const QList<OrderItem>& items);

    // The country is set and is not exactly "DE".
    bool isForeign() const;
    // Whole calendar days from the creation day to today in local time.
    std::optional<qint64> ageDays(const QDateTime& now = QDateTime::currentDateTime()) const;
    // "heute", "gestern", "vor N Tagen", or empty without a creation date.
    QString ageText(const QDateTime& now = QDateTime::currentDateTime()) const;
    // "Mo., 05.03.2026, 14:30 Uhr" in local time, or "Datum unbekannt".
    QString dateText() const;
    // The city and, unless it is "DE", the country, joined by ", ".
    QString place() const;
    // The flag emoji of a two-letter country; empty otherwise.
    QString flag() const;

    // The text by which orders count as going to the same recipient; absent without a name
    // (or company) or without a street.
    std::optional<QString> recipientKey() const;

    // One order per id: a list fetched page by page can repeat an order that moved between
    // pages. The last copy is the newest and takes the place of the first.
    static QList<Order> oneCopyEach(const QList<Order>& orders);
    // The service's orders as the packing table's: one per id, stably sorted by creation with
    // the undated first. Pure; the load runs it on a worker.
    static QList<Order> fromService(const QList<BBOrder>& wire);

    // Every field the same, the address text by text (not after canonical composition):
    // whether a reload brought anything new.
    static bool identical(const Order& a, const Order& b);

    // This order combined with the others (in the order their articles follow) into one
    // parcel with this order's identity and address.
    Order merging(const QList<Order>& others) const;
};
