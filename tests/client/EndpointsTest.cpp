/*
 * Tests what the client sends to the service and how it reads the answers. A test first lays down
 * answers in the fake service, then runs a client call to its end with run(), or with errorOf()
 * where the call must fail. It then compares the result, and often the list of requests the fake
 * received. Where one test counts requests over several rounds, fake.reset() has to come before
 * the new answers.
 */
#include "ClientTestSupport.h"
#include "model/Json.h"

#include <QJsonObject>
#include <cmath>
#include <limits>

using fake::Reply;

namespace {

// Gives method and target in the order of arrival, so that one comparison covers the number, order
// and query of the requests.
QStringList targets(const QList<fake::Request>& requests) {
    QStringList result;
    for (const auto& request : requests)
        result.append(request.method + QLatin1Char(' ') + request.target);
    return result;
}

// Builds an answer with one minimal order per id. Without totalPages the paging block is left out
// altogether. Page is fixed at 1 even when the answer stands for a later page, so a test using it
// also shows that loading does not depend on that field.
QByteArray ordersPage(QList<qint64> ids, std::optional<int> totalPages) {
    QByteArray data = "[";
    // The text starts as "[", so a size above 1 means an order is already there and a comma is
    // due: 101 and 102 become [{"BillBeeOrderId":101},{"BillBeeOrderId":102}].
    for (qint64 id : ids)
        data += (data.size() > 1 ? "," : "") + QByteArray("{\"BillBeeOrderId\":") +
                QByteArray::number(id) + "}";
    data += "]";
    if (!totalPages) return "{\"Data\":" + data + "}";
    return "{\"Paging\":{\"Page\":1,\"TotalPages\":" + QByteArray::number(*totalPages) +
           "},\"Data\":" + data + "}";
}

QList<qint64> idsOf(const QList<BBOrder>& orders) {
    QList<qint64> ids;
    for (const BBOrder& order : orders)
        ids.append(order.billBeeOrderId);
    return ids;
}

} // namespace

// An id joins provider and product, as in 3:11, because product ids repeat between providers: 11
// occurs under 3 and under 8. Provider 7 has no products and adds nothing.
TEST_F(ClientTest, ShippingProductsFlattenTheProvidersInAnswerOrder) {
    fake.answer("GET", "/shipment/shippingproviders", Reply::json(R"([
        {"Id": 3, "Name": "Post", "Products": [
            {"Id": 11, "DisplayName": "Großbrief - 500g - 1,80€", "ProductName": "GB"},
            {"Id": 12, "ProductName": "Maxibrief"},
            {"Id": 13},
            {"Id": 14, "DisplayName": "", "ProductName": "leer"}]},
        {"Id": 7, "Name": "DHL"},
        {"Id": 8, "Products": [{"Id": 11, "DisplayName": "Paket"}]}])"));
    const auto products = run(client.shippingProducts(credentials));

    EXPECT_EQ(targets(fake.requests()), QStringList{"GET /shipment/shippingproviders"});
    ASSERT_EQ(products.size(), 5);
    // The name is DisplayName, else ProductName, else "Produkt" with the id. An empty DisplayName
    // counts as given, so product 14 keeps an empty name and does not become "leer". A provider
    // without a name gives an empty text.
    const struct {
        QString id, name, provider;
    } expected[] = {
        {"3:11", "Großbrief - 500g - 1,80€", "Post"},
        {"3:12", "Maxibrief", "Post"},
        {"3:13", "Produkt 13", "Post"},
        {"3:14", "", "Post"},
        {"8:11", "Paket", ""},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(products[i].id, expected[i].id);
        EXPECT_EQ(products[i].name, expected[i].name) << i;
        EXPECT_EQ(products[i].provider, expected[i].provider) << i;
    }
    EXPECT_EQ(products[0].providerId, 3);
    EXPECT_EQ(products[0].productId, 11);
}

