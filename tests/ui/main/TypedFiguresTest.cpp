// The packing table's entries for a missing article weight and height: a figure is stored only
// when the seller saves it ("Speichern", "Auch in Billbee", Return), so no way out of the
// entry stores one typed on the way; what is saved keeps the rule the reader of the article
// data applies, from the smallest figure to the largest, and the next start reads it
// unchanged.
#include "MainWindowTesting.h"
#include "app/StapelmausApp.h"
#include "settings/SettingsKeys.h"
#include "ui/common/TypedFigure.h"
#include "ui/main/MissingItemData.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <charconv>
#include <cmath>

namespace {

const QString sku = QStringLiteral("ÖLKREIDE-24");

// An order of one article that has neither weight nor height, selected.
void selectBareArticle(Store& s) {
    Order order;
    order.id = 4711;
    order.number = QStringLiteral("4711");
    OrderItem line;
    line.qty = 1;
    line.sku = sku;
    line.title = QStringLiteral("Ölkreiden, 24 Farben");
    order.items = {line};
    s.setOrders({order});
    s.setSelection(order.id);
    mw::settle();
}

QLineEdit* entry(const QWidget* panel, bool weight) {
    auto* field = named<DataField>(
        panel, (weight ? QStringLiteral("grams:") : QStringLiteral("height:")) + sku);
    return field ? named<QLineEdit>(field, "entry") : nullptr;
}

QString shownHint(const QWidget* panel) {
    for (QLabel* hint : panel->findChildren<QLabel*>(QStringLiteral("hint")))
        if (hint->isVisible()) return hint->text();
    return {};
}

// A figure as the seller types it: every digit the double needs, no exponent, with a decimal
// comma.
QString typedForm(double value) {
    char digits[400];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    return QString::fromLatin1(digits, end.ptr - digits).replace(u'.', u',');
}

enum class Way { tab, click, escape, windowClosed, quit, sessionEnd };

const char* name(Way way) {
    switch (way) {
    case Way::tab:
        return "Tab";
    case Way::click:
        return "a click elsewhere";
    case Way::escape:
        return "Escape";
    case Way::windowClosed:
        return "the window closed";
    case Way::quit:
        return "Strg+Q";
    case Way::sessionEnd:
        return "the session's end";
    }
    return "";
}

} // namespace

class PackingTableFigures : public ::testing::Test {
protected:
    void TearDown() override {
        app.reset();
        QApplication::setQuitOnLastWindowClosed(true);
    }

    // The application with the missing-data panel as the main window's content; its quit and
    // the session's end note what the store holds when they come to save.
    MissingItemData* launch() {
        Store& s = files.started();
        selectBareArticle(s);
        StapelmausApp::Parts parts;
        parts.mainContent = [this] { return new MissingItemData(*files.store); };
        parts.quitRequested = [this](QWidget*) { atSave = files.store->itemData(); };
        parts.sessionEnding = [this] {
            atSave = files.store->itemData();
            files.store->saveAtSessionEnd();
        };
        app = std::make_unique<StapelmausApp>(parts);
        app->delegate().updates().setFeedUrl(QUrl(QStringLiteral("http://127.0.0.1:9/feed.xml")));
        app->delegate().updates().setPresenter([](const Updates::Result&, bool) {});
        app->launch();
        EXPECT_TRUE(QTest::qWaitForWindowActive(app->mainWindow()));
        mw::settle();
        return app->mainWindow()->findChild<MissingItemData*>();
    }

    // The article data as the next start reads it.
    QMap<QString, ItemData> readAtNextStart() {
        files.written();
        files.settings->sync();
        return files.make().readItemData();
    }

    mw::DemoStore files;
    std::unique_ptr<StapelmausApp> app;
    std::optional<QMap<QString, ItemData>> atSave;
};

