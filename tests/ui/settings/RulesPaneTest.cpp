#include "ui/settings/RulesPane.h"

#include "SettingsTesting.h"
#include "ui/settings/Picker.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/theme/BrandButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using settings_test::settle;
using settings_test::shoot;

namespace {

ShippingProduct product(const QString& id, const QString& name, const QString& provider) {
    ShippingProduct p;
    p.id = id;
    p.name = name;
    p.provider = provider;
    return p;
}

Packaging packaging(const QString& id, const QString& name) {
    Packaging p;
    p.id = id;
    p.name = name;
    return p;
}

} // namespace

class RulesPaneTest : public SettingsWindowTest {
protected:
    void SetUp() override { make(); }

    RulesPane& openRules() {
        open();
        view->choose(SettingsPane::rules);
        settle();
        return pane<RulesPane>();
    }

    // n combinations "1xSKU-<i>" with a learned product.
    void learn(int n) {
        QMap<QString, QString> rules;
        for (int i = 1; i <= n; ++i)
            rules.insert(QStringLiteral("1xSKU-%1").arg(i), QStringLiteral("1:11"));
        store->setRules(rules);
        settle();
    }

    QStringList keys(RulesPane& p) {
        QStringList shown;
        for (RuleRow* row : p.rows())
            shown << row->key();
        return shown;
    }

    void search(RulesPane& p, const QString& text) {
        p.searchField()->setFocus();
        p.searchField()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(p.searchField(), Qt::Key_Backspace);
        else
            QTest::keyClicks(p.searchField(), text);
        settle();
    }
};

TEST_F(RulesPaneTest, NothingLearnedShowsTheEmptyCardOnly) {
    RulesPane& p = openRules();
    EXPECT_TRUE(p.emptyCard()->isVisible());
    EXPECT_FALSE(p.listCard()->isVisible());
    EXPECT_FALSE(p.searchField()->isVisible());
    EXPECT_FALSE(p.undoBanner()->isVisible());
}

TEST_F(RulesPaneTest, CountsAndTheSearchFromSevenOn) {
    learn(1);
    RulesPane& p = openRules();
    EXPECT_EQ(p.listCard()->title(), QStringLiteral("1 KOMBINATION"));
    learn(6);
    EXPECT_FALSE(p.searchField()->isVisible());
    EXPECT_EQ(p.listCard()->title(), QStringLiteral("6 KOMBINATIONEN"));
    learn(7);
    EXPECT_TRUE(p.searchField()->isVisible());
    EXPECT_EQ(keys(p).first(), QStringLiteral("1xSKU-1"));
    EXPECT_EQ(keys(p).last(), QStringLiteral("1xSKU-7"));
}

TEST_F(RulesPaneTest, SearchFindsKeysAndLearnedNamesAndStaysWhileItHoldsAQuery) {
    learn(12);
    store->learnNames({{QStringLiteral("SKU-3"), QStringLiteral("Bienenwachstuch")}});
    RulesPane& p = openRules();
    EXPECT_EQ(keys(p)[1], QStringLiteral("1xSKU-2"));
    EXPECT_EQ(keys(p).last(), QStringLiteral("1xSKU-12"));
    search(p, QStringLiteral("WACHS"));
    EXPECT_EQ(keys(p), QStringList{QStringLiteral("1xSKU-3")});
    EXPECT_EQ(p.rows().first()->namesLabel()->text(), QStringLiteral("Bienenwachstuch"));
    search(p, QStringLiteral("sku-1"));
    EXPECT_EQ(keys(p), (QStringList{"1xSKU-1", "1xSKU-10", "1xSKU-11", "1xSKU-12"}));
    search(p, QStringLiteral("zzz"));
    EXPECT_TRUE(keys(p).isEmpty());
    EXPECT_TRUE(p.noMatch()->isVisible());
    EXPECT_EQ(p.noMatch()->text(), QStringLiteral("Keine Kombination mit „zzz“."));
    EXPECT_EQ(p.listCard()->title(), QStringLiteral("12 KOMBINATIONEN"));
    shoot(view.get(), QStringLiteral("settings-rules-no-match"));
    // Fewer than seven left: the field holding a query stays, so it can be cleared.
    learn(3);
    EXPECT_TRUE(p.searchField()->isVisible());
    search(p, QString());
    EXPECT_EQ(keys(p).size(), 3);
    EXPECT_FALSE(p.searchField()->isVisible());
}

