#pragma once

#include <QList>
#include <QString>

class Store;
struct Order;

// A seller's busy day, sized as real shops send it: 300 open orders with 1 to 15 articles,
// long shop names, addresses and product titles, gift notes and engravings, recipients with
// several open orders, many countries, articles without weight, 24 shipping products with
// long names and 12 packagings. Every fifth order carries Billbee's shipping weight. Put into a
// started store in place of what it loaded.
namespace sellersday {

inline constexpr qint64 firstId = 70000;
inline constexpr int orderCount = 300;

// The day's orders (each call gives the same ones).
QList<Order> orders();
// Loads the day into the store and tells the views.
void fill(Store& store);
// The id of the first order with `articles` articles.
qint64 withArticles(int articles);

} // namespace sellersday
