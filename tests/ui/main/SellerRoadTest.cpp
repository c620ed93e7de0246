// A seller's morning in the window, against the fake service and a print queue of its own on
// the private CUPS scheduler: select, combine, enter a missing weight, choose packaging and
// product, print with Return, correct an address, and the failure banner of a state change.
#include "MainWindowTesting.h"
#include "TableParts.h"
#include "store/LabelRoadFixture.h"
#include "ui/common/PlainText.h"
#include "ui/common/Spinner.h"
#include "ui/main/ActionBar.h"
#include "ui/main/AddressBlock.h"
#include "ui/main/CombineBanner.h"
#include "ui/main/ConfirmDialog.h"
#include "ui/main/ContentView.h"
#include "ui/main/DecisionColumn.h"
#include "ui/main/EnvelopeRow.h"
#include "ui/main/GoodsColumn.h"
#include "ui/main/IconButton.h"
#include "ui/main/LabelNotices.h"
#include "ui/main/MissingItemData.h"
#include "ui/main/ParcelFacts.h"
#include "ui/main/PortoBlock.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/MenuRow.h"
#include "ui/theme/Pill.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace wf;

namespace {

QByteArray orderAnswer(const WireOrder& o) {
    return QJsonDocument(QJsonObject{{"ErrorCode", 0}, {"Data", o.json()}})
        .toJson(QJsonDocument::Compact);
}

// Two orders to Anna Berger, one to Cem Cramer whose street and postcode are wrong, one to
// Dora Ebert.
QList<WireOrder> morning() {
    WireOrder first = wireOrder(1, QStringLiteral("2026-03-01T10:00:00"));
    first.productIds = {101};
    WireOrder second = wireOrder(2, QStringLiteral("2026-03-01T11:00:00"));
    second.productIds = {102};
    WireOrder third = wireOrder(3, QStringLiteral("2026-03-01T12:00:00"));
    third.productIds = {103};
    third.firstName = QStringLiteral("Cem");
    third.lastName = QStringLiteral("Cramer");
    third.street = QStringLiteral("Lindenwg");
    third.zip = QStringLiteral("1011");
    third.addressId = 503;
    WireOrder fourth = wireOrder(4, QStringLiteral("2026-03-01T13:00:00"));
    fourth.productIds = {104};
    fourth.firstName = QStringLiteral("Dora");
    fourth.lastName = QStringLiteral("Ebert");
    fourth.street = QStringLiteral("Ahornallee");
    fourth.addressId = 504;
    return {first, second, third, fourth};
}

QWidget* decision(const ContentView& view) {
    return named(&view, "decision");
}

MissingItemData* missingData(const ContentView& view) {
    return named<MissingItemData>(&view, "missingItemData");
}

// The postage rows as shown, and whether a row is the parcel's product.
QList<PortoRow*> portoRows(const ContentView& view) {
    return table::shown<PortoRow>(&view, "portoRow");
}

bool isOn(const PortoRow* row) {
    return PlainText::color(named<QLabel>(row, "badge")) == Brand::honeyInk;
}

ActionBar* bar(const ContentView& view) {
    return qobject_cast<ActionBar*>(named(&view, "actionBar"));
}

CombineBanner* banner(const ContentView& view) {
    return named(&view, "goods")->findChild<CombineBanner*>();
}

void type(QLineEdit* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

bool fieldFocused() {
    return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr;
}

} // namespace

class SellerRoad : public LabelRoadTest {
protected:
    Store& open() {
        serve(morning());
        fake.answer("GET", "/products/101", fake::Reply::json(productAnswer({})));
        fake.answer("GET", "/products/102", fake::Reply::json(productAnswer({})));
        fake.answer("GET", "/products/103", fake::Reply::json(productAnswer({})));
        fake.answer("GET", "/products/104", fake::Reply::json(productAnswer({})));
        Store& s = makeSignedIn();
        reloadAndWait();
        settings->setText(QStringLiteral("printer"), queueName);
        return s;
    }

    // Order 4's label bought and stored, not printed.
    Store& openWithBoughtLabel() {
        PurchaseRecord record;
        record.orderId = 4;
        record.number = QStringLiteral("#4");
        record.recipient = QStringLiteral("Dora Ebert");
        record.productId = QStringLiteral("1:10");
        record.at = QDateTime::currentDateTimeUtc();
        record.answered = true;
        record.shippingId = QStringLiteral("S-4");
        record.labelFile = QStringLiteral("4-S4.pdf");
        writeFile(PurchaseRecord::fileName(), PurchaseRecord::encodeList({record}));
        writeFile("labels/4-S4.pdf", road::labelPdf());
        Store& s = open();
        EXPECT_TRUE(s.awaitsReprint(4));
        return s;
    }

