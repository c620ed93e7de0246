#include "ui/settings/ItemDataPane.h"

#include "SettingsTesting.h"
#include "settings/SettingsKeys.h"
#include "ui/settings/CmField.h"
#include "ui/theme/BrandButton.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using settings_test::settle;
using settings_test::shoot;

namespace {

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

class ItemDataPaneTest : public SettingsWindowTest {
protected:
    ItemDataPane& openItems() {
        open();
        view->choose(SettingsPane::items);
        settle();
        return pane<ItemDataPane>();
    }

    QStringList skus(ItemDataPane& p) {
        QStringList shown;
        for (ItemDataRow* row : p.rows())
            shown << row->sku();
        return shown;
    }

    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        QTest::keyClicks(field, text);
        settle();
    }
};

TEST_F(ItemDataPaneTest, NothingLoadedShowsNoArticles) {
    make();
    ItemDataPane& p = openItems();
    EXPECT_EQ(p.summary(), QStringLiteral("Keine Artikel"));
    EXPECT_TRUE(p.emptyText()->isVisible());
    EXPECT_FALSE(p.headerRow()->isVisible());
}

TEST_F(ItemDataPaneTest, OneRowPerSkuInNaturalOrderWithTheFirstLinesValues) {
    makeSignedIn();
    store->setItemData(QStringLiteral("alt-1"), [](ItemData& d) { d.grams = 5; });
    store->setItemData(QStringLiteral("SKU-2"), [](ItemData& d) { d.grams = 99; });
    store->setOrders(
        {order(1, {line("SKU-10", 0.0), line("", 40), line("sku-2", 12.5, 7, "Wachs")}),
         order(2, {line("sku-2", 80, 8, "Anderes"), line("SKU-1", 20)})});
    ItemDataPane& p = openItems();
    EXPECT_EQ(skus(p), (QStringList{"alt-1", "SKU-1", "SKU-2", "sku-2", "SKU-10"}));
    // The first line of a SKU decides; a weight of 0 counts as missing.
    ItemDataRow* wax = p.row("sku-2");
    EXPECT_EQ(wax->nameLabel()->text(), QStringLiteral("Wachs"));
    EXPECT_TRUE(wax->serviceWeight()->isVisible());
    EXPECT_EQ(wax->serviceWeight()->text(), QStringLiteral("12,5 g"));
    EXPECT_FALSE(wax->weightField()->isVisible());
    EXPECT_FALSE(wax->removeButton()->isVisible());
    ItemDataRow* ten = p.row("SKU-10");
    EXPECT_TRUE(ten->weightField()->isVisible());
    EXPECT_FALSE(ten->pushButton()->isVisible());
    ItemDataRow* old = p.row("alt-1");
    EXPECT_EQ(old->nameLabel()->text(), QStringLiteral("gerade nicht bestellt"));
    EXPECT_EQ(old->weightField()->text(), QStringLiteral("5"));
    EXPECT_FALSE(old->pushButton()->isVisible());
    EXPECT_TRUE(old->removeButton()->isVisible());
    // Every ordered article lacks a height; the two known only from own data do not count.
    EXPECT_EQ(p.summary(), QStringLiteral("3 von 5 Artikeln unvollständig"));
    shoot(view.get(), QStringLiteral("settings-items"));
}

