#include "SettingsTesting.h"
#include "settings/SettingsKeys.h"
#include "ui/common/Picker.h"
#include "ui/settings/ConnectionPane.h"
#include "ui/settings/PackagingPane.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/settings/WatchedSettings.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <optional>

using settings_test::settle;
using settings_test::shoot;

namespace {

QList<PaneButton*> paneButtons(const SettingsView& view) {
    return view.findChildren<PaneButton*>();
}

// A new value of the key's kind that differs from what the store holds now.
QVariant otherValue(const Settings& settings, const WatchedSettings::Key& key) {
    switch (key.kind) {
    case WatchedSettings::Kind::flag:
        return !settings.flag(key.name);
    case WatchedSettings::Kind::data:
        return QByteArray("[]") == settings.data(key.name).value_or(QByteArray())
                   ? QByteArray(R"([{"id":"X","name":"Karton","grams":80}])")
                   : QByteArray("[]");
    case WatchedSettings::Kind::text:
        break;
    }
    return settings.text(key.name) + QStringLiteral("1");
}

void write(Settings& settings, const WatchedSettings::Key& key, const QVariant& value) {
    switch (key.kind) {
    case WatchedSettings::Kind::flag:
        settings.setFlag(key.name, value.toBool());
        return;
    case WatchedSettings::Kind::data:
        settings.setData(key.name, value.toByteArray());
        return;
    case WatchedSettings::Kind::text:
        settings.setText(key.name, value.toString());
        return;
    }
}

} // namespace

TEST_F(SettingsWindowTest, FrameShowsSixPanesAndStartsAtTheConnection) {
    make();
    SettingsView& v = open();
    EXPECT_EQ(v.size(), QSize(840, 700));
    QStringList titles;
    for (PaneButton* button : paneButtons(v))
        titles << button->text();
    EXPECT_EQ(titles, (QStringList{"Billbee", "Drucker", "Ablauf", "Verpackungen", "Artikeldaten",
                                   "Gelerntes"}));
    EXPECT_TRUE(paneButtons(v).first()->active());
    EXPECT_NE(v.findChild<ConnectionPane*>(), nullptr);
    EXPECT_FALSE(settings_test::savedShown(v));
    shoot(&v, QStringLiteral("settings-billbee"));
}

// Each watched key: a real change shows "Gespeichert", writing the value it already has does
// not. A fresh window for each key, since opening never shows the indicator.
TEST_F(SettingsWindowTest, EveryWatchedKeyShowsTheIndicatorOnARealChangeOnly) {
    make();
    for (const WatchedSettings::Key& key : WatchedSettings::keys()) {
        SCOPED_TRACE(key.name.toStdString());
        open();
        Settings& settings = *this->settings;
        if (settings.value(key.name).isValid()) {
            write(settings, key, WatchedSettings::stored(settings).value(key.name));
            settle();
            EXPECT_FALSE(settings_test::savedShown(*view));
        }
        write(settings, key, otherValue(settings, key));
        settle();
        EXPECT_TRUE(settings_test::savedShown(*view));
    }
}

