/*
 * Builds the order, provider, product, label and shipment records from parsed JSON. Each read()
 * sets up a Fields reader over its value and the coding path handed in, and then fetches member by
 * member. The reader method chosen for a member, required, optional, lenient or tolerant, sets how
 * strictly that member is taken, so changing it changes which replies can be read. Nested records
 * follow the same scheme, from the order down to the images of an item's product. Values are
 * passed on as received: timestamps stay text, and no member is computed from another.
 */
#include "model/Wire.h"

using JsonRead::CodingPath;
using JsonRead::Fields;

namespace {

// Text first; an integer is kept as its decimal digits; anything else is absent.
std::optional<QString> tolerantShippingId(Fields& f) {
    // The order matters little for the result but both attempts must be tolerant: a number under
    // this key has to fail quietly as text, so that the second attempt is reached. The number
    // 12345 then becomes "12345", and labels and shipments carry the same kind of id whichever
    // form was sent.
    if (auto text = f.tolerant<QString>("shippingId")) return text;
    // The test is for presence, not for the value, so an id of 0 is kept as "0".
    if (auto number = f.tolerant<qint64>("shippingId")) return QString::number(*number);
    return std::nullopt;
}

} // namespace

BBOrder::Seller BBOrder::Seller::read(const JsonValue& json, CodingPath& path) {
    Fields f(json, path);
    Seller s;
    s.billbeeShopName = f.optional<QString>("billbeeShopName");
    s.platform = f.optional<QString>("platform");
    return s;
}

// No part of an address is required, so an incomplete one still reads. The country and its ISO
// code are taken separately and neither is filled in from the other.
BBOrder::Address BBOrder::Address::read(const JsonValue& json, CodingPath& path) {
    Fields f(json, path);
    Address a;
    a.billbeeId = f.optional<qint64>("billbeeId");
    a.company = f.optional<QString>("company");
    a.firstName = f.optional<QString>("firstName");
    a.lastName = f.optional<QString>("lastName");
    a.nameAddition = f.optional<QString>("nameAddition");
    a.street = f.optional<QString>("street");
    a.houseNumber = f.optional<QString>("houseNumber");
    a.line2 = f.optional<QString>("line2");
    a.zip = f.optional<QString>("zip");
    a.city = f.optional<QString>("city");
    a.country = f.optional<QString>("country");
    a.countryISO2 = f.optional<QString>("countryISO2");
    return a;
}

// Also used for the images of BBProductDetail, so a change here affects orders and product details
// alike.
BBOrder::Image BBOrder::Image::read(const JsonValue& json, CodingPath& path) {
    Fields f(json, path);
    Image i;
    i.url = f.optional<QString>("url");
    i.isDefault = f.optional<bool>("isDefault");
    i.position = f.optional<qint64>("position");
    return i;
}

BBOrder::Attribute BBOrder::Attribute::read(const JsonValue& json, CodingPath& path) {
    Fields f(json, path);
    Attribute a;
    a.name = f.optional<QString>("name");
    a.value = f.optional<QString>("value");
    return a;
}

BBOrder::Product BBOrder::Product::read(const JsonValue& json, CodingPath& path) {
    Fields f(json, path);
    Product p;
    p.title = f.optional<QString>("title");
    // The key really is "sKU", with only the first letter small; "sku" is just the name of the
    // field.
    p.sku = f.optional<QString>("sKU");
    p.billbeeId = f.optional<qint64>("billbeeId");
    p.isDigital = f.optional<bool>("isDigital");
    p.images = f.optional<QList<Image>>("images");
    // Weight goes through the lenient reader, as do the prices, costs and measures of the other
    // records, while the names, flags and ids around it use optional.
    p.weight = f.lenient<double>("weight");
    return p;
}

BBOrder::Item BBOrder::Item::read(const JsonValue& json, CodingPath& path) {
    Fields f(json, path);
    Item i;
    // Read as a floating-point number, so a fractional quantity such as 1.5 is kept.
    i.quantity = f.optional<double>("quantity");
    i.totalPrice = f.lenient<double>("totalPrice");
    i.product = f.optional<Product>("product");
    i.attributes = f.optional<QList<Attribute>>("attributes");
    i.isCoupon = f.optional<bool>("isCoupon");
    return i;
}

