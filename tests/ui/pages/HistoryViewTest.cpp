// The history page on a real store: search and time windows, the empty states, the import
// against the fake service, rows with their links and fill-ins, reprint and reveal through a
// row, and pictures of it.
#include "ui/pages/HistoryView.h"

#include "PagesTesting.h"
#include "model/TimeZoneGuard.h"
#include "store/FakeFileManager.h"
#include "store/WorkflowFixture.h"
#include "ui/common/Placeholder.h"
#include "ui/common/PlainText.h"
#include "ui/common/Spinner.h"
#include "ui/common/TabWalk.h"
#include "ui/main/ContentView.h"
#include "ui/pages/CellLabel.h"
#include "ui/pages/HistoryRow.h"
#include "ui/pages/LazyList.h"
#include "ui/pages/LinkButton.h"
#include "ui/pages/SearchField.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/SegmentPills.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a shipment with enough set for a complete row, so a test overrides just the fields it is
// about. The shipping id and label name derive from the order id: 7 gives "SID7" and
// "7-label.pdf". The label is a name only; no file is written for it.
Shipment shipment(qint64 orderId, const QString& number, const QString& recipient,
                  const QDateTime& boughtAt) {
    Shipment s;
    s.orderId = orderId;
    s.number = number;
    s.recipient = recipient;
    s.boughtAt = boughtAt;
    s.productId = QStringLiteral("1:11");
    s.shippingId = QStringLiteral("SID%1").arg(orderId);
    s.labelFile = QStringLiteral("%1-label.pdf").arg(orderId);
    return s;
}

// The cast is unchecked, so it relies on the "shipments" list handing out nothing but HistoryRow
// widgets. The result covers the rows in view, and the pointers belong to the list, so ask again
// after a search or a change of the history.
QList<HistoryRow*> rows(const HistoryView& view) {
    QList<HistoryRow*> result;
    for (QWidget* row : named<LazyList>(&view, "shipments")->visibleRows())
        result.append(static_cast<HistoryRow*>(row));
    return result;
}

// The numbers of the shipments in view, top to bottom (all of a short list).
QStringList numbers(const HistoryView& view) {
    QStringList result;
    for (const HistoryRow* row : rows(view))
        result.append(row->shipment().number);
    return result;
}

// How many shipments the list holds, in view or not.
int found(const HistoryView& view) {
    return named<LazyList>(&view, "shipments")->count();
}

QLabel* countLabel(const HistoryView& view) {
    return named<QLabel>(&view, "shipmentCount");
}

CellLabel* status(const HistoryView& view) {
    return named<CellLabel>(&view, "importStatus");
}

// Whether the time-window segment with that position is the chosen one.
bool chosenWindow(const HistoryView& view, int segment) {
    // The position follows the order of the pills: 0 is "Alle", 1 is seven days, 2 is thirty days
    // and 3 is twelve months. It is not checked against the number of segments.
    return named<SegmentPillsBase>(&view, "windowPills")->segments()[segment]->selected();
}

// Holds a shown history page together with the store behind it. Members are destroyed in reverse
// order, so the view goes before the DemoStore whose store it reads; keep the view declared last.
// The store pointer owns nothing.
struct HistoryPage {
    uitest::DemoStore files;
    Store* store = nullptr;
    std::unique_ptr<HistoryView> view;

    explicit HistoryPage(QList<Shipment> history) {
        store = &files.make();
        // The history is in the store before the view is built, so the first layout already shows
        // it and the tests need no refresh of their own.
        store->setHistory(std::move(history));
        view = std::make_unique<HistoryView>(*store);
        uitest::showAt(view.get(), QSize(1240, 700));
    }
};

// The process id keeps test processes that run side by side apart on the same session bus. The "p"
// before it is needed because a part of a bus name must not begin with a digit. Within one process
// the same word gives the same name again, so the fake service and its caller can each ask for it.
QString busName(const char* what) {
    return QStringLiteral("org.stapelmaus.pagestest.%1.p%2")
        .arg(QString::fromUtf8(what))
        .arg(QCoreApplication::applicationPid());
}

} // namespace