TEST_F(SettingsWindowTest, ChangesThatAreNoWatchedSettingShowNothing) {
    // A flag read back from the file is the text "true"; writing it as a flag is no change.
    QFile file(dir.filePath(QStringLiteral("Stapelmaus.conf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nmarkShipped=true\npackDuplex=false\n");
    file.close();
    make();
    open();
    settings->setFlag(SettingsKeys::markShipped, true);
    settings->setFlag(SettingsKeys::packDuplex, false);
    // Keys outside the list, and data kept outside the settings.
    settings->setText(QStringLiteral("crashReportsSentUntil"), QStringLiteral("2026-01-01"));
    settings->setText(Store::deferredKey(), QStringLiteral("1,2"));
    // A key with a registered default keeps its value when removed.
    settings->remove(SettingsKeys::fitToPage);
    store->setItemData(QStringLiteral("SKU-1"), [](ItemData& d) { d.grams = 12; });
    settle();
    EXPECT_FALSE(settings_test::savedShown(*view));

    // Removing a stored key without a default is a change.
    settings->setText(SettingsKeys::lpExtra, QStringLiteral("-o landscape"));
    open();
    settings->remove(SettingsKeys::lpExtra);
    settle();
    EXPECT_TRUE(settings_test::savedShown(*view));
}

TEST_F(SettingsWindowTest, IndicatorStaysTwoSecondsAfterTheLastChangeThenFades) {
    make();
    SettingsView& v = open();
    settings->setText(SettingsKeys::pageSize, QStringLiteral("w288h144"));
    settle();
    ASSERT_TRUE(settings_test::savedShown(v));
    shoot(&v, QStringLiteral("settings-saved"));
    // The view's own clock for it, read instead of the real time, which a busy machine
    // stretches: the test sees when the badge is due to go, not how long a wait took.
    QTimer* hideTimer = nullptr;
    for (QTimer* timer : v.findChildren<QTimer*>())
        if (timer->isSingleShot() && timer->interval() == SettingsView::savedMilliseconds)
            hideTimer = timer;
    ASSERT_TRUE(hideTimer);
    EXPECT_EQ(SettingsView::savedMilliseconds, 2000);
    ASSERT_TRUE(hideTimer->isActive());
    // More than half of the two seconds gone, then a second change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hideTimer->remainingTime() < 1000; }, 60000));
    settings->setText(SettingsKeys::pageSize, QStringLiteral("w288h432"));
    // Two seconds again from the second change.
    EXPECT_GT(hideTimer->remainingTime(), 1000);
    EXPECT_TRUE(settings_test::savedShown(v));
    // Still there when its time is up (the view's own handler ran first), then faded.
    std::optional<bool> shownAtTheEnd;
    QObject::connect(hideTimer, &QTimer::timeout, &v,
                     [&] { shownAtTheEnd = settings_test::savedShown(v); });
    QTRY_VERIFY_WITH_TIMEOUT(!settings_test::savedShown(v), 60000);
    EXPECT_EQ(shownAtTheEnd, std::optional<bool>(true));
}

TEST_F(SettingsWindowTest, ChoosingAPaneRebuildsItAtTheTop) {
    make();
    SettingsView& v = open();
    named<QLineEdit>(&pane<ConnectionPane>(), "apiKeyField")->setText(QStringLiteral("getippt"));
    v.choose(SettingsPane::printer);
    settle();
    EXPECT_TRUE(paneButtons(v)[1]->active());
    EXPECT_FALSE(paneButtons(v)[0]->active());
    QScrollBar* bar = named<QScrollArea>(&v, "scrollArea")->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());

    // Back to the connection: a new pane, at the top, with the typed text gone.
    QTest::mouseClick(paneButtons(v)[0], Qt::LeftButton);
    settle();
    EXPECT_TRUE(paneButtons(v)[0]->active());
    EXPECT_EQ(named<QScrollArea>(&v, "scrollArea")->verticalScrollBar()->value(), 0);
    EXPECT_EQ(named<QLineEdit>(&pane<ConnectionPane>(), "apiKeyField")->text(), QString());

    // Choosing the pane shown keeps it as it is.
    QWidget* shown = &pane<ConnectionPane>();
    named<QLineEdit>(&pane<ConnectionPane>(), "apiKeyField")->setText(QStringLiteral("bleibt"));
    QTest::mouseClick(paneButtons(v)[0], Qt::LeftButton);
    EXPECT_EQ(&pane<ConnectionPane>(), shown);
    EXPECT_EQ(named<QLineEdit>(&pane<ConnectionPane>(), "apiKeyField")->text(),
              QStringLiteral("bleibt"));
}

TEST_F(SettingsWindowTest, CardsAndRowsShowFootersAndHintsOnlyWhenGiven) {
    SettingsCard bare(QStringLiteral("Karte"), QString());
    EXPECT_FALSE(hasNamed<QLabel>(&bare, "footer"));
    SettingsCard withFooter(QStringLiteral("Karte"), QStringLiteral("Fußzeile"));
    EXPECT_TRUE(hasNamed<QLabel>(&withFooter, "footer"));
    auto* control = new QLabel(QStringLiteral("x"));
    SettingRow row(QStringLiteral("Titel"), QString(), control);
    EXPECT_FALSE(hasNamed<QLabel>(&row, "hintLabel"));
    EXPECT_EQ(control->accessibleName(), QStringLiteral("Titel"));
}

namespace {

// Presses Tab until `wanted` holds for the widget with the focus; false after a whole round.
bool tabTo(QWidget* window, const std::function<bool(QWidget*)>& wanted) {
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window,
                        Qt::Key_Tab);
        settle();
        if (QWidget* focus = QApplication::focusWidget(); focus && wanted(focus)) return true;
    }
    return false;
}

// Whether the widget as drawn now shows the dark accent of the focus ring.
bool showsRing(QWidget* widget) {
    const QImage picture = widget->grab().toImage();
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (std::abs(c.red() - Brand::honeyInk.red()) < 12 &&
                std::abs(c.green() - Brand::honeyInk.green()) < 12 &&
                std::abs(c.blue() - Brand::honeyInk.blue()) < 12)
                return true;
        }
    return false;
}

} // namespace

TEST_F(SettingsWindowTest, EveryControlIsReachedWithTabAndWorkedFromTheKeyboard) {
    make();
    SettingsView& v = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    // Every sidebar entry takes the focus in turn.
    QSet<PaneButton*> reached;
    ASSERT_TRUE(tabTo(&v, [&](QWidget* focus) {
        if (auto* entry = qobject_cast<PaneButton*>(focus)) reached.insert(entry);
        return reached.size() == paneButtons(v).size();
    }));
    // Return opens the entry with the focus.
    ASSERT_TRUE(tabTo(&v, [](QWidget* focus) {
        auto* entry = qobject_cast<PaneButton*>(focus);
        return entry && entry->pane() == SettingsPane::packaging;
    }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    ASSERT_NE(v.findChild<PackagingPane*>(), nullptr);
    // The picker: reached, marked, and worked with the arrow keys.
    auto* unit = v.findChild<Picker*>(QStringLiteral("unit"));
    ASSERT_NE(unit, nullptr);
    EXPECT_FALSE(showsRing(unit));
    ASSERT_TRUE(tabTo(&v, [&](QWidget* focus) { return focus == unit; }));
    EXPECT_TRUE(showsRing(unit));
    shoot(&v, QStringLiteral("settings-keyboard-focus"));
    QTest::keyClick(unit, Qt::Key_Down);
    settle();
    EXPECT_EQ(settings->text(SettingsKeys::lengthUnit), QStringLiteral("mm"));
    // A button of the pane works with Space.
    auto* add = v.findChild<BrandButton*>(QStringLiteral("add"));
    ASSERT_TRUE(tabTo(&v, [&](QWidget* focus) { return focus == add; }));
    EXPECT_FALSE(showsRing(unit));
    QTest::keyClick(add, Qt::Key_Space);
    settle();
    EXPECT_EQ(store->packagings().size(), 1);
}
