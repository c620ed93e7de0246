#pragma once

#include "model/BillbeeJson.h"

#include <QList>
#include <QString>
#include <optional>

// Read-only mirrors of the service's JSON answers. They hold no logic and live only until
// they are converted into the application's records. A field that is absent is an empty
// optional, never a default value. Key names are the converted keys ("billBeeOrderId").

// Envelope of the answers that carry one object.
template <class T> struct ApiResult {
    std::optional<T> data;
    std::optional<QString> errorMessage;
    // The service's code of a refusal; 0 or absent when it refused nothing.
    std::optional<qint64> errorCode;

    static ApiResult read(const JsonValue& json, JsonRead::CodingPath& path) {
        JsonRead::Fields f(json, path);
        ApiResult result;
        result.data = f.optional<T>("data");
        result.errorMessage = f.optional<QString>("errorMessage");
        // Read tolerantly: an odd code never costs the answer its label.
        result.errorCode = lenientValue(f.lenient<qint64>("errorCode"));
        return result;
    }
};

// Envelope of the answers that carry one page of a list.
template <class T> struct Paged {
    struct Paging {
        std::optional<qint64> totalPages;

        static Paging read(const JsonValue& json, JsonRead::CodingPath& path) {
            JsonRead::Fields f(json, path);
            return {f.optional<qint64>("totalPages")};
        }
    };

    std::optional<Paging> paging;
    std::optional<QList<T>> data;

    static Paged read(const JsonValue& json, JsonRead::CodingPath& path) {
        JsonRead::Fields f(json, path);
        Paged result;
        result.paging = f.optional<Paging>("paging");
        result.data = f.optional<QList<T>>("data");
        return result;
    }
};

// One order of the service.
struct BBOrder {
    struct Seller {
        std::optional<QString> billbeeShopName;
        std::optional<QString> platform;
        static Seller read(const JsonValue& json, JsonRead::CodingPath& path);
    };

    struct Address {
        std::optional<qint64> billbeeId;
        std::optional<QString> company;
        std::optional<QString> firstName;
        std::optional<QString> lastName;
        std::optional<QString> nameAddition;
        std::optional<QString> street;
        std::optional<QString> houseNumber;
        std::optional<QString> line2;
        std::optional<QString> zip;
        std::optional<QString> city;
        std::optional<QString> country;
        std::optional<QString> countryISO2;
        static Address read(const JsonValue& json, JsonRead::CodingPath& path);
    };

    struct Image {
        std::optional<QString> url;
        std::optional<bool> isDefault;
        std::optional<qint64> position;
        static Image read(const JsonValue& json, JsonRead::CodingPath& path);
    };

    struct Attribute {
        std::optional<QString> name;
        std::optional<QString> value;
        static Attribute read(const JsonValue& json, JsonRead::CodingPath& path);
    };

    // The article of an order line; the key of `sku` is "sKU" (the wire key "SKU").
    struct Product {
        std::optional<QString> title;
        std::optional<QString> sku;
        std::optional<qint64> billbeeId;
        std::optional<bool> isDigital;
        std::optional<QList<Image>> images;
        std::optional<Lenient<double>> weight;
        static Product read(const JsonValue& json, JsonRead::CodingPath& path);
    };

    struct Item {
        std::optional<double> quantity;
        std::optional<Lenient<double>> totalPrice;
        std::optional<Product> product;
        std::optional<QList<Attribute>> attributes;
        std::optional<bool> isCoupon;
        static Item read(const JsonValue& json, JsonRead::CodingPath& path);
    };

    struct Comment {
        std::optional<QString> text;
        static Comment read(const JsonValue& json, JsonRead::CodingPath& path);
    };

    // One shipment that already exists for the order; no tolerance of its own.
    struct ShippingRef {
        std::optional<QString> shippingId;
        // The shipment's own id in the service; read tolerantly, so an odd value never hides
        // that the order has a shipment.
        std::optional<qint64> billbeeId;
        // Read tolerantly too: only what the history shows of a label found later.
        std::optional<QString> shipper;
        std::optional<QString> trackingUrl;
        static ShippingRef read(const JsonValue& json, JsonRead::CodingPath& path);
    };

    qint64 billBeeOrderId = 0;
    std::optional<QString> orderNumber;
    std::optional<QString> createdAt;
    std::optional<Seller> seller;
    std::optional<Address> shippingAddress;
    std::optional<QList<Item>> orderItems;
    std::optional<QList<Comment>> comments;
    std::optional<QString> sellerComment;
    std::optional<qint64> shippingProviderId;
    std::optional<qint64> shippingProviderProductId;
    std::optional<Lenient<double>> totalCost;
    std::optional<Lenient<double>> shippingCost;
    std::optional<QString> currency;
    std::optional<Lenient<double>> shipWeightKg;
    std::optional<Lenient<QList<ShippingRef>>> shippingIds;

    static BBOrder read(const JsonValue& json, JsonRead::CodingPath& path);
};

// One carrier of the shipping-provider list.
struct BBProvider {
    struct Product {
        qint64 id = 0;
        std::optional<QString> displayName;
        std::optional<QString> productName;
        static Product read(const JsonValue& json, JsonRead::CodingPath& path);
    };

    qint64 id = 0;
    std::optional<QString> name;
    std::optional<QList<Product>> products;

    static BBProvider read(const JsonValue& json, JsonRead::CodingPath& path);
};

// The service's product record as far as the application reads it.
struct BBProductDetail {
    std::optional<QList<BBOrder::Image>> images;
    std::optional<Lenient<double>> heightCm;

    static BBProductDetail read(const JsonValue& json, JsonRead::CodingPath& path);
};

// The answer of a label purchase; every field is tolerant. A shipping id sent as an
// integer is kept as its decimal text.
struct BBLabel {
    std::optional<QString> labelDataPdf;
    std::optional<QString> shippingId;
    std::optional<QString> trackingUrl;
    std::optional<QString> carrier;
    std::optional<QString> shippingDate;

    static BBLabel read(const JsonValue& json, JsonRead::CodingPath& path);
};

// One entry of the service's shipment list; every field is tolerant.
struct BBShipment {
    std::optional<QString> shippingId;
    std::optional<QString> shipper;
    std::optional<QString> created;
    std::optional<QString> trackingUrl;
    std::optional<qint64> shippingProviderId;
    std::optional<qint64> shippingProviderProductId;

    static BBShipment read(const JsonValue& json, JsonRead::CodingPath& path);
};