// The ids of the sample have 15 digits, so they also show that ids are not cut to 32 bits.
TEST_F(ClientTest, ShippingProductsReadTheSampleProvider) {
    fake.answer("GET", "/shipment/shippingproviders",
                Reply::json("[" + fake::sampleBytes("shipping-provider.json") + "]"));
    const auto products = run(client.shippingProducts(credentials));
    ASSERT_EQ(products.size(), 1);
    EXPECT_EQ(products[0].id, "100000000022240:100000000288647");
    EXPECT_EQ(products[0].name, "Test");
    EXPECT_EQ(products[0].provider, "My provider");
}

TEST_F(ClientTest, ShippingProductsRejectAnEnvelopeAndAProviderWithoutId) {
    // The SDK's own wrapper around the list: the service answers with a bare array.
    fake.answer("GET", "/shipment/shippingproviders",
                Reply::sample("shipping-providers-enveloped.json"));
    EXPECT_TRUE(errorOf(client.shippingProducts(credentials))
                    .startsWith("Unerwartete Antwort von Billbee: "));

    // An id sent as text is not converted: "11" in one product fails the whole list.
    fake.answer("GET", "/shipment/shippingproviders",
                Reply::json(R"([{"Id": 3, "Products": [{"Id": "11"}]}])"));
    EXPECT_TRUE(errorOf(client.shippingProducts(credentials))
                    .startsWith("Unerwartete Antwort von Billbee: "));
}

// The total of 3 on the first page decides how far loading goes, and the orders keep the order of
// the pages. The states are sent as one repeated parameter.
TEST_F(ClientTest, OrdersFollowThePagesTheFirstPageReports) {
    const QString base = "/orders?pageSize=250&page=%1&orderStateId=1&orderStateId=3";
    fake.answer("GET", base.arg(1), Reply::json(ordersPage({101, 102}, 3)));
    fake.answer("GET", base.arg(2), Reply::json(ordersPage({103}, 3)));
    fake.answer("GET", base.arg(3), Reply::json(ordersPage({104, 105}, 3)));
    // A fourth page is ready on purpose: reading too far would show up as order 999 in the result.
    fake.answer("GET", base.arg(4), Reply::json(ordersPage({999}, 3)));

    const auto orders = run(client.orders({1, 3}, std::nullopt, credentials));
    EXPECT_EQ(idsOf(orders), (QList<qint64>{101, 102, 103, 104, 105}));
    EXPECT_EQ(targets(fake.requests()),
              (QStringList{"GET " + base.arg(1), "GET " + base.arg(2), "GET " + base.arg(3)}));
}

// A missing or zero total counts like a total of 1, so loading ends after the first page with that
// page's orders kept.
TEST_F(ClientTest, OrdersStopAfterAPageWithoutAFurtherPage) {
    const struct {
        QByteArray page;
        const char* why;
    } cases[] = {
        {ordersPage({1}, std::nullopt), "no paging block"},
        {R"({"Paging":{"Page":1},"Data":[{"BillBeeOrderId":1}]})", "no total"},
        {ordersPage({1}, 0), "total 0"},
        {ordersPage({1}, 1), "total 1"},
    };
    for (const auto& c : cases) {
        // Clears the requests of the case before, as the check below expects exactly one.
        fake.reset();
        fake.answer("GET", "/orders?pageSize=250&page=1", Reply::json(c.page));
        EXPECT_EQ(idsOf(run(client.orders({}, std::nullopt, credentials))), QList<qint64>{1})
            << c.why;
        EXPECT_EQ(targets(fake.requests()), QStringList{"GET /orders?pageSize=250&page=1"})
            << c.why;
    }
}