TEST(HistoryView, SearchTrimsIgnoresCaseAndComposesUmlauts) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The older shipment is passed first, so the expected order below cannot come from simply
    // keeping the order of the input.
    HistoryPage page(
        {shipment(1, QStringLiteral("#100"), QStringLiteral("Jürgen Öztürk"), now.addDays(-2)),
         shipment(2, QStringLiteral("#200"), QStringLiteral("Anna Berger"), now.addDays(-1))});
    HistoryView& view = *page.view;
    // Newest first, with the count.
    EXPECT_EQ(numbers(view), (QStringList{"#200", "#100"}));
    EXPECT_EQ(countLabel(view)->text(), QStringLiteral("2 Sendungen"));
    EXPECT_FALSE(named<QAbstractButton>(&view, "clearSearch")->isVisible());

    struct Case {
        QString typed;
        QStringList found;
    };
    // Three spaces filter nothing, yet the clear button shows because the field is not empty. The
    // stored "Jürgen" has a single composed ü, so the typed u plus combining mark matches only
    // after composing. "sid1" finds the shipment through its shipping id "SID1" and must not find
    // "SID2".
    const QList<Case> cases{
        {QStringLiteral("   "), {"#200", "#100"}},  {QStringLiteral("  BERGER "), {"#200"}},
        {QStringLiteral("ju\u0308rgen"), {"#100"}}, // typed with a combining diaeresis
        {QStringLiteral("sid1"), {"#100"}},         {QStringLiteral("niemand"), {}},
    };
    for (const Case& c : cases) {
        // Text is inserted at the cursor, so without clearing first each case would be added to
        // the one before it.
        named<QLineEdit>(&view, "searchEntry")->clear();
        // Typed as an input method hands it over (key clicks know no combining marks).
        named<QLineEdit>(&view, "searchEntry")->insert(c.typed);
        EXPECT_EQ(numbers(view), c.found) << qPrintable(c.typed);
        // The singular belongs to exactly one hit; none at all reads "0 Sendungen".
        EXPECT_EQ(countLabel(view)->text(), c.found.size() == 1
                                                ? QStringLiteral("1 Sendung")
                                                : QString::number(c.found.size()) + " Sendungen");
        EXPECT_TRUE(named<QAbstractButton>(&view, "clearSearch")->isVisible());
    }

    // Nothing matches: "Nichts gefunden"; resetting brings back everything and "Alle".
    view.setDays(7);
    // The field still holds "niemand" from the last case, and that alone empties the list, as both
    // shipments are less than seven days old. The seven-day window was set so that the reset has
    // two things to undo, the text and the window.
    EXPECT_TRUE(named<Placeholder>(&view, "nothingFound")->isVisibleTo(&view));
    QTest::mouseClick(named<Placeholder>(&view, "nothingFound")->findChild<BrandButton*>(),
                      Qt::LeftButton);
    EXPECT_EQ(numbers(view), (QStringList{"#200", "#100"}));
    EXPECT_TRUE(named<SegmentPillsBase>(&view, "windowPills")->segments()[0]->selected());
    EXPECT_EQ(named<SearchField>(&view, "searchField")->text(), QString());
    EXPECT_FALSE(named<QAbstractButton>(&view, "clearSearch")->isVisible());

    // The clear button empties the field.
    QTest::keyClicks(named<QLineEdit>(&view, "searchEntry"), QStringLiteral("anna"));
    QTest::mouseClick(named<QAbstractButton>(&view, "clearSearch"), Qt::LeftButton);
    EXPECT_EQ(named<QLineEdit>(&view, "searchEntry")->text(), QString());
    EXPECT_EQ(found(view), 2);
}

TEST(HistoryView, SevenDaysCountCalendarDaysAcrossAClockChange) {
    // A zone whose summer time began three days ago at 2:00: seven calendar days back are
    // 167 hours, not 168.
    const QDate start = QDate::currentDate().addDays(-3);
    // A POSIX zone rule: standard time is one hour ahead of UTC and summer time one hour more. "J"
    // days run from 1 to 365 and never count 29 February, so from March of a leap year the day
    // number is one less. For 1 March 2028, dayOfYear() is 61 and the rule needs J60, the same as
    // in an ordinary year.
    const std::string zone =
        QStringLiteral("AAA-1BBB,J%1/2,J%2/3")
            .arg(start.dayOfYear() - (QDate::isLeapYear(start.year()) && start.month() > 2))
            .arg(330)
            .toStdString();
    LocalZoneGuard guard(zone.c_str());
    const QDateTime now = QDateTime::currentDateTime();
    // Checks the premise before the view is involved: addDays() keeps the local clock time, and
    // the hour skipped in spring makes 7 × 24 = 168 hours into 167. If the zone had not taken
    // effect, the checks below would prove nothing.
    ASSERT_EQ(now.addDays(-7).secsTo(now), 167 * 3600) << zone;
    const QDateTime boundary = now.addDays(-7);
    // The two shipments lie half an hour either side of the calendar boundary. A window of a flat
    // 168 hours would begin one hour before that boundary and so wrongly take in "#vorher" as
    // well.
    HistoryPage page(
        {shipment(1, QStringLiteral("#vorher"), QStringLiteral("A"), boundary.addSecs(-1800)),
         shipment(2, QStringLiteral("#danach"), QStringLiteral("B"), boundary.addSecs(1800)),
         shipment(3, QStringLiteral("#heute"), QStringLiteral("C"), now)});
    QTest::mouseClick(named<SegmentPillsBase>(page.view.get(), "windowPills")->segments()[1],
                      Qt::LeftButton);
    EXPECT_TRUE(chosenWindow(*page.view, 1));
    EXPECT_EQ(numbers(*page.view), (QStringList{"#heute", "#danach"}));
}