    // "Stornieren …" from the "…" menu, which offers no "Ohne Label …" beside it: the question.
    static QWidget* askToCancelBoughtLabel(ActionBar* actions) {
        actions->openMenu();
        mw::settle();
        QStringList rows;
        MenuRow* cancel = nullptr;
        for (MenuRow* row : named(actions, "actionMenu")->findChildren<MenuRow*>()) {
            rows.append(row->text());
            if (row->text() == QStringLiteral("Stornieren …")) cancel = row;
        }
        EXPECT_FALSE(rows.contains(QStringLiteral("Ohne Label als versendet markieren …")))
            << qPrintable(rows.join(", "));
        if (!cancel) return nullptr;
        EXPECT_TRUE(cancel->isEnabled());
        QTest::mouseClick(cancel, Qt::LeftButton);
        mw::settle();
        return mw::confirmDialog(actions);
    }
};

TEST_F(SellerRoad, AMorningFromSelectionToThePrintedLabel) {
    Store& s = open();
    ContentView view(s);
    mw::showAt(&view, QSize(1240, 780));
    ASSERT_EQ(view.screen(), QStringLiteral("orders"));
    // The window starts with no field focused, so nothing is being edited.
    EXPECT_FALSE(fieldFocused());
    EXPECT_FALSE(s.isEditing());
    ASSERT_EQ(s.selection(), 1);
    ASSERT_NE(decision(view), nullptr);
    ActionBar* actions = bar(view);
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(table::text(decision(view), "address"),
              QStringLiteral("Anna Berger\nLindenweg 4\n10115 Berlin"));
    mw::shoot(&view, QStringLiteral("road-1-selected"));

    // Two orders to one recipient: send them together.
    ASSERT_NE(banner(view), nullptr);
    EXPECT_EQ(mw::combineCase(banner(view)), QStringLiteral("siblings"));
    EXPECT_EQ(named<QLabel>(banner(view), "combineTitle")->text(),
              QStringLiteral("2 Bestellungen an dieselbe Adresse"));
    QTest::mouseClick(named<BrandButton>(banner(view), "combine"), Qt::LeftButton);
    mw::settle();
    EXPECT_EQ(s.combined().value(1), (QList<qint64>{2}));
    EXPECT_EQ(mw::combineCase(banner(view)), QStringLiteral("combined"));
    EXPECT_EQ(named<QLabel>(banner(view), "combineTitle")->text(),
              QStringLiteral("Zusammengelegt: 2 Bestellungen, ein Label"));
    EXPECT_FALSE(named<BrandButton>(banner(view), "split")->isHidden());

    // The articles have no weight: one row per SKU, and no product can be judged yet.
    MissingItemData* missing = missingData(view);
    EXPECT_EQ(mw::fieldKeys(missing),
              (QStringList{QStringLiteral("grams:SKU-101"), QStringLiteral("grams:SKU-102")}));
    DataField* first = named<DataField>(missing, QStringLiteral("grams:SKU-101"));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(hasNamed<BrandButton>(first, "alsoBillbee")); // a product id, outside demo mode
    mw::shoot(&view, QStringLiteral("road-2-combined-missing-weight"));

    // Rejected inputs: the buttons stay off and Return saves nothing (and prints nothing) but
    // says why, in the words of the settings; typing on puts the hint away.
    const QString weights = QStringLiteral("Nur Gewichte von 0,01 g bis 100 kg.");
    auto* hint = named<QLabel>(first, "hint");
    for (const QString& bad :
         {QStringLiteral("abc"), QStringLiteral("0"), QStringLiteral(" 5"), QStringLiteral("inf"),
          QStringLiteral("nan"), QStringLiteral("1e999"), QStringLiteral("-2"),
          QStringLiteral("2.5"), QStringLiteral("101 kg")}) {
        type(named<QLineEdit>(first, "entry"), bad);
        mw::settle();
        EXPECT_FALSE(hint->isVisible()) << bad.toStdString();
        EXPECT_TRUE(s.isEditing()) << bad.toStdString();
        EXPECT_FALSE(named<BrandButton>(first, "save")->isEnabled()) << bad.toStdString();
        EXPECT_FALSE(named<BrandButton>(actions, "mainButton")->isEnabled());
        QTest::keyClick(named<QLineEdit>(first, "entry"), Qt::Key_Return);
        mw::settle();
        EXPECT_FALSE(s.itemData().contains(QStringLiteral("SKU-101"))) << bad.toStdString();
        EXPECT_TRUE(hint->isVisible()) << bad.toStdString();
        EXPECT_EQ(hint->text(),
                  bad == u"2.5"
                      ? QStringLiteral("Tausender mit Punkt, Nachkommastellen mit Komma: 1.500 "
                                       "oder 12,5.")
                      : weights)
            << bad.toStdString();
    }
    EXPECT_EQ(purchases(), 0);

    // "1,5" and Return: stored, the focus leaves the field, editing ends.
    type(named<QLineEdit>(first, "entry"), QStringLiteral("1,5"));
    QTest::keyClick(named<QLineEdit>(first, "entry"), Qt::Key_Return);
    mw::settle();
    EXPECT_EQ(s.itemData().value(QStringLiteral("SKU-101")).grams, 1.5);
    EXPECT_FALSE(fieldFocused());
    EXPECT_FALSE(s.isEditing());
    EXPECT_EQ(mw::fieldKeys(missing), QStringList{QStringLiteral("grams:SKU-102")});
    DataField* second = named<DataField>(missing, QStringLiteral("grams:SKU-102"));
    type(named<QLineEdit>(second, "entry"), QStringLiteral("2,5"));
    QTest::mouseClick(named<BrandButton>(second, "save"), Qt::LeftButton);
    mw::settle();
    EXPECT_FALSE(s.isEditing());
    EXPECT_TRUE(missing->isHidden());
    EXPECT_EQ(EnvelopeRow::infoLine(s, *s.current()), QStringLiteral("4 g laut Billbee"));

    // A packaging with a postage floor, then the second product by its digit key.
    Packaging c6;
    c6.id = QStringLiteral("C6");
    c6.name = QStringLiteral("C6");
    c6.grams = 5;
    c6.minPortoGrams = 15;
    s.setPackagings({c6});
    mw::settle();
    const QList<PackagingPill*> pills = table::shown<PackagingPill>(&view, "packaging");
    ASSERT_EQ(pills.size(), 1);
    QTest::mouseClick(pills[0], Qt::LeftButton);
    mw::settle();
    EXPECT_EQ(s.envelopes().value(s.current()->ruleKey), QStringLiteral("C6"));
    EXPECT_EQ(table::text(&view, "envelopeInfo"),
              QStringLiteral("4 g Inhalt + 5 g C6 = 9 g · C6 braucht Großbrief"));
    // The second product: unfolded from the rest when the shortlist holds it back, then
    // picked again by its digit key.
    const Store::Shortlist list = s.shortlist(*s.current());
    ASSERT_EQ(list.top.size() + list.rest.size(), 2);
    ASSERT_FALSE(portoRows(view).isEmpty());
    EXPECT_EQ(table::text(portoRows(view)[0], "badge"), QStringLiteral("1"));
    EXPECT_EQ(table::text(portoRows(view)[0], "fit"), QStringLiteral("passt zum Gewicht"));
    if (!list.rest.isEmpty()) {
        auto* more = named<BrandButton>(&view, "moreProducts");
        EXPECT_EQ(more->text(), QStringLiteral("Weitere (1)"));
        QTest::mouseClick(more, Qt::LeftButton);
        mw::settle();
        ASSERT_EQ(portoRows(view).size(), 2);
        EXPECT_EQ(table::text(portoRows(view)[1], "badge"), QStringLiteral("·"));
        QTest::mouseClick(portoRows(view)[1], Qt::LeftButton);
        mw::settle();
        EXPECT_EQ(s.chosen().value(1), QStringLiteral("1:11"));
    }
    // The hand-picked product is in the numbered rows now and marked; the hint names it.
    const Store::Shortlist picked = s.shortlist(*s.current());
    ASSERT_EQ(picked.top.size(), 2);
    ASSERT_EQ(portoRows(view).size(), 2);
    EXPECT_TRUE(isOn(portoRows(view)[picked.top[0].id == QStringLiteral("1:11") ? 0 : 1]));
    EXPECT_TRUE(named<BrandButton>(actions, "mainButton")->isEnabled());
    EXPECT_EQ(named<QLabel>(actions, "postageHint")->text(),
              QStringLiteral("Brief 1 · bis 20 g · 0,95 €"));
    // The digit keys pick by the numbers shown.
    QTest::keyClick(&view, Qt::Key_1);
    mw::settle();
    EXPECT_EQ(s.chosen().value(1), picked.top[0].id);
    EXPECT_TRUE(isOn(portoRows(view)[0]));
    EXPECT_EQ(table::text(portoRows(view)[0], "badge"), QStringLiteral("1"));
    const QString product = s.selectedProduct(*s.current())->shortName();
    EXPECT_EQ(named<QLabel>(actions, "postageHint")->text(),
              product + QStringLiteral(" · bis 20 g · 0,95 €"));
    mw::shoot(&view, QStringLiteral("road-3-ready-to-print"));

    // Return, and Return again while the label is being bought: one purchase.
    fake.answer("POST", road::purchasePath,
                fake::Reply::json(road::purchaseAnswer(QStringLiteral("DE100")))
                    .heldUntil(QStringLiteral("bought")));
    fake.answer("PUT", "/orders/2/orderstate", fake::Reply::json(R"({"ErrorCode":0})"));
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(s.isPrinting());
    mw::settle();
    EXPECT_FALSE(named<BrandButton>(actions, "mainButton")->isEnabled());
    EXPECT_FALSE(named(actions, "printSpinner")->isHidden());
    QTest::mouseClick(named<BrandButton>(actions, "mainButton"), Qt::LeftButton);
    mw::shoot(&view, QStringLiteral("road-4-printing"));
    fake.open(QStringLiteral("bought"));
    // Printed first; the combined order is set shipped after the print, and the status line
    // says so until it is.
    ASSERT_TRUE(spinUntil([&] { return !s.isPrinting(); }));
    ASSERT_TRUE(spinUntil([&] { return s.membersBeingShipped().isEmpty(); }));
    mw::settle();
    EXPECT_EQ(purchases(), 1);
    EXPECT_TRUE(s.printed().contains(1));
    EXPECT_FALSE(s.statusIsError()) << s.status().toStdString();
    EXPECT_TRUE(QFileInfo::exists(labelPath(QStringLiteral("1-DE100.pdf"))));
    ASSERT_EQ(s.journal().size(), 1);
    EXPECT_EQ(s.journal()[0].envelope, QStringLiteral("C6"));
    EXPECT_GT(lastJob(), 0);
    EXPECT_EQ(count(QStringLiteral("PUT"), QStringLiteral("/orders/2/orderstate")), 1);
    // The parcel is done, the next one is selected, the code stands beside the status.
    EXPECT_EQ(ids(s.done()), QList<qint64>{1});
    EXPECT_EQ(s.selection(), 4);
    EXPECT_FALSE(s.lastCode().isEmpty());
    EXPECT_FALSE(named<CodeBadge>(actions, "packCode")->isHidden());
    EXPECT_EQ(named<CodeBadge>(actions, "packCode")->code(), s.lastCode());
    EXPECT_EQ(named<QLabel>(actions, "status")->text(), s.status());
    mw::shoot(&view, QStringLiteral("road-5-printed-next-selected"));

    // Back to the done parcel: a reprint with Return prints the stored label, buys nothing
    // and moves on to the next ready parcel, as a purchase does; "Später" is gone and the menu
    // is reduced.
    const int jobsBefore = lastJob();
    s.setSelection(1);
    mw::settle();
    // A held Return repeats nothing, and a Return or a Space on the focused button just after
    // the store moved on by itself was meant for the parcel before: none prints. The seller's
    // own move counts at once.
    QTest::simulateEvent(&view, true, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    LabelRoadTestAccess::selfMovedJustNow(s);
    QTest::keyClick(&view, Qt::Key_Return);
    auto* mainButton = named<BrandButton>(actions, "mainButton");
    mainButton->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(mainButton->hasFocus());
    QTest::keyClick(mainButton, Qt::Key_Space);
    mw::settle();
    EXPECT_FALSE(s.isPrinting());
    spinFor(300);
    EXPECT_EQ(lastJob(), jobsBefore);
    s.setSelection(1);
    mw::settle();
    EXPECT_EQ(named<BrandButton>(actions, "mainButton")->text(), QStringLiteral("Nachdrucken ⏎"));
    EXPECT_TRUE(named<BrandButton>(actions, "later")->isHidden());
    EXPECT_EQ(named<QLabel>(actions, "postageHint")->text(), QStringLiteral("kein neues Porto"));
    EXPECT_EQ(named<CodeBadge>(actions, "packCode")->code(), s.journal()[0].code);
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !s.isPrinting(); }));
    mw::settle();
    EXPECT_EQ(purchases(), 1);
    EXPECT_GT(lastJob(), jobsBefore);
    EXPECT_EQ(s.selection(), 4);
    EXPECT_FALSE(s.statusIsError()) << s.status().toStdString();
    mw::shoot(&view, QStringLiteral("road-5b-reprint"));

    // A weight sent to the service as well, for the next parcel: its message stays while the
    // panel shows; the service is asked once.
    s.setSelection(4);
    mw::settle();
    fake.answer("PATCH", "/products/104", fake::Reply::json(R"({"ErrorCode":0})"));
    MissingItemData* fourth = missingData(view);
    DataField* weight = named<DataField>(fourth, QStringLiteral("grams:SKU-104"));
    ASSERT_NE(weight, nullptr);
    ASSERT_TRUE(hasNamed<BrandButton>(weight, "alsoBillbee"));
    type(named<QLineEdit>(weight, "entry"), QStringLiteral("12"));
    QTest::mouseClick(named<BrandButton>(weight, "alsoBillbee"), Qt::LeftButton);
    mw::settle();
    EXPECT_FALSE(s.isEditing());
    EXPECT_EQ(s.itemData().value(QStringLiteral("SKU-104")).grams, 12.0);
    EXPECT_TRUE(spinUntil(
        [&] { return count(QStringLiteral("PATCH"), QStringLiteral("/products/104")) == 1; }));
    mw::settle();
    EXPECT_TRUE(missingData(view)->isHidden());

    // The parcel of Cem Cramer is blocked by its address: no printing until it is corrected.
    s.setSelection(3);
    mw::settle();
    EXPECT_TRUE(mw::showsBlocked(actions));
    EXPECT_FALSE(named<BrandButton>(actions, "mainButton")->isEnabled());
    EXPECT_EQ(named<QLabel>(actions, "postageHint")->text(), QStringLiteral("Erst Adresse klären"));
    QWidget* address = named(&view, "addressBlock");
    auto* edit = named<BrandButton>(address, "editAddress");
    auto* save = named<BrandButton>(address, "saveAddress");
    EXPECT_EQ(edit->text(), QStringLiteral("Korrigieren"));
    EXPECT_TRUE(table::shows(address, "reasons"));
    QTest::mouseClick(edit, Qt::LeftButton);
    mw::settle();
    EXPECT_TRUE(s.isEditing());
    EXPECT_FALSE(view.keysEnabled());
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(purchases(), 1);

    // A refused save keeps the form, its message and the editing flag.
    fake.enqueue("PATCH", "/customers/addresses/503",
                 fake::Reply::json(R"({"ErrorCode":1,"ErrorMessage":"Nein","Data":null})", 400));
    type(named<QLineEdit>(address, "Straße"), QStringLiteral("Lindenweg"));
    type(named<QLineEdit>(address, "PLZ"), QStringLiteral("10115"));
    QTest::mouseClick(save, Qt::LeftButton);
    // While it saves, the buttons are off.
    EXPECT_FALSE(save->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return save->isEnabled(); }));
    mw::settle();
    EXPECT_TRUE(table::shows(address, "addressForm"));
    EXPECT_FALSE(table::text(address, "addressError").isEmpty());
    EXPECT_TRUE(table::shows(address, "addressError"));
    EXPECT_TRUE(s.isEditing());
    mw::shoot(&view, QStringLiteral("road-6-address-refused"));

    // Accepted: only the changed fields go out, the form closes and the parcel is printable.
    WireOrder fixed = morning()[2];
    fixed.street = QStringLiteral("Lindenweg");
    fixed.zip = QStringLiteral("10115");
    fake.answer("PATCH", "/customers/addresses/503", fake::Reply::json(R"({"ErrorCode":0})"));
    fake.answer("GET", "/orders/3", fake::Reply::json(orderAnswer(fixed)));
    const int before = fake.requests().size();
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !table::shows(address, "addressForm"); }));
    mw::settle();
    EXPECT_EQ(fake.requests()[before].json().object(),
              (QJsonObject{{"Street", "Lindenweg"}, {"Zip", "10115"}}));
    EXPECT_FALSE(table::shows(address, "addressForm"));
    EXPECT_FALSE(s.isEditing());
    EXPECT_FALSE(fieldFocused());
    EXPECT_TRUE(view.keysEnabled());
    EXPECT_FALSE(mw::showsBlocked(actions));
    EXPECT_EQ(edit->text(), QStringLiteral("Adresse ändern"));
    EXPECT_TRUE(table::shows(address, "complete"));
    mw::shoot(&view, QStringLiteral("road-7-address-corrected"));
}