// The same moment is passed in local time and in UTC, and both must send 9 March. Five hours
// behind UTC, 23:30 is already 04:30 on 10 March in UTC, so the date has to be taken after
// converting to local time. An empty list of states sends no state parameter.
TEST_F(ClientTest, OrdersSendTheLocalCalendarDayAfterTheStates) {
    // Given without a query, this answer serves both calls; the exact queries are compared at the
    // end.
    fake.answer("GET", "/orders", Reply::json(ordersPage({}, 1)));
    const QDateTime lateEvening(QDate(2026, 3, 9), QTime(23, 30));
    run(client.orders({2}, lateEvening, credentials));
    run(client.orders({}, lateEvening.toUTC(), credentials));
    EXPECT_EQ(targets(fake.requests()),
              (QStringList{"GET /orders?pageSize=250&page=1&orderStateId=2&minOrderDate=2026-03-09",
                           "GET /orders?pageSize=250&page=1&minOrderDate=2026-03-09"}));
}

// Order 1 from the good first page is not handed out as a partial result, since a short list would
// look complete.
TEST_F(ClientTest, AFailingLaterPageFailsTheWholeLoad) {
    fake.answer("GET", "/orders?pageSize=250&page=1", Reply::json(ordersPage({1}, 3)));
    fake.answer("GET", "/orders?pageSize=250&page=2",
                Reply::json(R"({"ErrorMessage":"Datenbank weg"})", 500));
    EXPECT_EQ(errorOf(client.orders({}, std::nullopt, credentials)),
              "Billbee meldet: Datenbank weg");
    // The first page reports three pages, so two requests mean that loading stopped at the
    // failure.
    EXPECT_EQ(fake.requests().size(), 2);

    fake.reset();
    fake.answer("GET", "/orders?pageSize=250&page=1", Reply::json(ordersPage({1}, 2)));
    // One order without its id makes the whole page, and so the load, fail.
    fake.answer("GET", "/orders?pageSize=250&page=2",
                Reply::json(R"({"Data":[{"BillBeeOrderId":2},{"OrderNumber":"x"}]})"));
    EXPECT_TRUE(errorOf(client.orders({}, std::nullopt, credentials))
                    .startsWith("Unerwartete Antwort von Billbee: "));
}

TEST_F(ClientTest, OrdersReadTheSampleAnswers) {
    fake.answer("GET", "/orders?pageSize=250&page=1", Reply::sample("orders-list.json"));
    const auto orders = run(client.orders({}, std::nullopt, credentials));
    ASSERT_EQ(orders.size(), 1);
    EXPECT_TRUE(orders[0].billBeeOrderId > 0);
    EXPECT_EQ(fake.requests().size(), 1);

    // The Swagger example holds placeholders of the declared types; it reads as one order.
    fake.reset();
    fake.answer("GET", "/orders?pageSize=250&page=1",
                Reply::sample("orders-list-swagger-example.json"));
    EXPECT_EQ(run(client.orders({}, std::nullopt, credentials)).size(), 1);
}

// Unlike orders(), shipments() fetches just the page asked for and returns the total, leaving it
// to the caller to go on.
TEST_F(ClientTest, ShipmentsReadOnePageWithItsTotal) {
    fake.answer("GET", "/shipment/shipments?pageSize=250&page=2",
                Reply::json(R"({"Paging":{"TotalPages":2},"Data":[
                    {"ShippingId":"00340434161094042557","BillbeeId":1},
                    {"ShippingId":990011},{"Shipper":"DHL"}]})"));
    const auto page = run(client.shipments(2, credentials));
    EXPECT_EQ(targets(fake.requests()), QStringList{"GET /shipment/shipments?pageSize=250&page=2"});
    EXPECT_EQ(page.totalPages, 2);
    ASSERT_EQ(page.items.size(), 3);
    EXPECT_EQ(page.items[0].shippingId, "00340434161094042557");
    // A shipping id sent as a number is read as text, and a missing one stays unset.
    EXPECT_EQ(page.items[1].shippingId, "990011");
    EXPECT_FALSE(page.items[2].shippingId);

    // Without a reported total the answer counts as one page. Missing or null data gives no items
    // but keeps a reported total, as with 4 and 467.
    const struct {
        QByteArray body;
        qsizetype items;
        qint64 totalPages;
    } cases[] = {
        {R"({"Data":[{}]})", 1, 1},
        {R"({"Paging":{"TotalPages":4}})", 0, 4},
        {R"({"Paging":{},"Data":null})", 0, 1},
        {fake::sampleBytes("envelope-paging-error.json"), 0, 467},
    };
    for (const auto& c : cases) {
        fake.answer("GET", "/shipment/shipments?pageSize=250&page=1", Reply::json(c.body));
        const auto result = run(client.shipments(1, credentials));
        EXPECT_EQ(result.items.size(), c.items) << c.body.constData();
        EXPECT_EQ(result.totalPages, c.totalPages) << c.body.constData();
    }
}

