/*
 * Tests the flow pane of the settings window: the switches for the order states to load and the
 * two switches for printing. The helpers turn the state switches into one line of text and click
 * them by position. The tests compare that text with the stored setting in both directions, and
 * watch the fake service to see which changes load the orders again. At least one state has to
 * stay on, so a single remaining one is locked.
 */
#include "ui/settings/FlowPane.h"

#include "SettingsTesting.h"
#include "settings/SettingsKeys.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/theme/Switch.h"

#include <QTest>

using settings_test::settle;
using settings_test::shoot;

namespace {

// The switches of states 1, 2, 3 and 13 as "on"/"off", with "-" for a disabled one.
QString switches(FlowPane& pane) {
    QStringList shown;
    for (ToggleRow* row : allNamed<ToggleRow>(&pane, "stateRow"))
        shown << QString(row->toggle()->isChecked() ? "on" : "off") +
                     (row->toggle()->isEnabled() ? "" : "-");
    return shown.join(u' ');
}

// The row is a position, not a state: 0 to 3 stand for the states 1, 2, 3 and 13. A click on a
// locked switch has no effect.
void flip(FlowPane& pane, int row) {
    QTest::mouseClick(allNamed<ToggleRow>(&pane, "stateRow")[row]->toggle(), Qt::LeftButton);
    settle();
}

} // namespace

TEST_F(SettingsWindowTest, StoredOrderStatesShowAsSwitches) {
    make();
    struct Case {
        std::optional<QString> stored;
        QString shown;
    };
    // Without a setting, state 3 is on. Parts that are not plain numbers are dropped: in "3, 13"
    // the blank spoils the 13, which leaves 3 alone and locked, while "3,,13" merely skips the
    // empty part. In "3,7" the 7 has no switch but still counts as a state, so 3 can be switched
    // off.
    const QList<Case> cases{
        {std::nullopt, "off off on- off"},
        {"13,3", "off off on on"},
        {"3, 13", "off off on- off"},
        {"3,,13", "off off on on"},
        {"3,7", "off off on off"},
        {"abc", "off off off off"},
        // -2 is no state: 1 is the only one left, so its switch stays.
        {"+1,-2,99999999999999999999", "on- off off off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(absent)").toStdString());
        if (c.stored)
            settings->setText(SettingsKeys::orderStates, *c.stored);
        else
            settings->remove(SettingsKeys::orderStates);
        // The window is opened anew for each case, so the switches come from the text just stored.
        open();
        view->choose(SettingsPane::flow);
        EXPECT_EQ(switches(pane<FlowPane>()), c.shown);
    }
}

TEST_F(SettingsWindowTest, FlippingAStateWritesTheSortedListAndReloads) {
    makeSignedIn();
    serve({wf::wireOrder(5)});
    open();
    view->choose(SettingsPane::flow);
    auto& p = pane<FlowPane>();
    shoot(view.get(), QStringLiteral("settings-flow"));

    // Nothing was stored yet, so the click adds 1 to the default 3.
    flip(p, 0);
    EXPECT_EQ(settings->text(SettingsKeys::orderStates), QStringLiteral("1,3"));
    ASSERT_TRUE(waitForLoads(1));
    EXPECT_TRUE(fake.requests().last().target.contains("orderStateId=1&orderStateId=3"))
        << fake.requests().last().target.toStdString();
    flip(p, 2);
    EXPECT_EQ(settings->text(SettingsKeys::orderStates), QStringLiteral("1"));
    EXPECT_EQ(switches(p), QStringLiteral("on- off off off"));
    ASSERT_TRUE(waitForLoads(2));

    // The last state cannot go: a click on the disabled switch changes nothing.
    const qsizetype requests = fake.requests().size();
    flip(p, 0);
    EXPECT_EQ(settings->text(SettingsKeys::orderStates), QStringLiteral("1"));
    // Gives an unwanted reload time to reach the fake service before the requests are counted.
    wf::spinFor(100);
    EXPECT_EQ(fake.requests().size(), requests);

    // A stored id the pane does not offer stays; junk goes with the next write.
    settings->setText(SettingsKeys::orderStates, QStringLiteral("13,x,7, 4"));
    // The write starts from the text stored now: "x" and " 4" are dropped, 7 and 13 stay and 2
    // joins them. The order is by number; sorted as text, 13 would come first.
    flip(p, 1);
    EXPECT_EQ(settings->text(SettingsKeys::orderStates), QStringLiteral("2,7,13"));
    settings->setText(SettingsKeys::orderStates, QStringLiteral("nichts"));
    // No state can be read from "nichts", so 13 counts as off and the click writes it alone.
    flip(p, 3);
    EXPECT_EQ(settings->text(SettingsKeys::orderStates), QStringLiteral("13"));
}

TEST_F(SettingsWindowTest, PrintingSwitchesWriteTheirFlagsWithoutReloading) {
    makeSignedIn();
    serve({});
    open();
    view->choose(SettingsPane::flow);
    auto& p = pane<FlowPane>();
    EXPECT_TRUE(named<ToggleRow>(&p, "labelCodeRow")->toggle()->isChecked());
    EXPECT_TRUE(named<ToggleRow>(&p, "markShippedRow")->toggle()->isChecked());
    QTest::mouseClick(named<ToggleRow>(&p, "labelCodeRow")->toggle(), Qt::LeftButton);
    QTest::mouseClick(named<ToggleRow>(&p, "markShippedRow")->toggle(), Qt::LeftButton);
    // The fallback passed is true, so false can only come from a value that was written.
    EXPECT_FALSE(settings->flag(SettingsKeys::labelCode, true));
    EXPECT_FALSE(settings->flag(SettingsKeys::markShipped, true));
    EXPECT_FALSE(named<ToggleRow>(&p, "labelCodeRow")->toggle()->isChecked());
    EXPECT_TRUE(settings_test::savedShown(*view));
    // Even signed in, these switches must send nothing; the wait gives a stray request time to
    // show up.
    wf::spinFor(100);
    EXPECT_TRUE(fake.requests().isEmpty());
}
