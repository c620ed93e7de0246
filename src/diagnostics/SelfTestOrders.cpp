// Checks 1 to 25: orders and addresses, products and packagings, the pack code, the journal,
// the service's label answers and the label file names.
#include "demo/Demo.h"
#include "diagnostics/SelfTestChecks.h"

#include <algorithm>
#include <cmath>

namespace SelfTestChecks {
namespace {

// A weight as the title shows it: at least one fractional digit ("70.0"), -1.0 for none.
QString weightText(std::optional<double> grams) {
    // A whole number takes the fixed form, so 70 gives "70.0", while 12.5 fails the floor test and
    // goes to Format::shortest. The 1e15 bound keeps huge values out of the fixed form, which
    // would spell out each digit.
    const double value = grams.value_or(-1.0);
    if (value == std::floor(value) && std::abs(value) < 1e15) return QString::number(value, 'f', 1);
    return Format::shortest(value);
}

// ["Hausnummer fehlt", "Ort fehlt"]
QString bracketed(const QStringList& texts) {
    QStringList quoted;
    for (const QString& text : texts)
        quoted << u'"' + text + u'"';
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

// An absent value counts as a mismatch, so one call checks both presence and amount. The tolerance
// absorbs binary rounding in figures such as 1.8.
bool near(std::optional<double> value, double expected) {
    return value && std::abs(*value - expected) < 1e-9;
}

// The samples spell their keys with a capital, and BillbeeJson lower-cases the first character, so
// "Data" reaches the record as "data". Malformed JSON throws DecodingError instead of giving an
// absent label.
std::optional<BBLabel> label(const char* json) {
    return BillbeeJson::decode<ApiResult<BBLabel>>(QByteArrayView(json)).data;
}

} // namespace

// Uses o1 as the baseline: o4 shares its recipient, o2 does not, and o3 is the foreign order from
// the same shop. Several texts carry the computed value, so a mismatch can be read from the text
// itself.
void ordersAndLabels(const Fixtures& f) {
    check(f.orders.size() == 4, QStringLiteral("vier Bestellungen"));
    const Order& o1 = f.orders[0];
    const Order& o2 = f.orders[1];
    const Order& o3 = f.orders[2];
    const Order& o4 = f.orders[3];

    // The second comparison matters as much as the first: a key that came out the same for
    // everyone would pass the equality alone.
    check(o1.recipientKey() == o4.recipientKey() && o1.recipientKey() != o2.recipientKey(),
          QStringLiteral("gleicher Empfänger erkannt: ") +
              o4.recipientKey().value_or(QStringLiteral("-")));

    // o1 alone weighs 30, so the expected 70 must include the weight of o4. The part from o1
    // stands second in the rule key, so the key does not follow the order of merging. The shop
    // stays that of o1.
    const Order merged = o1.merging({o4});
    check(merged.items.size() == 2 && merged.items[0].id != merged.items[1].id &&
              near(merged.weightGrams, 70) &&
              merged.ruleKey == QStringLiteral("1xWACHS-3|2xLESEZ-COG") &&
              merged.mergedIds == QList<qint64>{1004} &&
              merged.shop == QStringLiteral("Kleine Werkstatt (Shopify)"),
          QStringLiteral("Zusammenlegen: ") + merged.ruleKey + u' ' +
              weightText(merged.weightGrams));

    // The discount line must stay out of both the items and the rule key, or the same goods would
    // get a different key once a discount applies.
    check(o1.items.size() == 1 && o1.ruleKey == QStringLiteral("2xLESEZ-COG"),
          QStringLiteral("Rabatt-Zeile ausgeblendet: ") + o1.ruleKey);
    check(o1.billbeePreset == QStringLiteral("1:11") && near(o1.weightGrams, 30) &&
              o1.addressId == 501,
          QStringLiteral("Vorgabe, Gewicht, Adress-Id"));
    check(o1.shop == QStringLiteral("Kleine Werkstatt (Shopify)") && o3.shop == o1.shop,
          QStringLiteral("Shop-Name"));
    check(!o1.items.isEmpty() && o1.items[0].head() == QStringLiteral("Lesezeichen aus Leder") &&
              o1.items[0].keywords() == QStringLiteral("personalisiert · Cognac"),
          QStringLiteral("Titel-Aufteilung"));

    const QString de = QStringLiteral("DE");
    check(o1.address.issues(de).isEmpty(), QStringLiteral("gute Adresse ohne Befund"));
    // The whole list is compared, so o2 must give this finding and no other. That also needs a
    // street and second line without any digit, since issues() accepts a number found there.
    const QStringList missingNumber = o2.address.issues(de);
    check(missingNumber == QStringList{QStringLiteral("Hausnummer fehlt")},
          QStringLiteral("fehlende Hausnummer: ") + bracketed(missingNumber));
    // issues() knows postcode lengths for DE, AT and CH only, so a US postcode just has to be
    // filled.
    check(o3.isForeign() && o3.address.issues(QStringLiteral("US")).isEmpty() &&
              o3.items.size() == 1,
          QStringLiteral("Ausland, Gutschein ausgeblendet"));
    // Starts from an address without findings, so the shortened postcode is the only possible
    // cause. Four digits would pass for AT or CH.
    AddressFields shortZip = o1.address;
    shortZip.zip = QStringLiteral("8033");
    check(shortZip.issues(de) == QStringList{QStringLiteral("PLZ muss 5 Ziffern haben")},
          QStringLiteral("PLZ-Prüfung"));
    // Comparing the whole map also proves that the seven untouched fields stay out of the patch.
    // QMap sorts by key, so the order of the expected pairs is irrelevant.
    AddressFields edited = o1.address;
    edited.houseNumber = QStringLiteral("4a");
    edited.zip = QStringLiteral("8033");
    const QMap<QString, QString> expectedPatch{
        {QStringLiteral("Zip"), QStringLiteral("8033")},
        {QStringLiteral("Housenumber"), QStringLiteral("4a")}};
    check(edited.patch(o1.address) == expectedPatch, QStringLiteral("Adress-Patch"));

    // The names carry the zero-based position: p2 is the third product. Reordering the demo list
    // would point these checks at other products.
    const QList<ShippingProduct>& products = Demo::products();
    check(products.size() == 6, QStringLiteral("Produkt-Parser"));
    const ShippingProduct& p2 = products[2];
    const ShippingProduct& p3 = products[3];
    const ShippingProduct& p4 = products[4];
    check(p2.maxGrams() == 500 && near(p2.price(), 1.8) &&
              p2.shortName() == QStringLiteral("Großbrief") && !p2.isInternational(),
          QStringLiteral("Produkt-Parser"));
    check(p4.isInternational() && p3.maxGrams() == 1000, QStringLiteral("International, 1000 g"));
    // The measures are optional and tested before use, so a product without them fails the check
    // instead of being dereferenced.
    const auto dims = p2.maxDims();
    check(dims && std::abs(dims->h - 2) < 1e-9 && std::abs(dims->l - 35.3) < 1e-9,
          QStringLiteral("Großbrief-Maße"));

    // portoGrams counts the packaging too: 43 becomes 53 for the first envelope, which therefore
    // adds 10. With an empty list there is nothing to choose from and the suggestion is absent.
    const QList<Packaging>& envelopes = Packaging::legacyEnvelopes();
    const auto small = Packaging::suggested(43, envelopes);
    const auto heavy = Packaging::suggested(200, envelopes);
    check(envelopes.size() == 3 && envelopes[0].portoGrams(43) == 53 &&
              envelopes[2].portoGrams(20) == 51 && small && small->id == QStringLiteral("C6") &&
              heavy && heavy->id == QStringLiteral("A5") && !Packaging::suggested(43, {}),
          QStringLiteral("Verpackung: Inhalt plus Eigengewicht, A5 erzwingt Großbrief, ohne "
                         "Verpackung kein Vorschlag"));
    // "SO" requires the fixture's date to be a Sunday in local time, because makeCode converts
    // before it takes the weekday.
    check(JournalEntry::makeCode(3, f.september20) == QStringLiteral("SO-3"),
          QStringLiteral("Pack-Code"));

    JournalEntry j;
    j.id = 1;
    j.code = QStringLiteral("SO-1");
    j.day = QStringLiteral("2026-09-20");
    j.seq = 1;
    j.number = QStringLiteral("X");
    j.recipient = QStringLiteral("A");
    j.place = QStringLiteral("B");
    j.product = QStringLiteral("Großbrief");
    j.boughtAt = QDateTime::currentDateTimeUtc();
    // Set on purpose, so that the erase below has a member to remove and the absent value
    // afterwards comes from reading.
    j.envelope = QStringLiteral("C6");
    JsonValue stored = Json::parse(j.toJson().toJson());
    if (auto* members = stored.object()) {
        std::erase_if(*members, [](const JsonValue::Member& m) { return m.first == u"envelope"; });
    }
    // Goes through text once more, as a stored entry would. Without the key the entry must still
    // load, which works because JournalEntry::read takes the envelope as optional.
    const JournalEntry older = JournalEntry::fromJson(Json::parse(stored.toJson()));
    check(!older.envelope, QStringLiteral("Journal-Verpackung rückwärtskompatibel"));

    check(o1.created.has_value(), QStringLiteral("Datum"));

    // The id begins with zeros, which a number would lose, so it has to stay text. The shipping
    // date has neither "Z" nor an offset and Dates::parseIsoTimestamp would refuse it, hence the
    // comparison as text.
    const auto bought = label(R"({"Data": {"LabelDataPdf": "QUJD",
        "ShippingId": "00340434161094042557", "TrackingUrl": "https://tracking.example.com/x",
        "Carrier": "DHL", "ShippingDate": "2026-09-20T10:00:00"}})");
    check(bought && bought->shippingId == QStringLiteral("00340434161094042557") &&
              bought->trackingUrl == testTrackingUrl && bought->carrier == QStringLiteral("DHL") &&
              bought->shippingDate == QStringLiteral("2026-09-20T10:00:00"),
          QStringLiteral("Sendungsdaten aus dem Labelkauf"));
    const auto bare = label(R"({"Data": {"LabelDataPdf": "QUJD"}})");
    check(bare && bare->labelDataPdf == QStringLiteral("QUJD") && !bare->trackingUrl,
          QStringLiteral("Provider ohne Tracking-URL"));
    // An exception to the decoder's rule against converting JSON types: a numeric id must arrive
    // as its decimal digits.
    const auto numeric = label(R"({"Data": {"LabelDataPdf": "QUJD", "ShippingId": 123456789}})");
    check(numeric && numeric->shippingId == QStringLiteral("123456789"),
          QStringLiteral("ShippingId als Zahl"));

    const QDateTime now = QDateTime::currentDateTimeUtc();
    check(Shipment::labelName(1001, QStringLiteral("00340434161094042557"), now) ==
              QStringLiteral("1001-00340434161094042557.pdf"),
          QStringLiteral("Labelname mit ShippingId"));
    // Slash and blank are dropped, not replaced. A slash left in the name would act as a path
    // separator.
    check(Shipment::labelName(1001, QStringLiteral("DE/12 34"), now) ==
              QStringLiteral("1001-DE1234.pdf"),
          QStringLiteral("Labelname ohne Sonderzeichen"));
    // Without an id the name takes the time in seconds since 1970, so this check needs the fixed
    // time f.t where the others can pass the current one.
    check(Shipment::labelName(1001, std::nullopt, f.t) == QStringLiteral("1001-1758400000.pdf"),
          QStringLiteral("Labelname ohne ShippingId"));
}

} // namespace SelfTestChecks