TEST(HistoryView, WithoutHistoryBothWaysOutAreOffered) {
    HistoryPage page({});
    HistoryView& view = *page.view;
    EXPECT_TRUE(named<Placeholder>(&view, "noHistory")->isVisibleTo(&view));
    EXPECT_EQ(countLabel(view)->text(), QStringLiteral("0 Sendungen"));
    // Puts the store on the history page first, so that finding it on the orders page after the
    // click can only be the button's doing.
    page.store->setPage(Store::Page::history);
    // The order matters here: the first button leads to the orders, the second is the import
    // button, which the name check confirms before the first is clicked.
    const auto buttons = named<Placeholder>(&view, "noHistory")->findChildren<BrandButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[1], named<BrandButton>(&view, "emptyImportButton"));
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(page.store->page(), Store::Page::orders);
}

// Adds nothing to the fixture; it gives the import tests a suite name of their own while they use
// the signed-in store and the fake service from WorkflowTest.
class HistoryImport : public WorkflowTest {};

TEST_F(HistoryImport, TheButtonRestsWhileAnImportRunsAndTheStatusTellsTheEnd) {
    Store& s = makeSignedIn();
    // The reply is held back until the test opens "seen", which keeps the import running for as
    // long as the checks in between need. With one page in total, that single reply also ends the
    // import.
    fake.answer("GET", "/shipment/shipments",
                fake::Reply::json(
                    R"({"Paging":{"Page":1,"TotalPages":1},"Data":[)"
                    R"({"ShippingId":"N1","Shipper":"DHL","Created":"2026-02-01T10:00:00"}]})")
                    .heldUntil(QStringLiteral("seen")));
    HistoryView view(s);
    uitest::showAt(&view, QSize(1240, 700));
    QTest::mouseClick(named<BrandButton>(&view, "emptyImportButton"), Qt::LeftButton);
    uitest::settle();
    EXPECT_TRUE(s.importing());
    // Both import buttons must rest, the one in the toolbar and the one in the empty state, since
    // either could start a second import.
    EXPECT_FALSE(named<BrandButton>(&view, "importButton")->isEnabled());
    EXPECT_FALSE(named<BrandButton>(&view, "emptyImportButton")->isEnabled());
    EXPECT_TRUE(named<Spinner>(&view, "progress")->isVisibleTo(&view));
    EXPECT_EQ(status(view)->fullText(), QStringLiteral("Lade Sendungen aus Billbee … (Seite 1)"));
    QTest::mouseClick(named<BrandButton>(&view, "importButton"),
                      Qt::LeftButton); // disabled: nothing
    fake.open(QStringLiteral("seen"));
    ASSERT_TRUE(pages::waitUntil([&] { return !s.importing(); }));
    uitest::settle();
    // One request in total shows that the click on the disabled button during the import started
    // nothing.
    EXPECT_EQ(fake.requests().size(), 1);
    EXPECT_TRUE(named<BrandButton>(&view, "importButton")->isEnabled());
    EXPECT_FALSE(named<Spinner>(&view, "progress")->isVisibleTo(&view));
    EXPECT_EQ(found(view), 1);
    EXPECT_EQ(status(view)->fullText(),
              QStringLiteral("1 Sendung aus Billbee übernommen – ohne Label, mit Tracking-Link."));
    EXPECT_EQ(PlainText::color(status(view)), Brand::inkSoft);
}

