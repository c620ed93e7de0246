// A figure typed into a number field of the settings window, left by every way a seller takes
// out of it, the application's quit and the session's end included: a refused text leaves the
// value from before stored, a figure that reads is stored, and the next start reads the same.
// Nothing typed on the way ("1", "10", "101" of "101 kg") is ever stored.
#include "SettingsTesting.h"
#include "app/StapelmausApp.h"
#include "settings/SettingsKeys.h"
#include "ui/settings/CmField.h"
#include "ui/settings/ItemDataPane.h"
#include "ui/settings/PackagingPane.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QTest>
#include <charconv>
#include <cmath>

using settings_test::part;
using settings_test::savedShown;
using settings_test::settle;

namespace {

enum class Way { tab, click, escape, ctrlW, windowClosed, windowDeactivated, quit, sessionEnd };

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
    case Way::quit:
        return "Strg+Q";
    case Way::sessionEnd:
        return "the session's end";
    }
    return "";
}

constexpr Way ways[] = {Way::tab,   Way::click,        Way::escape,
                        Way::ctrlW, Way::windowClosed, Way::windowDeactivated,
                        Way::quit,  Way::sessionEnd};

using Read = std::function<std::optional<double>(Store&)>;

// The field, its kind, the texts typed over its value (one refused, one that reads) and how
// the value is read from the store, and from the files at a new start.
struct Field {
    SettingsPane pane;
    const char* name;
    CmField::Kind kind;
    QString refused;
    QString valid;
    Read stored;
    Read onDisk;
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

Read packaging(std::optional<double> Packaging::*member) {
    return [member](Store& s) { return s.packagings().value(0).*member; };
}

std::pair<Read, Read> item(std::optional<double> ItemData::*member) {
    return {
        [member](Store& s) { return s.itemData().value(QStringLiteral("KERZE-1")).*member; },
        [member](Store& s) { return s.readItemData().value(QStringLiteral("KERZE-1")).*member; }};
}

const QList<Field>& fields() {
    const Read ownWeight = [](Store& s) {
        return std::optional<double>(s.packagings().value(0).grams);
    };
    const auto [itemGrams, itemGramsOnDisk] = item(&ItemData::grams);
    const auto [itemHeight, itemHeightOnDisk] = item(&ItemData::heightCm);
    const auto pane = SettingsPane::packaging;
    static const QList<Field> list{
        {pane, "grams", CmField::Kind::wholeGrams, "101 kg", "12,5", ownWeight, ownWeight},
        {pane, "upTo", CmField::Kind::wholeGrams, "101 kg", "1.500",
         packaging(&Packaging::upToGrams), packaging(&Packaging::upToGrams)},
        {pane, "upTo", CmField::Kind::wholeGrams, "1.5", "0", packaging(&Packaging::upToGrams),
         packaging(&Packaging::upToGrams)},
        {pane, "length", CmField::Kind::length, "501", "20,5", packaging(&Packaging::lengthCm),
         packaging(&Packaging::lengthCm)},
        {pane, "width", CmField::Kind::length, "1e-300", "12", packaging(&Packaging::widthCm),
         packaging(&Packaging::widthCm)},
        {pane, "thickness", CmField::Kind::length, "501", "0,01",
         packaging(&Packaging::thicknessCm), packaging(&Packaging::thicknessCm)},
        {SettingsPane::items, "weight", CmField::Kind::grams, "101 kg", "0,01", itemGrams,
         itemGramsOnDisk},
        {SettingsPane::items, "height", CmField::Kind::length, "501", "500", itemHeight,
         itemHeightOnDisk},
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
    void SetUp() override { startAgain(); }

    void TearDown() override {
        app.reset();
        QApplication::setQuitOnLastWindowClosed(true);
    }

    // A new start over the files of the one before, with the values from before when asked.
    void startAgain(bool setValues = false) {
        written();
        if (settings) settings->sync();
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
        if (!setValues) {
            // What a start reads of the article data.
            const QMap<QString, ItemData> data = store->readItemData();
            for (auto it = data.cbegin(); it != data.cend(); ++it)
                store->setItemData(it.key(), [&](ItemData& d) { d = it.value(); });
            return;
        }
        store->setItemData(QStringLiteral("KERZE-1"), [](ItemData& d) {
            d.grams = 150;
            d.heightCm = 16.2;
        });
        store->setPackagings({box()});
    }

    // The application with its two windows and commands, the settings window's content over
    // the store of the moment; its quit and the session's end note what the store holds when
    // they come to save.
    void launch() {
        StapelmausApp::Parts parts;
        parts.settingsContent = [this](std::function<void(QWidget*)>) -> QWidget* {
            return new SettingsView(*store, SettingsServices{});
        };
        parts.quitRequested = [this](QWidget*) { atSave = (*current)(*store); };
        parts.sessionEnding = [this] {
            atSave = (*current)(*store);
            store->saveAtSessionEnd();
        };
        app = std::make_unique<StapelmausApp>(parts);
        app->delegate().updates().setFeedUrl(QUrl(QStringLiteral("http://127.0.0.1:9/feed.xml")));
        app->delegate().updates().setPresenter([](const Updates::Result&, bool) {});
        app->launch();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->mainWindow()));
    }