BBOrder::Comment BBOrder::Comment::read(const JsonValue& json, CodingPath& path) {
    Fields f(json, path);
    // The braces fill the members in the order of their declaration, so a member declared before
    // the text would receive it instead.
    return {f.optional<QString>("text")};
}

BBOrder::ShippingRef BBOrder::ShippingRef::read(const JsonValue& json, CodingPath& path) {
    Fields f(json, path);
    ShippingRef ref;
    // Read as text only, without the conversion from a number that tolerantShippingId() makes for
    // labels and shipments.
    ref.shippingId = f.optional<QString>("shippingId");
    ref.billbeeId = f.tolerant<qint64>("billbeeId");
    ref.shipper = f.tolerant<QString>("shipper");
    ref.trackingUrl = f.tolerant<QString>("trackingUrl");
    return ref;
}

BBOrder BBOrder::read(const JsonValue& json, CodingPath& path) {
    Fields f(json, path);
    BBOrder o;
    // The only member an order cannot do without; all the others may be absent.
    o.billBeeOrderId = f.required<qint64>("billBeeOrderId");
    o.orderNumber = f.optional<QString>("orderNumber");
    o.createdAt = f.optional<QString>("createdAt");
    o.seller = f.optional<Seller>("seller");
    o.shippingAddress = f.optional<Address>("shippingAddress");
    o.orderItems = f.optional<QList<Item>>("orderItems");
    o.comments = f.optional<QList<Comment>>("comments");
    o.sellerComment = f.optional<QString>("sellerComment");
    o.shippingProviderId = f.optional<qint64>("shippingProviderId");
    o.shippingProviderProductId = f.optional<qint64>("shippingProviderProductId");
    o.totalCost = f.lenient<double>("totalCost");
    o.shippingCost = f.lenient<double>("shippingCost");
    o.currency = f.optional<QString>("currency");
    o.shipWeightKg = f.lenient<double>("shipWeightKg");
    // The list as a whole is read leniently, in contrast to the items and comments above, which
    // use the optional reader for theirs.
    o.shippingIds = f.lenient<QList<ShippingRef>>("shippingIds");
    return o;
}

BBProvider::Product BBProvider::Product::read(const JsonValue& json, CodingPath& path) {
    Fields f(json, path);
    Product p;
    // A product needs its id, whereas both names may be missing. They are kept apart, and the
    // choice between them is left to the user of the record.
    p.id = f.required<qint64>("id");
    p.displayName = f.optional<QString>("displayName");
    p.productName = f.optional<QString>("productName");
    return p;
}

BBProvider BBProvider::read(const JsonValue& json, CodingPath& path) {
    Fields f(json, path);
    BBProvider p;
    p.id = f.required<qint64>("id");
    p.name = f.optional<QString>("name");
    // The products do not carry the id of their provider; it stands only in the record around
    // them, so code that takes a product out has to bring that id along.
    p.products = f.optional<QList<Product>>("products");
    return p;
}

BBProductDetail BBProductDetail::read(const JsonValue& json, CodingPath& path) {
    Fields f(json, path);
    BBProductDetail d;
    d.images = f.optional<QList<BBOrder::Image>>("images");
    d.heightCm = f.lenient<double>("heightCm");
    return d;
}

// No member is required and all are read tolerantly, so a reply without any usable member still
// gives a label. The caller has to check that labelDataPdf is there; it is the text as received,
// not yet decoded.
BBLabel BBLabel::read(const JsonValue& json, CodingPath& path) {
    Fields f(json, path);
    BBLabel l;
    l.labelDataPdf = f.tolerant<QString>("labelDataPdf");
    l.shippingId = tolerantShippingId(f);
    l.trackingUrl = f.tolerant<QString>("trackingUrl");
    l.carrier = f.tolerant<QString>("carrier");
    l.shippingDate = f.tolerant<QString>("shippingDate");
    return l;
}

BBShipment BBShipment::read(const JsonValue& json, CodingPath& path) {
    Fields f(json, path);
    BBShipment s;
    s.shippingId = tolerantShippingId(f);
    s.shipper = f.tolerant<QString>("shipper");
    s.created = f.tolerant<QString>("created");
    s.trackingUrl = f.tolerant<QString>("trackingUrl");
    // Both provider ids are tolerant here, while BBOrder reads the members of the same names with
    // the optional reader.
    s.shippingProviderId = f.tolerant<qint64>("shippingProviderId");
    s.shippingProviderProductId = f.tolerant<qint64>("shippingProviderProductId");
    return s;
}
