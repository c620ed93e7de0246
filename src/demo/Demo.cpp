/*
 * Builds sample orders and journal entries from an embedded JSON text. The orders take the same
 * path as real ones: date placeholders are filled in, the text is decoded into wire objects, and
 * each of these becomes an Order. The journal entries are then derived from those orders, so both
 * show the same content. The product and height tables are function statics, built at the first
 * call and shared by reference after that.
 */
#include "demo/Demo.h"

#include "model/BillbeeJson.h"
#include "model/Dates.h"
#include "model/Text.h"
#include "model/Wire.h"

namespace Demo {

const QList<ShippingProduct>& products() {
    static const QList<ShippingProduct> list = [] {
        const QString post = QStringLiteral("Post");
        return QList<ShippingProduct>{
            {1, 10, QStringLiteral("Standardbrief - 20g - 0,95€"), post},
            {1, 11, QStringLiteral("Kompaktbrief - 50g - 1,10€"), post},
            {1, 12, QStringLiteral("Großbrief - 500g - 1,80€"), post},
            {1, 13, QStringLiteral("Maxibrief - 1000g - 2,75€"), post},
            {1, 20, QStringLiteral("Standardbrief International - 20g - 1,10€"), post},
            {1, 21, QStringLiteral("Großbrief International - 500g - 3,70€"), post},
        };
    }();
    return list;
}

const QHash<QString, double>& heights() {
    static const QHash<QString, double> table{
        {QStringLiteral("LESEZ-COG"), 0.3},
        {QStringLiteral("NB-A6-OCK"), 1.2},
        {QStringLiteral("PATCH-MAU"), 0.2},
        {QStringLiteral("WACHS-3"), 0.5},
    };
    return table;
}

QList<Order> orders(const QDateTime& now) {
    QByteArray text = orderTemplate();
    // The service's dates are UTC without a zone; the orders read them back that way.
    const QDateTime utc = now.toUTC();
    // Each N used in the template must be listed here, or its placeholder stays in the text as it
    // is. The closing braces are part of the search, so "{{-2}}" does not match inside "{{-26}}".
    // With `now` at 12:00 UTC, 26 gives 10:00 of the day before.
    for (const int hours : {1, 2, 3, 26}) {
        const QByteArray placeholder = "{{-" + QByteArray::number(hours) + "}}";
        const QByteArray date = utc.addSecs(-qint64(hours) * 3600)
                                    .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"))
                                    .toLatin1();
        text.replace(placeholder, date);
    }
    const auto wire = BillbeeJson::decode<QList<BBOrder>>(text);
    QList<Order> result;
    result.reserve(wire.size());
    for (const BBOrder& order : wire)
        result.append(Order(order));
    return result;
}

QList<JournalEntry> packEntries(int copies, const QDateTime& now) {
    const QList<Order> demo = orders(now);
    QList<JournalEntry> entries;
    for (int copy = 0; copy < copies; ++copy) {
        for (const Order& order : demo) {
            // Counts on across the copies: with four orders, the second copy starts at 5. The
            // order id repeats in each copy, so only `seq` tells the copies apart. Zero or
            // negative `copies` gives an empty list.
            const qint64 seq = entries.size() + 1;
            JournalEntry entry;
            entry.id = order.id;
            entry.seq = seq;
            entry.code = JournalEntry::makeCode(seq, now);
            entry.day = Dates::dayKey(now);
            entry.number = order.number;
            entry.shop = order.shop;
            const QString name = order.address.name();
            entry.recipient = name.isEmpty() ? order.address.company : name;
            entry.place = order.place();
            entry.product = QStringLiteral("Großbrief");
            for (const OrderItem& item : order.items) {
                JournalItem line;
                line.qty = Format::g(item.qty);
                line.title = item.head();
                line.detail = item.attrs.join(QStringLiteral(", "));
                line.attrs = item.attrs;
                line.sku = item.sku;
                entry.items.append(line);
            }
            entry.notes = order.notes;
            entry.boughtAt = now;
            entries.append(entry);
        }
    }
    return entries;
}

} // namespace Demo
