#include "SettingsTesting.h"

#include "ui/main/MainWindowTesting.h"

#include <QTest>

SettingsWindowTest::~SettingsWindowTest() {
    view.reset();
    settings_test::settle();
}

SettingsView& SettingsWindowTest::open(SettingsServices services) {
    view = std::make_unique<SettingsView>(*store, std::move(services));
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    settings_test::settle();
    return *view;
}

namespace settings_test {

void settle() {
    mw::settle();
}

QImage shoot(QWidget* widget, const QString& name) {
    // A change just made has its layout pass still to come.
    settle();
    return mw::shoot(widget, name);
}

} // namespace settings_test
