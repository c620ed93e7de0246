// A refused entry in a number field of the settings window, left by every road a seller takes
// out of it: the figures stored on the way ("1", "10", "101" of "101 kg") never stay, and
// until the seller is back the rest of the application works with the value from before.
#include "SettingsTesting.h"
#include "app/Scenes.h"
#include "ui/settings/CmField.h"
#include "ui/settings/ItemDataPane.h"
#include "ui/settings/PackagingPane.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QTest>

using settings_test::part;
using settings_test::savedShown;
using settings_test::settle;

namespace {

enum class Way { tab, click, escape, ctrlW, windowClosed, windowDeactivated };

const char* name(Way way) {
    switch (way) {
    case Way::tab:
        return "Tab";
    case Way::click:
        return "a click elsewhere";
    case Way::escape:
        return "Escape";
    case Way::ctrlW:
        return "Strg+W";
    case Way::windowClosed:
        return "closed by the window manager";
    case Way::windowDeactivated:
        return "another window in front";
    }
    return "";
}

// The field, its kind, the text typed over its value and how the value stored is read.
struct Field {
    SettingsPane pane;
    const char* name;
    CmField::Kind kind;
    QString typed;
    std::function<std::optional<double>(const Store&)> stored;
};

Packaging box() {
    Packaging p;
    p.id = QStringLiteral("C6");
    p.name = QStringLiteral("C6-Umschlag");
    p.grams = 10;
    p.upToGrams = 150;
    p.lengthCm = 16.2;
    p.widthCm = 11.4;
    p.thicknessCm = 2;
    return p;
}

std::optional<double> packaging(const Store& s, std::optional<double> Packaging::*member) {
    return s.packagings().value(0).*member;
}

std::optional<double> item(const Store& s, std::optional<double> ItemData::*member) {
    return s.itemData().value(QStringLiteral("KERZE-1")).*member;
}

const QList<Field>& fields() {
    static const QList<Field> list{
        {SettingsPane::packaging, "grams", CmField::Kind::wholeGrams, QStringLiteral("101 kg"),
         [](const Store& s) { return std::optional<double>(s.packagings().value(0).grams); }},
        {SettingsPane::packaging, "upTo", CmField::Kind::wholeGrams, QStringLiteral("101 kg"),
         [](const Store& s) { return packaging(s, &Packaging::upToGrams); }},
        {SettingsPane::packaging, "upTo", CmField::Kind::wholeGrams, QStringLiteral("1.5"),
         [](const Store& s) { return packaging(s, &Packaging::upToGrams); }},
        {SettingsPane::packaging, "length", CmField::Kind::length, QStringLiteral("501"),
         [](const Store& s) { return packaging(s, &Packaging::lengthCm); }},
        {SettingsPane::packaging, "width", CmField::Kind::length, QStringLiteral("501"),
         [](const Store& s) { return packaging(s, &Packaging::widthCm); }},
        {SettingsPane::packaging, "thickness", CmField::Kind::length, QStringLiteral("501"),
         [](const Store& s) { return packaging(s, &Packaging::thicknessCm); }},
        {SettingsPane::items, "weight", CmField::Kind::grams, QStringLiteral("101 kg"),
         [](const Store& s) { return item(s, &ItemData::grams); }},
        {SettingsPane::items, "height", CmField::Kind::length, QStringLiteral("501"),
         [](const Store& s) { return item(s, &ItemData::heightCm); }},
    };
    return list;
}

// The hint a row of the pane shows; empty while none does.
QString shownHint(QWidget* pane) {
    for (QLabel* hint : pane->findChildren<QLabel*>(QStringLiteral("hint")))
        if (hint->isVisible()) return hint->text();
    return {};
}

} // namespace

class LeavingAFieldTest : public SettingsWindowTest {
protected:
    void SetUp() override {
        makeSignedIn();
        Order order;
        order.id = 1;
        order.number = QStringLiteral("1");
        OrderItem line;
        line.qty = 1;
        line.sku = QStringLiteral("KERZE-1");
        line.title = QStringLiteral("Kerze");
        order.items = {line};
        store->setOrders({order});
        setValues();
    }