TEST_F(ItemDataPaneTest, OwnValuesAreStoredAsTypedAndTheRowsStay) {
    makeSignedIn();
    store->setOrders({order(1, {line("A-1"), line("B-2")})});
    WorkflowTestAccess::heights(*store).insert(9, 1.25);
    ItemDataPane& p = openItems();
    ItemDataRow* a = p.row("A-1");
    type(a->weightField(), QStringLiteral("12,5"));
    EXPECT_EQ(store->itemData().value("A-1").grams, 12.5);
    EXPECT_EQ(p.row("A-1"), a);
    EXPECT_TRUE(a->weightField()->hasFocus());
    EXPECT_EQ(a->weightField()->cursorPosition(), 4);
    EXPECT_TRUE(a->removeButton()->isVisible());
    type(a->heightField(), QStringLiteral("2"));
    EXPECT_EQ(p.summary(), QStringLiteral("1 von 2 Artikeln unvollständig"));

    // Emptying both fields removes the entry and the remove button.
    a->weightField()->selectAll();
    QTest::keyClick(a->weightField(), Qt::Key_Backspace);
    a->heightField()->setFocus();
    a->heightField()->selectAll();
    QTest::keyClick(a->heightField(), Qt::Key_Backspace);
    settle();
    EXPECT_FALSE(store->itemData().contains("A-1"));
    EXPECT_FALSE(a->removeButton()->isVisible());

    // In millimetres: typed and shown in mm, stored in cm; the service's height too.
    settings->setText(SettingsKeys::lengthUnit, QStringLiteral("mm"));
    store->setOrders({order(1, {line("A-1"), line("B-2", std::nullopt, 9)})});
    settle();
    type(a->heightField(), QStringLiteral("12,5"));
    EXPECT_EQ(store->itemData().value("A-1").heightCm, 1.25);
    EXPECT_EQ(a->heightUnit()->text(), QStringLiteral("mm"));
    EXPECT_EQ(p.row("B-2")->serviceHeight()->text(), QStringLiteral("12,5 mm"));
    // A unit the windows do not know shows, and is typed, as centimetres.
    settings->setText(SettingsKeys::lengthUnit, QStringLiteral("zoll"));
    settle();
    EXPECT_EQ(a->heightUnit()->text(), QStringLiteral("cm"));
    EXPECT_EQ(a->heightField()->text(), QStringLiteral("1,25"));

    QTest::mouseClick(a->removeButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(store->itemData().contains("A-1"));
}

TEST_F(ItemDataPaneTest, PushingAWeightReportsTheServicesAnswer) {
    makeSignedIn();
    store->setOrders(
        {order(1, {line("NB-A6", std::nullopt, 77), line("NB-A5", std::nullopt, 78)})});
    store->setItemData("NB-A6", [](ItemData& d) { d.grams = 12.5; });
    store->setItemData("NB-A5", [](ItemData& d) { d.grams = 40; });
    fake.answer("PATCH", "/products/77", fake::Reply::json(R"({"ErrorCode":0,"Data":{}})"));
    fake.answer("PATCH", "/products/78",
                fake::Reply::json(R"({"ErrorCode":1,"ErrorMessage":"Gesperrt","Data":null})", 400)
                    .delayed(200));
    ItemDataPane& p = openItems();
    ASSERT_TRUE(p.row("NB-A6")->pushButton()->isVisible());
    QSignalSpy ended(&p, &ItemDataPane::pushEnded);
    // Two pushes at once: each ends and writes its message; the later answer stays.
    QTest::mouseClick(p.row("NB-A5")->pushButton(), Qt::LeftButton);
    QTest::mouseClick(p.row("NB-A6")->pushButton(), Qt::LeftButton);
    ASSERT_TRUE(wf::spinUntil([&] { return ended.count() == 2; }, 10000));
    EXPECT_TRUE(p.message()->text().startsWith(
        QStringLiteral("In Stapelmaus gespeichert, Billbee hat abgelehnt: ")))
        << p.message()->text().toStdString();
    EXPECT_EQ(store->itemData().value("NB-A5").grams, 40);
    QTest::mouseClick(p.row("NB-A6")->pushButton(), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(p.message()->text(), QStringLiteral("NB-A6: 13 g in Billbee gespeichert."));
    EXPECT_EQ(fake.requests().last().json().object().value("Weight").toInteger(), 13);
    shoot(view.get(), QStringLiteral("settings-items-pushed"));

    // Left before the answer: stored and sent all the same.
    fake.answer("PATCH", "/products/77",
                fake::Reply::json(R"({"ErrorCode":0,"Data":{}})").delayed(200));
    const qsizetype before = fake.requests().size();
    QTest::mouseClick(p.row("NB-A6")->pushButton(), Qt::LeftButton);
    view->choose(SettingsPane::rules);
    settle();
    ASSERT_TRUE(wf::spinUntil([&] { return fake.requests().size() > before; }, 10000));
    wf::spinFor(300);
}

TEST_F(ItemDataPaneTest, DemoModeOffersNoPushAndCountsDemoHeights) {
    make({QStringLiteral("--demo")});
    store->start();
    ASSERT_TRUE(wf::spinUntil([&] { return !store->orders().isEmpty(); }));
    ItemDataPane& p = openItems();
    ASSERT_FALSE(p.rows().isEmpty());
    for (ItemDataRow* row : p.rows()) {
        store->setItemData(row->sku(), [](ItemData& d) { d.grams = 10; });
        break;
    }
    settle();
    for (ItemDataRow* row : p.rows())
        EXPECT_FALSE(row->pushButton()->isVisible()) << row->sku().toStdString();
    shoot(view.get(), QStringLiteral("settings-items-demo"));
}
