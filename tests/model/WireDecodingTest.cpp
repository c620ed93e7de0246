/*
 * Pins how JSON answers become wire types through BillbeeJson::decode. Keys are matched after
 * lower-casing their first character; then a strict field with a bad value fails the whole answer,
 * while a lenient one reads as absent. The failure is a DecodingError whose path leads to the bad
 * value, and failurePath turns it into a string to compare. The early tests use small inline JSON
 * for one rule each, the later ones run whole samples through the same decoder.
 */
#include "Samples.h"
#include "model/Models.h"

#include <gtest/gtest.h>

namespace {

// A DecodingError is not caught here, so an unexpected one fails the calling test.
BBOrder order(const char* json) {
    return BillbeeJson::decode<BBOrder>(QByteArray(json));
}

template <class T> QString failurePath(const char* json) {
    try {
        BillbeeJson::decode<T>(QByteArray(json));
    } catch (const DecodingError& e) {
        return e.path;
    }
    // An empty path is a real result, meaning the top level itself has the wrong type, so success
    // needs a text of its own.
    return QStringLiteral("<decoded>");
}

} // namespace

TEST(KeyRule, FirstCharacterLowerCasedNothingElse) {
    // Only the first character changes, so SKU becomes sKU and not sku. Some literals are split
    // before B because B is a hex digit and would otherwise be read as part of the escape.
    const struct {
        const char* key;
        const char16_t* converted;
    } cases[] = {
        {"BillBeeOrderId", u"billBeeOrderId"},
        {"CountryISO2", u"countryISO2"},
        {"SKU", u"sKU"},
        {"Line2", u"line2"},
        {"orderNumber", u"orderNumber"},
        {"", u""},
        {"Ärger", u"ärger"},
        // A letter with a combining mark is one character; the mark stays behind it.
        {"A\xCC\x8A"
         "B",
         u"a\u030AB"},
        {"\xC3\x85"
         "B",
         u"\u00E5B"},
        // Outside the Basic Multilingual Plane: Deseret capital long I to small.
        {"\xF0\x90\x90\x80x", u"\U00010428x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text::lowerFirstCharacter(QString::fromUtf8(c.key)),
                  QString::fromUtf16(c.converted))
            << c.key;
}

TEST(WireDecoding, KeysMatchOnlyAfterTheKeyRule) {
    EXPECT_EQ(order(R"({"BillBeeOrderId":1,"OrderItems":[{"Product":{"SKU":"LESEZ-COG"}}]})")
                  .orderItems->first()
                  .product->sku,
              QStringLiteral("LESEZ-COG"));
    // Sku turns into sku and sku stays as it is; neither equals sKU, so the field is absent and no
    // error is raised.
    for (const char* json : {R"({"BillBeeOrderId":1,"OrderItems":[{"Product":{"Sku":"X"}}]})",
                             R"({"BillBeeOrderId":1,"OrderItems":[{"Product":{"sku":"X"}}]})"})
        EXPECT_FALSE(order(json).orderItems->first().product->sku) << json;

    // Puts the given key into an otherwise fixed order, so that the spelling of the key alone
    // decides the result.
    const auto country = [](const char* key) {
        const QByteArray json =
            QByteArray(R"({"BillBeeOrderId":1,"ShippingAddress":{")") + key + R"(":"DE"}})";
        return BillbeeJson::decode<BBOrder>(json).shippingAddress->countryISO2;
    };
    EXPECT_EQ(country("CountryISO2"), QStringLiteral("DE"));
    EXPECT_EQ(country("countryISO2"), QStringLiteral("DE"));
    // Becomes countryIso2, which differs from countryISO2 in the later letters; the comparison is
    // case-sensitive there.
    EXPECT_FALSE(country("CountryIso2"));
    // "BillbeeOrderId" is not "BillBeeOrderId": the order has no id and fails.
    EXPECT_EQ(failurePath<BBOrder>(R"({"BillbeeOrderId":1})"), QStringLiteral("billBeeOrderId"));
}

TEST(WireDecoding, SeventeenDigitIdsStayExact) {
    // A double holds every integer only up to 9007199254740992. Read through one,
    // 20000000000012103 would come back as 20000000000012104, a different order, so ids must be
    // parsed as integers.
    const auto o = order(R"({"BillBeeOrderId":20000000000012103,"ShippingProviderId":)"
                         R"(9223372036854775807,"ShippingProviderProductId":-20000000000083777})");
    EXPECT_EQ(o.billBeeOrderId, Q_INT64_C(20000000000012103));
    EXPECT_EQ(o.shippingProviderId, std::numeric_limits<qint64>::max());
    EXPECT_EQ(o.shippingProviderProductId, Q_INT64_C(-20000000000083777));
    // One beyond the 64-bit range is no integer, and the required id fails the order.
    EXPECT_EQ(failurePath<BBOrder>(R"({"BillBeeOrderId":9223372036854775808})"),
              QStringLiteral("billBeeOrderId"));
}

TEST(WireDecoding, FailingFieldsFailTheWholeAnswer) {
    // Nothing is converted: "1" and 1.5 are no integer id, "2" is no number and 0 is no boolean.
    // Paths use the converted keys and count list entries from 0, so data[1] in the first case is
    // the empty second order, which fails the page despite the good first one.
    const struct {
        const char* json;
        const char16_t* path;
    } cases[] = {
        {R"({"Data":[{"BillBeeOrderId":1},{}]})", u"data[1].billBeeOrderId"},
        {R"({"Data":[{"BillBeeOrderId":null}]})", u"data[0].billBeeOrderId"},
        {R"({"Data":[{"BillBeeOrderId":1.5}]})", u"data[0].billBeeOrderId"},
        {R"({"Data":[{"BillBeeOrderId":"1"}]})", u"data[0].billBeeOrderId"},
        {R"({"Data":[{"BillBeeOrderId":1,"OrderItems":[{"Quantity":"2"}]}]})",
         u"data[0].orderItems[0].quantity"},
        {R"({"Data":[{"BillBeeOrderId":1,"ShippingAddress":{"BillbeeId":"7"}}]})",
         u"data[0].shippingAddress.billbeeId"},
        {R"({"Data":[{"BillBeeOrderId":1,"OrderItems":[{"IsCoupon":0}]}]})",
         u"data[0].orderItems[0].isCoupon"},
        {R"({"Data":[{"BillBeeOrderId":1,"OrderItems":{}}]})", u"data[0].orderItems"},
        {R"({"Data":{"BillBeeOrderId":1}})", u"data"},
        {R"([{"BillBeeOrderId":1}])", u""},
    };
    for (const auto& c : cases) {
        const QString expected = QString::fromUtf16(c.path);
        EXPECT_EQ(failurePath<Paged<BBOrder>>(c.json), expected) << c.json;
    }
    // A provider list with one product without an integer id fails as a whole.
    EXPECT_EQ(
        failurePath<QList<BBProvider>>(R"([{"Id":1,"Products":[{"Id":2},{"Id":"3"}]},{"Id":4}])"),
        QStringLiteral("[0].products[1].id"));
    // An object in place of the list is a fault of the top level, which has no key to name, so the
    // path is empty.
    EXPECT_EQ(failurePath<QList<BBProvider>>(R"({"Id":1})"), QStringLiteral(""));
}

TEST(WireDecoding, LenientFieldsReadBadValuesAsAbsent) {
    // Lenient fields have two layers: whether the key brought anything, and whether it was usable.
    // lenientValue folds both into one optional, so a caller sees a bad value and a missing one
    // alike.
    const auto o = order(R"({"BillBeeOrderId":1,"TotalCost":"27.80","ShippingCost":27,)"
                         R"("ShipWeightKg":null,"ShippingIds":[{"ShippingId":990011}]})");
    EXPECT_TRUE(o.totalCost.has_value()); // present, but without a value
    EXPECT_FALSE(lenientValue(o.totalCost));
    EXPECT_EQ(lenientValue(o.shippingCost), 27.0);
    // Null counts as a missing key, so here even the outer layer is empty, unlike totalCost.
    EXPECT_FALSE(o.shipWeightKg);
    // One entry with a numeric ShippingId makes the whole list absent; the entry is not skipped on
    // its own.
    EXPECT_FALSE(lenientValue(o.shippingIds));

    EXPECT_FALSE(order(R"({"BillBeeOrderId":1})").shipWeightKg);
    EXPECT_FALSE(lenientValue(order(R"({"BillBeeOrderId":1,"ShippingIds":"x"})").shippingIds));
    // An empty array is a valid value, a list of size 0, and must not be confused with absent.
    EXPECT_EQ(lenientValue(order(R"({"BillBeeOrderId":1,"ShippingIds":[]})").shippingIds)->size(),
              0);
    const auto refs = lenientValue(
        order(R"({"BillBeeOrderId":1,"ShippingIds":[{"ShippingId":"00340434161094042557"}]})")
            .shippingIds);
    ASSERT_EQ(refs->size(), 1);
    // The id stays text, which keeps its leading zeros.
    EXPECT_EQ(refs->first().shippingId, QStringLiteral("00340434161094042557"));
}

TEST(WireDecoding, LabelAnswersReadEveryFieldTolerantly) {
    // A label may send its id as a number, which is turned into text; in an order's ShippingIds
    // the same would void the list.
    const auto label = BillbeeJson::decode<ApiResult<BBLabel>>(
        R"({"Data":{"LabelDataPdf":"QUJD","ShippingId":123456789}})");
    EXPECT_EQ(label.data->labelDataPdf, QStringLiteral("QUJD"));
    EXPECT_EQ(label.data->shippingId, QStringLiteral("123456789"));
    EXPECT_FALSE(label.data->trackingUrl);
    EXPECT_FALSE(label.data->carrier);
    EXPECT_FALSE(label.data->shippingDate);

    EXPECT_FALSE(BillbeeJson::decode<ApiResult<BBLabel>>(R"({"Data":{"LabelDataPdf":"QUJD"}})")
                     .data->shippingId);
    EXPECT_EQ(
        BillbeeJson::decode<ApiResult<BBLabel>>(R"({"Data":{"ShippingId":-42}})").data->shippingId,
        QStringLiteral("-42"));
    // Only whole numbers become text. 4.5 reads as absent, and the numeric Carrier does not fail
    // the label either.
    EXPECT_FALSE(
        BillbeeJson::decode<ApiResult<BBLabel>>(R"({"Data":{"ShippingId":4.5,"Carrier":7}})")
            .data->shippingId);
    // The tolerance covers the fields inside a label, not the label itself: text where the object
    // belongs still fails.
    EXPECT_EQ(failurePath<ApiResult<BBLabel>>(R"({"Data":"text"})"), QStringLiteral("data"));

    // An empty object is enough, since neither a label nor a shipment has a required field; an
    // order would fail for its id.
    const auto empty = BillbeeJson::decode<BBLabel>("{}");
    EXPECT_FALSE(empty.labelDataPdf || empty.shippingId || empty.trackingUrl);
    EXPECT_FALSE(BillbeeJson::decode<BBShipment>("{}").shippingId);
}

TEST(WireDecoding, ShipmentPageWithMixedShippingIds) {
    const auto page = BillbeeJson::decode<Paged<BBShipment>>(
        R"({"Paging": {"TotalPages": 2}, "Data": [
             {"ShippingId": "00340434161094042557", "BillbeeId": 5},
             {"ShippingId": 990011, "ShippingProviderId": "x", "ShippingProviderProductId": 7},
             {"Shipper": "DHL"}]})");
    EXPECT_EQ(page.paging->totalPages, 2);
    // Stops the test on a wrong count, before at() reads entries that are not there.
    ASSERT_EQ(page.data->size(), 3);
    EXPECT_EQ(page.data->at(0).shippingId, QStringLiteral("00340434161094042557"));
    EXPECT_EQ(page.data->at(1).shippingId, QStringLiteral("990011"));
    // The text "x" leaves this id absent, and the page with its other fields survives. The order
    // id is stricter: there a text fails everything.
    EXPECT_FALSE(page.data->at(1).shippingProviderId);
    EXPECT_EQ(page.data->at(1).shippingProviderProductId, 7);
    EXPECT_FALSE(page.data->at(2).shippingId);
}