// An image marked as default wins even at position 5 against 1; otherwise the lowest position
// does. An image without a position goes before one at 100, and between two without a position the
// first in the list is taken. The choice is made before the address is looked at: if the image at
// position 1 has no Url, the result is empty and not "b".
TEST_F(ClientTest, ProductInfoChoosesTheImageAndAPositiveHeight) {
    const struct {
        QByteArray data;
        // For the Etsy address the expected text differs from the answer: the full-size part
        // il_fullxfull is replaced by il_570xN.
        QString image;
        // Set only for a number above zero; 0, -1 and the text "3" leave it empty.
        std::optional<double> height;
    } cases[] = {
        {R"({"Images":[{"Url":"a","Position":2},{"Url":"b","Position":1}],"HeightCm":2.5})", "b",
         2.5},
        {R"({"Images":[{"Url":"a","Position":1},{"Url":"b","Position":5,"IsDefault":true}]})", "b",
         std::nullopt},
        {R"({"Images":[{"Url":"a","IsDefault":false},{"Url":"b"}],"HeightCm":0})", "a",
         std::nullopt},
        {R"({"Images":[{"Url":"a","Position":100},{"Url":"b"}],"HeightCm":-1})", "b", std::nullopt},
        {R"({"Images":[{"Position":1},{"Url":"b","Position":2}],"HeightCm":"3"})", "",
         std::nullopt},
        {R"({"Images":[{"Url":"https://i.etsystatic.com/il_fullxfull.1_x.jpg"}]})",
         "https://i.etsystatic.com/il_570xN.1_x.jpg", std::nullopt},
        {R"({"HeightCm":1})", "", 1.0},
    };
    for (const auto& c : cases) {
        fake.answer("GET", "/products/42", Reply::json("{\"Data\":" + c.data + "}"));
        const auto info = run(client.productInfo(42, credentials));
        EXPECT_EQ(info.image, c.image) << c.data.constData();
        EXPECT_EQ(info.heightCm, c.height) << c.data.constData();
    }
    EXPECT_EQ(fake.requests().last().target, "/products/42");
}

TEST_F(ClientTest, ProductInfoReadsTheSamplesAndAnswersWithoutData) {
    fake.answer("GET", "/products/1", Reply::sample("product-get.json"));
    const auto info = run(client.productInfo(1, credentials));
    EXPECT_EQ(info.image, "https://cdn.stocksnap.io/img-thumbs/960w/fruit-slices_NNIRPAXZFX.jpg");
    EXPECT_EQ(info.heightCm, 40.0);

    fake.answer("GET", "/products/2",
                Reply::json("{\"Data\":" + fake::sampleBytes("product-minimal.json") + "}"));
    const auto minimal = run(client.productInfo(2, credentials));
    EXPECT_EQ(minimal.image, "");

    // A product without data gives an empty result even when the service sends an error text,
    // whereas order() throws in that case.
    fake.answer("GET", "/products/3", Reply::json(R"({"Data":null,"ErrorMessage":"weg"})"));
    const auto none = run(client.productInfo(3, credentials));
    EXPECT_EQ(none.image, "");
    EXPECT_FALSE(none.heightCm);
}

