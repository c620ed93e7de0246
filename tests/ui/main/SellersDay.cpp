/*
 * Builds a fixed set of orders, shipping products and packagings for UI tests and loads it into a
 * Store. The values set here follow from an index through modulo arithmetic, so a given order
 * looks the same on each run, apart from its creation time, which counts back from the current
 * clock. fill() puts the three lists into the store through QueueTestAccess and then announces the
 * change. withArticles() lets a test find an order by its article count without building the list,
 * which ties it to the formula in dayOrder().
 */
#include "SellersDay.h"

#include "model/Packaging.h"
#include "store/QueueFixture.h"

#include <QDateTime>

namespace sellersday {
namespace {

// These lists are filled during static initialisation, so code that runs in another file's static
// initialiser must not rely on them. shops and platforms both have four entries and are indexed by
// i % 4, so each shop always appears with the same platform, the first one with Shopify.
const QStringList shops = {QStringLiteral("Papeterie Sommerwind – Handgemachtes aus Leipzig"),
                           QStringLiteral("Lederwerkstatt am Elbufer"), QStringLiteral("Etsy"),
                           QStringLiteral("Kerzenzieherei Hildebrandt & Töchter")};
const QStringList platforms = {QStringLiteral("Shopify"), QStringLiteral("Amazon"),
                               QStringLiteral("Etsy"), QStringLiteral("eBay")};
// Only orders from index 30 on draw from this list. DE is repeated to make it more frequent than
// the other countries.
const QStringList countries = {
    QStringLiteral("DE"), QStringLiteral("DE"), QStringLiteral("DE"), QStringLiteral("AT"),
    QStringLiteral("CH"), QStringLiteral("FR"), QStringLiteral("NL"), QStringLiteral("BE"),
    QStringLiteral("IT"), QStringLiteral("ES"), QStringLiteral("PL"), QStringLiteral("DK"),
    QStringLiteral("SE"), QStringLiteral("US"), QStringLiteral("GB"), QStringLiteral("LU")};
const QStringList titles = {
    QStringLiteral("Lesezeichen aus Leder mit Prägung | handgenäht | Cognac"),
    QStringLiteral("Notizbuch A5 Fadenheftung mit Leineneinband und Lesebändchen | Dunkelgrün"),
    QStringLiteral("Sojawachskerze im Glas | Duft: Feigenbaum und Zedernholz | 180 ml"),
    QStringLiteral("Stempel"),
    QStringLiteral("Geschenkset Schreibtisch: Füllfederhalter, Tintenfass und Löschwiege aus "
                   "Nussbaum | personalisiert")};
const QStringList engravings = {
    QStringLiteral("Gravur: Für Oma Hildegard zum 80. Geburtstag in Liebe, deine Enkel"),
    QStringLiteral("Name: Emilia-Sophie"), QStringLiteral("Widmung: Klasse 4b – danke!"),
    QStringLiteral("Farbe: Dunkelgrün"), QStringLiteral("Gravur: keine")};

Order dayOrder(int i) {
    // Ten recipients have two to four orders each; every other order goes to someone else.
    const bool sibling = i < 30;
    // Indexes 0 to 29 fold into persons 0 to 9, three orders each: 3, 4 and 5 all give person 1.
    // From 30 on the person is the index itself, so it can't collide with the first ten.
    const int person = sibling ? i / 3 : i;
    Order o = queuetest::order(firstId + i, QStringLiteral("Müller-Lüdenscheidt-%1").arg(person),
                               QStringLiteral("Oberer Kirchsteig an der alten Stadtmauer"));
    o.address.firstName = QStringLiteral("Anna-Katharina Friederike");
    // Company and second address line depend on person, not on i, so that orders of one recipient
    // keep identical addresses. Person 0 has both, person 3 only the second line, person 5 only
    // the company.
    o.address.company = person % 5 == 0 ? QStringLiteral("Buchbinderei und Papierwerkstatt "
                                                         "Sonnenschein GmbH & Co. KG")
                                        : QString();
    o.address.houseNumber = QStringLiteral("112 b");
    o.address.line2 =
        person % 3 == 0 ? QStringLiteral("Hinterhaus, 3. Etage links, bei Yilmaz") : QString();
    o.address.zip = QStringLiteral("01067");
    o.address.city = QStringLiteral("Dresden-Neustadt");
    // Siblings are pinned to one country for the same reason; taking it from i would split a
    // recipient across countries.
    o.country = sibling ? QStringLiteral("DE") : countries[i % countries.size()];
    o.number = QStringLiteral("#33910%1-ETSY-98275%2").arg(20 + i).arg(i % 10);
    o.shop = shops[i % shops.size()];
    o.platform = platforms[i % platforms.size()];
    // Spreads the orders over twelve days, from now back to eleven days ago.
    o.created = QDateTime::currentDateTime().addDays(-(i % 12));
    o.total = 24.9 + i;
    o.shippingPaid = i % 4 == 0 ? 0.0 : 4.95;
    o.currency = i % 7 == 0 ? QStringLiteral("CHF") : QStringLiteral("EUR");
    // 7 and 15 share no factor, so any 15 consecutive indexes yield each count from 1 to 15 once:
    // 0 gives 1, 1 gives 8, 2 gives 15, 3 gives 7. withArticles() repeats this expression, and
    // both must change together.
    const int articles = 1 + (i * 7) % 15;
    for (int a = 0; a < articles; ++a) {
        OrderItem item = queuetest::item(QStringLiteral("SKU-%1-%2").arg(i % 40).arg(a),
                                         1 + (a % 3), std::nullopt, 9000 + a);
        // Unique only within its order, since the count restarts at 0 for each one.
        item.id = a;
        item.title = titles[(i + a) % titles.size()];
        // Every fourth article has no weight from the service.
        if ((i + a) % 4 != 0) item.grams = 40 + 15 * a;
        // titles and engravings both have five entries and share this index, so a title always
        // comes with the same engraving. Articles at even positions get a second attribute, which
        // can leave two "Farbe" entries on one article, as with i = 3, a = 0.
        item.attrs = {engravings[(i + a) % engravings.size()]};
        if (a % 2 == 0) item.attrs << QStringLiteral("Farbe: Rot");
        o.items.append(item);
    }
    // Among the siblings this picks the first of each recipient's three orders.
    if (i % 3 == 0) {
        o.notes << QStringLiteral("🎁 Bitte als Geschenk verpacken und die Rechnung weglassen, "
                                  "die Karte soll lauten: Alles Gute zum Geburtstag, liebe Tante "
                                  "Gertrud!");
    }
    // Some parcels come with Billbee's shipping weight: their postage is suggested.
    if (i % 5 == 1) o.weightGrams = 480;
    // The key is computed from the items, so this has to stay after the loop that appends them.
    o.ruleKey = Order::makeRuleKey(o.items);
    return o;
}

QList<ShippingProduct> products() {
    const QStringList names = {
        QStringLiteral("Warenpost - bis 1000 g - 4,39 €"),
        QStringLiteral("Maxibrief Einschreiben Einwurf mit Rückschein - bis 1000 g - 6,15 €"),
        QStringLiteral("Warenpost International Premium mit Sendungsverfolgung - bis 1000 g - "
                       "8,20 €"),
        QStringLiteral("Großbrief - bis 500 g - 1,80 €"),
        QStringLiteral("Kompaktbrief - bis 50 g - 1,10 €"),
        QStringLiteral("Standardbrief - bis 20 g - 0,95 €"),
        QStringLiteral("Päckchen S - bis 2000 g - 4,19 €"),
        QStringLiteral("Päckchen M - bis 2000 g - 5,19 €"),
        QStringLiteral("Paket 2 kg - bis 2000 g - 6,19 €"),
        QStringLiteral("Paket 5 kg - bis 5000 g - 7,69 €"),
        QStringLiteral("Paket 10 kg - bis 10000 g - 10,49 €"),
        QStringLiteral("Paket 31,5 kg - bis 31500 g - 19,99 €"),
        QStringLiteral("DHL Paket International Zone 1 EU Premium - bis 5000 g - 16,99 €"),
        QStringLiteral("Hermes Päckchen versichert bis 25 Euro Warenwert - bis 1000 g - 4,50 €"),
        QStringLiteral("Hermes S-Paket mit Zustellung an die Haustür - bis 25000 g - 5,70 €"),
        QStringLiteral("GLS Small Parcel mit Zustellbenachrichtigung - bis 5000 g - 4,89 €"),
        QStringLiteral("GLS Business Parcel ExpressParcel bis 12 Uhr - bis 31500 g - 14,90 €"),
        QStringLiteral("DPD Classic Small Parcel Predict - bis 3000 g - 5,20 €"),
        QStringLiteral("DPD Express 10:00 Uhr Zustellung garantiert - bis 31500 g - 24,90 €"),
        QStringLiteral("Bücher- und Warensendung 1000 Dialogpost - bis 1000 g - 1,95 €"),
        QStringLiteral("Einschreiben Rückschein Großbrief - bis 500 g - 6,55 €"),
        QStringLiteral("Päckchen International Economy Sendungsverfolgung - bis 2000 g - 16,00 €"),
        QStringLiteral("Paket International Welt Zone 4 Premium - bis 5000 g - 51,99 €"),
        QStringLiteral("Warensendung Kompakt - bis 50 g - 1,80 €")};
    const QStringList carriers = {QStringLiteral("Deutsche Post"), QStringLiteral("DHL"),
                                  QStringLiteral("Hermes"), QStringLiteral("GLS"),
                                  QStringLiteral("DPD")};
    QList<ShippingProduct> list;
    for (int p = 0; p < names.size(); ++p) {
        // The first argument and the carrier name use the same remainder, so number 1 always goes
        // with Deutsche Post. The carrier follows the position in the list, not the text of the
        // name, so inserting a name shifts the carriers of those after it.
        list.append(ShippingProduct(1 + p % carriers.size(), 500 + p, names[p],
                                    carriers[p % carriers.size()]));
    }
    return list;
}

QList<Packaging> packagings() {
    const QStringList names = {QStringLiteral("C6"),
                               QStringLiteral("B6"),
                               QStringLiteral("A5"),
                               QStringLiteral("Luftpolster C5"),
                               QStringLiteral("Karton S 20×15×10"),
                               QStringLiteral("Karton M 30×20×15"),
                               QStringLiteral("Karton L 40×30×20"),
                               QStringLiteral("Geschenkschachtel Kraft"),
                               QStringLiteral("Versandtasche Graspapier"),
                               QStringLiteral("Kerzenkarton doppelt"),
                               QStringLiteral("Buchverpackung A4"),
                               QStringLiteral("Maxibrief-Karton")};
    QList<Packaging> list;
    for (int p = 0; p < names.size(); ++p) {
        Packaging packaging;
        packaging.id = QStringLiteral("pack-%1").arg(p);
        packaging.name = names[p];
        packaging.grams = 8 + 20 * p;
        // The limit grows with the square of the position: 100, 400, 900 and so on up to 14400 for
        // the twelfth. Limits therefore rise strictly along the list, as do the packagings' own
        // weights, from 8 to 228.
        packaging.upToGrams = 100.0 * (p + 1) * (p + 1);
        if (p == 2) packaging.minPortoGrams = 51;
        list.append(packaging);
    }
    return list;
}

} // namespace

QList<Order> orders() {
    QList<Order> day;
    for (int i = 0; i < orderCount; ++i) {
        day.append(dayOrder(i));
    }
    return day;
}

// Returns the id of the first order with that many articles: 8 gives firstId + 1. A count that no
// order has, such as 0 or 16, falls back to firstId, whose order has one article, so callers
// should ask for 1 to 15.
qint64 withArticles(int articles) {
    for (int i = 0; i < orderCount; ++i) {
        if (1 + (i * 7) % 15 == articles) return firstId + i;
    }
    return firstId;
}

void fill(Store& store) {
    QueueTestAccess::orders(store) = orders();
    QueueTestAccess::products(store) = products();
    QueueTestAccess::packagings(store) = packagings();
    // Comes last so that whatever reacts to the announcement finds all three lists already in
    // place.
    QueueTestAccess::announce(store, Store::everything);
}

} // namespace sellersday