TEST_F(SellerRoad, AFailedStateChangeShowsItsBannerUntilClosed) {
    Store& s = open();
    ContentView view(s);
    mw::showAt(&view, QSize(1240, 780));
    ActionBar* actions = bar(view);
    s.setSelection(3);
    mw::settle();
    fake.answer("PUT", "/orders/3/orderstate",
                fake::Reply::json(R"({"ErrorCode":1,"ErrorMessage":"Gesperrt","Data":null})", 400)
                    .heldUntil(QStringLiteral("refused")));

    QTest::mouseClick(named<IconButton>(actions, "moreActions"), Qt::LeftButton);
    mw::settle();
    ASSERT_TRUE(mw::menuOpen(actions));
    MenuRow* cancel = nullptr;
    for (MenuRow* row : named(actions, "actionMenu")->findChildren<MenuRow*>()) {
        if (row->text() == QStringLiteral("Stornieren …")) cancel = row;
    }
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    mw::settle();
    EXPECT_FALSE(mw::menuOpen(actions));
    ASSERT_NE(mw::confirmDialog(actions), nullptr);
    EXPECT_EQ(named<QLabel>(mw::confirmDialog(actions), "confirmTitle")->text(),
              ConfirmDialog::titleFor(8));
    EXPECT_TRUE(mw::destructive(mw::confirmDialog(actions)));
    EXPECT_EQ(named<QLabel>(mw::confirmDialog(actions), "confirmMessage")->text(),
              ConfirmDialog::messageFor(*s.current(), 8));
    EXPECT_TRUE(named<QLabel>(mw::confirmDialog(actions), "confirmMessage")
                    ->text()
                    .contains(QStringLiteral("Cem Cramer")));
    mw::shoot(mw::confirmDialog(actions), QStringLiteral("road-8-cancel-dialog"));
    QTest::mouseClick(named<BrandButton>(mw::confirmDialog(actions), "confirm"), Qt::LeftButton);
    mw::settle();
    EXPECT_EQ(mw::confirmDialog(actions), nullptr);

    // While the change is on its way, the menu offers no second one for this parcel.
    QTest::mouseClick(named<IconButton>(actions, "moreActions"), Qt::LeftButton);
    mw::settle();
    for (MenuRow* row : named(actions, "actionMenu")->findChildren<MenuRow*>()) {
        if (row->text().endsWith(QStringLiteral("…"))) {
            EXPECT_FALSE(row->isEnabled()) << row->text().toStdString();
        }
    }
    named(actions, "actionMenu")->close();
    fake.open(QStringLiteral("refused"));

    ASSERT_TRUE(spinUntil([&] { return !named(actions, "banner")->isHidden(); }));
    mw::settle();
    EXPECT_FALSE(named(actions, "banner")->isHidden());
    EXPECT_TRUE(named<QLabel>(actions, "bannerText")->text().contains(QStringLiteral("Gesperrt")))
        << named<QLabel>(actions, "bannerText")->text().toStdString();
    EXPECT_EQ(named<QLabel>(actions, "bannerText")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(named<QLabel>(actions, "status")->text().isEmpty());
    EXPECT_EQ(s.orders().size(), 4); // nothing changed
    EXPECT_EQ(count(QStringLiteral("PUT"), QStringLiteral("/orders/3/orderstate")), 1);
    mw::shoot(&view, QStringLiteral("road-9-failure-banner"));

    QTest::mouseClick(named<IconButton>(actions, "closeBanner"), Qt::LeftButton);
    mw::settle();
    EXPECT_TRUE(named(actions, "banner")->isHidden());
    // Closed for good: the next change of the store does not bring the message back.
    s.setStatus(QString(), false);
    mw::settle();
    EXPECT_TRUE(named(actions, "banner")->isHidden());
}

// Ten labels bought in Billbee at the usual window size: every notice stays readable with its
// "Gesehen" button whole, the band scrolls instead of squeezing them, the table below keeps
// its action bar, and the keyboard reaches the last notice in view.
TEST_F(SellerRoad, TenNoticesStayReadableAtTheUsualWindowSize) {
    QList<WireOrder> orders;
    for (qint64 id = 1; id <= 10; ++id) {
        WireOrder order = wireOrder(id, QStringLiteral("2026-03-01T%1:00:00").arg(8 + id));
        order.productIds = {100 + id};
        order.lastName = QStringLiteral("Kundin %1").arg(id);
        order.addressId = 500 + id;
        orders.append(order);
    }
    serve(orders);
    Store& s = makeSignedIn();
    reloadAndWait();
    settings->setText(QStringLiteral("printer"), queueName);
    ContentView view(s);
    mw::showAt(&view, QSize(1240, 780));
    for (qint64 id = 1; id <= 10; ++id) {
        s.setSelection(id);
        s.setOverrides({id});
        s.setChosen({{id, QStringLiteral("1:10")}});
        fake.answer("POST", road::purchasePath,
                    fake::Reply::json(R"({"Data":{"LabelDataPdf":"kein base64!","ShippingId":"S-)" +
                                      QByteArray::number(id) + R"("}})"));
        printNow();
    }
    mw::settle();
    ASSERT_EQ(s.printInBillbee().size(), 10);

    QWidget* notices = named(&view, "labelNotices");
    auto* area = named<QScrollArea>(notices, "labelNoticesArea");
    mw::shoot(&view, QStringLiteral("road-ten-notices"));
    const QList<QWidget*> rows = notices->findChildren<QWidget*>(QStringLiteral("printInBillbee"));
    ASSERT_EQ(rows.size(), 10);
    EXPECT_LE(notices->height(), LabelNotices::bandCap + 16);
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    for (QWidget* row : rows) {
        auto* text = named<QLabel>(row, "noticeText");
        EXPECT_GE(text->height(), text->heightForWidth(text->width()))
            << text->text().toStdString();
        auto* seen = named<BrandButton>(row, "noticeSeen");
        EXPECT_GE(seen->width(), seen->sizeHint().width());
        EXPECT_GE(seen->height(), seen->sizeHint().height());
        EXPECT_TRUE(QRect(QPoint(), row->size()).contains(seen->geometry()));
        EXPECT_LE(row->width(), area->viewport()->width());
    }
    // The packing table keeps its place below.
    QWidget* main = named(&view, "mainButton");
    EXPECT_TRUE(main->isVisible());
    EXPECT_LE(main->mapTo(&view, QPoint(0, main->height())).y(), view.height());

    // The last notice's button, reached by the keyboard, scrolls into view.
    QWidget* lastSeen = named(rows.last(), "noticeSeen");
    lastSeen->setFocus(Qt::TabFocusReason);
    mw::settle();
    const QRect inView(lastSeen->mapTo(area->viewport(), QPoint()), lastSeen->size());
    EXPECT_TRUE(area->viewport()->rect().contains(inView));
    mw::shoot(&view, QStringLiteral("road-ten-notices-last"));
}