// An import that breaks off: where the line is too narrow for the reason, the shipments kept
// at its end stay in view, and the whole text is the line's tooltip.
TEST_F(HistoryImport, AnInterruptedImportKeepsItsCountInViewAndItsWholeTextAtHand) {
    Store& s = makeSignedIn();
    // The first page delivers one shipment and announces a second page, so the import goes on and
    // then fails on the 400. That leaves exactly one shipment kept, which the end of the status
    // line has to report.
    fake.answer("GET", "/shipment/shipments?pageSize=250&page=1",
                fake::Reply::json(R"({"Paging":{"Page":1,"TotalPages":2},"Data":[)"
                                  R"({"ShippingId":"N1","Shipper":"DHL",)"
                                  R"("Created":"2026-02-01T10:00:00"}]})"));
    fake.answer("GET", "/shipment/shipments?pageSize=250&page=2",
                fake::Reply::json(R"({"Message":"Die Anfrage ist leider nicht gültig, bitte )"
                                  R"(prüfe die Parameter und versuche es später erneut."})",
                                  400));
    HistoryView view(s);
    uitest::showAt(&view, QSize(1600, 700));
    QTest::mouseClick(named<BrandButton>(&view, "emptyImportButton"), Qt::LeftButton);
    // Before the import begins nothing is importing either, so the wait also asks for a history
    // that is no longer empty. Together the two mean that the first page was stored and the import
    // has ended.
    ASSERT_TRUE(pages::waitUntil([&] { return !s.importing() && !s.history().isEmpty(); }));
    uitest::settle();
    const QString whole = status(view)->fullText();
    EXPECT_TRUE(whole.startsWith(QStringLiteral("Import abgebrochen: "))) << whole.toStdString();
    EXPECT_TRUE(whole.endsWith(QStringLiteral(" 1 Sendung ist übernommen.")))
        << whole.toStdString();
    const QString shown = status(view)->text();
    // Without this, a line wide enough for the whole text would pass the next two checks without
    // any shortening having happened. Those checks then require that the cut falls in the middle,
    // with the start and the count both kept.
    ASSERT_NE(shown, whole) << "the line is wide enough for the whole text";
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Import abgebrochen: "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("1 Sendung ist übernommen."))) << shown.toStdString();
    EXPECT_EQ(status(view)->toolTip(), whole);
    EXPECT_EQ(countLabel(view)->text(), QStringLiteral("1 Sendung"));
}

