#pragma once

#include "model/Journal.h"
#include "model/Order.h"
#include "model/ShippingProduct.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

// Fixed sample data, so that the application can be shown, tested and its pack list
// printed without a Billbee account.
namespace Demo {

// Six letter products of the provider "Post" (provider id 1), made once.
const QList<ShippingProduct>& products();

// The four demo orders 1001 to 1004, built anew from the service's JSON form at each call,
// created 3, 26, 2 and 1 hours before `now`.
QList<Order> orders(const QDateTime& now = QDateTime::currentDateTimeUtc());

// Article heights in centimetres by SKU, for the four demo articles.
const QHash<QString, double>& heights();

// The demo orders repeated `copies` times as open journal entries of today, numbered from 1.
QList<JournalEntry> packEntries(int copies, const QDateTime& now = QDateTime::currentDateTime());

// The embedded order text with its date placeholders "{{-N}}" (hours before now).
QByteArray orderTemplate();

} // namespace Demo