// A parcel whose label is bought and stored but not printed, after its orders left the open
// orders, stands in from its purchase's record: it shows the recipient and place the record
// holds (no address to check or correct), its shops without an empty part, no "Wieder trennen",
// and the reprint that Return does.
TEST_F(SellerRoad, AStandInShowsWhatItsRecordHolds) {
    QList<WireOrder> orders = morning();
    orders[0].shop.clear();
    orders[1].shop = QStringLiteral("ebay");
    Store& s = open();
    serve(orders);
    reloadAndWait();
    ContentView view(s);
    mw::showAt(&view, QSize(1240, 780));
    for (const Order& order : s.orders())
        if (order.id == 1) s.combine(order);
    ASSERT_EQ(s.combined().value(1), QList<qint64>{2});
    s.setSelection(1);
    s.setChosen({{1, QStringLiteral("1:10")}});
    settings->setText(QStringLiteral("printer"), QStringLiteral("gibt-es-nicht"));
    buy(QStringLiteral("S-1"));
    printNow();
    ASSERT_TRUE(s.awaitsReprint(1));
    // Both orders leave the open orders (set shipped elsewhere); the parcel stays for its label.
    serve({orders[2], orders[3]});
    reloadAndWait();
    s.setSelection(1);
    mw::settle();
    ASSERT_EQ(s.current()->id, 1);
    ASSERT_TRUE(ParcelFacts::standsIn(s, 1));
    mw::shoot(&view, QStringLiteral("road-stand-in"));

    QWidget* address = named(&view, "addressBlock");
    EXPECT_TRUE(named<QLabel>(address, "address")->text().contains(QStringLiteral("Berlin")))
        << named<QLabel>(address, "address")->text().toStdString();
    EXPECT_FALSE(named(address, "reasons")->isVisible());
    EXPECT_FALSE(named(address, "complete")->isVisible());
    EXPECT_FALSE(named(address, "editAddress")->isVisible());
    EXPECT_EQ(named<ShopBadge>(&view, "shop")->pill()->text(), QStringLiteral("ebay"));
    if (CombineBanner* combine = banner(view)) {
        EXPECT_FALSE(named(combine, "split")->isVisible());
    }
    auto* main = named<BrandButton>(&view, "mainButton");
    EXPECT_EQ(main->text(), QStringLiteral("Nachdrucken ⏎"));
    EXPECT_TRUE(main->isEnabled());
    EXPECT_EQ(purchases(), 1);
}