TEST(HistoryView, RowsLinkFillInAndFallBack) {
    // Each shipment below is a minute older than the one before it, which fixes the rows: 0 is
    // full, 1 imported, 2 noNumber, 3 unknown and 4 elsewhere.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The markup in the name and the shop is there to show that both appear letter for letter and
    // are not rendered as rich text.
    Shipment full = shipment(7, QStringLiteral("#7"), QStringLiteral("<b>Ida</b>"), now);
    full.carrier = QStringLiteral("DHL");
    full.productName = QStringLiteral("Paket");
    full.shop = QStringLiteral("<i>Laden</i>");
    full.items = QStringList{QStringLiteral("1× Wachstuch"), QStringLiteral("2× Kerze")};
    // Imported: no order link, no carrier stored; the known product fills it in, and with
    // it the tracking link. Its stored link is no web link and is never taken.
    Shipment imported = shipment(0, QString(), QString(), now.addSecs(-60));
    imported.labelFile.clear();
    imported.productId = QStringLiteral("1:11");
    imported.trackingUrl = QStringLiteral("javascript:alert(1)");
    // A stored link without a shipping id: plain text.
    Shipment noNumber = shipment(9, QStringLiteral("#9"), QStringLiteral("Bo"), now.addSecs(-120));
    noNumber.shippingId.reset();
    noNumber.trackingUrl = QStringLiteral("https://track.example/9");
    // Nothing to name the carrier by: an empty cell and "Versandanbieter" in the tooltip.
    Shipment unknown =
        shipment(10, QStringLiteral("#10"), QStringLiteral("Cem"), now.addSecs(-180));
    // No product with this id is put into the store below, so the lookup that fills in the carrier
    // for the imported row finds nothing here.
    unknown.productId = QStringLiteral("9:99");
    unknown.trackingUrl = QStringLiteral("https://track.example/10");

    // Bought here, its label file never arrived: printed in Billbee.
    Shipment elsewhere =
        shipment(11, QStringLiteral("#11"), QStringLiteral("Dora"), now.addSecs(-240));
    elsewhere.labelFile.clear();

    HistoryPage page({elsewhere, unknown, noNumber, imported, full});
    ShippingProduct letter;
    letter.id = QStringLiteral("1:11");
    letter.providerId = 1;
    letter.productId = 11;
    letter.name = QStringLiteral("Warenpost - bis 1 kg");
    letter.provider = QStringLiteral("Deutsche Post");
    StoreTestAccess::products(*page.store) = {letter};
    // The products were put in through the test access after the view had been built, so the view
    // is synced by hand before the rows are read.
    page.view->sync();
    const QList<HistoryRow*> shown = rows(*page.view);
    ASSERT_EQ(shown.size(), 5);

    HistoryRow* r = shown[0];
    EXPECT_TRUE(named<LinkButton>(r, "orderLink")->isVisible());
    EXPECT_EQ(named<LinkButton>(r, "orderLink")->url(), *full.billbeeURL());
    EXPECT_EQ(named<LinkButton>(r, "orderLink")->toolTip(),
              QStringLiteral("Bestellung #7 in Billbee öffnen"));
    EXPECT_EQ(named<CellLabel>(r, "customer")->fullText(), QStringLiteral("<b>Ida</b>"));
    EXPECT_EQ(named<CellLabel>(r, "customer")->textFormat(), Qt::PlainText);
    EXPECT_EQ(PlainText::color(named<CellLabel>(r, "customer")), Brand::ink);
    EXPECT_TRUE(named<CellLabel>(r, "customer")->textInteractionFlags() &
                Qt::TextSelectableByMouse);
    // Qt renders a tooltip that looks like markup as rich text, so the shop's text has to go
    // through PlainText::toolTip() and must differ from the raw string. The items below hold no
    // markup and stay as they are.
    EXPECT_EQ(named<CellLabel>(r, "shop")->toolTip(),
              PlainText::toolTip(QStringLiteral("<i>Laden</i>")));
    EXPECT_NE(named<CellLabel>(r, "shop")->toolTip(), QStringLiteral("<i>Laden</i>"));
    EXPECT_EQ(named<CellLabel>(r, "items")->toolTip(), QStringLiteral("1× Wachstuch · 2× Kerze"));
    EXPECT_EQ(named<CellLabel>(r, "carrier")->fullText(), QStringLiteral("DHL · Paket"));
    EXPECT_TRUE(named<BrandButton>(r, "reprintButton")->isVisibleTo(r));

    r = shown[1];
    EXPECT_FALSE(named<LinkButton>(r, "orderLink")->isVisible());
    EXPECT_EQ(named<CellLabel>(r, "orderText")->fullText(), QStringLiteral("–"));
    EXPECT_EQ(named<CellLabel>(r, "customer")->fullText(), QStringLiteral("–"));
    EXPECT_EQ(PlainText::color(named<CellLabel>(r, "customer")), Brand::inkSoft);
    EXPECT_EQ(named<CellLabel>(r, "shop")->fullText(), QStringLiteral("–"));
    EXPECT_EQ(named<CellLabel>(r, "shop")->toolTip(), QString());
    // Both parts come from the known product, and its name is shortened: "Warenpost - bis 1 kg"
    // becomes "Warenpost".
    EXPECT_EQ(named<CellLabel>(r, "carrier")->fullText(),
              QStringLiteral("Deutsche Post · Warenpost"));
    ASSERT_TRUE(named<LinkButton>(r, "trackingLink")->isVisible());
    // The stored javascript link was not used. The address is built from the product's carrier and
    // the shipping id, and the tooltip names the host it leads to.
    EXPECT_EQ(named<LinkButton>(r, "trackingLink")->url().scheme(), QStringLiteral("https"));
    EXPECT_EQ(named<LinkButton>(r, "trackingLink")->url().host(), QStringLiteral("www.dhl.de"));
    EXPECT_EQ(named<LinkButton>(r, "trackingLink")->toolTip(),
              QStringLiteral("Bei Deutsche Post verfolgen – www.dhl.de"));
    EXPECT_FALSE(named<BrandButton>(r, "reprintButton")->isVisibleTo(r));
    // The button is hidden but the space around it keeps its full column width, so this row stays
    // aligned with the others.
    EXPECT_EQ(named<BrandButton>(r, "reprintButton")->parentWidget()->width(),
              HistoryColumns::actions);

    // This row has no label file either, but without an order there is no page in Billbee to print
    // from. Row 4 is the counterpart: no label, but an order.
    EXPECT_FALSE(named<LinkButton>(r, "printInBillbee")->isVisibleTo(r));

    r = shown[2];
    EXPECT_FALSE(named<LinkButton>(r, "trackingLink")->isVisible());
    EXPECT_EQ(named<CellLabel>(r, "trackingText")->fullText(),
              QStringLiteral("keine Sendungsnummer"));

    r = shown[3];
    EXPECT_EQ(named<CellLabel>(r, "carrier")->fullText(), QString());
    EXPECT_EQ(named<LinkButton>(r, "trackingLink")->toolTip(),
              QStringLiteral("Bei Versandanbieter verfolgen – track.example"));

    r = shown[4];
    EXPECT_FALSE(named<BrandButton>(r, "reprintButton")->isVisibleTo(r));
    EXPECT_FALSE(named<BrandButton>(r, "revealButton")->isVisibleTo(r));
    ASSERT_TRUE(named<LinkButton>(r, "printInBillbee")->isVisibleTo(r));
    EXPECT_EQ(named<LinkButton>(r, "printInBillbee")->url(), *elsewhere.billbeeURL());
    // A width equal to the size hint means that the link's text is not squeezed or cut in the
    // actions column.
    EXPECT_EQ(named<LinkButton>(r, "printInBillbee")->width(),
              named<LinkButton>(r, "printInBillbee")->sizeHint().width());

    // The links open in the browser; only the hovered one is underlined.
    OpenedUrls opened({QStringLiteral("https"), QStringLiteral("javascript")});
    // The javascript scheme is caught along with https, so opening the stored link by mistake
    // would show up in the list of opened addresses. The two clicks are also told apart by their
    // order there.
    QTest::mouseClick(named<LinkButton>(shown[1], "trackingLink"), Qt::LeftButton);
    QTest::mouseClick(named<LinkButton>(shown[0], "orderLink"), Qt::LeftButton);
    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(opened.urls[0], named<LinkButton>(shown[1], "trackingLink")->url());
    EXPECT_EQ(opened.urls[1], *full.billbeeURL());
    // The event is sent straight to the widget, so the result does not depend on where the real
    // mouse pointer is. One link gets it and its neighbour in the same row does not.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(named<LinkButton>(shown[0], "orderLink"), &enter);
    EXPECT_TRUE(named<LinkButton>(shown[0], "orderLink")->underlined());
    EXPECT_FALSE(named<LinkButton>(shown[0], "trackingLink")->underlined());
    EXPECT_EQ(named<LinkButton>(shown[0], "orderLink")->cursor().shape(), Qt::PointingHandCursor);
    QApplication::sendEvent(shown[0], &enter);
    EXPECT_TRUE(shown[0]->hovering());
    EXPECT_TRUE(uitest::near(shown[0]->grab().toImage().pixelColor(3, 3), Brand::surface));
}

