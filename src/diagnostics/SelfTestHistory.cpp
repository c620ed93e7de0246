// Checks 26 to 60: the history file and the import of the service's shipments, the label
// lookup, the history search, tracking links, article lines and shipping-product ids.
#include "demo/Demo.h"
#include "diagnostics/SelfTestChecks.h"
#include "store/Store.h"

namespace SelfTestChecks {
namespace {

// One page with three cases: a complete shipment, one whose ShippingId is a JSON number and which
// has no link or product ids, and one without any ShippingId.
const char* const threeShipmentPage = R"({"Paging": {"TotalPages": 2}, "Data": [
    {"BillbeeId": 77, "ShippingId": "00340434161094042557", "Shipper": "DHL",
     "Created": "2026-03-05T11:30:00", "TrackingUrl": "https://tracking.example.com/x",
     "ShippingProviderId": 1, "ShippingProviderProductId": 12},
    {"BillbeeId": 78, "ShippingId": 990011, "Shipper": "Post", "Created": "2026-03-06T08:00:00"},
    {"BillbeeId": 79, "Shipper": "Post", "Created": "2026-03-07T08:00:00"}]})";

// Has neither Shipper nor Paging, and its product ids are the short forms of those in
// longIdProducts.
const char* const carrierlessPage = R"({"Data": [
    {"BillbeeId": 80, "ShippingId": "A004E4F2DD000000EDEB", "Created": "2026-09-20T09:42:42Z",
     "ShippingProviderId": 26918, "ShippingProviderProductId": 51706}]})";

// An entry without the items and weight fields, both of which must read as absent.
const char* const historyBeforeItems = R"([{"boughtAt": "2026-03-05T10:00:00Z",
    "carrier": "DHL", "code": "SO-1", "labelFile": "1-0034.pdf", "number": "ETSY-1",
    "orderId": 1, "productId": "1:11", "productName": "Kompaktbrief", "recipient": "Greta",
    "shippingId": "0034"}])";

// Only the host is compared, so the checks do not pin a carrier's path or query; no link gives an
// empty host, which fails the comparison.
QString hostOf(const std::optional<QUrl>& url) {
    return url ? url->host() : QString();
}

// Each query is tried on its own and all must hit. The texts are decoded as UTF-8 because some
// contain umlauts.
bool matchesAll(const Shipment& s, std::initializer_list<const char*> queries) {
    for (const char* query : queries) {
        if (!s.matches(QString::fromUtf8(query))) return false;
    }
    return true;
}

} // namespace