// While the parcel's label is being bought, its address and state wait: "Adresse ändern" and
// the menu's state changes are greyed and say why, and come back once the label is printed.
TEST_F(SellerRoad, WhileTheLabelIsBoughtTheParcelCannotBeChanged) {
    Store& s = open();
    ContentView view(s);
    mw::showAt(&view, QSize(1240, 780));
    ActionBar* actions = bar(view);
    s.setSelection(4);
    s.setChosen({{4, QStringLiteral("1:10")}});
    mw::settle();
    fake.answer("POST", road::purchasePath,
                fake::Reply::json(road::purchaseAnswer("S-4")).heldUntil(QStringLiteral("bought")));
    auto* edit = named<BrandButton>(named(&view, "addressBlock"), "editAddress");
    ASSERT_TRUE(edit->isEnabled());

    auto road = s.printCurrent();
    ASSERT_TRUE(spinUntil([&] { return purchases() == 1; }));
    mw::settle();
    const QString why = *s.changeRefused(4);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_EQ(edit->toolTip(), why);
    actions->openMenu();
    mw::settle();
    int stateRows = 0;
    for (MenuRow* row : named(actions, "actionMenu")->findChildren<MenuRow*>()) {
        // Drawn greyed: not one pixel of the entry is darker than its tone at the dimmed
        // strength over the menu's surface (an entry drawn like an enabled one has its tone
        // at full strength in every letter).
        const QImage drawn = row->grab().toImage();
        int darkest = 255;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                darkest = std::min(darkest, qGray(drawn.pixel(x, y)));
        const QColor tone = row->buttonStyle().look({}).text;
        const int dimmed = qRound(disabledOpacity * qGray(tone.rgb()) +
                                  (1 - disabledOpacity) * qGray(Brand::surface.rgb()));
        if (!row->text().endsWith(QStringLiteral("…"))) {
            EXPECT_LT(darkest, dimmed - 20) << row->text().toStdString();
            continue;
        }
        ++stateRows;
        EXPECT_FALSE(row->isEnabled()) << row->text().toStdString();
        EXPECT_EQ(row->toolTip(), why);
        EXPECT_GE(darkest, dimmed - 6) << row->text().toStdString();
    }
    EXPECT_EQ(stateRows, 2);
    // The reason stands under the greyed entries, whole.
    auto* reason = named<QLabel>(named(actions, "actionMenu"), "refusedReason");
    EXPECT_TRUE(reason->isVisible());
    EXPECT_EQ(reason->text(), why);
    mw::shoot(named(actions, "actionMenu"), QStringLiteral("road-menu-refused"));
    named(actions, "actionMenu")->close();

    fake.open(QStringLiteral("bought"));
    run(std::move(road));
    mw::settle();
    EXPECT_FALSE(s.changeRefused(4));
    EXPECT_EQ(count(QStringLiteral("PUT"), QStringLiteral("/orders/4/orderstate")), 0);
}