TEST(HistoryView, ReprintAndRevealGoThroughTheStoreAndStayInTheLabelsFolder) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Shipment hostile = shipment(1, QStringLiteral("#1"), QStringLiteral("A"), now.addSecs(-60));
    hostile.labelFile = QStringLiteral("../Stapelmaus.conf");
    Shipment good = shipment(2, QStringLiteral("#2"), QStringLiteral("B"), now);
    good.labelFile = QStringLiteral("2-OK.pdf");
    HistoryPage page({hostile, good});
    // Seen from the labels folder, "../Stapelmaus.conf" names a file that really exists here. The
    // report of a missing label can therefore only come from refusing a path that leads out of the
    // folder.
    page.files.writeFile(QStringLiteral("labels/2-OK.pdf"), "%PDF-1.4");
    page.files.writeFile(QStringLiteral("Stapelmaus.conf"), "x");
    FakeFileManager manager(busName("reveal"));
    ASSERT_TRUE(manager.registered);
    // Uses the same bus name as the fake file manager, so the request to show a file arrives there
    // and no real file manager opens.
    FileViewer viewer(QDBusConnection::sessionBus(), busName("reveal"));
    page.store->setFileViewer(&viewer);

    HistoryRow* bad = rows(*page.view)[1];
    ASSERT_EQ(bad->shipment().labelFile, hostile.labelFile);
    EXPECT_EQ(named<BrandButton>(bad, "revealButton")->toolTip(),
              QStringLiteral("Label im Dateimanager zeigen"));
    QTest::mouseClick(named<BrandButton>(bad, "reprintButton"), Qt::LeftButton);
    EXPECT_EQ(page.store->status(), QStringLiteral("#1: Das gespeicherte Label fehlt "
                                                   "(../Stapelmaus.conf). Es wird nichts neu "
                                                   "gekauft."));
    // The second message lacks the sentence about buying nothing anew, so it also proves that this
    // click replaced the status left by the reprint.
    QTest::mouseClick(named<BrandButton>(bad, "revealButton"), Qt::LeftButton);
    EXPECT_EQ(page.store->status(),
              QStringLiteral("#1: Das gespeicherte Label fehlt (../Stapelmaus.conf)."));
    uitest::settle();
    EXPECT_TRUE(page.store->statusIsError());
    EXPECT_EQ(PlainText::color(status(*page.view)), Brand::alert);

    QTest::mouseClick(named<BrandButton>(rows(*page.view)[0], "revealButton"), Qt::LeftButton);
    ASSERT_TRUE(pages::waitUntil([&] { return !manager.shown.isEmpty(); }));
    // The list must hold exactly one call with one file. A call made for the first row would
    // appear here as an extra entry, so this also shows that nothing was sent for it. The wait
    // before is needed because the request travels over the bus.
    EXPECT_EQ(manager.shown,
              (QList<QStringList>{
                  {QUrl::fromLocalFile(page.files.dataFile("labels/2-OK.pdf")).toString()}}));
}