// Works on the fixtures and the constant pages above. Conditions test a list's size or an optional
// before reading it, so a wrong result ends in a failed check with a title rather than an invalid
// access.
void historyAndLinks(const Fixtures& f) {
    // Encodes and decodes one entry in memory; the fields that were set must return unchanged, and
    // the unset tracking link must still be unset.
    const QList<Shipment> reread = Shipment::decodeList(Shipment::encodeList({f.s}));
    check(!reread.isEmpty() && reread[0].id() == QStringLiteral("1001-0034.pdf") &&
              reread[0].boughtAt == f.t && !reread[0].trackingUrl && reread[0].weightGrams == 125,
          QStringLiteral("Historie übersteht den Neustart"));

    const auto page = BillbeeJson::decode<Paged<BBShipment>>(QByteArrayView(threeShipmentPage));
    // Has to stay ahead of the newOnes calls: they dereference page.data, which is only allowed
    // once it is known to hold a value.
    check(page.paging && page.paging->totalPages == 2 && page.data && page.data->size() == 3,
          QStringLiteral("Sendungsseite gelesen"));

    // Of the three shipments the first is already known and the third has no ShippingId, which
    // leaves one.
    QSet<QString> known{QStringLiteral("00340434161094042557")};
    const QList<Shipment> fresh = Shipment::newOnes(*page.data, known, Demo::products());
    check(fresh.size() == 1 && fresh[0].shippingId == QStringLiteral("990011"),
          QStringLiteral("Doppelte und Sendungen ohne ShippingId übersprungen"));
    // The service's time is UTC; the day shown is the local day of that moment.
    const QString localDay = QDateTime(QDate(2026, 3, 6), QTime(8, 0), Qt::UTC)
                                 .toLocalTime()
                                 .toString(QStringLiteral("dd.MM.yyyy"));
    // Without a label file the id is "bb-" plus the shipping id. The expected day depends on the
    // machine's zone: at UTC-10, 08:00 UTC on 6 March is still 05.03.2026.
    check(fresh[0].labelFile.isEmpty() && fresh[0].id() == QStringLiteral("bb-990011") &&
              fresh[0].carrier == QStringLiteral("Post") && fresh[0].dayText() == localDay &&
              linkText(fresh[0].trackingURL()) == dhlLink(QStringLiteral("990011")),
          QStringLiteral("Übernommene Sendung, Link selbst gebaut"));

    // With nothing known, the first shipment counts as new too, so two of three remain.
    QSet<QString> none;
    const QList<Shipment> all = Shipment::newOnes(*page.data, none, Demo::products());
    // Provider 1 and product 12 form the key "1:12", which the demo products resolve to
    // "Großbrief"; the second shipment has no product ids and keeps an empty name.
    check(all.size() == 2 && all[0].productName == QStringLiteral("Großbrief") &&
              all[0].productId == QStringLiteral("1:12") &&
              linkText(all[0].trackingURL()) == testTrackingUrl && all[1].productName.isEmpty(),
          QStringLiteral("Produkt aufgelöst, Tracking-Link übernommen"));
    check(!f.s.labelFile.isEmpty() &&
              linkText(f.s.trackingURL()) == dhlLink(QStringLiteral("0034")),
          QStringLiteral("Selbst gekauftes Label hat eine Datei"));

    // Holds a name made of the order id alone, two labels for order 1002 and a file that belongs
    // to no order.
    const QSet<QString> folder{QStringLiteral("1001.pdf"), QStringLiteral("1002-0034.pdf"),
                               QStringLiteral("1002-0099.pdf"), QStringLiteral("_druck.pdf")};
    QSet<QString> folderPlus = folder;
    folderPlus.insert(QStringLiteral("1001-0034.pdf"));
    check(Store::labelName(1001, {f.s}, folderPlus) == QStringLiteral("1001-0034.pdf"),
          QStringLiteral("Historie zeigt auf das jüngste Label"));
    // The history names 1001-0034.pdf, but this folder lacks it, so the lookup has to fall back to
    // 1001.pdf.
    check(Store::labelName(1001, {f.s}, folder) == QStringLiteral("1001.pdf"),
          QStringLiteral("Label von vor der Umstellung bleibt auffindbar"));
    // Two files fit order 1002, and 1002-0099.pdf must win over 1002-0034.pdf.
    check(Store::labelName(1002, {}, folder) == QStringLiteral("1002-0099.pdf"),
          QStringLiteral("ohne Historie entscheidet der Ordner"));
    check(!Store::labelName(1003, {f.s}, folder), QStringLiteral("kein Label, kein Nachdruck"));

    const Shipment& k = f.k;
    // The title carries the text actually produced, so a failure shows the wrong date.
    check(k.dayText() == QStringLiteral("05.03.2026"),
          QStringLiteral("Datum der Sendung: ") + k.dayText());
    // The second query is a run of digits from the middle of the number, so a match on the
    // beginning alone would not pass.
    check(matchesAll(k, {"00340434161094042557", "3416109"}),
          QStringLiteral("Suche über die Trackingnummer"));
    // Lower-case "sönke" and "dhl" must find "Sönke" and "DHL", umlaut included.
    check(matchesAll(k, {"sönke", "ETSY-3302", "dhl"}),
          QStringLiteral("Suche über Kunde, Bestellnummer, Carrier"));
    check(k.matches(QStringLiteral("pferdeladen")), QStringLiteral("Suche über den Shop"));
    // The order id becomes the last part of the path; b0, which was given no order id, must yield
    // no link.
    const auto orderLink = k.billbeeURL();
    check(orderLink && orderLink->host() == BillbeeWeb::baseAddress().host() &&
              orderLink->path() == QStringLiteral("/app_v2/order/1002") && !f.b0.billbeeURL(),
          QStringLiteral("Link zur Bestellung in Billbee"));
    // The search sees the date as displayed: "03.2026" is part of "05.03.2026", "04.2026" is not.
    check(k.matches(QStringLiteral("03.2026")) && !k.matches(QStringLiteral("04.2026")),
          QStringLiteral("Suche grenzt auf einen Monat ein"));
    check(k.matches(QStringLiteral("   ")) && !k.matches(QStringLiteral("Greta")),
          QStringLiteral("leere Suche zeigt alles, falscher Name nichts"));
    check(f.b1.matches(QStringLiteral("bagger")), QStringLiteral("Suche über die Artikel"));
    // b2 has a label file, 1-0.pdf, but no shipping id; the file name must not stand in for a
    // tracking number.
    check(f.s.trackingNumber() == QStringLiteral("0034") && !f.b2.trackingNumber(),
          QStringLiteral("Sendung ohne Trackingnummer"));

    // Decoding is a single pass: "&amp;#39;" becomes "&#39;" and must not go on to become an
    // apostrophe.
    check(Text::htmlDecoded(QStringLiteral("Children&#39;s Party &amp; Co &quot;A6&quot;")) ==
                  QStringLiteral("Children's Party & Co \"A6\"") &&
              Text::htmlDecoded(QStringLiteral("&amp;#39;")) == QStringLiteral("&#39;") &&
              Text::htmlDecoded(QStringLiteral("ohne Codes")) == QStringLiteral("ohne Codes"),
          QStringLiteral("HTML-Codes aus Etsy-Titeln"));
    // k also has a carrier and a number from which a link could be built, so this proves that the
    // stored link takes precedence.
    check(linkText(k.trackingURL()) == testTrackingUrl,
          QStringLiteral("Billbees Tracking-Link bleibt unangetastet"));
    check(linkText(Shipment::trackingURLFor(QStringLiteral("Deutsche Post"),
                                            QStringLiteral("990011"))) ==
              dhlLink(QStringLiteral("990011")),
          QStringLiteral("Post-Sendung landet auf der DHL-Seite"));
    const std::pair<const char*, const char*> carriers[] = {
        {"DPD", "tracking.dpd.de"},    {"GLS Group", "gls-group.com"},
        {"Hermes", "www.myhermes.de"}, {"UPS Standard", "www.ups.com"},
        {"FedEx", "www.fedex.com"},
    };
    // One flag covers all five carriers; after the first wrong host the remaining ones are no
    // longer looked up.
    bool everyPage = true;
    for (const auto& [carrier, host] : carriers) {
        const QString number = QString::fromUtf8(carrier).startsWith(u"UPS") ? QStringLiteral("1Z")
                                                                             : QStringLiteral("01");
        everyPage = everyPage && hostOf(Shipment::trackingURLFor(QString::fromUtf8(carrier),
                                                                 number)) == QLatin1String(host);
    }
    check(everyPage, QStringLiteral("jeder Carrier auf seine Seite"));
    check(hostOf(Shipment::trackingURLFor(QStringLiteral("Schneckenpost AG"),
                                          QStringLiteral("1"))) == QStringLiteral("www.dhl.de") &&
              !Shipment::trackingURLFor(QStringLiteral("Eigenlieferung"), QStringLiteral("1")),
          QStringLiteral("Teilstring: 'Schneckenpost' trifft 'post', ein Carrier ohne Treffer "
                         "bleibt ohne Link"));
    // The space must become %20 and the ampersand %26; a bare ampersand would end the piececode
    // value after "34 x".
    const auto encoded = Shipment::trackingURLFor(QStringLiteral("DHL"), QStringLiteral("34 x&y"));
    check(encoded && linkText(encoded) == dhlLink(QStringLiteral("34%20x%26y")) &&
              encoded->query(QUrl::FullyEncoded) == QStringLiteral("piececode=34%20x%26y"),
          QStringLiteral("Sendungsnummer landet kodiert in der URL"));
    check(linkText(Shipment::trackingURLFor(QStringLiteral("DHL"), QString())) == dhlLink({}),
          QStringLiteral("leere Nummer bleibt leer"));

    const Order& o1 = f.orders[0];
    // The text in brackets appears only for an item that has such an addition. value(0) gives a
    // default item for an empty list, so a missing article fails the comparison.
    check(o1.items.value(0).line() == QStringLiteral("2× Lesezeichen aus Leder (Für Ida)") &&
              f.orders[3].items.value(0).line() == QStringLiteral("1× Bienenwachstuch") &&
              f.orders[2].items.value(0).line() == QStringLiteral("1× Bügelbild Maus"),
          QStringLiteral("Artikelzeile für die Historie"));
    check(!f.s.itemsText() && !k.itemsText(),
          QStringLiteral("Sendung ohne Artikel zeigt keine leere Zeile"));
    // k2 took its lines from the first demo order, so changing that order's articles in the demo
    // data changes this expectation.
    check(f.k2.itemsText() == QStringLiteral("2× Lesezeichen aus Leder (Für Ida)"),
          QStringLiteral("Artikel in der Historien-Zeile"));
    check(f.k2.matches(QStringLiteral("lesezeichen")) && f.k2.matches(QStringLiteral("Ida")) &&
              !f.k2.matches(QStringLiteral("Bienenwachs")),
          QStringLiteral("Suche über die Artikel der Sendung"));
    // Catching the decoding error here turns an unreadable old history into a failed check with
    // its own title instead of an exception that leaves the group.
    bool oldHistoryReads = false;
    try {
        const QList<Shipment> old = Shipment::decodeList(QByteArrayView(historyBeforeItems));
        oldHistoryReads = old.size() == 1 && old[0].number == QStringLiteral("ETSY-1") &&
                          !old[0].itemsText() && !old[0].weightGrams;
    } catch (const DecodingError&) {
    }
    check(oldHistoryReads, QStringLiteral("alte Historie ohne Artikel-Feld bleibt lesbar"));

    // 26918 and 51706 are the trailing digits of 300000000026918 and 300000000051706; the short
    // key must find the product with the long ids.
    const auto shortKey =
        ShippingProduct::matching(f.longIdProducts, QStringLiteral("26918:51706"));
    check(shortKey && shortKey->provider == QStringLiteral("Deutsche Post Internetmarke"),
          QStringLiteral("gekürzte Versandart-Id trifft"));
    check(ShippingProduct::matching(f.longIdProducts,
                                    QStringLiteral("300000000026918:300000000051706"))
              .has_value(),
          QStringLiteral("lange Versandart-Id trifft auch"));
    // Covers a right provider with a wrong product, an empty key, a key without a colon and one
    // with nothing after it.
    bool noneMatch = true;
    for (const char* key : {"26918:43769", "", "26918", "26918:"})
        noneMatch =
            noneMatch && !ShippingProduct::matching(f.longIdProducts, QString::fromUtf8(key));
    check(noneMatch, QStringLiteral("andere Versandart und kaputte Id: kein Treffer"));

    const auto carrierless =
        BillbeeJson::decode<Paged<BBShipment>>(QByteArrayView(carrierlessPage));
    QSet<QString> nothingKnown;
    // A page without Data counts as an empty list, so the size check below fails cleanly.
    const QList<Shipment> filled = Shipment::newOnes(carrierless.data.value_or(QList<BBShipment>{}),
                                                     nothingKnown, f.longIdProducts);
    // The provider's name fills in for the missing carrier, and because it contains "Post" the
    // link leads to the DHL page.
    check(filled.size() == 1 &&
              filled[0].carrier == QStringLiteral("Deutsche Post Internetmarke") &&
              filled[0].productName == QStringLiteral("Warenpost") &&
              linkText(filled[0].trackingURL()) == dhlLink(QStringLiteral("A004E4F2DD000000EDEB")),
          QStringLiteral("Sendung ohne Carrier: die Versandart füllt die Lücke"));
}

} // namespace SelfTestChecks