    // The values from before, set again for each case so that one fault stays its own.
    void setValues() {
        store->setItemData(QStringLiteral("KERZE-1"), [](ItemData& d) {
            d.grams = 150;
            d.heightCm = 16.2;
        });
        store->setPackagings({box()});
    }
};

TEST_F(LeavingAFieldTest, ARefusedEntryLeavesTheValueFromBeforeStoredHoweverTheFieldIsLeft) {
    const Way ways[] = {Way::tab,   Way::click,        Way::escape,
                        Way::ctrlW, Way::windowClosed, Way::windowDeactivated};
    for (const Field& f : fields()) {
        // Half of the fields get the focus with their window, the others by a click.
        const bool withTheWindow = f.pane == SettingsPane::items || f.typed == u"501";
        for (const Way way : ways) {
            SCOPED_TRACE(std::string(f.name) + " \"" + f.typed.toStdString() + "\" left by " +
                         name(way));
            setValues();
            const std::optional<double> before = f.stored(*store);
            ASSERT_TRUE(before);
            SettingsWindow window;
            auto* content = new SettingsView(*store, SettingsServices{});
            window.setContent(content);
            content->choose(f.pane);
            QWidget* paneView = f.pane == SettingsPane::items
                                    ? static_cast<QWidget*>(content->findChild<ItemDataPane*>())
                                    : content->findChild<PackagingPane*>();
            ASSERT_NE(paneView, nullptr);
            bringForward(&window);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            settle();
            CmField* field = part<CmField>(paneView, QString::fromLatin1(f.name));
            if (withTheWindow) {
                // The field holds the window's focus while another window is in front; it
                // gets the focus when its window comes forward again.
                QWidget front;
                bringForward(&front);
                ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
                field->setFocus();
                bringForward(&window);
                ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
                settle();
            } else {
                QTest::mouseClick(field, Qt::LeftButton);
            }
            ASSERT_TRUE(field->hasFocus());
            field->selectAll();
            // Key by key: each figure on the way is stored before the next key.
            for (const QChar key : f.typed) {
                QTest::keyClicks(field, QString(key));
                settle();
            }
            ASSERT_NE(f.stored(*store), before) << "nothing was stored on the way";

            QWidget other;
            switch (way) {
            case Way::tab:
                QTest::keyClick(field, Qt::Key_Tab);
                break;
            case Way::click: {
                // Another field of the pane, which takes the focus by a click.
                const char* elsewhere = f.pane == SettingsPane::packaging ? "name"
                                        : f.kind == CmField::Kind::grams  ? "height"
                                                                          : "weight";
                QTest::mouseClick(part<QLineEdit>(paneView, QString::fromLatin1(elsewhere)),
                                  Qt::LeftButton);
                break;
            }
            case Way::escape:
                QTest::keyClick(field, Qt::Key_Escape);
                break;
            case Way::ctrlW:
                QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
                break;
            case Way::windowClosed: {
                QCloseEvent close;
                QApplication::sendEvent(window.windowHandle(), &close);
                break;
            }
            case Way::windowDeactivated:
                other.show();
                other.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
                break;
            }
            settle();
            EXPECT_EQ(f.stored(*store), before);
            switch (way) {
            case Way::tab:
            case Way::click:
                // Left for good: the value from before shows, with why the text was refused,
                // and nothing was saved.
                EXPECT_FALSE(field->hasFocus());
                EXPECT_EQ(field->text(), CmField::format(before, f.kind, QStringLiteral("cm")));
                EXPECT_EQ(shownHint(paneView), CmField::refusal(f.typed, f.kind, "cm"));
                EXPECT_FALSE(savedShown(*content));
                break;
            case Way::escape:
            case Way::ctrlW:
            case Way::windowClosed:
                EXPECT_FALSE(window.isVisible());
                break;
            case Way::windowDeactivated:
                // The seller comes back to the text.
                EXPECT_EQ(field->text(), f.typed);
                break;
            }
        }
    }
}