// The packing table closes while a state change waits for the service: the change still
// reaches Billbee, and its answer does not touch the bar that is gone.
TEST_F(SellerRoad, AStateChangeOutlivesItsBar) {
    Store& s = open();
    auto view = std::make_unique<ContentView>(s);
    mw::showAt(view.get(), QSize(1240, 780));
    s.setSelection(3);
    mw::settle();
    fake.answer("PUT", "/orders/3/orderstate",
                fake::Reply::json(R"({"ErrorCode":0})").heldUntil(QStringLiteral("gone")));
    ActionBar* actions = bar(*view);
    actions->askState(8);
    mw::settle();
    QTest::mouseClick(named<BrandButton>(mw::confirmDialog(actions), "confirm"), Qt::LeftButton);
    view.reset();
    fake.open(QStringLiteral("gone"));
    // Cancelled in Billbee: the order leaves the store, and nobody shows it.
    ASSERT_TRUE(spinUntil([&] { return s.orders().size() == 3; }));
    mw::settle();
    EXPECT_EQ(count(QStringLiteral("PUT"), QStringLiteral("/orders/3/orderstate")), 1);
}

// A label bought in Billbee that never reached the station is named above the packing table
// until the seller has seen it.
TEST_F(SellerRoad, ALabelBoughtInBillbeeIsNamedAboveTheTableUntilSeen) {
    Store& s = open();
    ContentView view(s);
    mw::showAt(&view, QSize(1240, 780));
    QWidget* notices = named(&view, "labelNotices");
    EXPECT_FALSE(notices->isVisible());

    s.setSelection(1);
    s.setOverrides({1});
    s.setChosen({{1, QStringLiteral("1:10")}});
    fake.answer(
        "POST", road::purchasePath,
        fake::Reply::json(R"({"Data":{"LabelDataPdf":"kein base64!","ShippingId":"S-7"}})"));
    printNow();
    mw::settle();

    ASSERT_TRUE(notices->isVisible());
    const QList<QWidget*> rows = notices->findChildren<QWidget*>(QStringLiteral("printInBillbee"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(named<QLabel>(rows[0], "noticeText")->text(),
              QStringLiteral("#1: Label wurde in Billbee gekauft (Sendung S-7) – bitte dort "
                             "drucken. Historie und Packliste führen es."));
    EXPECT_EQ(named<QLabel>(rows[0], "noticeText")->textFormat(), Qt::PlainText);
    mw::shoot(&view, QStringLiteral("road-label-in-billbee"));

    // The parcel itself offers no reprint: Return has no file to print, the bar says where
    // the label is printed instead.
    s.setSelection(1);
    mw::settle();
    auto* main = named<BrandButton>(&view, "mainButton");
    EXPECT_FALSE(main->isEnabled());
    EXPECT_EQ(named<QLabel>(&view, "postageHint")->text(),
              QStringLiteral("Label in Billbee drucken"));
    EXPECT_EQ(named<QLabel>(&view, "paid")->text(),
              QStringLiteral("Label ist bezahlt – bitte in Billbee drucken."));
    mw::shoot(&view, QStringLiteral("road-label-in-billbee-selected"));
    QTest::keyClick(&view, Qt::Key_Return);
    mw::settle();
    EXPECT_EQ(purchases(), 1);

    QTest::mouseClick(named<BrandButton>(rows[0], "noticeSeen"), Qt::LeftButton);
    mw::settle();
    EXPECT_TRUE(s.printInBillbee().isEmpty());
    EXPECT_FALSE(notices->isVisible());
    EXPECT_EQ(purchases(), 1);
}

// A parcel whose label is bought but not printed (the run ended before its print), from a
// fresh start: the menu does not offer to mark it shipped without a label, and "Stornieren …"
// asks, saying that the postage is spent. "Abbrechen" changes nothing; the yes cancels the
// order, the label is never printed, a notice sends the seller to cancel it in Billbee, and
// the next start keeps it that way.
TEST_F(SellerRoad, ABoughtLabelIsCancelledOnlyWithTheSellersYes) {
    Store& s = openWithBoughtLabel();
    auto view = std::make_unique<ContentView>(s);
    mw::showAt(view.get(), QSize(1240, 780));
    ActionBar* actions = bar(*view);
    s.setSelection(4);
    mw::settle();
    fake.answer("PUT", "/orders/4/orderstate", fake::Reply::json(R"({"ErrorCode":0})"));
    const auto askToCancel = [&] { return askToCancelBoughtLabel(actions); };

    // "Abbrechen": nothing is sent, the label still waits for its print.
    QWidget* question = askToCancel();
    ASSERT_NE(question, nullptr);
    const QString message = named<QLabel>(question, "confirmMessage")->text();
    EXPECT_TRUE(message.contains(QStringLiteral("schon gekauft"))) << qPrintable(message);
    EXPECT_TRUE(message.contains(QStringLiteral("erstattet das Porto nicht")))
        << qPrintable(message);
    QTest::mouseClick(named<BrandButton>(question, "cancel"), Qt::LeftButton);
    mw::settle();
    EXPECT_EQ(count(QStringLiteral("PUT"), QStringLiteral("/orders/4/orderstate")), 0);
    EXPECT_TRUE(s.awaitsReprint(4));

    // The yes: the order is cancelled in Billbee and its label goes nowhere.
    question = askToCancel();
    ASSERT_NE(question, nullptr);
    QTest::mouseClick(named<BrandButton>(question, "confirm"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return s.status().contains(QStringLiteral("storniert")); }));
    mw::settle();
    EXPECT_EQ(count(QStringLiteral("PUT"), QStringLiteral("/orders/4/orderstate")), 1);
    EXPECT_FALSE(s.awaitsReprint(4));
    EXPECT_FALSE(ids(s.needsHelp()).contains(4));
    EXPECT_FALSE(s.labelTrouble(4));
    EXPECT_TRUE(std::any_of(s.notices().cbegin(), s.notices().cend(), [](const QString& notice) {
        return notice.startsWith(QStringLiteral("#4: Bestellung storniert")) &&
               notice.contains(QStringLiteral("in Billbee stornieren"));
    })) << qPrintable(s.notices().join('\n'));
    EXPECT_FALSE(std::any_of(s.notices().cbegin(), s.notices().cend(), [](const QString& notice) {
        return notice.contains(QStringLiteral("mit Return"));
    })) << qPrintable(s.notices().join('\n'));
    run(s.historySaved());
    view.reset();

    // The next start, with the order still listed as open by a late load: the label is done
    // with, nothing waits for a print.
    const QByteArray onDisk = readFile(PurchaseRecord::fileName());
    const QList<PurchaseRecord> kept = PurchaseRecord::decodeList(onDisk);
    for (const PurchaseRecord& left : kept)
        EXPECT_TRUE(left.orderId != 4 || left.cancelled);
    Store& again = open();
    EXPECT_FALSE(again.awaitsReprint(4));
    EXPECT_FALSE(again.labelTrouble(4));
    EXPECT_FALSE(ids(again.needsHelp()).contains(4));
}

// The label is given up on disk before the service is asked to cancel the order: a run that
// ends while the service has the request never prints the label of an order it may have
// cancelled; a service that refuses leaves the label waiting for its print, also when a reload
// settled the purchases while the service had the request.
TEST_F(SellerRoad, ACancelGivesTheBoughtLabelUpBeforeTheServiceIsAsked) {
    for (const bool runEnds : {true, false}) {
        SCOPED_TRACE(runEnds ? "the run ends while the service has the request"
                             : "the service refuses");
        store.reset();
        fake.reset();
        QDir(dataDir()).removeRecursively();
        Store& s = openWithBoughtLabel();
        auto view = std::make_unique<ContentView>(s);
        mw::showAt(view.get(), QSize(1240, 780));
        s.setSelection(4);
        mw::settle();
        fake.answer("PUT", "/orders/4/orderstate",
                    runEnds ? fake::Reply::json(R"({"ErrorCode":0})").heldUntil("cancel")
                            : fake::Reply::json(R"({"ErrorCode":1})", 400).heldUntil("cancel"));
        QWidget* question = askToCancelBoughtLabel(bar(*view));
        ASSERT_NE(question, nullptr);
        QTest::mouseClick(named<BrandButton>(question, "confirm"), Qt::LeftButton);
        // The service has the request (the record was written before it left).
        ASSERT_TRUE(spinUntil([&] {
            return count(QStringLiteral("PUT"), QStringLiteral("/orders/4/orderstate")) == 1;
        }));
        if (runEnds) {
            // The run ends here, as a kill would end it: only what is on disk counts.
            const QByteArray onDisk = readFile(PurchaseRecord::fileName());
            view.reset();
            store.reset();
            fake.open("cancel");
            writeFile(PurchaseRecord::fileName(), onDisk);
        } else {
            const int loadsBefore = WorkflowTestAccess::loadsEnded(s);
            s.reload();
            ASSERT_TRUE(spinUntil([&] { return WorkflowTestAccess::loadsEnded(s) > loadsBefore; }));
            fake.open("cancel");
            ASSERT_TRUE(spinUntil([&] { return s.awaitsReprint(4); }));
            view.reset();
            run(s.historySaved());
        }
        Store& again = open();
        EXPECT_EQ(again.awaitsReprint(4), !runEnds);
        EXPECT_EQ(ids(again.needsHelp()).contains(4), !runEnds);
    }
}