// Reading a single order has no useful empty result, so an answer without data ends in an
// AppError.
TEST_F(ClientTest, OrderRereadsOneOrderOrSaysWhyNot) {
    fake.answer("GET", "/orders/100000186018330", Reply::sample("order-get.json"));
    EXPECT_EQ(run(client.order(100000186018330, credentials)).billBeeOrderId, 100000186018330);

    // The service's own text is passed on as it stands, without the "Billbee meldet: " seen when
    // loading a list. The standard text is used only when ErrorMessage is absent: an empty one
    // stays empty.
    const struct {
        QByteArray body;
        QString message;
    } cases[] = {
        {R"({"Data":null})", "Bestellung nicht gefunden."},
        {R"({})", "Bestellung nicht gefunden."},
        {R"({"Data":null,"ErrorMessage":"Auftrag gelöscht"})", "Auftrag gelöscht"},
        {R"({"Data":null,"ErrorMessage":""})", ""},
    };
    for (const auto& c : cases) {
        fake.answer("GET", "/orders/5", Reply::json(c.body));
        EXPECT_EQ(errorOf(client.order(5, credentials)), c.message) << c.body.constData();
    }
}

// Four weights, two address changes and one state make the seven requests, which are then checked
// in the order of sending.
TEST_F(ClientTest, WritesSendExactlyTheirBodies) {
    fake.answer("PATCH", "/products/5", Reply::json("{}"));
    fake.answer("PATCH", "/customers/addresses/77", Reply::json(R"({"Data":{}})"));
    // An empty answer with status 204 has to count as success, though there is no JSON to read.
    fake.answer("PUT", "/orders/9/orderstate", Reply::empty(204));

    for (double grams : {12.5, 12.49, 0.4, -2.5})
        run(client.setProductWeight(5, grams, credentials));
    run(client.patchAddress(77, {{"Street", "Hauptstraße"}, {"Zip", "01234"}}, credentials));
    run(client.patchAddress(77, {}, credentials));
    run(client.setOrderState(9, 4, credentials));

    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 7);
    // Weights go out as whole grams, with halves rounded away from zero: 12.5 becomes 13 and -2.5
    // becomes -3, while 12.49 gives 12 and 0.4 gives 0.
    const QByteArray weights[] = {R"({"Weight":13})", R"({"Weight":12})", R"({"Weight":0})",
                                  R"({"Weight":-3})"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(requests[i].method + " " + requests[i].target, "PATCH /products/5");
        EXPECT_EQ(requests[i].body, weights[i]);
    }
    EXPECT_EQ(requests[4].target, "/customers/addresses/77");
    // Compared as an object, because the order of the keys in the body does not matter.
    EXPECT_EQ(requests[4].json().object(),
              (QJsonObject{{"Street", "Hauptstraße"}, {"Zip", "01234"}}));
    // A change without fields is still sent, as an empty object.
    EXPECT_EQ(requests[5].body, "{}");
    EXPECT_EQ(requests[6].method + " " + requests[6].target, "PUT /orders/9/orderstate");
    EXPECT_EQ(requests[6].body, R"({"NewStateId":4})");
}

// 1e300 is a finite number but far beyond a 64-bit integer, and converting such a value is
// undefined in C++. It must therefore be refused before rounding, just like NaN and infinity.
TEST_F(ClientTest, AWeightThatIsNoNumberFailsWithoutARequest) {
    for (double grams : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_EQ(errorOf(client.setProductWeight(5, grams, credentials)),
                  "Das Gewicht kann nicht an Billbee übertragen werden, weil es keine gültige "
                  "Zahl ist.");
    // No answer is laid down in this test, and the empty list shows that the refusal comes before
    // anything is sent.
    EXPECT_TRUE(fake.requests().isEmpty());
}
