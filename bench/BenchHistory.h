/*
 * Fills a list of shipments in memory, which the history benchmarks encode to a file's text and
 * then read back. Two sources shape an entry: its index fixes the number, the range of the order
 * id, the tail of the shipping id, the rough place in time and whether the order is long, while
 * draws from one seeded generator pick the rest from small tables. Each draw moves the generator
 * on, so adding, removing or reordering draws changes the later data and the figures measured with
 * it. The draws do not depend on the count; a longer history differs in its shared entries only by
 * purchase time.
 */
#pragma once

#include "model/Shipment.h"

#include <QList>
#include <QStringList>
#include <array>

// A history of `count` shipments shaped like a seller's: recipients, shops, products and item
// lists that differ from entry to entry, purchases spread over the five years before the last
// one, and now and then a long item list (a wholesale order). About 600 bytes each in the file.
inline QList<Shipment> benchHistory(int count) {
    // The tables are built once, on the first call. Draws are bounded by each table's size, so a
    // table can grow without other edits, though the picks then change.
    static const std::array firstNames{
        QStringLiteral("Greta"),  QStringLiteral("Jonas"),  QStringLiteral("Ida"),
        QStringLiteral("Mehmet"), QStringLiteral("Sophie"), QStringLiteral("Lukas"),
        QStringLiteral("Anna"),   QStringLiteral("Björn"),  QStringLiteral("Zoë"),
        QStringLiteral("Karl"),   QStringLiteral("Leonie"), QStringLiteral("Dragan"),
        QStringLiteral("Maja"),   QStringLiteral("Finn"),   QStringLiteral("Elif"),
        QStringLiteral("Paul"),   QStringLiteral("Ronja"),  QStringLiteral("Şule")};
    static const std::array lastNames{
        QStringLiteral("Probst-Müller"), QStringLiteral("Schneider"), QStringLiteral("Öztürk"),
        QStringLiteral("Weiß"),          QStringLiteral("Hoffmann"),  QStringLiteral("Nowak"),
        QStringLiteral("Krüger"),        QStringLiteral("Becker"),    QStringLiteral("Jansen"),
        QStringLiteral("Wagner"),        QStringLiteral("Lindqvist"), QStringLiteral("Fuchs"),
        QStringLiteral("Schäfer"),       QStringLiteral("Yılmaz"),    QStringLiteral("Zimmermann"),
        QStringLiteral("Vogel"),         QStringLiteral("Kaiser"),    QStringLiteral("Brandt"),
        QStringLiteral("Haas"),          QStringLiteral("Roth"),      QStringLiteral("Graf")};
    struct Product {
        const char* carrier;
        const char* id;
        const char* name;
        // A prefix: the shipping id is appended as it stands, so it must end where the number
        // belongs.
        const char* tracking;
    };
    static const std::array products{
        Product{"Deutsche Post", "300000000026918:300000000051706", "Großbrief",
                "https://www.deutschepost.de/sendung?piececode="},
        Product{"DHL", "300000000026918:300000000051711", "Paket 2 kg",
                "https://www.dhl.de/de/privatkunden/dhl-sendungsverfolgung.html?piececode="},
        Product{"DHL", "300000000026918:300000000051712", "Paket 5 kg",
                "https://www.dhl.de/de/privatkunden/dhl-sendungsverfolgung.html?piececode="},
        Product{"Hermes", "300000000031004:300000000060001", "Päckchen S",
                "https://www.myhermes.de/empfangen/sendungsverfolgung/sendungsinformation#"},
        Product{"DPD", "300000000031007:300000000060020", "Classic",
                "https://tracking.dpd.de/status/de_DE/parcel/"},
        Product{"GLS", "300000000031009:300000000060033", "Paket",
                "https://gls-group.com/DE/de/paketverfolgung?match="}};
    static const std::array shops{
        QStringLiteral("Kleine Werkstatt (Shopify)"), QStringLiteral("Kleine Werkstatt (Etsy)"),
        QStringLiteral("Kleine Werkstatt (Amazon)"), QStringLiteral("Kleine Werkstatt (eBay)")};
    static const std::array articles{
        QStringLiteral("Lesezeichen aus Leder"), QStringLiteral("Notizbuch A6"),
        QStringLiteral("Notizbuch A5 liniert"),  QStringLiteral("Schlüsselanhänger Eiche"),
        QStringLiteral("Brettchen Nussbaum"),    QStringLiteral("Kerze Bienenwachs"),
        QStringLiteral("Grußkarte Herbst"),      QStringLiteral("Stiftrolle Filz"),
        QStringLiteral("Untersetzer Kork 4er"),  QStringLiteral("Geldbörse Rindleder"),
        QStringLiteral("Postkartenset Küste"),   QStringLiteral("Armband geflochten")};
    static const std::array variants{QStringLiteral("Cognac"), QStringLiteral("Schwarz"),
                                     QStringLiteral("Natur"), QStringLiteral("Waldgrün"),
                                     QStringLiteral("Bordeaux")};

    QList<Shipment> list;
    list.reserve(count);
    // The trailing Z makes this UTC, so the instant does not depend on the machine's time zone.
    const QDateTime last =
        QDateTime::fromString(QStringLiteral("2026-11-30T17:00:00Z"), Qt::ISODate);
    // 157,680,000 seconds, leap days left out.
    constexpr qint64 fiveYears = 5 * 365 * 24 * 3600;
    // A fixed little generator, so that every run reads the same history.
    quint32 seed = 20261130;
    // Gives a value from 0 to below - 1. The seed wraps at 32 bits by design; the shift drops its
    // low bits, which vary least in such a generator, and leaves 24, so `below` must be above zero
    // and well under 16,777,216.
    const auto next = [&seed](quint32 below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    for (int i = 0; i < count; ++i) {
        Shipment s;
        // One draw picks the whole row, so carrier, product and tracking address belong together.
        const Product& product = products[next(products.size())];
        // Each entry has its own block of seven ids, so ids rise with gaps and never repeat: entry
        // 1 gets an offset from 7 to 13.
        s.orderId = 300000000000000 + i * 7 + next(7);
        s.number = QStringLiteral("#%1").arg(10000 + i);
        s.recipient =
            firstNames[next(firstNames.size())] + u' ' + lastNames[next(lastNames.size())] +
            (next(4) == 0 ? QStringLiteral(" c/o Familie ") + lastNames[next(lastNames.size())]
                          : QString());
        // Oldest first, spread evenly over five years with the day's hours shuffled.
        const qint64 back = count > 1 ? fiveYears * (count - 1 - i) / (count - 1) : 0;
        // With three entries `back` is 157,680,000, 78,840,000 and 0 seconds. The draw takes off
        // up to eight hours more, so in a large history, where neighbours lie minutes apart, the
        // times are not strictly ascending.
        s.boughtAt = last.addSecs(-back - qint64(next(8 * 3600)));
        s.carrier = QString::fromUtf8(product.carrier);
        s.productId = QString::fromUtf8(product.id);
        s.productName = QString::fromUtf8(product.name);
        // Fourteen digits, zero-padded, then the index in seven: entry 42 ends in 0000042, which
        // keeps ids distinct whatever was drawn.
        s.shippingId = QStringLiteral("%1%2")
                           .arg(340434161094ll + next(900000), 14, 10, QChar(u'0'))
                           .arg(i, 7, 10, QChar(u'0'));
        // Needs the shipping id set above, as does the label's file name.
        s.trackingUrl = QString::fromUtf8(product.tracking) + *s.shippingId;
        s.labelFile = QStringLiteral("%1-%2.pdf").arg(s.orderId).arg(*s.shippingId);
        // From 40.0 to 4839.9 in steps of 0.1, drawn without regard to the product.
        s.weightGrams = 40.0 + next(48000) / 10.0;
        s.code = QStringLiteral("MO-%1").arg(next(400) + 1);
        s.shop = shops[next(shops.size())];
        // One order in five hundred is a long one.
        const int items = i % 500 == 499 ? 30 + int(next(30)) : 1 + int(next(4));
        // Entries 499, 999 and so on get 30 to 59 lines, the others 1 to 4; a history under 500
        // entries has no long order.
        QStringList lines;
        for (int n = 0; n < items; ++n)
            lines.append(QStringLiteral("%1× %2 (%3%4)")
                             .arg(1 + next(3))
                             .arg(articles[next(articles.size())])
                             .arg(variants[next(variants.size())])
                             .arg(next(3) == 0 ? QStringLiteral(", Gravur „") +
                                                     firstNames[next(firstNames.size())] +
                                                     QStringLiteral("“")
                                               : QString()));
        s.items = lines;
        list.append(s);
    }
    return list;
}
