// The demo orders in the service's own JSON form. Each "CreatedAt" is a placeholder
// "{{-N}}": N hours before the moment the orders are built.
#include "demo/Demo.h"

// The amounts and weights add up, so keep them in step when editing: order 1001 is 29.80 less a
// 2.00 discount line, 27.80 in total, and weighs two times 15 g, 0.03 kg. The orders differ on
// purpose of coverage in their data: 1002 has no house number, 1003 goes abroad and holds a coupon
// without a price, and 1004 repeats the address of 1001 with a lower-case first name. Only 1001
// names a shipping product, and its ids 1 and 11 match an entry of products().
QByteArray Demo::orderTemplate() {
    // The raw string lets the JSON keep its quotes unescaped, and everything up to the closing
    // delimiter is data, so a C++ comment inside would break the parsing. The SKUs must match the
    // keys of heights(). A new placeholder needs its number of hours in the list in orders(),
    // which fills in its own copy of this text.
    return QByteArrayLiteral(R"json([
  {
    "BillBeeOrderId": 1001,
    "OrderNumber": "#1041",
    "CreatedAt": "{{-3}}",
    "TotalCost": 27.80,
    "ShippingCost": 0,
    "Currency": "EUR",
    "ShipWeightKg": 0.03,
    "Seller": {"BillbeeShopName": "Kleine Werkstatt", "Platform": "Shopify"},
    "ShippingProviderId": 1,
    "ShippingProviderProductId": 11,
    "ShippingAddress": {
      "BillbeeId": 501, "FirstName": "Greta", "LastName": "Probst", "Street": "Lindenweg",
      "HouseNumber": "4", "Zip": "80331", "City": "München", "CountryISO2": "DE"
    },
    "OrderItems": [
      {
        "Quantity": 2.0,
        "TotalPrice": 29.80,
        "Product": {"Title": "Lesezeichen aus Leder | personalisiert | Cognac", "SKU": "LESEZ-COG", "Weight": 15},
        "Attributes": [{"Name": "Prägung", "Value": "Für Ida"}]
      },
      {"Quantity": 1.0, "TotalPrice": -2.0, "Product": {"Title": "Rabatt"}}
    ],
    "Comments": [{"Text": "Ist ein Geschenk, danke fürs schöne Verpacken!"}]
  },
  {
    "BillBeeOrderId": 1002,
    "OrderNumber": "#1038",
    "CreatedAt": "{{-26}}",
    "TotalCost": 15.40,
    "ShippingCost": 1.90,
    "Currency": "EUR",
    "ShipWeightKg": 0.095,
    "Seller": {"BillbeeShopName": "Kleine Werkstatt", "Platform": "Shopify"},
    "ShippingAddress": {
      "BillbeeId": 502, "FirstName": "Till", "LastName": "Berger", "Street": "Dorfstraße",
      "Zip": "83022", "City": "Rosenheim", "CountryISO2": "DE"
    },
    "OrderItems": [
      {
        "Quantity": 1.0,
        "TotalPrice": 13.50,
        "Product": {"Title": "Notizbuch A6 | Punktraster | Ocker", "SKU": "NB-A6-OCK", "Weight": 95}
      }
    ]
  },
  {
    "BillBeeOrderId": 1003,
    "OrderNumber": "#1043",
    "CreatedAt": "{{-2}}",
    "TotalCost": 7.40,
    "ShippingCost": 2.40,
    "Currency": "EUR",
    "ShipWeightKg": 0.008,
    "Seller": {"BillbeeShopName": "Kleine Werkstatt", "Platform": "Shopify"},
    "ShippingAddress": {
      "BillbeeId": 503, "FirstName": "Dana", "LastName": "Fox", "Street": "418 Maple Ave",
      "Zip": "97204", "City": "Portland", "CountryISO2": "US"
    },
    "OrderItems": [
      {
        "Quantity": 1.0,
        "TotalPrice": 5.00,
        "Product": {"Title": "Bügelbild Maus | 6 cm", "SKU": "PATCH-MAU", "Weight": 8}
      },
      {"Quantity": 1.0, "IsCoupon": true, "Product": {"Title": "Gutschein"}}
    ]
  },
  {
    "BillBeeOrderId": 1004,
    "OrderNumber": "#1044",
    "CreatedAt": "{{-1}}",
    "TotalCost": 12.90,
    "ShippingCost": 0,
    "Currency": "EUR",
    "ShipWeightKg": 0.04,
    "Seller": {"BillbeeShopName": "Kleine Werkstatt", "Platform": "Shopify"},
    "ShippingAddress": {
      "BillbeeId": 504, "FirstName": "greta", "LastName": "Probst", "Street": "Lindenweg",
      "HouseNumber": "4", "Zip": "80331", "City": "München", "CountryISO2": "DE"
    },
    "OrderItems": [
      {
        "Quantity": 1.0,
        "TotalPrice": 12.90,
        "Product": {"Title": "Bienenwachstuch | 3er Set", "SKU": "WACHS-3", "Weight": 40}
      }
    ]
  }
])json");
}
