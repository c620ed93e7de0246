#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One postage product of one carrier. Everything beyond the ids and names is read out of
// the display name at each access.
struct ShippingProduct {
    // Size limits of a letter product in centimetres.
    struct Dims {
        double l = 0;
        double w = 0;
        double h = 0;
        bool operator==(const Dims&) const = default;
    };

    // providerId ":" productId in plain decimal.
    QString id;
    qint64 providerId = 0;
    qint64 productId = 0;
    QString name;
    QString provider;

    ShippingProduct() = default;
    // Builds the id from the two numbers.
    ShippingProduct(qint64 providerId, qint64 productId, QString name, QString provider);

    // The name up to the first " - ".
    QString shortName() const;
    // The weight limit in grams from the first "(\d+)\s*(kg|g)\b" of the name.
    std::optional<qint64> maxGrams() const;
    // Letter size limits by the kind of letter in the short name.
    std::optional<Dims> maxDims() const;
    // The price in euros from "(\d+),(\d{2})\s*€".
    std::optional<double> price() const;
    // "bis 500 g · 1,80 €", the parts that are known.
    QString detail() const;
    // The name mentions "international" in any letter case.
    bool isInternational() const;
    // The captured groups of the first match of the pattern in the name.
    QStringList match(const QString& pattern) const;

    // The first product whose provider id and product id (as decimal texts) equal or end
    // with the two pieces of "providerId:productId".
    static std::optional<ShippingProduct> matching(const QList<ShippingProduct>& products,
                                                   const QString& key);

    bool operator==(const ShippingProduct&) const = default;
};

size_t qHash(const ShippingProduct& product, size_t seed = 0);
