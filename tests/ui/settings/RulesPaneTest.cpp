/*
 * Checks the settings pane that lists the learned combinations with their shipping product and
 * packaging. The tests put rules, names, products and packagings into the store, before the pane
 * opens or while it is open, and settle() lets the pane catch up before its rows are read. In the
 * other direction they pick entries, search, forget and undo, then compare the store with what the
 * rows show. A row is found by its combination key, which is also its object name.
 */
#include "ui/settings/RulesPane.h"

#include "SettingsTesting.h"
#include "ui/common/Picker.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/theme/BrandButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

using settings_test::entries;
using settings_test::part;
using settings_test::pick;
using settings_test::settle;
using settings_test::shoot;

namespace {

// Sets only the fields the pickers need. A rule refers to a product by this id: the rule value
// "1:11" means the product whose id is "1:11".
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

// The store and the window belong to the base fixture. The helpers look rows and parts up again at
// each call, because a change in the store can add or remove rows.
class RulesPaneTest : public SettingsWindowTest {
protected:
    void SetUp() override { make(); }

    // Settles before returning, so whatever the store held beforehand is already shown as rows.
    RulesPane& openRules() {
        open();
        view->choose(SettingsPane::rules);
        settle();
        return pane<RulesPane>();
    }

    // n combinations "1xSKU-<i>" with a learned product.
    void learn(int n) {
        // setRules() replaces the whole set, so learn(12) followed by learn(3) leaves three
        // combinations. The QMap sorts its keys as text, with "1xSKU-10" before "1xSKU-2"; the
        // order the tests expect is the pane's own.
        QMap<QString, QString> rules;
        for (int i = 1; i <= n; ++i)
            rules.insert(QStringLiteral("1xSKU-%1").arg(i), QStringLiteral("1:11"));
        store->setRules(rules);
        settle();
    }

    // Holds only the rows that are shown, in their order on the page; rows hidden by a search are
    // left out.
    static QStringList keys(RulesPane& p) { return settings_test::shownKeys<RuleRow>(&p); }
    // findChild() gives null for a key without a row, so pass only keys that are known to be
    // listed.
    static RuleRow* row(RulesPane& p, const QString& key) { return p.findChild<RuleRow*>(key); }
    static Picker* picker(RulesPane& p, const QString& key, const QString& which) {
        return part<Picker>(row(p, key), which);
    }
    template <class Part> static Part* find(RulesPane& p, const QString& name) {
        return p.findChild<Part*>(name);
    }
    static QLineEdit* searchField(RulesPane& p) { return find<QLineEdit>(p, "search"); }
    static QWidget* banner(RulesPane& p) { return find<QWidget>(p, "undoBanner"); }
    static SettingsCard* card(RulesPane& p, const QString& name) {
        return find<SettingsCard>(p, name);
    }
    // Takes the row out of the list, so do not go on using a pointer to it afterwards.
    static void forget(RulesPane& p, const QString& key) {
        QTest::mouseClick(part<BrandButton>(row(p, key), "forget"), Qt::LeftButton);
        settle();
    }

