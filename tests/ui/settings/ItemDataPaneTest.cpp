/*
 * Tests the pane where the seller enters weights and heights per SKU. Its rows join the articles
 * of the loaded orders with the store's own item data, and the card's title counts the incomplete
 * ones. The tests fill the store, open the pane through openItems(), then type into fields or
 * press buttons and compare the rows, the store and the requests that reached the fake service.
 * Rows are found by their SKU and have to survive changes of the store, since the tests keep
 * pointers to their fields.
 */
#include "ui/settings/ItemDataPane.h"

#include "SettingsTesting.h"
#include "settings/SettingsKeys.h"
#include "ui/settings/CmField.h"
#include "ui/theme/BrandButton.h"

#include <QLabel>
#include <QTest>

using settings_test::part;
using settings_test::settle;
using settings_test::shoot;

namespace {

// An order line with a quantity of one. The grams and the product id are what the service knows;
// left out, the article has no weight from the service and no product to look up.
OrderItem line(const QString& sku, std::optional<double> grams = std::nullopt,
               std::optional<qint64> productId = std::nullopt,
               const QString& title = QStringLiteral("Artikel")) {
    OrderItem item;
    item.qty = 1;
    item.sku = sku;
    item.title = title;
    item.grams = grams;
    item.productId = productId;
    return item;
}

Order order(qint64 id, QList<OrderItem> items) {
    Order o;
    o.id = id;
    o.number = QString::number(id);
    o.items = std::move(items);
    return o;
}

} // namespace

// Adds to the settings window fixture the ways to reach a row, its parts, the card's title and the
// message.
class ItemDataPaneTest : public SettingsWindowTest {
protected:
    ItemDataPane& openItems() {
        open();
        view->choose(SettingsPane::items);
        // Keyboard focus takes effect only in an active window, and the tests below rely on
        // setFocus() and hasFocus().
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        settle();
        return pane<ItemDataPane>();
    }

    static QStringList skus(ItemDataPane& p) { return settings_test::shownKeys<ItemDataRow>(&p); }
    static ItemDataRow* row(ItemDataPane& p, const QString& sku) {
        // The SKU is the row's object name, and findChild compares it exactly, so "SKU-2" and
        // "sku-2" are different rows.
        auto* found = p.findChild<ItemDataRow*>(sku);
        EXPECT_NE(found, nullptr) << sku.toStdString();
        return found;
    }
    // A part of the row of a SKU, once the row has made it.
    template <class Part = CmField>
    static Part* in(ItemDataPane& p, const QString& sku, const QString& name) {
        return part<Part>(row(p, sku), name);
    }
    static QString summary(ItemDataPane& p) {
        return settings_test::cardTitle(p.findChild<QWidget*>("card"));
    }
    static QLabel* message(ItemDataPane& p) { return p.findChild<QLabel*>("message"); }

    // Types at the cursor without clearing the field and without finishing the input; a test that
    // wants the value stored has to press Return or move the focus.
    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        QTest::keyClicks(field, text);
        settle();
    }
};

TEST_F(ItemDataPaneTest, NothingLoadedShowsNoArticles) {
    make();
    ItemDataPane& p = openItems();
    EXPECT_EQ(summary(p), QStringLiteral("KEINE ARTIKEL"));
    EXPECT_TRUE(p.findChild<QLabel*>("empty")->isVisible());
    EXPECT_FALSE(p.findChild<QWidget*>("header")->isVisible());
}