TEST(HistoryView, LongHistoryMakesRowsOnlyForWhatIsInView) {
    HistoryPage page(pages::history(20000));
    HistoryView& view = *page.view;
    EXPECT_EQ(found(view), 20000);
    // The list counts 20000 shipments but may hold only a few dozen row widgets, here fewer than
    // 40 on a page 700 pixels high. A widget for each entry would fail this at once.
    EXPECT_LT(named<LazyList>(&view, "shipments")->findChildren<HistoryRow*>().size(), 40);
    EXPECT_EQ(rows(view).first()->shipment().number, page.store->history().last().number);
    QTest::keyClicks(named<QLineEdit>(&view, "searchEntry"), QStringLiteral("kundin 1999 lind"));
    EXPECT_EQ(numbers(view), QStringList{"#21999"});
    // One hit must leave one row in view; rows that showed other shipments before the search may
    // not linger.
    EXPECT_EQ(rows(view).size(), 1);
}

TEST(HistoryView, EachEntryIntoThePageStartsFresh) {
    uitest::DemoStore files;
    Store& s = files.started();
    s.setHistory(pages::history(5));
    ContentViewParts parts;
    // Hands the window a way to make the page anew on each visit. The window takes over the widget
    // it gets, as the check after leaving the page shows.
    parts.history = [](Store& store) -> QWidget* { return new HistoryView(store); };
    ContentView window(s, parts);
    uitest::showAt(&window, QSize(1240, 780));
    s.setPage(Store::Page::history);
    uitest::settle();
    // A QPointer turns null when its widget is deleted, so the test can later see that the page is
    // gone without touching freed memory.
    QPointer<HistoryView> first = window.findChild<HistoryView*>();
    ASSERT_TRUE(first);
    named<QLineEdit>(first, "searchEntry")->setText(QStringLiteral("kundin 3"));
    QTest::mouseClick(named<SegmentPillsBase>(first, "windowPills")->segments()[2], Qt::LeftButton);
    const QStringList kept = numbers(*first);
    // Makes sure that the search and the window really narrowed the list; otherwise comparing with
    // "kept" after the status change would say little.
    ASSERT_LT(kept.size(), 5);
    // A change in the store that has nothing to do with the page must not rebuild it: the same
    // widget stays, with its text, window and hits.
    s.setStatus(QStringLiteral("Etwas anderes"), false);
    uitest::settle();
    EXPECT_EQ(window.findChild<HistoryView*>(), first.data());
    EXPECT_EQ(named<QLineEdit>(first, "searchEntry")->text(), QStringLiteral("kundin 3"));
    EXPECT_TRUE(chosenWindow(*first, 2));
    EXPECT_EQ(numbers(*first), kept);
    s.setPage(Store::Page::packList);
    uitest::settle();
    EXPECT_TRUE(first.isNull());
    s.setPage(Store::Page::history);
    uitest::settle();
    HistoryView* again = window.findChild<HistoryView*>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(named<QLineEdit>(again, "searchEntry")->text(), QString());
    EXPECT_TRUE(chosenWindow(*again, 0));
    EXPECT_EQ(found(*again), 5);
}

// From the keyboard alone: the search field (with its ring), the period, the import and the
// links and buttons of every shipment, also those below the fold, are Tab stops in reading
// order, each with its ring.
TEST(HistoryView, EveryControlAndEveryShipmentIsReachedByTab) {
    HistoryPage page(pages::history(30));
    HistoryView& view = *page.view;
    // Keyboard focus goes only to widgets of the active window, so the walk cannot start before
    // the window has become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto* list = named<LazyList>(&view, "shipments");
    // The list is more than twice as high as its viewport, so Tab has to scroll and reach rows
    // that did not exist at the start.
    ASSERT_GT(list->contentHeight(), 2 * list->viewport()->height());
    // Climbs from the focused widget to the row that holds it. Null means the stop lies outside
    // the list, which the walk counts as part of the toolbar.
    const auto rowAround = [](QWidget* stop) -> HistoryRow* {
        for (QWidget* w = stop; w; w = w->parentWidget())
            if (auto* row = qobject_cast<HistoryRow*>(w)) return row;
        return nullptr;
    };
    QStringList reached;
    std::vector<std::string> toolbar;
    view.setFocus(Qt::OtherFocusReason);
    tabwalk::walk(&view, 200, [&](QWidget* stop) {
        if (HistoryRow* row = rowAround(stop)) {
            // A row has several stops, so its number is noted once while the focus stays in it.
            // Only the last number is compared: returning to an earlier row would add that number
            // again and fail the comparison at the end.
            if (reached.isEmpty() || reached.last() != row->shipment().number)
                reached << row->shipment().number;
        } else {
            toolbar.push_back(tabwalk::describe(stop));
        }
        // True just once, at the first stop in the toolbar, so a single picture is taken while the
        // search field has its ring.
        if (toolbar.size() == 1 && reached.isEmpty())
            uitest::shoot(&view, QStringLiteral("history-keyboard-ring"));
    });
    EXPECT_EQ(toolbar,
              (std::vector<std::string>{
                  "QLineEdit Kunde, Bestellnummer, Artikel oder Sendungsnummer #searchEntry",
                  "SegmentButton Alle", "SegmentButton 7 Tage", "SegmentButton 30 Tage",
                  "SegmentButton 12 Monate", "BrandButton Aus Billbee nachladen #importButton"}));
    QStringList all;
    // An empty search without a time limit gives the whole history in the order of the page.
    // Equality therefore covers three things: no shipment is skipped, none comes twice, and the
    // order is the reading order.
    for (const Shipment& s : page.store->searchHistory(QString(), std::nullopt))
        all << s.number;
    EXPECT_EQ(reached, all);
}

