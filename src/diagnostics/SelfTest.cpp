/*
 * Builds the constant orders and shipments that the check groups compare against, runs the groups
 * in a fixed order and turns the outcome into one line and an exit status. The fixtures are made
 * first and passed read-only to the groups; the folder move comes last, in its own temporary
 * directory. A false condition throws Failed, which leaves the running group at once, so a later
 * check can build on what an earlier one has established.
 */
#include "diagnostics/SelfTest.h"

#include "demo/Demo.h"
#include "diagnostics/SelfTestChecks.h"
#include "store/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace SelfTestChecks {

// The number is appended as it stands; an empty one gives the address ending in "piececode=".
QString dhlLink(const QString& encodedNumber) {
    return QStringLiteral(
               "https://www.dhl.de/de/privatkunden/pakete-empfangen/verfolgen.html?piececode=") +
           encodedNumber;
}

// A missing link turns into text that equals no expected address, so the comparison fails as a
// check instead of reading an empty optional.
QString linkText(const std::optional<QUrl>& url) {
    return url ? url->toString(QUrl::FullyEncoded) : QString();
}

Fixtures Fixtures::make() {
    Fixtures f;
    f.orders = Demo::orders();
    // This is 20 September 2025, 20:26:40 UTC, a year before september20, so the two are not
    // interchangeable.
    f.t = QDateTime::fromSecsSinceEpoch(1758400000, Qt::UTC);
    // Calendar dates at local midnight, so weekday and day texts hold in every time zone.
    f.september20 = QDateTime(QDate(2026, 9, 20), QTime(0, 0));
    f.march5 = QDateTime(QDate(2026, 3, 5), QTime(0, 0));

    // Has a label file and a weight but no tracking link, items or shop; later checks rely on
    // those gaps.
    f.s.orderId = 1001;
    f.s.number = QStringLiteral("ETSY-3301");
    f.s.recipient = QStringLiteral("Greta Probst");
    f.s.boughtAt = f.t;
    f.s.carrier = QStringLiteral("DHL");
    f.s.productId = QStringLiteral("1:11");
    f.s.productName = QStringLiteral("Kompaktbrief");
    f.s.shippingId = QStringLiteral("0034");
    f.s.labelFile = QStringLiteral("1001-0034.pdf");
    f.s.weightGrams = 125;
    f.s.code = QStringLiteral("SO-1");

    f.k.orderId = 1002;
    f.k.number = QStringLiteral("ETSY-3302");
    f.k.recipient = QStringLiteral("Sönke Öhlberg");
    f.k.boughtAt = f.march5;
    f.k.carrier = QStringLiteral("DHL");
    f.k.productId = QStringLiteral("1:12");
    f.k.productName = QStringLiteral("Großbrief");
    f.k.shippingId = QStringLiteral("00340434161094042557");
    f.k.trackingUrl = testTrackingUrl;
    f.k.labelFile = QStringLiteral("1002-0034.pdf");
    f.k.weightGrams = 300;
    f.k.code = QStringLiteral("DO-2");
    f.k.shop = QStringLiteral("Pferdeladen (Shopify)");

    // Copied only once f.s is complete, so it inherits shipping id 0034, the product and the
    // weight.
    f.k2 = f.s;
    f.k2.orderId = 1;
    f.k2.number = QStringLiteral("E-1");
    f.k2.recipient = QStringLiteral("A");
    f.k2.labelFile = QStringLiteral("1-0034.pdf");
    QStringList lines;
    if (!f.orders.isEmpty()) {
        for (const OrderItem& item : f.orders.first().items)
            lines << item.line();
    }
    f.k2.items = lines;

    // The date must be set before the copies below take it over; b0 itself gets no order id.
    f.b0.boughtAt = f.march5;
    f.b1 = f.b0;
    f.b1.orderId = 1;
    f.b1.labelFile = QStringLiteral("x.pdf");
    f.b1.items = QStringList{QStringLiteral("2× Bagger Karten")};
    f.b2 = f.b0;
    f.b2.orderId = 1;
    f.b2.labelFile = QStringLiteral("1-0.pdf");

    f.longIdProducts = {ShippingProduct(300000000026918, 300000000051706,
                                        QStringLiteral("Warenpost"),
                                        QStringLiteral("Deutsche Post Internetmarke"))};
    return f;
}

void dataFolder(const QString& base) {
    QDir().mkpath(base + QStringLiteral("/Brunsel/labels"));
    QFile pdf(base + QStringLiteral("/Brunsel/labels/1.pdf"));
    // A file that cannot be created is not reported here; the check after the move then misses it.
    if (pdf.open(QIODevice::WriteOnly)) pdf.write("x");
    pdf.close();

    const QString moved = DataFolder::in(base);
    check(QFileInfo(moved).fileName() == QStringLiteral("Stapelmaus") &&
              QFileInfo::exists(moved + QStringLiteral("/labels/1.pdf")) &&
              !QFileInfo::exists(base + QStringLiteral("/Brunsel")),
          QStringLiteral("Umzug des Datenordners"));
    // Only the new folder exists by now, so a second call has to return the same path.
    check(DataFolder::in(base) == moved, QStringLiteral("Umzug läuft nur einmal"));
}

} // namespace SelfTestChecks

namespace SelfTest {

int run(const std::function<void(const QString&)>& say) {
    using namespace SelfTestChecks;
    try {
        const Fixtures fixtures = Fixtures::make();
        ordersAndLabels(fixtures);
        historyAndLinks(fixtures);

        // A fresh private folder each run (mode 0700, unique name): a folder left by an
        // earlier run or a link planted under the same name can neither break the run nor
        // make it delete anything else. It stays when a check fails, for a look inside.
        QTemporaryDir base(QDir::tempPath() + u'/' + QLatin1String(folderPrefix) +
                           QStringLiteral("XXXXXX"));
        // Failed unwinds past this object, whose destructor would otherwise delete the folder.
        base.setAutoRemove(false);
        check(base.isValid(), QStringLiteral("Umzug des Datenordners"));
        dataFolder(base.path());
        base.remove();
    } catch (const Failed& failure) {
        say(QStringLiteral("FEHLER: ") + failure.title);
        return 1;
    } catch (const std::exception& broken) {
        // A fixture of the test itself did not encode or decode: the model is broken.
        std::fprintf(stderr, "[Stapelmaus] Selbsttest abgebrochen: %s\n", broken.what());
        return 2;
    }
    say(QStringLiteral("ok"));
    return 0;
}

} // namespace SelfTest