TEST_F(ItemDataPaneTest, OneRowPerSkuInNaturalOrderWithTheFirstLinesValues) {
    makeSignedIn();
    // Own data for two SKUs that no order below contains: "SKU-2" differs from the ordered "sku-2"
    // by its case.
    store->setItemData(QStringLiteral("alt-1"), [](ItemData& d) { d.grams = 5; });
    store->setItemData(QStringLiteral("SKU-2"), [](ItemData& d) { d.grams = 99; });
    // Four SKUs are not blank here, but "sku-2" comes twice, so the orders give three rows; the
    // line without a SKU gives none. With the two from own data that makes five.
    store->setOrders(
        {order(1, {line("SKU-10", 0.0), line("", 40), line("sku-2", 12.5, 7, "Wachs")}),
         order(2, {line("sku-2", 80, 8, "Anderes"), line("SKU-1", 20)})});
    ItemDataPane& p = openItems();
    // Numbers inside a SKU compare by value, which puts 2 before 10. Case plays no part in the
    // order, yet SKU-2 and sku-2 keep separate rows.
    EXPECT_EQ(skus(p), (QStringList{"alt-1", "SKU-1", "SKU-2", "sku-2", "SKU-10"}));
    // The first line of a SKU decides; a weight of 0 counts as missing.
    EXPECT_EQ(in<QLabel>(p, "sku-2", "name")->text(), QStringLiteral("Wachs"));
    EXPECT_TRUE(in<QLabel>(p, "sku-2", "serviceWeight")->isVisible());
    EXPECT_EQ(in<QLabel>(p, "sku-2", "serviceWeight")->text(), QStringLiteral("12,5 g"));
    // A weight known from the service appears as a label in place of the field.
    EXPECT_FALSE(in(p, "sku-2", "weight")->isVisible());
    // The 99 g stored for "SKU-2" must not count as own data of "sku-2", so there is nothing to
    // remove.
    EXPECT_FALSE(in<BrandButton>(p, "sku-2", "remove")->isVisible());
    EXPECT_TRUE(in(p, "SKU-10", "weight")->isVisible());
    EXPECT_FALSE(in<BrandButton>(p, "SKU-10", "push")->isVisible());
    EXPECT_EQ(in<QLabel>(p, "alt-1", "name")->text(), QStringLiteral("gerade nicht bestellt"));
    EXPECT_EQ(in(p, "alt-1", "weight")->text(), QStringLiteral("5"));
    // An own weight alone is not enough for a push: without an order line no product id is known
    // to send it to.
    EXPECT_FALSE(in<BrandButton>(p, "alt-1", "push")->isVisible());
    EXPECT_TRUE(in<BrandButton>(p, "alt-1", "remove")->isVisible());
    // Every ordered article lacks a height; the two known only from own data do not count.
    EXPECT_EQ(summary(p), QStringLiteral("3 VON 5 ARTIKELN UNVOLLSTÄNDIG"));
    shoot(view.get(), QStringLiteral("settings-items"));
}

TEST_F(ItemDataPaneTest, OwnValuesAreStoredAsTypedAndTheRowsStay) {
    makeSignedIn();
    store->setOrders({order(1, {line("A-1"), line("B-2")})});
    // A height of 1.25 cm for product 9. No line has that product yet; B-2 gets it further down.
    WorkflowTestAccess::heights(*store).insert(9, 1.25);
    ItemDataPane& p = openItems();
    ItemDataRow* a = row(p, "A-1");
    CmField* weight = in(p, "A-1", "weight");
    CmField* height = in(p, "A-1", "height");
    auto* remove = in<BrandButton>(p, "A-1", "remove");
    // Stored when the seller is done: here by Return, which keeps the field and its cursor.
    type(weight, QStringLiteral("12,5"));
    // Typing alone must not store anything, or a half-typed "1" would be taken for a weight.
    EXPECT_FALSE(store->itemData().contains("A-1"));
    QTest::keyClick(weight, Qt::Key_Return);
    settle();
    EXPECT_EQ(store->itemData().value("A-1").grams, 12.5);
    // The same row object must outlive the change of the store. The field with the focus and the
    // pointers used from here on depend on it.
    EXPECT_EQ(row(p, "A-1"), a);
    EXPECT_TRUE(weight->hasFocus());
    // The cursor still stands behind the four characters of "12,5".
    EXPECT_EQ(weight->cursorPosition(), 4);
    EXPECT_TRUE(remove->isVisible());
    type(height, QStringLiteral("2"));
    QTest::keyClick(height, Qt::Key_Return);
    settle();
    // A-1 now has a weight and a height, while B-2 still has neither.
    EXPECT_EQ(summary(p), QStringLiteral("1 VON 2 ARTIKELN UNVOLLSTÄNDIG"));

    // Emptying both fields removes the entry and the remove button.
    weight->setFocus();
    weight->selectAll();
    QTest::keyClick(weight, Qt::Key_Backspace);
    // Moving on to the height finishes the input of the emptied weight; Return then finishes the
    // height. The entry goes only when both values are gone.
    height->setFocus();
    height->selectAll();
    QTest::keyClick(height, Qt::Key_Backspace);
    QTest::keyClick(height, Qt::Key_Return);
    settle();
    EXPECT_FALSE(store->itemData().contains("A-1"));
    EXPECT_FALSE(remove->isVisible());

    // In millimetres: typed and shown in mm, stored in cm; the service's height too.
    settings->setText(SettingsKeys::lengthUnit, QStringLiteral("mm"));
    // B-2 now belongs to product 9, so its 1.25 cm have to show as 12,5 mm.
    store->setOrders({order(1, {line("A-1"), line("B-2", std::nullopt, 9)})});
    settle();
    type(height, QStringLiteral("12,5"));
    QTest::keyClick(height, Qt::Key_Return);
    settle();
    // The typed 12,5 mm are divided by ten before they are stored.
    EXPECT_EQ(store->itemData().value("A-1").heightCm, 1.25);
    auto* unit = in<QLabel>(p, "A-1", "heightUnit");
    EXPECT_EQ(unit->text(), QStringLiteral("mm"));
    EXPECT_EQ(in<QLabel>(p, "B-2", "serviceHeight")->text(), QStringLiteral("12,5 mm"));
    // A unit the windows do not know shows, and is typed, as centimetres.
    settings->setText(SettingsKeys::lengthUnit, QStringLiteral("zoll"));
    settle();
    EXPECT_EQ(unit->text(), QStringLiteral("cm"));
    // The stored 1.25 has not changed; only its display went from 12,5 mm back to centimetres.
    EXPECT_EQ(height->text(), QStringLiteral("1,25"));

    QTest::mouseClick(remove, Qt::LeftButton);
    settle();
    EXPECT_FALSE(store->itemData().contains("A-1"));
}