    std::unique_ptr<StapelmausApp> app;
    const Read* current = nullptr;
    std::optional<std::optional<double>> atSave;
};

TEST_F(LeavingAFieldTest,
       EveryWayOutStoresAFigureThatReadsAndLeavesTheValueFromBeforeForARefusedOne) {
    launch();
    SettingsWindow* window = app->settingsWindow();
    for (const Field& f : fields()) {
        for (const bool refused : {true, false}) {
            const QString typed = refused ? f.refused : f.valid;
            // Half of the fields get the focus with their window, the others by a click.
            const bool withTheWindow = f.pane == SettingsPane::items || typed == u"501";
            for (const Way way : ways) {
                SCOPED_TRACE(std::string(f.name) + " \"" + typed.toStdString() + "\" left by " +
                             name(way));
                startAgain(true);
                current = &f.stored;
                atSave.reset();
                const std::optional<double> before = f.stored(*store);
                ASSERT_TRUE(before);
                const std::optional<double> expected =
                    refused ? before : CmField::parse(typed, f.kind, QStringLiteral("cm"));
                ASSERT_TRUE(expected);
                if (!refused) {
                    ASSERT_NE(expected, before);
                }

                app->commands().settings->trigger();
                ASSERT_TRUE(QTest::qWaitForWindowActive(window));
                auto* content = window->findChild<SettingsView*>();
                ASSERT_NE(content, nullptr);
                content->choose(f.pane);
                settle();
                QWidget* paneView = f.pane == SettingsPane::items
                                        ? static_cast<QWidget*>(content->findChild<ItemDataPane*>())
                                        : content->findChild<PackagingPane*>();
                ASSERT_NE(paneView, nullptr);
                CmField* field = part<CmField>(paneView, QString::fromLatin1(f.name));
                if (withTheWindow) {
                    // The field holds the window's focus while another window is in front; it
                    // gets the focus when its window comes forward again.
                    QWidget front;
                    bringForward(&front);
                    ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
                    field->setFocus();
                    bringForward(window);
                    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
                    settle();
                } else {
                    QTest::mouseClick(field, Qt::LeftButton);
                }
                ASSERT_TRUE(field->hasFocus());
                field->selectAll();
                // Key by key, as the seller types.
                for (const QChar key : typed) {
                    QTest::keyClicks(field, QString(key));
                    settle();
                }
                EXPECT_EQ(f.stored(*store), before) << "stored on the way";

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
                    QApplication::sendEvent(window->windowHandle(), &close);
                    break;
                }
                case Way::windowDeactivated:
                    other.show();
                    other.activateWindow();
                    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
                    break;
                case Way::quit:
                    QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
                    break;
                case Way::sessionEnd:
                    app->sessionEnds();
                    break;
                }
                settle();
                EXPECT_EQ(f.stored(*store), expected);
                switch (way) {
                case Way::tab:
                case Way::click:
                    // Left for good: the stored value shows, with why a text was refused.
                    EXPECT_FALSE(field->hasFocus());
                    EXPECT_EQ(field->text(), CmField::format(expected, f.kind, "cm"));
                    EXPECT_EQ(shownHint(paneView),
                              refused ? CmField::refusal(typed, f.kind, "cm") : QString());
                    if (refused) {
                        EXPECT_FALSE(savedShown(*content));
                    }
                    break;
                case Way::escape:
                case Way::ctrlW:
                case Way::windowClosed:
                    EXPECT_FALSE(window->isVisible());
                    break;
                case Way::windowDeactivated:
                    // The seller comes back to the text.
                    EXPECT_EQ(field->text(), typed);
                    break;
                case Way::quit:
                case Way::sessionEnd:
                    // What the application saves before it ends.
                    ASSERT_TRUE(atSave.has_value());
                    EXPECT_EQ(*atSave, expected);
                    EXPECT_FALSE(field->hasFocus());
                    break;
                }

                // The window goes with its content, then the application starts anew.
                window->close();
                window->setContent(new QWidget);
                settle();
                EXPECT_EQ(f.stored(*store), expected);
                startAgain();
                EXPECT_EQ(f.onDisk(*store), expected) << "at the next start";
            }
        }
    }
}

