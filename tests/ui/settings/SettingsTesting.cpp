#include "SettingsTesting.h"

#include "ui/common/Caption.h"
#include "ui/common/UiTesting.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

SettingsWindowTest::~SettingsWindowTest() {
    closeView();
}

void SettingsWindowTest::closeView() {
    // Closed first, as the settings window closes: the field the seller is in stores its
    // figure while the view is whole.
    if (view) view->close();
    view.reset();
    settings_test::settle();
}

SettingsView& SettingsWindowTest::open(SettingsServices services) {
    closeView();
    view = std::make_unique<SettingsView>(*store, std::move(services));
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    settings_test::settle();
    return *view;
}

namespace settings_test {

void settle() {
    uitest::settle();
}

QImage shoot(QWidget* widget, const QString& name) {
    // A change just made has its layout pass still to come.
    settle();
    return uitest::shoot(widget, name);
}

QString cardTitle(QWidget* card) {
    const auto* caption = card ? card->findChild<Caption*>() : nullptr;
    EXPECT_NE(caption, nullptr);
    return caption ? caption->text() : QString();
}

QStringList entries(QComboBox* picker) {
    picker->showPopup();
    QStringList texts;
    for (int i = 0; i < picker->count(); ++i)
        texts << picker->itemText(i);
    picker->hidePopup();
    return texts;
}

void pick(QComboBox* picker, const QString& text) {
    picker->showPopup();
    const int index = picker->findText(text);
    EXPECT_GE(index, 0) << text.toStdString();
    QAbstractItemView* list = picker->view();
    list->setCurrentIndex(list->model()->index(index, picker->modelColumn()));
    QTest::keyClick(list, Qt::Key_Return);
}

} // namespace settings_test