TEST_F(PackingTableFigures, NoWayOutOfAnEntryStoresAFigureTypedOnTheWay) {
    MissingItemData* panel = launch();
    ASSERT_NE(panel, nullptr);
    const Way ways[] = {Way::tab,          Way::click, Way::escape,
                        Way::windowClosed, Way::quit,  Way::sessionEnd};
    const struct {
        bool weight;
        QString typed;
    } typings[] = {
        {true, QStringLiteral("101 kg")}, {true, QStringLiteral("250")},
        {false, QStringLiteral("600")},   {false, QStringLiteral("1e3")},
        {false, QStringLiteral("2,5")},
    };
    for (const auto& t : typings) {
        for (const Way way : ways) {
            SCOPED_TRACE((t.weight ? "weight \"" : "height \"") + t.typed.toStdString() +
                         "\" left by " + name(way));
            atSave.reset();
            app->openMain();
            ASSERT_TRUE(QTest::qWaitForWindowActive(app->mainWindow()));
            mw::settle();
            QLineEdit* field = entry(panel, t.weight);
            ASSERT_NE(field, nullptr);
            QTest::mouseClick(field, Qt::LeftButton);
            ASSERT_TRUE(field->hasFocus());
            for (const QChar key : t.typed) {
                QTest::keyClicks(field, QString(key));
                mw::settle();
            }
            switch (way) {
            case Way::tab:
                QTest::keyClick(field, Qt::Key_Tab);
                break;
            case Way::click:
                QTest::mouseClick(entry(panel, !t.weight), Qt::LeftButton);
                break;
            case Way::escape:
                QTest::keyClick(field, Qt::Key_Escape);
                break;
            case Way::windowClosed: {
                QCloseEvent close;
                QApplication::sendEvent(app->mainWindow()->windowHandle(), &close);
                break;
            }
            case Way::quit:
                QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
                break;
            case Way::sessionEnd:
                app->sessionEnds();
                break;
            }
            mw::settle();
            EXPECT_FALSE(field->hasFocus());
            // Editing goes on only where the focus went into the other entry.
            EXPECT_EQ(files.store->isEditing(),
                      qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr);
            EXPECT_FALSE(files.store->itemData().contains(sku));
            if (way == Way::quit || way == Way::sessionEnd) {
                ASSERT_TRUE(atSave.has_value());
                EXPECT_FALSE(atSave->contains(sku));
            }
            // What is left in the entry belongs to the seller's next try; it goes with Escape.
            field->clear();
        }
    }
    app.reset();
    EXPECT_FALSE(readAtNextStart().contains(sku));
}

// The smallest and the largest weight and height of the rules, saved with Return in each
// length unit, are read unchanged by the next start; the first figure beyond each is refused
// where it is typed, in the words of the rule, and stores nothing.
TEST_F(PackingTableFigures, TheEdgesOfTheRulesRoundTripAndTheFirstFigureBeyondIsRefused) {
    for (const QString& unit : {QStringLiteral("cm"), QStringLiteral("mm")}) {
        const double factor = unit == u"mm" ? 10 : 1;
        const struct {
            bool weight;
            double value;
            QString typed;
            QString beyond;
        } cases[] = {
            {true, Packaging::minGrams, typedForm(Packaging::minGrams),
             typedForm(std::nextafter(Packaging::minGrams, 0.0))},
            {true, Packaging::maxGrams, typedForm(Packaging::maxGrams),
             typedForm(std::nextafter(Packaging::maxGrams, 1e9))},
            {false, Packaging::minCm, typedForm(Packaging::minCm * factor),
             typedForm(std::nextafter(Packaging::minCm * factor, 0.0))},
            {false, Packaging::maxCm, typedForm(Packaging::maxCm * factor),
             typedForm(std::nextafter(Packaging::maxCm * factor, 1e9))},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(unit.toStdString() + (c.weight ? " weight " : " height ") +
                         c.typed.toStdString());
            Store& s = files.started();
            s.settings().setText(SettingsKeys::lengthUnit, unit);
            // The case before saved its figure for the article: it is missing again.
            s.setItemData(sku, [](ItemData& d) { d = ItemData{}; });
            selectBareArticle(s);
            auto panel = std::make_unique<MissingItemData>(s);
            mw::showAt(panel.get(), QSize(400, 300));
            ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
            QLineEdit* field = entry(panel.get(), c.weight);
            ASSERT_NE(field, nullptr);
            QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClicks(field, c.beyond);
            QTest::keyClick(field, Qt::Key_Return);
            mw::settle();
            EXPECT_FALSE(s.itemData().contains(sku)) << c.beyond.toStdString();
            const auto kind = c.weight ? TypedFigure::Kind::grams : TypedFigure::Kind::length;
            EXPECT_EQ(shownHint(panel.get()), TypedFigure::refusal(c.beyond, kind, unit));

            field->selectAll();
            QTest::keyClicks(field, c.typed);
            QTest::keyClick(field, Qt::Key_Return);
            mw::settle();
            const ItemData saved = s.itemData().value(sku);
            EXPECT_EQ(c.weight ? saved.grams : saved.heightCm, c.value);
            panel.reset();
            const ItemData read = readAtNextStart().value(sku);
            EXPECT_EQ(c.weight ? read.grams : read.heightCm, c.value) << "at the next start";
        }
    }
}
