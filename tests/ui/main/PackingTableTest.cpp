// The packing table's decision column, combine banner and action bar on the demo orders:
// what they show for each state of a parcel and what their controls do.
#include "MainWindowTesting.h"
#include "TableParts.h"
#include "settings/SettingsKeys.h"
#include "support/AwaitTask.h"
#include "support/SpecialFiles.h"
#include "ui/main/ActionBar.h"
#include "ui/main/AddressBlock.h"
#include "ui/main/CombineBanner.h"
#include "ui/main/ConfirmDialog.h"
#include "ui/main/ContentView.h"
#include "ui/main/DecisionColumn.h"
#include "ui/main/EnvelopeRow.h"
#include "ui/main/GoodsColumn.h"
#include "ui/main/IconButton.h"
#include "ui/main/MissingItemData.h"
#include "ui/main/PortoBlock.h"
#include "ui/main/QueueRail.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/MenuRow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

QWidget* decision(const ContentView& view) {
    return named(&view, "decision");
}

// The postage rows as shown.
QList<PortoRow*> portoRows(const ContentView& view) {
    return table::shown<PortoRow>(&view, "portoRow");
}

ActionBar* bar(const ContentView& view) {
    return qobject_cast<ActionBar*>(named(&view, "actionBar"));
}

// Opens the menu by a click as the seller would, copies the entries as strings and closes it
// again, so that the next menuOf() or choose() finds it closed. The check inside is an EXPECT
// because the ASSERT macros return without a value and cannot stand in a function that returns
// one.
QStringList menuOf(ActionBar* actions) {
    QTest::mouseClick(named<IconButton>(actions, "moreActions"), Qt::LeftButton);
    mw::settle();
    EXPECT_TRUE(mw::menuOpen(actions));
    const QStringList entries = mw::menuEntries(actions);
    named(actions, "actionMenu")->close();
    mw::settle();
    return entries;
}

// The title must match the whole row text, the " …" of entries that ask first included. It returns
// right after the click: the click may close the menu, and the loop must not touch its rows again.
// A title that is not found is recorded as a failure, but the calling test runs on.
void choose(ActionBar* actions, const QString& title) {
    QTest::mouseClick(named<IconButton>(actions, "moreActions"), Qt::LeftButton);
    mw::settle();
    for (MenuRow* row : named(actions, "actionMenu")->findChildren<MenuRow*>()) {
        if (row->text() == title) {
            QTest::mouseClick(row, Qt::LeftButton);
            mw::settle();
            return;
        }
    }
    ADD_FAILURE() << "no menu row " << title.toStdString();
}

// Records the addresses the bar asks the desktop to open.
class UrlSink : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this slot by the name given to setUrlHandler(), through the meta
    // object. Renaming it or changing its argument still compiles, but no address arrives any
    // more. This is also why the class needs Q_OBJECT and the file includes its own moc output.
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