// A link's focus ring lies around its text, never on it: the pixels the ring changes are all
// pixels where the link without the focus shows only its background.
TEST(HistoryView, ALinksRingLiesOutsideItsText) {
    HistoryPage page(pages::history(5));
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.view.get()));
    HistoryRow* row = nullptr;
    for (QWidget* shown : named<LazyList>(page.view.get(), "shipments")->visibleRows())
        if (!row) row = static_cast<HistoryRow*>(shown);
    ASSERT_NE(row, nullptr);
    for (const char* name : {"orderLink", "trackingLink"}) {
        SCOPED_TRACE(name);
        auto* link = named<LinkButton>(row, name);
        ASSERT_TRUE(link->isVisible());
        // Taken before the link gets the focus, so that the focus is what sets the two pictures
        // apart.
        const QImage plain = link->grab().toImage();
        // Put there directly: Tab from outside the list would start at its first stop.
        link->setFocus(Qt::OtherFocusReason);
        uitest::settle();
        ASSERT_TRUE(link->hasFocus());
        const QImage ringed = link->grab().toImage();
        // The corner pixel stands for the background, which holds as long as the link's text does
        // not reach into its top left corner.
        const QColor background = plain.pixelColor(0, 0);
        int ring = 0;
        int onText = 0;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                if (plain.pixel(x, y) == ringed.pixel(x, y)) continue;
                ++ring;
                // A changed pixel that was not background before belongs to the text or its
                // smoothed edge. The tolerance of 2 forgives tiny differences in colour.
                if (!uitest::near(plain.pixelColor(x, y), background, 2)) ++onText;
            }
        }
        // Without a lower bound, a link with no ring at all would pass the check below. A closed
        // outline one pixel wide has nearly twice width plus height: a link of 100 by 20 has 236
        // such pixels, and 120 are asked for.
        EXPECT_GE(ring, link->width() + link->height()) << "no ring";
        EXPECT_EQ(onText, 0) << "the ring is drawn over the text";
        uitest::shoot(link, QStringLiteral("history-link-ring-%1").arg(QLatin1String(name)));
    }
}

TEST(HistoryView, PicturesWithDemoDataAndThreeHundredEntries) {
    HistoryPage few(pages::history(6));
    few.store->setStatus(QStringLiteral("Label erneut gedruckt."), false);
    uitest::settle();
    uitest::shoot(few.view.get(), QStringLiteral("history-few"));

    // Every row of the short list on the page, with nothing over or under another.
    const QList<HistoryRow*> fewRows = rows(*few.view);
    EXPECT_EQ(fewRows.size(), 6);
    // QRect::bottom() is the last pixel line inside the row, hence the + 1: a row 40 high at y 0
    // has its bottom at 39, and the next may begin at 40 at the earliest.
    for (qsizetype i = 1; i < fewRows.size(); ++i)
        EXPECT_GE(fewRows[i]->y(), fewRows[i - 1]->geometry().bottom() + 1);
    EXPECT_FALSE(named<QWidget>(few.view.get(), "noHistory")->isVisible());

    HistoryPage many(pages::history(300));
    uitest::shoot(many.view.get(), QStringLiteral("history-300"));
    // The long one fills the page from the top with whole rows.
    const QList<HistoryRow*> manyRows = rows(*many.view);
    // Stops the test here if there are no rows, because first() and last() below need a list that
    // is not empty.
    ASSERT_FALSE(manyRows.isEmpty());
    EXPECT_EQ(manyRows.first()->y(), 0);
    auto* list = named<LazyList>(many.view.get(), "shipments");
    // The last row has to reach the lower edge of the viewport or go past it: with a viewport 500
    // high, its bottom must be at 499 or more. A gap at the end would mean that too few rows were
    // made.
    EXPECT_GE(manyRows.last()->geometry().bottom(), list->viewport()->height() - 1);
    HistoryPage none({});
    uitest::shoot(none.view.get(), QStringLiteral("history-empty"));
    EXPECT_TRUE(named<QWidget>(none.view.get(), "noHistory")->isVisible());
    EXPECT_TRUE(rows(*none.view).isEmpty());
}