TEST(WireDecoding, EnvelopesWithoutDataOrPaging) {
    // Null data is no failure, so callers must check data before using it, even after a successful
    // decode.
    const auto nullData = BillbeeJson::decode<ApiResult<BBOrder>>(R"({"Data":null})");
    EXPECT_FALSE(nullData.data);
    const auto noPaging = BillbeeJson::decode<Paged<BBOrder>>(R"({"Data":[]})");
    EXPECT_FALSE(noPaging.paging);
    // A present but empty list stays distinct from missing data.
    EXPECT_EQ(noPaging.data->size(), 0);
    EXPECT_EQ(failurePath<BBOrder>("{}"), QStringLiteral("billBeeOrderId"));
}

TEST(WireDecoding, ServiceSamplesDecode) {
    const auto single = BillbeeJson::decode<ApiResult<BBOrder>>(sample("order-get.json"));
    ASSERT_TRUE(single.data);
    EXPECT_EQ(single.data->billBeeOrderId, Q_INT64_C(100000186018330));
    EXPECT_EQ(single.data->shippingProviderProductId, Q_INT64_C(100000000288647));
    EXPECT_EQ(single.data->shippingAddress->countryISO2, QStringLiteral("DE"));

    const auto list = BillbeeJson::decode<Paged<BBOrder>>(sample("orders-list.json"));
    EXPECT_FALSE(list.paging); // the sample has no paging object
    EXPECT_EQ(list.data->size(), 1);

    const auto swagger =
        BillbeeJson::decode<Paged<BBOrder>>(sample("orders-list-swagger-example.json"));
    // The page count is passed on as sent: 0 pages here, although the list holds one order.
    EXPECT_EQ(swagger.paging->totalPages, 0);
    EXPECT_EQ(swagger.data->size(), 1);

    const auto failedPage =
        BillbeeJson::decode<Paged<BBOrder>>(sample("envelope-paging-error.json"));
    // An empty list next to 467 pages decodes without complaint, so an empty page alone does not
    // mean the last page was reached.
    EXPECT_EQ(failedPage.paging->totalPages, 467);
    EXPECT_EQ(failedPage.data->size(), 0);

    const auto provider = BillbeeJson::decode<BBProvider>(sample("shipping-provider.json"));
    EXPECT_EQ(provider.id, Q_INT64_C(100000000022240));
    EXPECT_EQ(provider.products->first().id, Q_INT64_C(100000000288647));
    EXPECT_EQ(provider.products->first().displayName, QStringLiteral("Test"));

    const auto product =
        BillbeeJson::decode<ApiResult<BBProductDetail>>(sample("product-get.json"));
    EXPECT_EQ(product.data->images->first().position, 3);
    EXPECT_EQ(product.data->images->first().isDefault, true);

    const auto label =
        BillbeeJson::decode<ApiResult<BBLabel>>(sample("shipwithlabel-response.json"));
    // A text id is taken as it is and need not be a number.
    EXPECT_EQ(label.data->shippingId, QStringLiteral("shipping id"));
    // The date stays the text that was sent; decoding does not turn it into a date type.
    EXPECT_EQ(label.data->shippingDate, QStringLiteral("2022-08-10T00:00:00"));
    EXPECT_EQ(BillbeeJson::decode<BBLabel>(sample("shipwithlabel-result.json")).labelDataPdf,
              QStringLiteral("data"));

    // Parts of an order decode on their own too, without the order id that only the whole order
    // requires.
    const auto item = BillbeeJson::decode<BBOrder::Item>(sample("order-item.json"));
    EXPECT_EQ(item.quantity, 12.0);
    EXPECT_EQ(item.product->sku, QStringLiteral("TESTBESTAND"));
    EXPECT_EQ(item.product->isDigital, true);
    EXPECT_EQ(lenientValue(item.product->weight), 500.0);
    EXPECT_EQ(item.attributes->first().value, QStringLiteral("y"));
    EXPECT_EQ(BillbeeJson::decode<BBOrder::Product>(sample("order-item-product.json")).billbeeId,
              Q_INT64_C(100000058592683));
    EXPECT_EQ(BillbeeJson::decode<BBOrder::Address>(sample("order-address.json")).houseNumber,
              QStringLiteral("hausnummer"));
    EXPECT_EQ(
        BillbeeJson::decode<BBOrder::Image>(sample("product-image.json")).url,
        QStringLiteral("https://cdn.stocksnap.io/img-thumbs/960w/fruit-slices_NNIRPAXZFX.jpg"));
    // Two kinds of nothing: the images are an empty list, while the height has no value.
    const auto minimal = BillbeeJson::decode<BBProductDetail>(sample("product-minimal.json"));
    EXPECT_EQ(minimal.images->size(), 0);
    EXPECT_FALSE(minimal.heightCm);
    EXPECT_EQ(
        BillbeeJson::decode<Paged<BBProductDetail>>(sample("products-list.json")).data->size(), 1);

    for (const char* name :
         {"error-shipwithlabel-invalid-shipping-services.json", "error-500-internal-error.json"}) {
        // An error answer decodes like any other and throws nothing, so callers have to look at
        // errorMessage.
        const auto error = BillbeeJson::decode<ApiResult<BBLabel>>(sample(name));
        EXPECT_FALSE(error.data) << name;
        // value_or turns a missing message into an empty text, which fails this check instead of
        // reading an empty optional.
        EXPECT_FALSE(error.errorMessage.value_or(QString()).isEmpty()) << name;
    }
    // Neither data nor error message: an envelope with nothing in it.
    const auto modelState =
        BillbeeJson::decode<ApiResult<BBOrder>>(sample("error-400-modelstate.json"));
    // Missing data therefore does not guarantee a message; a caller needs a text of its own for
    // this case.
    EXPECT_FALSE(modelState.data || modelState.errorMessage);
}

TEST(WireDecoding, SamplesTheStrictRulesReject) {
    // The provider list arrives as a bare array; this sample is an SDK's own wrapper object
    // around it, so read as the provider list it fails (an object where an array belongs).
    EXPECT_EQ(
        failurePath<QList<BBProvider>>(sample("shipping-providers-enveloped.json").constData()),
        QStringLiteral(""));
    // The same wrapper read as an envelope decodes.
    const auto wrapped = BillbeeJson::decode<ApiResult<QList<BBProvider>>>(
        sample("shipping-providers-enveloped.json"));
    // The product name keeps its semicolon; decoding does not split it.
    EXPECT_EQ(wrapped.data->first().products->first().productName, QStringLiteral("V01PAK;01"));
}
