// The settings window from the keyboard alone, with a day's real-sized data: every Tab stop of
// every pane is a control the seller sees, with its ring, and Return and Space at each stop
// keep the focus on a control of the pane and send nothing to the service but what the pane
// is for.
#include "SettingsTesting.h"
#include "settings/SettingsKeys.h"
#include "ui/common/TabWalk.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/theme/Switch.h"

#include <QApplication>
#include <QTest>

using settings_test::settle;
using tabwalk::describe;
using tabwalk::isControl;

namespace {

QList<Packaging> dozenPackagings() {
    QList<Packaging> list;
    for (int i = 1; i <= 12; ++i) {
        Packaging p;
        p.id = QStringLiteral("P%1").arg(i);
        p.name = QStringLiteral("Versandkarton Größe %1 mit Polsterfolie und Füllmaterial").arg(i);
        p.grams = 40 * i;
        if (i % 3) p.upToGrams = 500.0 * i;
        p.lengthCm = 16.2 + i;
        p.widthCm = 11.4;
        list << p;
    }
    return list;
}

} // namespace

class SettingsKeyboardTest : public SettingsWindowTest {
protected:
    void SetUp() override {
        make();
        WorkflowTestAccess::setCreds(*store, wf::goodCredentials());
        store->setPackagings(dozenPackagings());
        QMap<QString, QString> rules;
        for (int i = 1; i <= 4; ++i)
            rules.insert(QStringLiteral("1xSKU-%1").arg(i), QStringLiteral("1:11"));
        store->setRules(rules);
        for (int i = 1; i <= 5; ++i)
            store->setItemData(QStringLiteral("KERZE-%1").arg(i),
                               [i](ItemData& d) { d.grams = 100 * i; });
        // Switches in both states.
        settings->set(SettingsKeys::markShipped, false);
        settings->set(SettingsKeys::fitToPage, true);
        fake.answer("GET", "/shipment/shippingproviders", fake::Reply::empty(500));
        fake.answer("GET", "/orders", fake::Reply::empty(500));
        open();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }

    void show(SettingsPane pane) {
        view->choose(pane);
        settle();
    }

    QWidget* counterpart(const std::string& stop) const {
        for (QWidget* widget : view->findChildren<QWidget*>())
            if (isControl(widget) && widget->isVisible() && describe(widget) == stop) return widget;
        return nullptr;
    }
};

TEST_F(SettingsKeyboardTest, EveryStopOfEveryPaneIsAControlInViewWithItsRing) {
    for (const SettingsPane pane : SettingsPanes::all()) {
        SCOPED_TRACE(SettingsPanes::info(pane).sidebarTitle.toStdString());
        show(pane);
        const QList<QWidget*> stops = tabwalk::walk(view.get(), 250);
        // The six entries of the sidebar and the pane's own controls.
        EXPECT_EQ(std::count_if(stops.begin(), stops.end(),
                                [](QWidget* stop) { return qobject_cast<PaneButton*>(stop); }),
                  6);
        EXPECT_GT(stops.size(), 6);
        if (pane == SettingsPane::flow) {
            QList<bool> states;
            for (QWidget* stop : stops)
                if (auto* toggle = qobject_cast<Switch*>(stop)) states << toggle->isChecked();
            EXPECT_TRUE(states.contains(true) && states.contains(false));
        }
    }
}

TEST_F(SettingsKeyboardTest, ReturnAndSpaceAtEveryStopKeepTheFocusInThePane) {
    for (const SettingsPane pane : SettingsPanes::all()) {
        SCOPED_TRACE(SettingsPanes::info(pane).sidebarTitle.toStdString());
        show(pane);
        QList<std::string> stops;
        for (QWidget* stop : tabwalk::walk(view.get(), 250))
            if (!qobject_cast<PaneButton*>(stop)) stops << describe(stop);
        for (const std::string& stop : std::as_const(stops)) {
            // A test print goes to a real printer; its road is tested on its own.
            if (stop.find("Testdruck") != std::string::npos) continue;
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
                SCOPED_TRACE(stop + (key == Qt::Key_Return ? " Return" : " Space"));
                QWidget* control = counterpart(stop);
                if (!control) continue; // gone with the key before (a deleted packaging)
                control->setFocus(Qt::TabFocusReason);
                QTest::keyClick(control, key);
                settle();
                // A connection test started ends first.
                EXPECT_TRUE(test_support::spinUntil([&] {
                    const auto* spinner = view->findChild<QWidget*>(QStringLiteral("testSpinner"));
                    return !spinner || !spinner->isVisible();
                }));
                settle();
                if (QWidget* popup = QApplication::activePopupWidget()) {
                    QTest::keyClick(popup, Qt::Key_Escape);
                    settle();
                }
                QWidget* focus = QApplication::focusWidget();
                ASSERT_NE(focus, nullptr);
                EXPECT_TRUE(view->isAncestorOf(focus)) << describe(focus);
                EXPECT_TRUE(focus->isVisible()) << describe(focus);
                EXPECT_TRUE(isControl(focus)) << describe(focus);
                EXPECT_FALSE(qobject_cast<PaneButton*>(focus)) << describe(focus);
            }
        }
    }
    // Nothing reached the service but the connection test and the loads it starts.
    for (const fake::Request& request : fake.requests())
        EXPECT_TRUE(request.method == u"GET" &&
                    (request.path == u"/shipment/shippingproviders" || request.path == u"/orders"))
            << request.method.toStdString() << " " << request.path.toStdString();
}