TEST_F(ItemDataPaneTest, AnEmptiedOwnOnlyRowStaysWhileTheSellerIsInIt) {
    makeSignedIn();
    // No orders are loaded, so both rows exist only because of their own data. Emptying the single
    // value would normally take the row away.
    store->setItemData("SKU-10", [](ItemData& d) { d.heightCm = 5; });
    store->setItemData("WACHS-3", [](ItemData& d) { d.grams = 3; });
    ItemDataPane& p = openItems();
    CmField* height = in(p, "SKU-10", "height");
    height->setFocus();
    height->selectAll();
    QTest::keyClick(height, Qt::Key_Backspace);
    QTest::keyClick(height, Qt::Key_Return);
    settle();
    EXPECT_FALSE(store->itemData().contains("SKU-10"));
    // The row and its field stay where the seller typed; the next key lands there. The title
    // counts the rows shown.
    EXPECT_EQ(skus(p), (QStringList{"SKU-10", "WACHS-3"}));
    // Neither article is ordered, so neither counts as incomplete although both lack a value.
    EXPECT_EQ(summary(p), QStringLiteral("ALLE 2 ARTIKEL VOLLSTÄNDIG"));
    EXPECT_TRUE(height->hasFocus());
    QTest::keyClicks(height, QStringLiteral("7"));
    QTest::keyClick(height, Qt::Key_Return);
    settle();
    EXPECT_EQ(store->itemData().value("SKU-10").heightCm, 7);
    // The 7 went into the field it was typed in and not into the neighbouring row.
    EXPECT_EQ(store->itemData().value("WACHS-3").heightCm, std::nullopt);

    // Emptied again and left: the row goes once the seller is elsewhere.
    height->selectAll();
    // No Return this time: the value is given up only when the focus moves to the other row.
    QTest::keyClick(height, Qt::Key_Backspace);
    settle();
    CmField* other = in(p, "WACHS-3", "weight");
    other->setFocus();
    settle();
    EXPECT_FALSE(store->itemData().contains("SKU-10"));
    EXPECT_EQ(skus(p), QStringList{"WACHS-3"});
    EXPECT_EQ(summary(p), QStringLiteral("ALLE 1 ARTIKEL VOLLSTÄNDIG"));
    // Removing the row must not take the focus from the field the seller went to.
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(store->itemData().value("WACHS-3").grams, 3);
}