TEST_F(RulesPaneTest, PickersOfferTheProductsByCarrierAndThePackagings) {
    WorkflowTestAccess::products(*store) = {
        product("2:5", "Paket 10kg", "DHL"), product("1:12", "Brief 10", "Deutsche Post"),
        product("1:11", "Brief 2", "Deutsche Post"), product("3:1", "Warensendung", "dpd")};
    store->setRules({{QStringLiteral("1xA"), QStringLiteral("9:99")},
                     {QStringLiteral("1xB"), QStringLiteral("1:11")}});
    store->setPackagings({packaging("C6", "C6"), packaging("K", "Karton")});
    store->setPackaging(QStringLiteral("K"), QStringLiteral("1xC"));
    RulesPane& p = openRules();
    ASSERT_EQ(keys(p), (QStringList{"1xA", "1xB", "1xC"}));
    RuleRow* a = p.rows()[0];
    EXPECT_EQ(a->productPicker()->texts(),
              (QStringList{"Automatisch", "DHL", "Paket 10kg", "Deutsche Post", "Brief 2",
                           "Brief 10", "dpd", "Warensendung", "9:99 (nicht in Billbee)"}));
    EXPECT_EQ(a->productPicker()->value(), QStringLiteral("9:99"));
    EXPECT_EQ(a->productPicker()->currentText(), QStringLiteral("9:99 (nicht in Billbee)"));
    RuleRow* c = p.rows()[2];
    EXPECT_EQ(c->productPicker()->currentText(), QStringLiteral("Automatisch"));
    EXPECT_EQ(c->packagingPicker()->currentText(), QStringLiteral("Karton"));
    EXPECT_EQ(c->packagingPicker()->texts(), (QStringList{"Automatisch", "C6", "Karton"}));
    shoot(view.get(), QStringLiteral("settings-rules"));

    // Choices go to the store at once; the row stays.
    p.rows()[1]->productPicker()->choose(QStringLiteral("2:5"));
    p.rows()[1]->packagingPicker()->choose(QStringLiteral("C6"));
    settle();
    EXPECT_EQ(store->rules().value("1xB"), QStringLiteral("2:5"));
    EXPECT_EQ(store->envelopes().value("1xB"), QStringLiteral("C6"));
    // "Automatisch" on a row without packaging removes it, without a banner.
    RuleRow* b = p.rows()[1];
    a->productPicker()->choose(QString());
    settle();
    EXPECT_EQ(keys(p), (QStringList{"1xB", "1xC"}));
    EXPECT_EQ(p.rows().first(), b);
    EXPECT_FALSE(p.undoBanner()->isVisible());

    // Without packagings: no packaging column, the packaging-only combination stays.
    store->setPackagings({});
    settle();
    EXPECT_FALSE(c->packagingPicker()->isVisible());
    EXPECT_EQ(keys(p), (QStringList{"1xB", "1xC"}));
}

TEST_F(RulesPaneTest, ForgetAndUndoRestoreExactlyWhatWasThere) {
    store->setRules({{QStringLiteral("1xA|2xB"), QStringLiteral("1:11")}});
    store->setPackaging(QStringLiteral("K"), QStringLiteral("1xC"));
    RulesPane& p = openRules();
    ASSERT_EQ(keys(p).size(), 2);
    QTest::mouseClick(p.rows()[0]->forgetButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(p.undoText()->text(), QStringLiteral("Vergessen: 1xA · 2xB"));
    QTest::mouseClick(p.rows()[0]->forgetButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(store->rules().isEmpty());
    EXPECT_TRUE(store->envelopes().isEmpty());
    EXPECT_TRUE(p.emptyCard()->isVisible());
    EXPECT_EQ(p.undoText()->text(), QStringLiteral("Vergessen: 1xC"));
    shoot(view.get(), QStringLiteral("settings-rules-forgotten"));
    QTest::mouseClick(p.undoButton(), Qt::LeftButton);
    settle();
    // Only the last one comes back, with exactly its values.
    EXPECT_TRUE(store->rules().isEmpty());
    EXPECT_EQ(store->envelopes(), (QMap<QString, QString>{{"1xC", "K"}}));
    EXPECT_FALSE(p.undoBanner()->isVisible());
    EXPECT_EQ(keys(p), QStringList{QStringLiteral("1xC")});
}