// A height, by the rule of an article's height that the reader of the article data applies:
// from a tenth of a millimetre to 500 cm.
TEST(DataField, TakesHeightsWithinTheRuleWithoutBlanks) {
    // Comma and point are both decimal marks for a height. The limits are tested from both sides:
    // 0,01 and 500 pass, 0,009 and 500,001 do not. The exponent form is read as a number and then
    // held to the same limits: 1e2 is 100 and passes, 1e3 is 1000 and is too much, 1e-300 is above
    // zero yet too small, and 1e999 does not fit a double at all.
    const QList<std::pair<QString, std::optional<double>>> cases{
        {QStringLiteral("1,5"), 1.5},
        {QStringLiteral("1.5"), 1.5},
        {QStringLiteral("12"), 12.0},
        {QStringLiteral("1e2"), 100.0},
        {QStringLiteral("500"), 500.0},
        {QStringLiteral("0,01"), 0.01},
        {QStringLiteral("600"), std::nullopt},
        {QStringLiteral("1e3"), std::nullopt},
        {QStringLiteral("500,001"), std::nullopt},
        {QStringLiteral("0,009"), std::nullopt},
        {QStringLiteral("1e-300"), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("0"), std::nullopt},
        {QStringLiteral("-3"), std::nullopt},
        {QStringLiteral(" 5"), std::nullopt},
        {QStringLiteral("5 "), std::nullopt},
        {QStringLiteral("5 g"), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
        {QStringLiteral("inf"), std::nullopt},
        {QStringLiteral("nan"), std::nullopt},
        {QStringLiteral("1e999"), std::nullopt},
        {QStringLiteral("1,5,0"), std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(DataField::parse(text, QStringLiteral("cm")), expected) << text.toStdString();
    }
    // In millimetres, stored in centimetres.
    EXPECT_EQ(DataField::parse(QStringLiteral("5000"), QStringLiteral("mm")), 500.0);
    // The limit holds after the conversion: 5000 mm are 500 cm and just pass, 6000 mm are 600 cm
    // and do not. The comparison is exact, so the way of converting matters: 12 / 10 gives the
    // double written as 1.2, while 12 * 0.1 gives 1.2000000000000002 and would fail here.
    EXPECT_EQ(DataField::parse(QStringLiteral("12"), QStringLiteral("mm")), 1.2);
    EXPECT_EQ(DataField::parse(QStringLiteral("6000"), QStringLiteral("mm")), std::nullopt);
}

// For grams the point separates thousands, unlike in a height: "1.500" is 1500, and "1.5" is
// refused because no group of three digits follows. "100.001" is thus 100001 g, one gram over the
// limit, and not a little more than 100. With "kg" the number is multiplied by 1000, so "31,5 kg"
// gives 31500, and the limit applies to the grams that come out.
TEST(DataField, ReadsGramsAsGermansWriteThemAndRefusesWhatCouldBeMeantTwoWays) {
    const QList<std::pair<QString, std::optional<double>>> cases{
        {QStringLiteral("1.500"), 1500.0},
        {QStringLiteral("1.500,5"), 1500.5},
        {QStringLiteral("31,5 kg"), 31500.0},
        {QStringLiteral("12,5"), 12.5},
        {QStringLiteral("250"), 250.0},
        {QStringLiteral("1.5"), std::nullopt},
        {QStringLiteral("0"), std::nullopt},
        {QStringLiteral("-3"), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
        {QStringLiteral(" 5"), std::nullopt},
        // The settings' limit: no parcel weighs more than 100 kg.
        {QStringLiteral("100 kg"), 100000.0},
        {QStringLiteral("101 kg"), std::nullopt},
        {QStringLiteral("100.001"), std::nullopt},
        {QStringLiteral("0,01"), 0.01},
        {QStringLiteral("0,009"), std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(DataField::parse(text, QStringLiteral("g")), expected) << text.toStdString();
    }
}

TEST(PackingTable, APrintedParcelOffersOnlyReprintAndTheWebFrontEnd) {
    mw::DemoStore files;
    Store& s = files.started();
    ContentView view(s);
    mw::showAt(&view, QSize(1240, 780));
    // Held as a copy, because the order may leave ready() once it counts as printed, and its id is
    // needed to the end of the test.
    const Order parcel = s.ready().first();
    // This and the next line change the store's containers directly, which by itself tells no
    // widget. The announcement after them makes the change known before the parcel is selected.
    QueueTestAccess::printed(s).insert(parcel.id);
    QueueTestAccess::products(s).clear(); // a reprint needs no product
    QueueTestAccess::announce(s, Store::Change::orders);
    s.setSelection(parcel.id);
    mw::settle();
    ActionBar* actions = bar(view);
    EXPECT_EQ(named<BrandButton>(actions, "mainButton")->text(), QStringLiteral("Nachdrucken ⏎"));
    EXPECT_TRUE(named<BrandButton>(actions, "mainButton")->isEnabled());
    EXPECT_EQ(named<QLabel>(actions, "postageHint")->text(), QStringLiteral("kein neues Porto"));
    EXPECT_TRUE(named<BrandButton>(actions, "later")->isHidden());
    EXPECT_TRUE(named<CodeBadge>(actions, "packCode")->isHidden()); // the journal holds no entry
    EXPECT_EQ(menuOf(actions), QStringList{QStringLiteral("In Billbee öffnen")});
    // The decision column: no edit button, only the paid sentence under the caption.
    EXPECT_FALSE(table::shows(decision(view), "editAddress"));
    EXPECT_TRUE(table::shows(decision(view), "paid"));
    EXPECT_TRUE(portoRows(view).isEmpty());

    UrlSink sink;
    // The handler applies to the whole process, so the click below lands in the sink and opens no
    // browser. It is removed straight after the click: the sink is a local object and must not be
    // called by a later test.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
    choose(actions, QStringLiteral("In Billbee öffnen"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(sink.urls.size(), 1);
    // Only the path is compared, with the order's id as its last part. The scheme needs no check
    // of its own, since the handler is registered for https alone and another scheme would leave
    // the list empty.
    EXPECT_EQ(sink.urls[0].path(), QStringLiteral("/app_v2/order/") + QString::number(parcel.id));
    mw::shoot(&view, QStringLiteral("table-printed"));
}

TEST(PackingTable, ABlockedParcelIsReleasedFromTheMenu) {
    mw::DemoStore files;
    Store& s = files.started();
    ASSERT_FALSE(s.needsHelp().isEmpty()) << "the demo orders hold a parcel with problems";
    ContentView view(s);
    mw::showAt(&view, QSize(1240, 780));
    const Order parcel = s.needsHelp().first();
    s.setSelection(parcel.id);
    mw::settle();
    ActionBar* actions = bar(view);
    // This is the whole decision column, so the lookups below reach the reasons and the released
    // note as well as the edit button.
    QWidget* address = decision(view);
    EXPECT_TRUE(mw::showsBlocked(actions));
    EXPECT_FALSE(named<BrandButton>(actions, "mainButton")->isEnabled());
    EXPECT_EQ(named<QLabel>(actions, "postageHint")->text(), QStringLiteral("Erst Adresse klären"));
    QStringList reasons;
    for (QLabel* label : table::shown<QLabel>(named(address, "reasonList"), ""))
        reasons << label->text();
    // The labels must be the store's own reasons in the store's order; the column may neither add,
    // drop nor reword one.
    EXPECT_EQ(reasons, s.blockReasons(parcel));
    EXPECT_FALSE(table::shows(address, "released"));
    EXPECT_EQ(named<BrandButton>(address, "editAddress")->text(), QStringLiteral("Korrigieren"));
    EXPECT_EQ(menuOf(actions),
              (QStringList{QStringLiteral("In Billbee öffnen"),
                           QStringLiteral("Trotzdem drucken freigeben"), QStringLiteral("—"),
                           QStringLiteral("Für heute zurückstellen"), QStringLiteral("—"),
                           QStringLiteral("Ohne Label als versendet markieren …"),
                           QStringLiteral("Stornieren …")}));
    mw::shoot(&view, QStringLiteral("table-blocked"));

    choose(actions, QStringLiteral("Trotzdem drucken freigeben"));
    EXPECT_TRUE(s.overrides().contains(parcel.id));
    EXPECT_FALSE(mw::showsBlocked(actions));
    EXPECT_TRUE(table::shows(address, "released"));
    EXPECT_TRUE(table::shows(address, "reasons"));
    EXPECT_NE(named<QLabel>(actions, "postageHint")->text(), QStringLiteral("Erst Adresse klären"));
    // Releasing a parcel lifts the block but does not stand in for a product. The button is
    // therefore compared with the store's choice: without a selected product it stays disabled
    // even after the release.
    EXPECT_EQ(named<BrandButton>(actions, "mainButton")->isEnabled(),
              s.selectedProduct(parcel).has_value());
    EXPECT_FALSE(menuOf(actions).contains(QStringLiteral("Trotzdem drucken freigeben")));
    mw::shoot(&view, QStringLiteral("table-released"));
}

// A sound address whose order already has a shipment in Billbee: the hint names the shipment,
// and the address needs no correcting.
TEST(PackingTable, AParcelBlockedOnlyByAShipmentSaysSo) {
    mw::DemoStore files;
    Store& s = files.started();
    // The flag is set in a copy of the list, which is then handed back as a whole. This happens
    // before the view is built, so the view meets the shipment from its first showing on.
    QList<Order> orders = s.orders();
    const qint64 id = s.ready().first().id;
    for (Order& order : orders)
        if (order.id == id) order.hasShipment = true;
    s.setOrders(orders);
    ContentView view(s);
    mw::showAt(&view, QSize(1240, 780));
    s.setSelection(id);
    mw::settle();
    ActionBar* actions = bar(view);
    EXPECT_TRUE(mw::showsBlocked(actions));
    EXPECT_EQ(named<QLabel>(actions, "postageHint")->text(),
              QStringLiteral("Erst Sendung in Billbee prüfen"));
    EXPECT_EQ(table::shown<QLabel>(named(decision(view), "reasonList"), "").size(), 1);
    // In the blocked parcel of the test before, the same button reads "Korrigieren". Its text
    // depends on whether the address itself is at fault, not on the parcel being blocked.
    EXPECT_EQ(named<BrandButton>(decision(view), "editAddress")->text(),
              QStringLiteral("Adresse ändern"));
    mw::shoot(&view, QStringLiteral("table-shipment-exists"));
}

TEST(PackingTable, EditingLocksTheKeysAndTheButtonAndAFormThatGoesGivesItBack) {
    mw::DemoStore files;
    Store& s = files.started();
    ContentView view(s);
    mw::showAt(&view, QSize(1240, 780));
    // Taken from the rail before anything is edited; the ids serve further down to pick a second
    // parcel.
    const QList<qint64> queue = mw::railOrder(named(&view, "rail"));
    const Order parcel = s.ready().first();
    s.setSelection(parcel.id);
    mw::settle();
    ActionBar* actions = bar(view);
    QWidget* address = named(&view, "addressBlock");
    // The button and the field are looked up once and used to the end of the test, across
    // cancelling, saving and a change of parcel. The test thus relies on the address block
    // refilling its widgets instead of making new ones.
    auto* edit = named<BrandButton>(address, "editAddress");
    auto* city = named<QLineEdit>(address, "Ort");
    EXPECT_EQ(edit->text(), QStringLiteral("Adresse ändern"));
    EXPECT_TRUE(table::shows(address, "complete"));
    // Whether the button is enabled also depends on the parcel's product, so the state before
    // editing is remembered. After the cancel the button must be back in that state, which need
    // not be the enabled one.
    const bool couldPrint = named<BrandButton>(actions, "mainButton")->isEnabled();

    QTest::mouseClick(edit, Qt::LeftButton);
    mw::settle();
    EXPECT_TRUE(s.isEditing());
    EXPECT_FALSE(named<BrandButton>(actions, "mainButton")->isEnabled());
    // While the form is open, the arrow must not step through the queue; the selection stays on
    // the parcel whose address is being edited.
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(s.selection(), parcel.id);
    EXPECT_EQ(city->text(), parcel.address.city);
    // No field for the name addition.
    EXPECT_EQ(named(address, "addressForm")->findChildren<QLineEdit*>().size(), 8);
    mw::shoot(&view, QStringLiteral("table-address-form"));

    // Cancel, then reopen: the order's address again, not the abandoned draft.
    city->setText(QStringLiteral("Irgendwo"));
    QTest::mouseClick(named<BrandButton>(address, "cancelAddress"), Qt::LeftButton);
    mw::settle();
    EXPECT_FALSE(s.isEditing());
    EXPECT_EQ(named<BrandButton>(actions, "mainButton")->isEnabled(), couldPrint);
    QTest::mouseClick(edit, Qt::LeftButton);
    // The form is filled from the order each time it opens. If it kept its fields after a cancel,
    // "Irgendwo" would still stand here and the next save would send it.
    EXPECT_EQ(city->text(), parcel.address.city);
    // An unchanged draft closes without a change.
    QTest::mouseClick(named<BrandButton>(address, "saveAddress"), Qt::LeftButton);
    // Saving need not be finished when the click returns, so the test waits for the form to go
    // before it looks at the editing flag.
    ASSERT_TRUE(test_support::spinUntil([&] { return !table::shows(address, "addressForm"); }));
    EXPECT_FALSE(s.isEditing());

    // A form open when the parcel changes closes and gives the flag back; the block shows the
    // other parcel, and the form opens again with that parcel's address.
    QTest::mouseClick(edit, Qt::LeftButton);
    mw::settle();
    ASSERT_TRUE(s.isEditing());
    // Takes the last parcel of the rail, or the first if the last is the one being edited. With a
    // single parcel both are the same and the selection would not change, so the demo orders must
    // give the rail at least two.
    const qint64 other = queue.last() == parcel.id ? queue.first() : queue.last();
    s.setSelection(other);
    mw::settle();
    EXPECT_FALSE(s.isEditing());
    EXPECT_TRUE(view.keysEnabled());
    EXPECT_FALSE(table::shows(address, "addressForm"));
    EXPECT_EQ(table::text(address, "address"), s.current()->address.lines().join(u'\n'));
    // A printed parcel offers no edit button, so the form is reopened only when the other parcel
    // is still unprinted.
    if (!s.printed().contains(other)) {
        QTest::mouseClick(edit, Qt::LeftButton);
        EXPECT_EQ(city->text(), s.current()->address.city);
        QTest::mouseClick(named<BrandButton>(address, "cancelAddress"), Qt::LeftButton);
        mw::settle();
    }

    // A page change closes an open form too.
    s.setSelection(parcel.id);
    mw::settle();
    QTest::mouseClick(edit, Qt::LeftButton);
    mw::settle();
    ASSERT_TRUE(s.isEditing());
    // No click on cancel or save comes in between: leaving the page alone must give the flag back,
    // or the keys and the main button would stay locked.
    s.setPage(Store::Page::history);
    mw::settle();
    EXPECT_FALSE(s.isEditing());
}

TEST(PackingTable, DeferAndUndoAndCancelWithConfirmation) {
    mw::DemoStore files;
    Store& s = files.started();
    ContentView view(s);
    mw::showAt(&view, QSize(1240, 780));
    ActionBar* actions = bar(view);
    const Order parcel = s.ready().first();
    s.setSelection(parcel.id);
    mw::settle();

    choose(actions, QStringLiteral("Für heute zurückstellen"));
    EXPECT_TRUE(s.deferred().contains(parcel.id));
    // Deferring moves the selection on, so the parcel has to be selected again before its menu can
    // offer the way back. Undoing, checked below, has no such effect.
    EXPECT_NE(s.selection(), parcel.id); // the store picks the next parcel
    s.setSelection(parcel.id);
    mw::settle();
    EXPECT_TRUE(menuOf(actions).contains(QStringLiteral("Zurückstellen aufheben")));
    choose(actions, QStringLiteral("Zurückstellen aufheben"));
    EXPECT_FALSE(s.deferred().contains(parcel.id));
    EXPECT_EQ(s.selection(), parcel.id); // undoing leaves the selection

    // "Später" on the last parcel of the queue changes nothing.
    const QList<Order> queue = s.queue();
    s.setSelection(queue.last().id);
    // The text is a marker: if it still stands after the click, "Später" has reported nothing in
    // its place.
    s.setStatus(QStringLiteral("Hallo"), false);
    mw::settle();
    // The queue's last parcel may be one that does not offer "Später", such as a printed one, so
    // the click is tried only where the button is there.
    if (!named<BrandButton>(actions, "later")->isHidden()) {
        QTest::mouseClick(named<BrandButton>(actions, "later"), Qt::LeftButton);
        mw::settle();
        EXPECT_EQ(s.selection(), queue.last().id);
        EXPECT_EQ(s.status(), QStringLiteral("Hallo"));
    }

    // Cancel: the dialog, "Abbrechen" does nothing; confirmed, the order leaves the table.
    s.setSelection(parcel.id);
    mw::settle();
    choose(actions, QStringLiteral("Stornieren …"));
    ASSERT_NE(mw::confirmDialog(actions), nullptr);
    EXPECT_EQ(named<QLabel>(mw::confirmDialog(actions), "confirmTitle")->text(),
              QStringLiteral("Bestellung stornieren?"));
    EXPECT_EQ(named<BrandButton>(mw::confirmDialog(actions), "confirm")->text(),
              QStringLiteral("In Billbee stornieren"));
    QTest::mouseClick(named<BrandButton>(mw::confirmDialog(actions), "cancel"), Qt::LeftButton);
    mw::settle();
    // confirmDialog() finds a dialog by its existence, not by its visibility. Null therefore means
    // that the dialog is gone from the bar and not merely hidden.
    EXPECT_EQ(mw::confirmDialog(actions), nullptr);
    EXPECT_TRUE(std::any_of(s.orders().cbegin(), s.orders().cend(),
                            [&](const Order& o) { return o.id == parcel.id; }));

    // The step that is carried through to the end is this one, marking as shipped; the
    // cancellation above stops at its question. Its confirming button must not wear the alert
    // colour.
    choose(actions, QStringLiteral("Ohne Label als versendet markieren …"));
    ASSERT_NE(mw::confirmDialog(actions), nullptr);
    EXPECT_FALSE(mw::destructive(mw::confirmDialog(actions)));
    EXPECT_EQ(named<QLabel>(mw::confirmDialog(actions), "confirmTitle")->text(),
              QStringLiteral("Als versendet markieren?"));
    QTest::mouseClick(named<BrandButton>(mw::confirmDialog(actions), "confirm"), Qt::LeftButton);
    // The change of state runs on after the click, so the test waits until the order has left the
    // store's list. Only then are the texts read: success goes to the status line, and the banner
    // stays hidden.
    ASSERT_TRUE(test_support::spinUntil([&] {
        return std::none_of(s.orders().cbegin(), s.orders().cend(),
                            [&](const Order& o) { return o.id == parcel.id; });
    }));
    mw::settle();
    EXPECT_TRUE(named(actions, "banner")->isHidden());
    EXPECT_TRUE(s.status().endsWith(QStringLiteral("in Billbee auf „versendet“ gesetzt")));
    EXPECT_EQ(named<QLabel>(actions, "status")->text(), s.status());
}

namespace {

// The first parcel of the queue with other open orders to its recipient.
std::optional<Order> firstWithSiblings(const Store& s) {
    // Goes through the queue in its own order and returns a copy, which stays valid when a caller
    // replaces the store's orders. An empty result makes the callers skip their test rather than
    // fail it.
    for (const Order& o : s.queue()) {
        if (!s.siblings(o).isEmpty()) return o;
    }
    return std::nullopt;
}

} // namespace

// The other order's shop may be unknown: its age alone stands in the brackets.
TEST(PackingTable, ASiblingOfAnUnknownShopIsDescribedByItsAge) {
    mw::DemoStore files;
    Store& s = files.started();
    ContentView view(s);
    mw::showAt(&view, QSize(1240, 780));
    const std::optional<Order> withSiblings = firstWithSiblings(s);
    if (!withSiblings) GTEST_SKIP() << "the demo orders hold no two orders to one recipient";
    const qint64 sibling = s.siblings(*withSiblings).first().id;
    QList<Order> orders = s.orders();
    for (Order& o : orders) {
        if (o.id != sibling) continue;
        o.shop.clear();
        // Counted back from the present moment, so that the text reads "vor 3 Tagen" on whatever
        // day the test runs.
        o.created = QDateTime::currentDateTime().addDays(-3);
    }
    s.setOrders(orders);
    s.setSelection(withSiblings->id);
    mw::settle();
    auto* combine = named<GoodsColumn>(&view, "goods")->findChild<CombineBanner*>();
    ASSERT_NE(combine, nullptr);
    const QString text = named<QLabel>(combine, "combineText")->text();
    EXPECT_TRUE(text.contains(QStringLiteral(" (vor 3 Tagen)"))) << text.toStdString();
    // "(," is what an empty shop name would leave behind if the separator before the age were
    // still written.
    EXPECT_FALSE(text.contains(QStringLiteral("(,"))) << text.toStdString();
}

TEST(PackingTable, CombineSplitAndKeepApart) {
    mw::DemoStore files;
    Store& s = files.started();
    ContentView view(s);
    mw::showAt(&view, QSize(1240, 780));
    const std::optional<Order> withSiblings = firstWithSiblings(s);
    if (!withSiblings) GTEST_SKIP() << "the demo orders hold no two orders to one recipient";
    s.setSelection(withSiblings->id);
    mw::settle();
    auto* combine = named<GoodsColumn>(&view, "goods")->findChild<CombineBanner*>();
    ASSERT_NE(combine, nullptr);
    EXPECT_EQ(mw::combineCase(combine), QStringLiteral("siblings"));
    EXPECT_TRUE(named<QLabel>(combine, "combineText")
                    ->text()
                    .startsWith(QStringLiteral("Auch offen für ")));
    QTest::mouseClick(named<BrandButton>(combine, "combine"), Qt::LeftButton);
    mw::settle();
    EXPECT_EQ(mw::combineCase(combine), QStringLiteral("combined"));
    // The menu of a blocked single parcel goes on after this entry with marking as shipped and
    // cancelling. For a combined parcel it must end here, so neither of the two is offered.
    EXPECT_TRUE(menuOf(bar(view)).endsWith(QStringLiteral("Für heute zurückstellen")));
    mw::shoot(&view, QStringLiteral("table-combined"));
    QTest::mouseClick(named<BrandButton>(combine, "split"), Qt::LeftButton);
    mw::settle();
    EXPECT_EQ(mw::combineCase(combine), QStringLiteral("siblings"));
    QTest::mouseClick(named<BrandButton>(combine, "keepApart"), Qt::LeftButton);
    mw::settle();
    EXPECT_EQ(mw::combineCase(combine), QStringLiteral("none"));
    EXPECT_TRUE(combine->isHidden());
    // Keeping orders apart has to be written to the settings as well; a banner that only hides
    // itself would pass the two checks above but not this one.
    EXPECT_TRUE(s.settings().texts(Store::separatedKey()).has_value());
}

// The sentence about the packed orders agrees with their number.
TEST(CombineBanner, SaysWirdForOneOrderAndWerdenForSeveral) {
    TempStore files;
    Store& s = files.make();
    s.setOrders({queuetest::order(1), queuetest::order(2), queuetest::order(3)});
    const struct {
        // The orders packed along with order 1, which is not counted itself. The verb follows the
        // length of this list: {2} takes "wird" although two orders lie in the parcel, {2, 3}
        // takes "werden".
        QList<qint64> members;
        bool markShipped;
        const char* text;
    } cases[] = {
        {{2}, true, "2 wird in Billbee ohne eigenes Label auf „versendet“ gesetzt."},
        {{2, 3}, true, "2, 3 werden in Billbee ohne eigenes Label auf „versendet“ gesetzt."},
        {{2}, false, "2 bleibt in Billbee unverändert – dort bitte selbst abschließen."},
        {{2, 3}, false, "2, 3 bleiben in Billbee unverändert – dort bitte selbst abschließen."},
    };
    for (const auto& c : cases) {
        // Replaces the entry of the case before: order 1 leads, the members hang on it.
        QueueTestAccess::combined(s) = {{1, c.members}};
        s.settings().set(SettingsKeys::markShipped, c.markShipped);
        // A new banner is made for each case after the store and the setting are in place, so it
        // starts from the right state and no change has to be announced. It has no parent and is
        // never shown, which combineCase() allows for.
        CombineBanner banner(s, s.shipments().first());
        EXPECT_EQ(mw::combineCase(&banner), QStringLiteral("combined"));
        EXPECT_EQ(named<QLabel>(&banner, "combineText")->text(),
                  QStringLiteral("Das Label hängt an der ersten Bestellung. ") +
                      QString::fromUtf8(c.text));
    }
}

TEST(PackingTable, PostageRowsNumberNineAndWarnAboutWeight) {
    mw::DemoStore files;
    Store& s = files.started();
    ContentView view(s);
    mw::showAt(&view, QSize(1240, 780));
    // A parcel whose content weight is known.
    std::optional<Order> weighed;
    for (const Order& o : s.open()) {
        // The weight is empty when it is not known, so that is asked first. More than 50 g is
        // needed for the second half of the test, where a letter of up to 50 g must be too light.
        // The loop does not stop at a match, so the last fitting order is taken.
        if (s.contentGrams(o) && *s.contentGrams(o) > 50) weighed = o;
    }
    ASSERT_TRUE(weighed.has_value());
    s.setSelection(weighed->id);

    // Twelve products without a weight limit: no recommendation, all of them numbered rows.
    QList<ShippingProduct> products;
    for (int i = 1; i <= 12; ++i) {
        products << ShippingProduct(1, i, QStringLiteral("Paket %1").arg(i),
                                    QStringLiteral("Post"));
    }
    QueueTestAccess::products(s) = products;
    s.setChosen({});
    mw::settle();
    const Store::Shortlist list = s.shortlist(*s.current());
    // Without a limit in their names no product stands out, so all twelve are in the short list
    // and none is left for "moreProducts" to unfold.
    ASSERT_EQ(list.top.size(), 12);
    QStringList badges;
    for (PortoRow* row : portoRows(view))
        badges << table::text(row, "badge");
    // Only the first nine rows carry a number; from the tenth on a dot takes its place.
    EXPECT_EQ(badges, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "·", "·", "·"}));
    EXPECT_FALSE(table::shows(&view, "moreProducts"));
    EXPECT_EQ(table::text(portoRows(view)[0], "fit"), QStringLiteral("Post")); // the carrier

    // A letter of 50 g for this heavier parcel: "zu leicht" and the weight warning.
    QueueTestAccess::products(s) = {
        ShippingProduct(1, 1, QStringLiteral("Brief A - 50g - 0,85€"), QStringLiteral("Post"))};
    // The key joins the two numbers the product was made with, here provider 1 and product 1.
    s.setChosen({{weighed->id, QStringLiteral("1:1")}});
    mw::settle();
    ASSERT_EQ(portoRows(view).size(), 1);
    // The product is given no price or limit apart from its name, so the row must read them from
    // it: "Brief A - 50g - 0,85€" yields the price "0,85 €" and the limit "bis 50 g", and the
    // warning calls it just "Brief A".
    EXPECT_EQ(table::text(portoRows(view)[0], "fit"), QStringLiteral("zu leicht"));
    EXPECT_EQ(table::text(portoRows(view)[0], "price"), QStringLiteral("0,85 €"));
    EXPECT_EQ(table::text(portoRows(view)[0], "limit"), QStringLiteral("bis 50 g"));
    EXPECT_TRUE(table::shows(&view, "warning"));
    EXPECT_FALSE(table::shows(&view, "presetNote"));
    EXPECT_EQ(table::text(&view, "warningText"),
              QStringLiteral("Brief A geht nur bis 50 g – die Sendung wäre unterfrankiert."));
    mw::shoot(&view, QStringLiteral("table-weight-warning"));
}

TEST(PackingTable, MoneyAndTextsOfTheBannerAndTheRows) {
    EXPECT_EQ(CombineBanner::amountText(1.5), QStringLiteral("1,50 €"));
    // Two decimals and a comma, but no separator for the thousands.
    EXPECT_EQ(CombineBanner::amountText(1234.5), QStringLiteral("1234,50 €"));
    EXPECT_EQ(PortoRow::price(1.8), QStringLiteral("1,80 €"));
    Order order;
    order.address.company = QStringLiteral("<b>Werkstatt</b>");
    // The company is the only part of the address that is filled in, and it comes back as typed,
    // the angle brackets neither removed nor escaped.
    EXPECT_EQ(ConfirmDialog::recipient(order), QStringLiteral("<b>Werkstatt</b>"));
    order.country = QStringLiteral("AT");
    EXPECT_TRUE(AddressBlock::countryLine(order).endsWith(QStringLiteral("· Ausland")));
    order.country = QStringLiteral("DE");
    EXPECT_FALSE(AddressBlock::countryLine(order).contains(QStringLiteral("Ausland")));
    order.country.clear();
    // An empty country gives an empty line, not the mark for abroad, although it differs from "DE"
    // just as "AT" does.
    EXPECT_EQ(AddressBlock::countryLine(order), QString());
}

#include "PackingTableTest.moc"

// A purchase whose record cannot be saved (a data folder that takes nothing, as a read-only
// disk): the pack code still shows for the parcel, and the banner says which file is not on
// disk.
TEST(PackingTable, AnUnsavedRecordIsShownBesideThePackCode) {
    mw::DemoStore files;
    Store& s = files.started();
    ContentView view(s);
    mw::showAt(&view, QSize(1240, 780));
    s.setSelection(s.ready().first().id);
    mw::settle();
    {
        // The lock is bound to this block, so the folder can be written again before the demo
        // store clears up at the end of the test. Where the flag cannot be set, the saving would
        // succeed and prove nothing, hence the skip.
        special::Immutable locked(files.dataDir());
        if (!locked.ok()) GTEST_SKIP() << "chattr +i is not available here";
        test_support::awaitTask(s.printCurrent());
        // The purchase alone is not enough: the writing has to be tried, and to fail, while the
        // folder is still locked. Without this wait it could come after the end of the block and
        // succeed.
        test_support::awaitTask(s.filesWritten());
    }
    mw::settle();

    // The purchase stays in the journal in memory although the disk took nothing; the pack code
    // checked below comes from this entry.
    ASSERT_EQ(s.journal().size(), 1);
    ActionBar* actions = bar(view);
    EXPECT_FALSE(named(actions, "banner")->isHidden());
    // Compared only up to the opening bracket, since the reason behind it can differ from system
    // to system.
    EXPECT_TRUE(named<QLabel>(actions, "bannerText")
                    ->text()
                    .startsWith(QStringLiteral("Nicht gespeichert: journal-demo.json (")))
        << named<QLabel>(actions, "bannerText")->text().toStdString();
    EXPECT_FALSE(named<CodeBadge>(actions, "packCode")->isHidden());
    EXPECT_EQ(named<CodeBadge>(actions, "packCode")->code(), s.journal().first().code);
    mw::shoot(&view, QStringLiteral("table-unsaved"));
}