TEST_F(ItemDataPaneTest, PushingAWeightReportsTheServicesAnswer) {
    makeSignedIn();
    store->setOrders(
        {order(1, {line("NB-A6", std::nullopt, 77), line("NB-A5", std::nullopt, 78)})});
    store->setItemData("NB-A6", [](ItemData& d) { d.grams = 12.5; });
    store->setItemData("NB-A5", [](ItemData& d) { d.grams = 40; });
    fake.answer("PATCH", "/products/77", fake::Reply::json(R"({"ErrorCode":0,"Data":{}})"));
    // This answer waits until the test has seen the message for NB-A6. NB-A5 is pushed first but
    // answered last, which fixes the order of the two messages.
    fake.answer("PATCH", "/products/78",
                fake::Reply::json(R"({"ErrorCode":1,"ErrorMessage":"Gesperrt","Data":null})", 400)
                    .heldUntil(QStringLiteral("A6 said")));
    ItemDataPane& p = openItems();
    auto* pushA6 = in<BrandButton>(p, "NB-A6", "push");
    auto* pushA5 = in<BrandButton>(p, "NB-A5", "push");
    ASSERT_TRUE(pushA6->isVisible());
    QLabel* said = message(p);
    // Waits for a visible message that differs from the one given. An empty text accepts the first
    // message; later calls pass the current one, so an old message is not taken for the new
    // answer.
    const auto saidAfter = [&](const QString& before) {
        return wf::spinUntil([&] { return said->isVisible() && said->text() != before; }, 60000);
    };
    // Two pushes at once: each ends and writes its message; the later answer stays.
    QTest::mouseClick(pushA5, Qt::LeftButton);
    QTest::mouseClick(pushA6, Qt::LeftButton);
    ASSERT_TRUE(saidAfter(QString()));
    // The 12.5 g are sent and reported as whole grams, rounded up to 13; the request is checked
    // for the same number below.
    EXPECT_EQ(said->text(), QStringLiteral("NB-A6: 13 g in Billbee gespeichert."));
    fake.open(QStringLiteral("A6 said"));
    ASSERT_TRUE(saidAfter(said->text()));
    EXPECT_TRUE(said->text().startsWith(
        QStringLiteral("In Stapelmaus gespeichert, Billbee hat abgelehnt: ")))
        << said->text().toStdString();
    // The refusal concerns the service only; the seller's own weight stays stored.
    EXPECT_EQ(store->itemData().value("NB-A5").grams, 40);
    QTest::mouseClick(pushA6, Qt::LeftButton);
    ASSERT_TRUE(saidAfter(said->text()));
    EXPECT_EQ(said->text(), QStringLiteral("NB-A6: 13 g in Billbee gespeichert."));
    EXPECT_EQ(fake.requests().last().json().object().value("Weight").toInteger(), 13);
    shoot(view.get(), QStringLiteral("settings-items-pushed"));

    // Left before the answer: stored and sent all the same.
    fake.answer(
        "PATCH", "/products/77",
        fake::Reply::json(R"({"ErrorCode":0,"Data":{}})").heldUntil(QStringLiteral("left")));
    // Counted before the click, so that the wait below ends with the new request and not with an
    // earlier one.
    const qsizetype before = fake.requests().size();
    store->setItemData("NB-A6", [](ItemData& d) { d.grams = 20; });
    // Lets the row take up the 20 g before they are pushed.
    settle();
    QTest::mouseClick(pushA6, Qt::LeftButton);
    view->choose(SettingsPane::rules);
    settle();
    ASSERT_TRUE(wf::spinUntil([&] { return fake.requests().size() > before; }, 60000));
    EXPECT_EQ(fake.requests().last().json().object().value("Weight").toInteger(), 20);
    // Taken before the answer is released, so the wait below sees exactly that answer go out. The
    // settling after it lets the answer arrive while the test still runs, with its pane already
    // left.
    const int answered = fake.answered();
    fake.open(QStringLiteral("left"));
    ASSERT_TRUE(wf::spinUntil([&] { return fake.answered() > answered; }));
    settle();
}

TEST_F(ItemDataPaneTest, DemoModeOffersNoPushAndCountsDemoHeights) {
    make({QStringLiteral("--demo")});
    store->start();
    // The demo orders arrive through the event loop; the pane is opened once they are there.
    ASSERT_TRUE(wf::spinUntil([&] { return !store->orders().isEmpty(); }));
    ItemDataPane& p = openItems();
    const QList<ItemDataRow*> rows = settings_test::shownRows<ItemDataRow>(&p);
    ASSERT_FALSE(rows.isEmpty());
    // An own weight is what the push button needs elsewhere, as in the test above; in demo mode it
    // must stay hidden even so.
    store->setItemData(rows.first()->objectName(), [](ItemData& d) { d.grams = 10; });
    settle();
    for (ItemDataRow* shown : rows) {
        // A row may not have made its parts yet, so a missing button is no failure here.
        if (BrandButton* push = shown->findChild<BrandButton*>("push")) {
            EXPECT_FALSE(push->isVisible()) << shown->objectName().toStdString();
        }
    }
    // Shows that the first row does have the button, so the loop above was not passing merely for
    // want of one.
    EXPECT_NE(part<BrandButton>(rows.first(), "push"), nullptr);
    // The demo's heights come from its own data, not from the service, and count as known:
    // with the service's weights every article is complete.
    bool demoHeight = false;
    for (const Order& order : store->orders())
        for (const OrderItem& item : order.items) {
            ASSERT_TRUE(store->heightCm(item).has_value()) << item.sku.toStdString();
            // True once a single height turns out not to come from the service.
            demoHeight = demoHeight || !store->heightFromBillbee(item);
        }
    EXPECT_TRUE(demoHeight);
    // Known, so shown as known: never as an empty field asking for it.
    int looked = 0;
    for (ItemDataRow* shown : rows) {
        // Rows that have not made their parts have nothing to look at. The count keeps the test
        // from passing when all of them were skipped.
        if (!shown->isBuilt()) continue;
        ++looked;
        EXPECT_TRUE(part<QLabel>(shown, "serviceHeight")->isVisible())
            << shown->objectName().toStdString();
        EXPECT_FALSE(part<CmField>(shown, "height")->isVisible())
            << shown->objectName().toStdString();
    }
    EXPECT_GT(looked, 0);
    // The number in the title is that of the rows shown, whatever the size of the demo data.
    EXPECT_EQ(summary(p), QStringLiteral("ALLE %1 ARTIKEL VOLLSTÄNDIG").arg(rows.size()));
    shoot(view.get(), QStringLiteral("settings-items-demo"));
}