    void search(RulesPane& p, const QString& text) {
        // Replaces the current query instead of adding to it: the old text is selected, and the
        // first key typed overwrites it. Typing an empty text would send no key at all, so
        // Backspace deletes the selection in that case.
        QLineEdit* field = searchField(p);
        field->setFocus();
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
        settle();
    }
};

TEST_F(RulesPaneTest, NothingLearnedShowsTheEmptyCardOnly) {
    RulesPane& p = openRules();
    EXPECT_TRUE(card(p, "emptyCard")->isVisible());
    EXPECT_FALSE(card(p, "listCard")->isVisible());
    EXPECT_FALSE(searchField(p)->isVisible());
    EXPECT_FALSE(banner(p)->isVisible());
}

// The pane is open while the number of combinations changes from 1 to 6 to 7, so this also shows
// that it follows the store without being opened again.
TEST_F(RulesPaneTest, CountsAndTheSearchFromSevenOn) {
    learn(1);
    RulesPane& p = openRules();
    EXPECT_EQ(settings_test::cardTitle(card(p, "listCard")), QStringLiteral("1 KOMBINATION"));
    learn(6);
    // Six combinations are still listed without a search field; the seventh brings it.
    EXPECT_FALSE(searchField(p)->isVisible());
    EXPECT_EQ(settings_test::cardTitle(card(p, "listCard")), QStringLiteral("6 KOMBINATIONEN"));
    learn(7);
    EXPECT_TRUE(searchField(p)->isVisible());
    EXPECT_EQ(keys(p).first(), QStringLiteral("1xSKU-1"));
    EXPECT_EQ(keys(p).last(), QStringLiteral("1xSKU-7"));
}

TEST_F(RulesPaneTest, SearchFindsKeysAndLearnedNamesAndStaysWhileItHoldsAQuery) {
    learn(12);
    store->learnNames({{QStringLiteral("SKU-3"), QStringLiteral("Bienenwachstuch")}});
    RulesPane& p = openRules();
    // Numbers within a key are ordered by value. In plain text order "1xSKU-10" would be second
    // and "1xSKU-9" last.
    EXPECT_EQ(keys(p)[1], QStringLiteral("1xSKU-2"));
    EXPECT_EQ(keys(p).last(), QStringLiteral("1xSKU-12"));
    // Matches inside "Bienenwachstuch" without regard to case. The name was learned for the
    // article SKU-3, and the search finds the combination that contains it.
    search(p, QStringLiteral("WACHS"));
    EXPECT_EQ(keys(p), QStringList{QStringLiteral("1xSKU-3")});
    EXPECT_EQ(part<QLabel>(row(p, "1xSKU-3"), "names")->text(), QStringLiteral("Bienenwachstuch"));
    // The query may match any part of the key, so "sku-1" also finds 10, 11 and 12.
    search(p, QStringLiteral("sku-1"));
    EXPECT_EQ(keys(p), (QStringList{"1xSKU-1", "1xSKU-10", "1xSKU-11", "1xSKU-12"}));
    search(p, QStringLiteral("zzz"));
    EXPECT_TRUE(keys(p).isEmpty());
    EXPECT_TRUE(find<QLabel>(p, "noMatch")->isVisible());
    EXPECT_EQ(find<QLabel>(p, "noMatch")->text(), QStringLiteral("Keine Kombination mit „zzz“."));
    // The title counts the learned combinations and not the matches: it stays at 12 while no row
    // is shown.
    EXPECT_EQ(settings_test::cardTitle(card(p, "listCard")), QStringLiteral("12 KOMBINATIONEN"));
    shoot(view.get(), QStringLiteral("settings-rules-no-match"));
    // Emptying the search brings every combination back, in its order.
    search(p, QString());
    EXPECT_EQ(keys(p).size(), 12);
    EXPECT_EQ(keys(p)[2], QStringLiteral("1xSKU-3"));
    EXPECT_FALSE(find<QLabel>(p, "noMatch")->isVisible());
    search(p, QStringLiteral("zzz"));
    // Fewer than seven left: the field holding a query stays, so it can be cleared.
    learn(3);
    EXPECT_TRUE(searchField(p)->isVisible());
    // With the query gone, the usual limit applies again, and three combinations are too few for
    // the field.
    search(p, QString());
    EXPECT_EQ(keys(p).size(), 3);
    EXPECT_FALSE(searchField(p)->isVisible());
}

// Many rows coming back at once (the list is hidden meanwhile) come back whole and in order.
TEST_F(RulesPaneTest, EmptyingASearchBringsManyRowsBackInOrder) {
    learn(40);
    RulesPane& p = openRules();
    search(p, QStringLiteral("zzz"));
    EXPECT_TRUE(keys(p).isEmpty());
    search(p, QString());
    const QStringList back = keys(p);
    // Stops before back[1] is read if rows are missing.
    ASSERT_EQ(back.size(), 40);
    EXPECT_EQ(back[1], QStringLiteral("1xSKU-2"));
    EXPECT_EQ(back.last(), QStringLiteral("1xSKU-40"));
    // Hiding the list and showing it again must not take the focus from the field, or the user
    // could not go on typing.
    EXPECT_TRUE(searchField(p)->hasFocus());
}

// A row keeps its height per width only until its texts change: a learned name that wraps
// makes the row grow, and the name and the key under it show whole.
TEST_F(RulesPaneTest, ARowGrowsWithAWrappedName) {
    store->setRules({{QStringLiteral("1xA"), QStringLiteral("1:11")}});
    RulesPane& p = openRules();
    RuleRow* a = row(p, "1xA");
    auto* names = part<QLabel>(a, "names");
    // The height with no learned name, as the measure for the growth below.
    const int before = a->height();
    store->learnNames({{QStringLiteral("A"),
                        QStringLiteral("Lesezeichen aus Leder, handgenäht und personalisiert")}});
    settle();
    auto* key = part<QLabel>(a, "key");
    // The new height may need several rounds of the event loop to reach the row, so it is polled
    // instead of being read once after settle().
    EXPECT_TRUE(QTest::qWaitFor([&] { return a->height() > before; }, 60000)) << a->height();
    // The label has to be as high as its wrapped text needs at this width, unless its own maximum
    // height is smaller.
    EXPECT_GE(names->height(),
              std::min(names->heightForWidth(names->width()), names->maximumHeight()));
    // Converts the lower edge of the key label into the row's coordinates; if it were larger than
    // the row's height, the key would be cut off.
    EXPECT_LE(key->mapTo(a, QPoint(0, key->height())).y(), a->height());
    shoot(view.get(), QStringLiteral("settings-rules-wrapped"));
}

TEST_F(RulesPaneTest, PickersOfferTheProductsByCarrierAndThePackagings) {
    // "Brief 10" is given before "Brief 2" and is expected after it, so the picker does its own
    // sorting within a carrier. Plain text order would also put "Brief 10" first.
    WorkflowTestAccess::products(*store) = {
        product("2:5", "Paket 10kg", "DHL"), product("1:12", "Brief 10", "Deutsche Post"),
        product("1:11", "Brief 2", "Deutsche Post"), product("3:1", "Warensendung", "dpd")};
    store->setRules({{QStringLiteral("1xA"), QStringLiteral("9:99")},
                     {QStringLiteral("1xB"), QStringLiteral("1:11")}});
    store->setPackagings({packaging("C6", "C6"), packaging("K", "Karton")});
    // "1xC" gets a packaging but no rule. It still has a row, since the list takes its
    // combinations from the rules and the packagings together.
    store->setPackaging(QStringLiteral("K"), QStringLiteral("1xC"));
    RulesPane& p = openRules();
    ASSERT_EQ(keys(p), (QStringList{"1xA", "1xB", "1xC"}));
    Picker* aProduct = picker(p, "1xA", "product");
    // The carrier names are entries of their own, each above its products. The stored id "9:99"
    // matches no product, so it is added at the end and stays chosen.
    EXPECT_EQ(entries(aProduct),
              (QStringList{"Automatisch", "DHL", "Paket 10kg", "Deutsche Post", "Brief 2",
                           "Brief 10", "dpd", "Warensendung", "9:99 (nicht in Billbee)"}));
    EXPECT_EQ(aProduct->currentData().toString(), QStringLiteral("9:99"));
    EXPECT_EQ(aProduct->currentText(), QStringLiteral("9:99 (nicht in Billbee)"));
    Picker* cPackaging = picker(p, "1xC", "packaging");
    EXPECT_EQ(picker(p, "1xC", "product")->currentText(), QStringLiteral("Automatisch"));
    EXPECT_EQ(cPackaging->currentText(), QStringLiteral("Karton"));
    EXPECT_EQ(entries(cPackaging), (QStringList{"Automatisch", "C6", "Karton"}));
    // The narrow packaging picker shows "Automatisch" whole.
    QStyleOptionComboBox box;
    // The style is asked for the part of the combo box that holds the text, without frame and
    // arrow; the word has to fit into that width and not just into the widget.
    box.initFrom(cPackaging);
    const QRect text = cPackaging->style()->subControlRect(
        QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, cPackaging);
    EXPECT_GE(text.width(), cPackaging->fontMetrics().horizontalAdvance("Automatisch"));
    shoot(view.get(), QStringLiteral("settings-rules"));

    // Choices go to the store at once; the row stays.
    RuleRow* b = row(p, "1xB");
    pick(picker(p, "1xB", "product"), QStringLiteral("Paket 10kg"));
    pick(picker(p, "1xB", "packaging"), QStringLiteral("C6"));
    settle();
    // The store holds ids: picking "Paket 10kg" writes "2:5".
    EXPECT_EQ(store->rules().value("1xB"), QStringLiteral("2:5"));
    EXPECT_EQ(store->envelopes().value("1xB"), QStringLiteral("C6"));
    // "Automatisch" on a row without packaging removes it, without a banner.
    pick(aProduct, QStringLiteral("Automatisch"));
    settle();
    EXPECT_EQ(keys(p), (QStringList{"1xB", "1xC"}));
    EXPECT_EQ(settings_test::shownRows<RuleRow>(&p).first(), b);
    EXPECT_FALSE(banner(p)->isVisible());

    // Without packagings: no packaging column, the packaging-only combination stays.
    store->setPackagings({});
    settle();
    // The column goes, but "1xC" keeps its stored packaging and with it its row, so cPackaging
    // still points to a living widget.
    EXPECT_FALSE(cPackaging->isVisible());
    EXPECT_EQ(keys(p), (QStringList{"1xB", "1xC"}));
}

TEST_F(RulesPaneTest, ForgetAndUndoRestoreExactlyWhatWasThere) {
    // The bar separates the articles in the key; the banner shows it as " · ".
    store->setRules({{QStringLiteral("1xA|2xB"), QStringLiteral("1:11")}});
    store->setPackaging(QStringLiteral("K"), QStringLiteral("1xC"));
    RulesPane& p = openRules();
    ASSERT_EQ(keys(p), (QStringList{"1xA|2xB", "1xC"}));
    forget(p, "1xA|2xB");
    EXPECT_EQ(find<QLabel>(p, "undoText")->text(), QStringLiteral("Vergessen: 1xA · 2xB"));
    // The second forgetting takes over the banner. There is one undo step, so from here on
    // "1xA|2xB" can no longer be brought back.
    forget(p, "1xC");
    EXPECT_TRUE(store->rules().isEmpty());
    EXPECT_TRUE(store->envelopes().isEmpty());
    // The list is empty now, yet the banner stays usable beside the empty card.
    EXPECT_TRUE(card(p, "emptyCard")->isVisible());
    EXPECT_EQ(find<QLabel>(p, "undoText")->text(), QStringLiteral("Vergessen: 1xC"));
    shoot(view.get(), QStringLiteral("settings-rules-forgotten"));
    QTest::mouseClick(find<QPushButton>(p, "undo"), Qt::LeftButton);
    settle();
    // Only the last one comes back, with exactly its values.
    EXPECT_TRUE(store->rules().isEmpty());
    EXPECT_EQ(store->envelopes(), (QMap<QString, QString>{{"1xC", "K"}}));
    // Undoing uses up the step, so the banner goes and the same combination cannot be restored
    // twice.
    EXPECT_FALSE(banner(p)->isVisible());
    EXPECT_EQ(keys(p), QStringList{QStringLiteral("1xC")});
}