namespace {

// A figure as the seller types it: every digit the double needs, no exponent, with a decimal
// comma.
QString typedForm(double value) {
    char digits[400];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    return QString::fromLatin1(digits, end.ptr - digits).replace(u'.', u',');
}

// A field of the settings, the edges of its rule as typed in `unit`, the first figures beyond
// them, and how the value is read from the store and from the files at a new start.
struct Edges {
    SettingsPane pane;
    const char* name;
    CmField::Kind kind;
    Read stored;
    Read onDisk;
    // The figures as typed: the smallest and the largest the rule takes, the first beyond.
    QString least, most, belowLeast, aboveMost;
    // What they store.
    double leastValue, mostValue;
};

QList<Edges> edges(const QString& unit) {
    const double factor = unit == u"mm" ? 10 : 1;
    const auto lengthEdges = [&](const char* name, Read stored, Read onDisk, SettingsPane pane) {
        return Edges{pane,
                     name,
                     CmField::Kind::length,
                     stored,
                     onDisk,
                     typedForm(Packaging::minCm * factor),
                     typedForm(Packaging::maxCm * factor),
                     typedForm(std::nextafter(Packaging::minCm * factor, 0.0)),
                     typedForm(std::nextafter(Packaging::maxCm * factor, 1e9)),
                     Packaging::minCm,
                     Packaging::maxCm};
    };
    // A packaging's weight is whole grams: from 0 to the largest, then one gram beyond.
    const auto wholeEdges = [&](const char* name, Read read) {
        return Edges{SettingsPane::packaging,
                     name,
                     CmField::Kind::wholeGrams,
                     read,
                     read,
                     QStringLiteral("0"),
                     typedForm(Packaging::maxGrams),
                     QStringLiteral("-1"),
                     typedForm(Packaging::maxGrams + 1),
                     0,
                     Packaging::maxGrams};
    };
    const Read ownWeight = [](Store& s) {
        return std::optional<double>(s.packagings().value(0).grams);
    };
    const auto [itemGrams, itemGramsOnDisk] = item(&ItemData::grams);
    const auto [itemHeight, itemHeightOnDisk] = item(&ItemData::heightCm);
    const auto pane = SettingsPane::packaging;
    return {
        wholeEdges("grams", ownWeight),
        wholeEdges("upTo", packaging(&Packaging::upToGrams)),
        lengthEdges("length", packaging(&Packaging::lengthCm), packaging(&Packaging::lengthCm),
                    pane),
        lengthEdges("width", packaging(&Packaging::widthCm), packaging(&Packaging::widthCm), pane),
        lengthEdges("thickness", packaging(&Packaging::thicknessCm),
                    packaging(&Packaging::thicknessCm), pane),
        Edges{SettingsPane::items, "weight", CmField::Kind::grams, itemGrams, itemGramsOnDisk,
              typedForm(Packaging::minGrams), typedForm(Packaging::maxGrams),
              typedForm(std::nextafter(Packaging::minGrams, 0.0)),
              typedForm(std::nextafter(Packaging::maxGrams, 1e9)), Packaging::minGrams,
              Packaging::maxGrams},
        lengthEdges("height", itemHeight, itemHeightOnDisk, SettingsPane::items),
    };
}

} // namespace

// The smallest and the largest figure of each field's rule, typed in each length unit, are
// stored as typed and read unchanged by the next start; the first figure beyond each is
// refused where it is typed, with the rule's words.
TEST_F(LeavingAFieldTest, TheEdgesOfEachRuleRoundTripAndTheFirstFigureBeyondIsRefused) {
    for (const QString& unit : {QStringLiteral("cm"), QStringLiteral("mm")}) {
        for (const bool largest : {false, true}) {
            SCOPED_TRACE(unit.toStdString() + (largest ? " largest" : " smallest"));
            startAgain(true);
            settings->setText(SettingsKeys::lengthUnit, unit);
            open();
            ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
            const auto enter = [&](const Edges& e, const QString& text) {
                view->choose(e.pane);
                settle();
                CmField* field = part<CmField>(view.get(), QString::fromLatin1(e.name));
                field->setFocus(Qt::TabFocusReason);
                field->selectAll();
                QTest::keyClicks(field, text);
                QTest::keyClick(field, Qt::Key_Tab);
                settle();
                return field;
            };
            for (const Edges& e : edges(unit)) {
                SCOPED_TRACE(e.name);
                enter(e, largest ? e.most : e.least);
                EXPECT_EQ(e.stored(*store), largest ? e.mostValue : e.leastValue);
            }
            closeView();
            startAgain();
            settings->setText(SettingsKeys::lengthUnit, unit);
            open();
            ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
            for (const Edges& e : edges(unit)) {
                SCOPED_TRACE(e.name);
                const double value = largest ? e.mostValue : e.leastValue;
                EXPECT_EQ(e.onDisk(*store), value) << "at the next start";
                const QString beyond = largest ? e.aboveMost : e.belowLeast;
                CmField* field = enter(e, beyond);
                EXPECT_EQ(e.stored(*store), value) << beyond.toStdString();
                EXPECT_EQ(field->text(), CmField::format(value, e.kind, unit));
                EXPECT_EQ(shownHint(view.get()), CmField::refusal(beyond, e.kind, unit));
            }
            closeView();
        }
    }
}
